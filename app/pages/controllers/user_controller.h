#pragma once

#include "app/pages/model/user_level.h"
#include "app/shared/clock_timer.h"
#include "app/shared/logger.h"
#include "app/shared/misc_util.h"
#include "app/shared/observable.h"

#include "vuraze/types/app.pb.h"
#include "vuraze/types/order.pb.h"
#include "vuraze/types/user.pb.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AssetsController;
class EmailController;
class PasswordController;
class PrefsStore;
class ScrollsController;
class SystemController;

// The one controller of the account: the current user exactly as the local service streams it,
// the level tests, the shared account state that screens read (busy flags, form inputs, devices,
// orders) and the VIP time left with its countdown and reminders.
class UserController : public QObject {
    Q_OBJECT
public:
    // Looks up the controllers it works with; all stand before it in the registry. Every request
    // takes its client from `clients`.
    explicit UserController(ClientSource clients = &MiscUtil::getApiClient);
    ~UserController() override;

    Logger logger{QStringLiteral("UserController")};

    // While true, the home page fetches the "connected" notification once the tunnel runs.
    Observable<bool> connectNotifyPending{true};
    // The current user; changed only in place, and every change notifies.
    Observable<vuraze::types::User> user;
    Observable<bool> hasUser{false};
    // Whether the account is known yet: false only until the user stream has delivered its first
    // user (with an id or without) and no user has been set. Before that, "no user" means "not
    // known yet", never "signed out".
    bool userKnown() const { return userKnown_; }
    // The last real user id written to "user.userid".
    QString lastUserId;
    Observable<QList<vuraze::types::AppInfo_Dev>> userDevices;
    Observable<QList<vuraze::types::Order>> userOrders;
    Observable<bool> isPaid{false};
    // Takes isPaid afresh from the user held now.
    void refreshPaidFlag();
    Observable<bool> settingsActionBusy{false};
    // The settings page's account action (closing the account) runs or has ended.
    void beginSettingsAction() { settingsActionBusy.set(true); }
    void endSettingsAction() { settingsActionBusy.set(false); }
    // Holds the account's devices as just fetched.
    void holdUserDevices(QList<vuraze::types::AppInfo_Dev> devices) {
        userDevices.set(std::move(devices));
    }
    Observable<bool> openAppNotifyShown{false};
    // A tunnel start is under way: the frame covers the window with a loading overlay.
    Observable<bool> connectBusy{false};

    // The text inputs of the account forms, renewed (emptied) by their reset operations.
    Observable<QString> loginAccountController;
    Observable<QString> loginPasswordController;
    Observable<QString> registerPasswordController;
    Observable<QString> registerConfirmController;
    Observable<QString> registerEmailController;
    Observable<QString> referralCodeController;
    Observable<QString> forgetEmailController;
    Observable<QString> resetIdController;
    Observable<QString> newPasswordController;
    Observable<QString> confirmNewPasswordController;

    Observable<bool> isLoginLoading{false};
    Observable<bool> isResetLoading{false};
    Observable<bool> isRegisterLoading{false};

    Observable<int> vipDaysLeft{0};
    Observable<int> vipHoursLeft{0};
    Observable<int> vipMinutesLeft{0};
    Observable<int> vipSecondsLeft{0};
    bool countdownRunning = false;

    // The paid-time-ended notice of the home page, and the help page's topic.
    Observable<bool> vipExpired{false};
    Observable<bool> vipExpiredShown{false};
    Observable<QString> helpTopic;

    // Creates the text inputs, each empty.
    void onInit();
    // Replaces the user at once and sets hasUser and isPaid as the stream and the refresh after
    // it would; for screens' tests, which run without the service.
    void setUser(const vuraze::types::User& value);

    // Follows the user stream for the whole run; never completes.
    QCoro::Task<> init();
    // Asks the service to push the user again on the stream. Never fails.
    QCoro::Task<> getUser(bool noCache = false);
    // Refreshes nodes and user, waits for the stream, reloads the theme and sets isPaid.
    QCoro::Task<bool> refreshInfo();
    // As refreshInfo, waiting for the node refresh and without the theme reload.
    QCoro::Task<bool> refreshInfoWithoutCTA();

    bool isGuest() const;
    bool checkGuest() const;
    bool checkVIP() const;
    bool checkSVIP() const;
    bool isUserSVIP() const;
    UserEnum checkUserType() const;
    // May the tunnel be started for this user? Always true on the desktop.
    QCoro::Task<bool> allowUserConnect();
    // Refreshes the nodes when the given expiry (Unix seconds) has passed.
    void shouldRefreshNodes(qint64 expireTime);

    // VIP time left: computes it now and starts the one countdown unless it runs.
    void getVIPDaysLeft(QWidget* context);
    void retrieveVIPTimeLeft(bool force);
    // The VIP-expiring reminder: at most once per 20 hours while fewer than 3 days are left,
    // and only on the account page.
    void checkVIPdaysLeft(QWidget* context);
    void showVIPExpiredDialog(QWidget* context);
    void showVIPPurchaseDialogForFreeUserNetworkIssue(QWidget* context);
    static void initVIPdaysLeftCheckStatus(PrefsStore& store);
    static void initVIPdaysLeftFlagExpiration(PrefsStore& store);
    // For a user who is not paid, shows the paid-time-ended notice 3 s later.
    void delayedCtaHome();

