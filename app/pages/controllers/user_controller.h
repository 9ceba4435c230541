#pragma once

#include "app/pages/controllers/account_devices.h"
#include "app/pages/controllers/account_orders.h"
#include "app/pages/controllers/account_session.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/controllers/user_peers.h"
#include "app/pages/controllers/vip_countdown.h"
#include "app/shared/logger.h"
#include "app/shared/misc_util.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class PrefsStore;

// The one controller of the account, as the screens and the start-up reach it: the cells of
// `UserAccount` and the account's operations. The work is done by its pieces, each made here
// with what it needs: the user mirror and its stream (`UserMirror`), the VIP countdown and its
// reminders (`VipCountdown`), sign-in, registration, reset, binding and sign-out
// (`AccountSession`), the devices (`AccountDevices`) and the orders (`AccountOrders`).
class UserController : public QObject, public UserAccount {
    Q_OBJECT
public:
    // Looks up the controllers it works with; all stand before it in the registry. Every request
    // takes its client from `clients`; what the account tells the other controllers goes to
    // `peers` (none: nothing is told).
    explicit UserController(ClientSource clients = &MiscUtil::getApiClient,
                            UserPeers* peers = nullptr);
    ~UserController() override;

    Logger logger{QStringLiteral("UserController")};

    // Creates the text inputs, each empty.
    void onInit() { session_.onInit(); }
    // Replaces the user at once and sets hasUser and isPaid as the stream and the refresh after
    // it would; for screens' tests, which run without the service.
    void setUser(const vuraze::types::User& value) { mirror_.setUser(value); }
    // Takes isPaid afresh from the user held now.
    void refreshPaidFlag() { mirror_.refreshPaidFlag(); }

    // ---- The user mirror.
    // Follows the user stream for the whole run; never completes.
    QCoro::Task<> init() { return mirror_.init(); }
    // Asks the service to push the user again on the stream. Never fails.
    QCoro::Task<> getUser(bool noCache = false) override { return mirror_.getUser(noCache); }
    // Refreshes nodes and user, waits for the stream, reloads the theme and sets isPaid.
    QCoro::Task<bool> refreshInfo() { return mirror_.refreshInfo(); }
    // As refreshInfo, waiting for the node refresh and without the theme reload.
    QCoro::Task<bool> refreshInfoWithoutCTA() { return mirror_.refreshInfoWithoutCTA(); }
    // The handling of one user delivered by the stream; waits for nothing.
    void onStreamUser(const vuraze::types::User& delivered) { mirror_.onStreamUser(delivered); }
    // Refreshes the nodes when the given expiry (Unix seconds) has passed.
    void shouldRefreshNodes(qint64 expireTime) { mirror_.shouldRefreshNodes(expireTime); }
    // May the tunnel be started for this user? Always true on the desktop.
    QCoro::Task<bool> allowUserConnect();

    // ---- VIP time left and the reminders.
    // Computes the time left now and starts the one countdown unless it runs.
    void getVIPDaysLeft(QWidget* context) { countdown_.getVIPDaysLeft(context); }
    void retrieveVIPTimeLeft(bool force) { countdown_.retrieveVIPTimeLeft(force); }
    // One tick of the VIP countdown; the countdown's timer runs it every second.
    QCoro::Task<> countdownTick() { return countdown_.countdownTick(); }
    // The VIP-expiring reminder: at most once per 20 hours while fewer than 3 days are left,
    // and only on the account page.
    void checkVIPdaysLeft(QWidget* context) { countdown_.checkVIPdaysLeft(context); }
    void showVIPExpiredDialog(QWidget* context) { countdown_.showVIPExpiredDialog(context); }
    void showVIPPurchaseDialogForFreeUserNetworkIssue(QWidget* context) override {
        countdown_.showVIPPurchaseDialogForFreeUserNetworkIssue(context);
    }
    static void initVIPdaysLeftCheckStatus(PrefsStore& store) {
        VipCountdown::initVIPdaysLeftCheckStatus(store);
    }
    static void initVIPdaysLeftFlagExpiration(PrefsStore& store) {
        VipCountdown::initVIPdaysLeftFlagExpiration(store);
    }
    // For a user who is not paid, shows the paid-time-ended notice 3 s later.
    void delayedCtaHome() { countdown_.delayedCtaHome(); }

    // The share picture without a user, the refer picture with one.
    void updateHomeBtnIcon();

    // ---- Devices of the account.
    // The account's devices without the one given (every entry with that id); an empty list on
    // any failure.
    QCoro::Task<QList<vuraze::types::AppInfo_Dev>> getUserDevices(
        std::optional<QString> devId = std::nullopt) {
        return devices_.getUserDevices(std::move(devId));
    }
    // Renews the account data: asks for the user again and, for a COMBO_A or COMBO_B account,
    // reloads userDevices. Returns once the loads have started; a load that answers after the
    // account changed is dropped, so no other account's devices reach the list.
    QCoro::Task<> refreshUserDeviceInfo() { return devices_.refreshUserDeviceInfo(); }
    // Unbinds the device with this id; true when the service did (the account data is renewed
    // then). A failure is logged and answers false; the list stays as it was.
    QCoro::Task<bool> unbindDevice(QString id) { return devices_.unbindDevice(std::move(id)); }

    // ---- Orders.
    // The card of a failed purchase over the caller's window. Its cross and Try Again lead home
    // after a user refresh; Escape leads back to the subscription page. Returns at once.
    void showPurchageFailure(QWidget* context) { orders_.showPurchageFailure(context); }
    // The account's completed orders, newest first; an empty list on failure.
    QCoro::Task<QList<vuraze::types::Order>> getOrders() { return orders_.getOrders(); }
    // Reloads userOrders (not waited for) and shows the purchase history at once.
    void refreshUserPurchaseInfo() { orders_.refreshUserPurchaseInfo(); }

    // ---- Sign-in, password reset, registration and guest binding, sign-out and deletion (see
    // AccountSession).
    void resetLoginInfo() { session_.resetLoginInfo(); }
    QCoro::Task<> login(QWidget* context) { return session_.login(context); }
    void resetForgetPSWInfo() { session_.resetForgetPSWInfo(); }
    QCoro::Task<> resetPwdSendEmail() { return session_.resetPwdSendEmail(); }
    QCoro::Task<> changePassword(QWidget* context) { return session_.changePassword(context); }
    void resetRegisterInfo() { session_.resetRegisterInfo(); }
    // CreateUser (named so because `register` is a keyword).
    QCoro::Task<> registerUser(QWidget* context, QString channel) {
        return session_.registerUser(context, std::move(channel));
    }
    QCoro::Task<> bindUser(QWidget* context) { return session_.bindUser(context); }
    QCoro::Task<bool> watchHasUser(QPointer<QWidget> screen) {
        return session_.watchHasUser(std::move(screen));
    }
    QCoro::Task<> userLogoutPre(QWidget* context) { return session_.userLogoutPre(context); }
    QCoro::Task<> userLogout(QWidget* context) { return session_.userLogout(context); }
    QCoro::Task<> removeUser(QWidget* context) { return session_.removeUser(context); }
    // The card that asks a paid account without a password to set one.
    void showGoSetPWDDialog(QWidget* context) { session_.showGoSetPWDDialog(context); }

private:
    UserPeers noPeers_;
    UserPeers& peers_;
    UserMirror mirror_;
    VipCountdown countdown_;
    AccountDevices devices_;
    AccountSession session_;
    AccountOrders orders_;
};
