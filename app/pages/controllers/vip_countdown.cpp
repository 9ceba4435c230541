/*
 * Keeps the paid time left in the shared account up to date and acts when it runs out.
 * getVIPDaysLeft fills in the time fields and starts the timer; each tick recomputes them from the
 * clock and either checks the reminder or hands the expiry to countdownExpired, which refreshes
 * the user and stops the tunnel. The reminder cards lead to openPurchaseFrom, which reports the
 * source and opens the subscription page. The expiry steps and the cards hold QPointers, since the
 * controller or the widget can go away during a wait.
 */
#include "app/pages/controllers/vip_countdown.h"

#include "app/pages/controllers/account_prefs.h"
#include "app/pages/controllers/card_requests.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/controllers/user_peers.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"

#include "l10n.h"

#include <QDateTime>

#include <chrono>

using namespace std::chrono_literals;
using vuraze::types::User;

namespace {

const QString kAlertIcon = QStringLiteral("assets/tablet_alert_icon.svg");
// Compared with whole hours, as the division in checkVIPdaysLeft drops the rest: 71,999 s since
// the last reminder give 19 and keep it quiet, 72,000 s give 20 and let it show.
constexpr qint64 kReminderPauseHours = 20;
constexpr int kReminderDaysLeft = 3;

}  // namespace

VipCountdown::VipCountdown(UserAccount& account, UserMirror& mirror, UserPeers& peers,
                           SystemController& system)
    : account_(account), mirror_(mirror), peers_(peers), system_(system) {
    // A tick is a detached coroutine, so the timer can start the next one while an earlier one
    // still waits in countdownExpired; countdownTick has to cope with that overlap.
    connect(&countdown_, &ClockTimer::timeout, this,
            [this] { detach(countdownTick(), QStringLiteral("VIP countdown")); });
}

void VipCountdown::setTimeLeft(const TimeLeft& left) {
    account_.vipDaysLeft.set(left.days);
    account_.vipHoursLeft.set(left.hours);
    account_.vipMinutesLeft.set(left.minutes);
    account_.vipSecondsLeft.set(left.seconds);
}

void VipCountdown::retrieveVIPTimeLeft(bool force) {
    const User& u = account_.user.get();
    if (u.expire_time() == 0 && !force) {
        setTimeLeft({});
        return;
    }
    setTimeLeft(TimeLeft::fromSeconds(user_level::secondsLeft(u, appClock().wallSeconds())));
}

// The time is recomputed on each call, but while the countdown runs, the widget of the call that
// started it is kept and `context` is ignored.
void VipCountdown::getVIPDaysLeft(QWidget* context) {
    retrieveVIPTimeLeft(false);
    if (account_.countdownRunning) {
        return;
    }
    account_.countdownRunning = true;
    countdownContext_ = context;
    countdown_.start();
}

// Compares the two expiries and not the clock, so it is asked only after the counted time has run
// out, as at both call sites. For an SVIP type with vip_expire_time 1000 and expire_time 5000 it
// is true; with equal values it is false.
bool VipCountdown::svipEndedWithPaidTimeLeft(const User& u) {
    return user_level::hasSvipType(u) && u.expire_time() > u.vip_expire_time();
}

// Leaves handledExpiry_ alone: if getVIPDaysLeft starts the timer again for the same past expiry,
// the next tick finds it handled and does not run countdownExpired again.
void VipCountdown::stopCountdown() {
    account_.countdownRunning = false;
    countdown_.stop();
}

QCoro::Task<> VipCountdown::countdownTick() {
    account_.countdownRunning = true;
    retrieveVIPTimeLeft(false);
    const User& u = account_.user.get();
    // Without an expiry (signed out) there is nothing to count: that ends the countdown too.
    const qint64 expiry = u.expire_time() == 0 ? 0 : user_level::countedExpiry(u);
    const qint64 remaining = expiry == 0 ? 0 : user_level::secondsLeft(u, appClock().wallSeconds());
    if (remaining > 0) {
        // Time is left again (a new user, a renewal): the next end is a new one to handle.
        handledExpiry_.reset();
        // Seconds alone do not count: with 0 days, 0 hours, 0 minutes and 45 seconds left, no
        // reminder is checked.
        if (account_.vipDaysLeft.get() > 0 || account_.vipHoursLeft.get() > 0 ||
            account_.vipMinutesLeft.get() > 0) {
            checkVIPdaysLeft(countdownContext_);
        }
        co_return;
    }
    // The first tick at or past the expiry handles it, however late the tick came; later ticks
    // for the same expiry (overlapping ones included) do not handle it again.
    if (handledExpiry_ == expiry) {
        // When paid time follows, the timer stays on so that the refreshed user's later expiry can
        // be counted; otherwise a repeated tick makes sure it is off.
        if (!svipEndedWithPaidTimeLeft(u)) {
            stopCountdown();
        }
        co_return;
    }
    // Recorded before the wait, or ticks that fire during the refresh would each run the expiry
    // again.
    handledExpiry_ = expiry;
    co_await countdownExpired(expiry);
}

