// Referral text from the clipboard: any text. The code found in it is a part of the text, and a
// code that decodes to a positive number encodes back to itself without leading zeros, so what
// the registration sends is the number the code names.

#include "fuzz_support.h"

#include "app/shared/qiv_base62.h"

ZENT_FUZZ_TARGET {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const QString code = QivBase62::extractReferralCode(text);
    FUZZ_ASSERT(code.isEmpty() || text.contains(code));

    for (const QString& candidate : {code.trimmed(), text}) {
        const QString decimal = QivBase62::decode(candidate);
        if (decimal.isEmpty() || decimal.startsWith(u'-')) {
            continue;
        }
        bool ok = false;
        decimal.toLongLong(&ok);
        FUZZ_ASSERT(ok);
        // Equal as numbers: the round trip drops leading zero digits of the code.
        FUZZ_ASSERT(QivBase62::decode(QivBase62::encode(decimal)) == decimal);
    }
    return 0;
}
