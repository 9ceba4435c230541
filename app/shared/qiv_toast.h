#pragma once

#include <QString>

#include <chrono>
#include <exception>

namespace google::protobuf {
class Message;
}

class QivToast {
public:
    static void showToast(const QString& text,
                          std::chrono::milliseconds duration = std::chrono::milliseconds(2000));
    static void showDebugNetWorkError(const std::exception_ptr& error, const QString& tag = {});
    static void showDebugNetWorkSucess(const google::protobuf::Message& data, const QString& name);
    static void showDebugNetWorkSucStr(const QString& data, const QString& name);
};
