// The port file: whatever the file holds, the parser answers a port in 1..65535 written as
// decimal digits with blanks around them, or nothing.

#include "fuzz_support.h"

#include "app/shared/port_text.h"

ZENT_FUZZ_TARGET {
    const QByteArray text = fuzz::bytes(data, size);
    const std::optional<int> port = parsePortText(text);
    if (!port) {
        return 0;
    }
    FUZZ_ASSERT(*port >= 1 && *port <= 65535);
    // Only digits stand between the blanks, and they name the same number.
    const QString trimmed = QString::fromUtf8(text).trimmed();
    for (const QChar c : trimmed) {
        FUZZ_ASSERT(c >= u'0' && c <= u'9');
    }
    FUZZ_ASSERT(trimmed.toLongLong() == *port);
    return 0;
}
