#pragma once

#include "app/shared/misc_util.h"
#include "app/shared/observable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AccountDevices;
class UserAccount;
class UserMirror;
class UserPeers;

// Sign-in, password reset, registration and guest binding, sign-out and account deletion, and
// the set-password reminder. Each request kind has its busy flag (isLoginLoading,
// isResetLoading, isRegisterLoading): raised before the request, lowered in every outcome;
// while it is up a second request sends nothing. No password nor its digest is ever printed.
class AccountSession : public QObject {
    Q_OBJECT
public:
    AccountSession(UserAccount& account, UserMirror& mirror, AccountDevices& devices,
                   UserPeers& peers, ClientSource clients);

    // Creates the text inputs, each empty.
    void onInit();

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
    // CreateUser: a referral code only for a channel other than "official" and "debug" ("C"
    // and the channel).
    QCoro::Task<> registerUser(QWidget* context, QString channel);
    // UserBind of the current guest, with the referral input decoded from base 62.
    QCoro::Task<> bindUser(QWidget* context);
    // Waits, 100 ms at a time, until hasUser holds true (true) or `screen` is gone (false), so
    // the wait of a registration ends with its screen.
    QCoro::Task<bool> watchHasUser(QPointer<QWidget> screen);

    // The confirmation card (its button signs out), then Logout: "user.userid" keeps the id that
    // signs out; success drops hasUser at once, shows "logged out" and stops the tunnel; failure
    // shows the subscription page and "logout failed". Never throws.
    QCoro::Task<> userLogoutPre(QWidget* context);
    QCoro::Task<> userLogout(QWidget* context);
    // Deletes the account: "user.userid" emptied, a toast, the account data renewed and the VIP
    // page; a refused deletion shows its toast, a missing client nothing. Never throws.
    QCoro::Task<> removeUser(QWidget* context);
    // The card that asks a paid account without a password to set one.
    void showGoSetPWDDialog(QWidget* context);

private:
    // Sends the built request of a registration or binding over the client given.
    using Send = std::function<QCoro::Task<>(std::shared_ptr<ApiClient>)>;
    // What registration and binding share once the request is built: the busy flag, the client
    // (a failure to obtain it sends nothing and shows nothing), the request and its outcome.
    QCoro::Task<> sendRegistration(QPointer<QWidget> context, bool bind, Send send);
    // Raises busy and answers the client for a request. When no client can be had, nothing is
    // sent: busy goes down again (while this session lives), the line "<process> process: Caught
    // error: ..." is printed (after the diagnostic under that tag, when one is given) and
    // nullptr answered.
    QCoro::Task<std::shared_ptr<ApiClient>> clientWhileBusy(Observable<bool>& busy, QString process,
                                                            QString diagnosticTag = {});
    // A card's parent: the screen while it exists, else the window's root.
    static QWidget* cardParent(const QPointer<QWidget>& context);

    UserAccount& account_;
    UserMirror& mirror_;
    AccountDevices& devices_;
    UserPeers& peers_;
    ClientSource clients_;
};
