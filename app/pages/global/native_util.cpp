#include "app/pages/global/native_util.h"

#include "app/shared/console.h"

QCoro::Task<std::optional<QString>> NativeUtil::getFlavor() {
    // No native handler is registered for the channel on the desktop: the call fails the way a
    // method channel without a handler does.
    const QString error = QStringLiteral(
                              "MissingPluginException(No implementation found for "
                              "method %1 on channel %2)")
                              .arg(QString::fromLatin1(kGetFlavor), QString::fromLatin1(kChannel));
    console::printLine(QStringLiteral("flavor error=") + error + QStringLiteral(","));
    co_return std::nullopt;
}