    // ---- What the connection pages ask of the account pages. The account subsystem owns these;
    // until its pages come, they do what its contract with the connection says and no more.
    // The picture of the home page's share or refer button.
    Observable<QString> homeBtnText;
    // The share picture without a user, the refer picture with one.
    void updateHomeBtnIcon();
    // Deletes the account: "user.userid" emptied, a toast, the account data renewed and the VIP
    // page; a refused deletion shows its toast, a missing client nothing. Never throws.
    QCoro::Task<> removeUser(QWidget* context);

    // ---- Devices of the account.
    // The account's devices without the one given (every entry with that id); an empty list on
    // any failure.
    QCoro::Task<QList<vuraze::types::AppInfo_Dev>> getUserDevices(
        std::optional<QString> devId = std::nullopt);
    // Renews the account data: asks for the user again and, for a COMBO_A or COMBO_B account,
    // reloads userDevices. Returns once the loads have started; a load that answers after the
    // account changed is dropped, so no other account's devices reach the list.
    QCoro::Task<> refreshUserDeviceInfo();
    // Unbinds the device with this id; true when the service did (the account data is renewed
    // then). A failure is logged and answers false; the list stays as it was.
    QCoro::Task<bool> unbindDevice(QString id);
    // The card that asks a paid account without a password to set one.
    void showGoSetPWDDialog(QWidget* context);
    // The card of a failed purchase over the caller's window. Its cross and Try Again lead home
    // after a user refresh; Escape leads back to the subscription page. Returns at once.
    void showPurchageFailure(QWidget* context);
    // The account's completed orders, newest first; an empty list on failure.
    QCoro::Task<QList<vuraze::types::Order>> getOrders();
    // Reloads userOrders (not waited for) and shows the purchase history at once.
    void refreshUserPurchaseInfo();

    // ---- Sign-in, password reset, registration and guest binding. Each request kind has its
    // busy flag (isLoginLoading, isResetLoading, isRegisterLoading): raised before the request,
    // lowered in every outcome; while it is up a second request sends nothing. No password nor
    // its digest is ever printed.

    // A new, empty password input and isLoginLoading lowered; the account input is kept.
    void resetLoginInfo();
    // Login with the account as typed and the digest of the password as typed; then the user
    // refresh, the success toast and the reminder keys cleared; a refusal shows its own words
    // (the device-limit card over `context`, or over the window when the screen is gone).
    QCoro::Task<> login(QWidget* context);
    // New, empty inputs of the reset page; isResetLoading untouched.
    void resetForgetPSWInfo();
    // Asks the service to mail a reset ID to the e-mail input's address; a toast either way.
    QCoro::Task<> resetPwdSendEmail();
    // Sets the new password with the mailed reset ID; the "Password Changed" card on success.
    QCoro::Task<> changePassword(QWidget* context);
    // New, empty inputs of the sign-up page (the referral code included).
    void resetRegisterInfo();
    // CreateUser (named so because `register` is a keyword): a referral code only for a channel
    // other than "official" and "debug" ("C" and the channel).
    QCoro::Task<> registerUser(QWidget* context, QString channel);
    // UserBind of the current guest, with the referral input decoded from base 62.
    QCoro::Task<> bindUser(QWidget* context);
    // Waits, 100 ms at a time, until hasUser holds true (true) or `screen` is gone (false), so
    // the wait of a registration ends with its screen.
    QCoro::Task<bool> watchHasUser(QPointer<QWidget> screen);

    // ---- Sign-out. The confirmation card (its button signs out), then Logout: "user.userid"
    // keeps the id that signs out (the sign-in page offers it again); success drops hasUser at
    // once, shows "logged out" and stops the tunnel; failure shows the subscription page and
    // "logout failed". Never throws.
    QCoro::Task<> userLogoutPre(QWidget* context);
    QCoro::Task<> userLogout(QWidget* context);

    // The handling of one user delivered by the stream; waits for nothing.
    void onStreamUser(const vuraze::types::User& delivered);
    // One tick of the VIP countdown; the countdown's timer runs it every second.
    QCoro::Task<> countdownTick();

private:
    bool userKnown_ = false;
    // The button of a reminder card: records which prompt led to the purchase, reports it and
    // opens the subscription page.
    void openPurchaseFrom(QWidget* context, const QString& payingSrc, bool refreshUser);
    QCoro::Task<bool> refresh(bool withTheme);
    QCoro::Task<> countdownExpired(qint64 expiry);
    void stopCountdown();
    static bool svipEndedWithPaidTimeLeft(const vuraze::types::User& u);
    void setTimeLeft(const TimeLeft& left);
    void copyAllFields(const vuraze::types::User& from);
    void copyChangedFields(const vuraze::types::User& from);
    // Sends the built request of a registration or binding over the client given.
    using Send = std::function<QCoro::Task<>(std::shared_ptr<ApiClient>)>;
    // What registration and binding share once the request is built: the busy flag, the client
    // (a failure to obtain it sends nothing and shows nothing), the request and its outcome.
    QCoro::Task<> sendRegistration(QPointer<QWidget> context, bool bind, Send send);
    // A card's parent: the screen while it exists, else the window's root.
    static QWidget* cardParent(const QPointer<QWidget>& context);

    ClientSource clients_;
    SystemController& systemController_;
    EmailController& emailController_;
    PasswordController& passwordController_;
    AssetsController& assetsController_;
    ScrollsController& scrollsController_;

    ClockTimer countdown_{std::chrono::seconds(1)};
    QPointer<QWidget> countdownContext_;
    // The expiry whose end the countdown has handled; each expiry is handled once.
    std::optional<qint64> handledExpiry_;
};
