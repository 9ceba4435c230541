/*
 * Decides whether a notification may pop up, records that it did, and turns its link and start
 * time into what a card or inbox row needs. checkAllowance picks the daily or the total counter,
 * refills a daily one on a new day and lets nextValue judge it; the caller keeps the resulting
 * Allowance and passes it to spend once the popup is shown. Counters and refill days live in the
 * PrefsStore under keys made from the notification's id, so nothing is remembered here between
 * calls.
 */
#include "app/pages/model/notify_rules.h"

#include "app/shared/prefs_store.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

namespace notify_rules {
namespace {

constexpr qint64 kUtcPlus8Ms = 8LL * 60 * 60 * 1000;

// A missing key gives nothing, which nextValue takes as a fresh counter. A key that is there but
// yields no number throws, so that a damaged entry does not quietly hand out the full limit again.
std::optional<qint64> storedInt(const PrefsStore& prefs, const QString& key) {
    if (!prefs.containsKey(key)) {
        return std::nullopt;
    }
    if (auto value = prefs.getInt(key)) {
        return value;
    }
    throw PrefsTypeError(
        QStringLiteral("preference %1 does not hold a number").arg(key).toStdString());
}

// The next value of a counter for the limit: -1 stays unlimited; nothing stored, or a negative
// value left by an earlier unlimited limit, starts from the limit; otherwise one less.
// Nothing when no popup is left.
std::optional<qint64> nextValue(std::optional<qint64> stored, qint64 limit) {
    // With -1 stored and a new limit of 3, the stored value is dropped here and the result is 3 -
    // 1 = 2. Kept, it would reach the final subtraction and become -2.
    if (stored && *stored < 0 && limit != -1) {
        stored.reset();
    }
    if (stored && *stored == 0) {
        return std::nullopt;
    }
    if (limit == -1) {
        return -1;
    }
    if (!stored) {
        if (limit <= 0) {
            return std::nullopt;
        }
        return limit - 1;
    }
    return *stored - 1;
}

}  // namespace

// Shifts the instant and reads the result as UTC: 57,600,000 ms (16:00 UTC on 1 January 1970)
// becomes 86,400,000, which is 2 January.
QDate chinaDay(qint64 wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs + kUtcPlus8Ms, QTimeZone::utc()).date();
}

QString dailyCounterKey(const QString& id) {
    return id + QStringLiteral("_dailyclickNumber");
}
QString dailyRefillKey(const QString& id) {
    return id + QStringLiteral("_dailyclickDate");
}
QString totalCounterKey(const QString& id) {
    return id + QStringLiteral("_clickNumber");
}
QString readKey(const QString& id) {
    return id + QStringLiteral("_isRead");
}
QString deletedKey(const QString& id) {
    return id + QStringLiteral("_isDelete");
}

Allowance checkAllowance(PrefsStore& prefs, const vuraze::types::Notify& notify, QDate today) {
    const QString id = QString::fromStdString(notify.id());
    Allowance allowance;
    std::optional<qint64> stored;
    qint64 limit = 0;
    if (notify.daily_click() != 0) {
        limit = notify.daily_click();
        allowance.counterKey = dailyCounterKey(id);
        const QString refillKey = dailyRefillKey(id);
        std::optional<QString> refilled;
        if (prefs.containsKey(refillKey)) {
            refilled = prefs.getString(refillKey);
            if (!refilled) {
                throw PrefsTypeError(QStringLiteral("preference %1 does not hold a text")
                                         .arg(refillKey)
                                         .toStdString());
            }
        }
        // A refill day that is not a day, or lies on another calendar day (also one ahead of a
        // clock set back), starts today's count.
        const QDate day =
            refilled ? QDate::fromString(*refilled, QStringLiteral("yyyy-MM-dd")) : QDate();
        // The refill is written during the check, even if no popup follows. The counter goes
        // first: if storing the day then throws, the old day stays and the next check refills
        // again.
        if (!day.isValid() || day != today) {
            prefs.setInt(allowance.counterKey, limit);
            prefs.setString(refillKey, today.toString(QStringLiteral("yyyy-MM-dd")));
        }
        stored = storedInt(prefs, allowance.counterKey);
    } else {
        limit = notify.total_click();
        allowance.counterKey = totalCounterKey(id);
        stored = storedInt(prefs, allowance.counterKey);
    }
    if (const auto next = nextValue(stored, limit)) {
        allowance.allowed = true;
        allowance.spentValue = *next;
    }
    return allowance;
}

// Stores the value worked out by checkAllowance without reading the counter again, so two checks
// followed by two spends count as one popup.
void spend(PrefsStore& prefs, const Allowance& allowance) {
    if (allowance.allowed) {
        prefs.setInt(allowance.counterKey, allowance.spentValue);
    }
}

std::optional<AppLinkTarget> appLinkTarget(const QString& url) {
    if (!url.startsWith(QStringLiteral("app:"))) {
        return std::nullopt;
    }
    // Only the end of the link counts, so "app:/vip?a=1" leads to none.
    if (url.endsWith(QStringLiteral("/voucher"))) {
        return AppLinkTarget::voucher;
    }
    if (url.endsWith(QStringLiteral("/vip"))) {
        return AppLinkTarget::vip;
    }
    if (url.endsWith(QStringLiteral("/home"))) {
        return AppLinkTarget::home;
    }
    if (url.endsWith(QStringLiteral("/account_settings"))) {
        return AppLinkTarget::accountSettings;
    }
    return AppLinkTarget::none;
}

bool isWebLink(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid()) {
        return false;
    }
    const QString scheme = parsed.scheme();  // QUrl keeps schemes in lower case
    return (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

QString inboxTime(qint64 startTimeSeconds) {
    return inboxTime(startTimeSeconds, QTimeZone::systemTimeZone());
}

QString inboxTime(qint64 startTimeSeconds, const QTimeZone& zone) {
    if (startTimeSeconds == 0) {
        return QString();
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(startTimeSeconds, zone);
    // Hours 0 and 12 both leave 0 and are shown as 12, while 13 leaves 1 and is shown as 01.
    const int hour = local.time().hour() % 12;
    // The hour of the 12-hour clock, without the AM/PM mark the inbox has always shown.
    return local.date().toString(QStringLiteral("yyyy-MM-dd ")) +
           QStringLiteral("%1").arg(hour == 0 ? 12 : hour, 2, 10, QLatin1Char('0')) +
           local.time().toString(QStringLiteral(":mm"));
}

}  // namespace notify_rules
