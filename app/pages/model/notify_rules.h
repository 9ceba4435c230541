#pragma once

#include "vuraze/types/notify.pb.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <stdexcept>

class PrefsStore;

// The rules by which notifications become popups and inbox rows: the click limits kept in the
// local preference store, the day they are refilled on, the links a card may follow and the
// time an inbox row shows.
namespace notify_rules {

// A preference of a notification holds a value of another type than its key stands for.
class PrefsTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The calendar day of a wall-clock instant in UTC+8, whatever the machine's time zone.
QDate chinaDay(qint64 wallMs);

// Where a notification's popup limit stands for one trigger.
struct Allowance {
    bool allowed = false;   // a popup may be shown now
    QString counterKey;     // the counter a shown popup spends
    qint64 spentValue = 0;  // what that counter holds once the popup has been shown
};

// Reads the notification's counter, refilling a daily counter first when its own refill day is
// not today (each notification keeps its own refill day, so one notification's refill never
// starts another's day). A counter left negative by an earlier unlimited limit starts again
// from a new limit. Throws PrefsTypeError when a preference holds a value of another type.
Allowance checkAllowance(PrefsStore& prefs, const vuraze::types::Notify& notify, QDate today);

// Spends one popup of the allowance; only called once the card is really on screen.
void spend(PrefsStore& prefs, const Allowance& allowance);

// The preference keys of a notification.
QString dailyCounterKey(const QString& id);
QString dailyRefillKey(const QString& id);
QString totalCounterKey(const QString& id);
QString readKey(const QString& id);
QString deletedKey(const QString& id);

// The page an "app:" link leads to, by how it ends; nothing for a link that is not an app link.
enum class AppLinkTarget { voucher, vip, home, accountSettings, none };
std::optional<AppLinkTarget> appLinkTarget(const QString& url);

// A link the system's browser may be asked to open: http or https with a host. Any other
// scheme (file:, javascript:, a custom handler) is never handed to the URL launcher.
bool isWebLink(const QString& url);

// The inbox time of a notification's start (Unix seconds) in the machine's time zone:
// "yyyy-MM-dd hh:mm" with the hour on the 12-hour clock and no AM/PM mark; empty without a start.
QString inboxTime(qint64 startTimeSeconds);
// The same in `zone`. A list's times are made with the machine's zone taken once: each
// conversion to local time through the C library looks at the zone file again.
QString inboxTime(qint64 startTimeSeconds, const QTimeZone& zone);

}  // namespace notify_rules
