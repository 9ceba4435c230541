#pragma once

#include "app/shared/clock_timer.h"

#include "vuraze/types/user.pb.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class PrefsStore;
class SystemController;
class UserAccount;
class UserMirror;
class UserPeers;
struct TimeLeft;

// The VIP time left and its one-second countdown (what happens when the time runs out), and the
// three reminder cards that lead to the subscription page.
class VipCountdown : public QObject {
    Q_OBJECT
public:
    VipCountdown(UserAccount& account, UserMirror& mirror, UserPeers& peers,
                 SystemController& system);

    // Computes the time left now and starts the one countdown unless it runs.
    void getVIPDaysLeft(QWidget* context);
    void retrieveVIPTimeLeft(bool force);
    // One tick of the countdown; its timer runs it every second.
    QCoro::Task<> countdownTick();
    // The VIP-expiring reminder: at most once per 20 hours while fewer than 3 days are left,
    // and only on the account page.
    void checkVIPdaysLeft(QWidget* context);
    void showVIPExpiredDialog(QWidget* context);
    void showVIPPurchaseDialogForFreeUserNetworkIssue(QWidget* context);
    static void initVIPdaysLeftCheckStatus(PrefsStore& store);
    static void initVIPdaysLeftFlagExpiration(PrefsStore& store);
    // For a user who is not paid, shows the paid-time-ended notice 3 s later.
    void delayedCtaHome();

private:
    // The button of a reminder card: records which prompt led to the purchase, reports it and
    // opens the subscription page.
    void openPurchaseFrom(QWidget* context, const QString& payingSrc, bool refreshUser);
    QCoro::Task<> countdownExpired(qint64 expiry);
    void stopCountdown();
    static bool svipEndedWithPaidTimeLeft(const vuraze::types::User& u);
    void setTimeLeft(const TimeLeft& left);

    UserAccount& account_;
    UserMirror& mirror_;
    UserPeers& peers_;
    SystemController& system_;
    ClockTimer countdown_{std::chrono::seconds(1)};
    QPointer<QWidget> countdownContext_;
    // The expiry whose end the countdown has handled; each expiry is handled once.
    std::optional<qint64> handledExpiry_;
};
