#include "app/shared/qiv_toast.h"

void QivToast::showToast(const QString&, std::chrono::milliseconds) {}

void QivToast::showDebugNetWorkError(const std::exception_ptr&, const QString&) {}

void QivToast::showDebugNetWorkSucess(const google::protobuf::Message&, const QString&) {}

void QivToast::showDebugNetWorkSucStr(const QString&, const QString&) {}
