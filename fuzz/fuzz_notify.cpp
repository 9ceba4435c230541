// Notifications: the link of a card and the notification itself. The first byte chooses: l a
// link as text; n a notification in wire form. An "app:" link leads to one page or none, a web
// link is http or https with a host, and a notification's time and popup limit are answered for
// any numbers.

#include "fuzz_support.h"

#include "app/pages/model/notify_rules.h"
#include "app/pages/model/proto_decoding.h"
#include "app/shared/prefs_store.h"

#include <QUrl>

namespace {

void link(const QString& url) {
    const auto target = notify_rules::appLinkTarget(url);
    FUZZ_ASSERT(target.has_value() == url.startsWith(QStringLiteral("app:")));
    if (notify_rules::isWebLink(url)) {
        // What the browser is handed is never an app link, a file or a script.
        const QUrl parsed(url, QUrl::TolerantMode);
        FUZZ_ASSERT(parsed.scheme() == u"http" || parsed.scheme() == u"https");
        FUZZ_ASSERT(!parsed.host().isEmpty());
        FUZZ_ASSERT(!target.has_value());
    }
}

void notification(const QByteArray& wire) {
    vuraze::types::Notify notify;
    if (!fuzz::parseWire(wire, &notify)) {
        return;
    }
    proto_decoding::normalizeEnums(notify);
    link(QString::fromStdString(notify.url()));
    const QString time = notify_rules::inboxTime(notify.start_time());
    FUZZ_ASSERT(time.isEmpty() == (notify.start_time() == 0));
    // The popup limit over three days: a counter never goes below -1 (unlimited).
    const auto prefs = PrefsStore::inMemory();
    for (const QDate day : {QDate(2026, 12, 17), QDate(2026, 12, 17), QDate(2026, 12, 18)}) {
        const auto allowance = notify_rules::checkAllowance(*prefs, notify, day);
        if (allowance.allowed) {
            FUZZ_ASSERT(allowance.spentValue >= -1);
            notify_rules::spend(*prefs, allowance);
        }
    }
}

}  // namespace

ZENT_FUZZ_TARGET {
    const fuzz::Selected input = fuzz::select(data, size);
    switch (input.selector) {
        case 'l':
            link(QString::fromUtf8(input.rest));
            break;
        case 'n':
            notification(input.rest);
            break;
        default:
            break;
    }
    return 0;
}
