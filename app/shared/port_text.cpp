/*
 * Checks size, then digits, then range, so the conversion sees at most 64 plain digits; a number
 * too long for qint64 clears ok.
 */
#include "app/shared/port_text.h"

#include <QString>

std::optional<int> parsePortText(const QByteArray& utf8) {
    if (utf8.size() > kMaxPortFileBytes) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(utf8).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        // Stops a sign too: toLongLong alone would read "+80" as 80.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 port = text.toLongLong(&ok, 10);
    if (!ok || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(port);
}
