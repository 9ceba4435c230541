#pragma once

#include "app/pages/model/user_level.h"
#include "app/shared/observable.h"
#include "app/shared/service_slot.h"

#include "vuraze/types/app.pb.h"
#include "vuraze/types/order.pb.h"
#include "vuraze/types/user.pb.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// The account as every screen and the other controllers see it: the current user exactly as
// the local service streams it, the shared account state the screens read (busy flags, form
// inputs, devices, orders, the VIP time left), the level tests, and the two requests the
// connection's controllers make of it. `UserController` is the one implementation; the pieces
// that do the account's work are handed these cells when they are made.
class UserAccount {
public:
    UserAccount() = default;
    virtual ~UserAccount();
    UserAccount(const UserAccount&) = delete;
    UserAccount& operator=(const UserAccount&) = delete;

    // The account of the current app context (the registry's UserController), for the
    // controllers that stand before it in the registry or that it informs. Throws
    // MissingControllerError while there is none.
    static UserAccount& current();
    // The same, or nullptr.
    static UserAccount* currentOrNull();

    // While true, the home page fetches the "connected" notification once the tunnel runs.
    Observable<bool> connectNotifyPending{true};
    // The current user; changed only in place, and every change notifies.
    Observable<vuraze::types::User> user;
    Observable<bool> hasUser{false};
    // Whether the account is known yet: false only until the user stream has delivered its first
    // user (with an id or without) and no user has been set. Before that, "no user" means "not
    // known yet", never "signed out".
    bool userKnown() const { return userKnown_; }
    void noteUserKnown() { userKnown_ = true; }
    // The last real user id written to "user.userid".
    QString lastUserId;
    Observable<QList<vuraze::types::AppInfo_Dev>> userDevices;
    Observable<QList<vuraze::types::Order>> userOrders;
    Observable<bool> isPaid{false};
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
    // The picture of the home page's share or refer button.
    Observable<QString> homeBtnText;

    bool isGuest() const;
    bool checkGuest() const;
    bool checkVIP() const;
    bool checkSVIP() const;
    bool isUserSVIP() const;
    UserEnum checkUserType() const;

    // Asks the service to push the user again on the stream. Never fails.
    virtual QCoro::Task<> getUser(bool noCache = false) = 0;
    // The card that offers a free user a purchase when the free route is congested; nothing for
    // a paid user.
    virtual void showVIPPurchaseDialogForFreeUserNetworkIssue(QWidget* context) = 0;

protected:
    // Makes this the account of the current app context until it ends, unless it has one.
    void becomeCurrent();

private:
    bool userKnown_ = false;
    ServiceSlot<UserAccount>::Installed installed_;  // this, while it is the context's account
};