QCoro::Task<> VipCountdown::countdownExpired(qint64 expiry) {
    QPointer<VipCountdown> self(this);
    if (svipEndedWithPaidTimeLeft(account_.user.get())) {
        // The SVIP time ended but paid time remains: count that down instead.
        co_await mirror_.refreshInfoWithoutCTA();
        if (!self) {
            co_return;
        }
        retrieveVIPTimeLeft(true);
    } else {
        stopCountdown();
        // The signed-out case arrives here with 0 and must not be flagged as an ended VIP.
        if (expiry > 0) {
            account_.vipExpired.set(true);
        }
        co_await mirror_.refreshInfoWithoutCTA();
        if (!self) {
            co_return;
        }
        co_await appPause(1s);
        if (!self) {
            co_return;
        }
    }
    // Both branches end here: the tunnel is stopped after an SVIP end too, even though paid time
    // remains.
    system_.getTheme();
    peers_.stopTunnel();
}

void VipCountdown::checkVIPdaysLeft(QWidget* context) {
    if (!user_level::hasRealId(account_.user.get()) ||
        account_.vipDaysLeft.get() >= kReminderDaysLeft) {
        return;
    }
    if (peers_.pageIndex() != PageIndex::account) {
        return;
    }
    PrefsStore& store = account_prefs::store();
    const QDateTime now = appClock().now();
    if (const auto stored = store.getString(account_prefs::kLastReminderKey)) {
        // An unreadable stored time counts as no reminder yet. A time in the future, as after the
        // clock was set back, gives a negative difference and keeps the reminder quiet until 20
        // hours past it.
        const QDateTime last = QDateTime::fromString(*stored, Qt::ISODateWithMs);
        if (last.isValid() && last.secsTo(now) / 3600 < kReminderPauseHours) {
            return;
        }
    }
    const S& s = S::current();
    const QString title = s.importnote();
    const QString message = s.vipalmostexpirednote();
    const QString button = s.extendnow();
    // Taken now, so the pause is counted from this check and not from the moment the user presses
    // a button.
    const QString decidedAt = now.toString(Qt::ISODateWithMs);
    QPointer<QWidget> ctx(context);
    QPointer<VipCountdown> self(this);
    appSingleShot(20ms, this, [=] {
        if (!self) {
            return;
        }
        const auto remember = [decidedAt] {
            account_prefs::store().setString(account_prefs::kLastReminderKey, decidedAt);
        };
        cards::TabletActions actions;
        actions.onPositiveButtonPressed = [=] {
            remember();
            if (self) {
                self->openPurchaseFrom(ctx, QStringLiteral("vip_expiring_extend_now"), true);
            }
        };
        actions.onClosebuttonPressed = remember;
        detach(cards::showTabletCard(ctx, kAlertIcon, message, button, title, actions),
               QStringLiteral("VIP expiring reminder"));
    });
}

void VipCountdown::openPurchaseFrom(QWidget* context, const QString& payingSrc, bool refreshUser) {
    peers_.notePayingSource(payingSrc);
    if (payingSrc == QLatin1String("free_user_network_issue")) {
        detach(googleAnalyticsHelper::sensorFreeUserNetworkIssue(payingSrc),
               QStringLiteral("analytics"));
    } else {
        // A source other than the expired card is reported here as the expiring event, so a new
        // card with an event of its own needs another case.
        const QString event =
            payingSrc == QLatin1String("vip_expired_extend_now")
                ? GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_EXPITRED_EXTEND_NOW()
                : GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_EXPIRING_EXTEND_NOW();
        detach(googleAnalyticsHelper::sensorPageHomeVipExtendNow(event, payingSrc),
               QStringLiteral("analytics"));
    }
    if (refreshUser) {
        detach(mirror_.getUser(), QStringLiteral("getUser"));
    }
    peers_.openSubscription(context);
}

void VipCountdown::showVIPExpiredDialog(QWidget* context) {
    const S& s = S::current();
    const QString title = s.importnote();
    const QString message = s.vipExpiredMessage();
    const QString button = s.extendnow();
    QPointer<QWidget> ctx(context);
    QPointer<VipCountdown> self(this);
    appSingleShot(1s, this, [=] {
        cards::TabletActions actions;
        actions.onPositiveButtonPressed = [=] {
            if (self) {
                self->openPurchaseFrom(ctx, QStringLiteral("vip_expired_extend_now"), true);
            }
        };
        detach(cards::showTabletCard(ctx, kAlertIcon, message, button, title, actions),
               QStringLiteral("VIP expired card"));
    });
}

void VipCountdown::showVIPPurchaseDialogForFreeUserNetworkIssue(QWidget* context) {
    if (account_.checkVIP()) {
        return;
    }
    const S& s = S::current();
    QPointer<QWidget> ctx(context);
    QPointer<VipCountdown> self(this);
    cards::TabletActions actions;
    actions.onPositiveButtonPressed = [=] {
        if (self) {
            self->openPurchaseFrom(ctx, QStringLiteral("free_user_network_issue"), false);
        }
    };
    detach(cards::showTabletCard(ctx, kAlertIcon, s.freeUserNetworkIssue(), s.billingPlan(),
                                 s.importnote(), actions),
           QStringLiteral("free user network card"));
}

void VipCountdown::initVIPdaysLeftCheckStatus(PrefsStore& store) {
    store.remove(account_prefs::kLastReminderKey);
}

void VipCountdown::initVIPdaysLeftFlagExpiration(PrefsStore& store) {
    store.remove(account_prefs::kVipExpiredFlagKey);
}

void VipCountdown::delayedCtaHome() {
    if (account_.checkVIP()) {
        return;
    }
    // vipExpired is read when the 3 s are over, so an expiry handled in the meantime is still
    // carried over.
    appSingleShot(3s, this, [this] { account_.vipExpiredShown.set(account_.vipExpired.get()); });
}
