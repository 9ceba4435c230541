#pragma once

#include "app/shared/app_context.h"
#include "app/shared/prefs_store.h"

#include <QString>

// The account's entries in the local preference store.
namespace account_prefs {

// The last real user id; the sign-in page offers it again.
inline const QString kUserIdKey = QStringLiteral("user.userid");
// Whether the opening advertisement may be shown (guests and nobody).
inline const QString kShowOpenAppAdKey = QStringLiteral("showopenappad");
// When the VIP-expiring reminder was last decided.
inline const QString kLastReminderKey = QStringLiteral("vipexpirationlastcheckdate");
// Never written here; removed at each sign-in.
inline const QString kVipExpiredFlagKey = QStringLiteral("user_vip_expired");

// The app's preference store; opened the guarded way when nobody has opened it yet.
inline PrefsStore& store() {
    AppContext& context = AppContext::current();
    if (context.prefs() == nullptr) {
        context.setPrefs(PrefsStore::openGuarded(PrefsStore::defaultPath()));
    }
    return *context.prefs();
}

}  // namespace account_prefs
