#include "app/shared/detach.h"

#include "app/shared/console.h"
#include "app/shared/grpc_error.h"

QString describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const GrpcError& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace detach_detail {
void reportEscaped(const QString& what, const std::exception_ptr& error) {
    console::printLine(QStringLiteral("Unhandled error in ") + what + QStringLiteral(": ") +
                       describeError(error));
}
}  // namespace detach_detail

void runGuarded(const QString& what, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        detach_detail::reportEscaped(what, std::current_exception());
    }
}
