/*
 * Runs the account's sign-in, password reset, registration, guest binding, sign-out and deletion
 * as coroutines over an ApiClient. Typed text comes from the inputs in the shared UserAccount, is
 * put into a request, and the outcome goes back as flags there, a toast or a card, and often a
 * page change through UserPeers. Login, password change and registration first pass through
 * clientWhileBusy, which raises a busy flag that the flow must lower once the request has ended.
 * Screens and the session itself can disappear during an await, so both are held through QPointer.
 */
#include "app/pages/controllers/account_session.h"

#include "app/pages/controllers/account_devices.h"
#include "app/pages/controllers/account_prefs.h"
#include "app/pages/controllers/card_requests.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/controllers/user_peers.h"
#include "app/pages/controllers/vip_countdown.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/model/api_client.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/notice.h"
#include "app/shared/qiv_base62.h"
#include "app/shared/qiv_toast.h"

#include "l10n.h"

#include <chrono>

using namespace std::chrono_literals;
using vuraze::types::User;

namespace {

const QString kAlertIcon = QStringLiteral("assets/tablet_alert_icon.svg");

}  // namespace

AccountSession::AccountSession(UserAccount& account, UserMirror& mirror, AccountDevices& devices,
                               UserPeers& peers, ClientSource clients)
    : account_(account),
      mirror_(mirror),
      devices_(devices),
      peers_(peers),
      clients_(std::move(clients)) {}

// Empties text only; the busy flags in the account stay as they are.
void AccountSession::onInit() {
    for (Observable<QString>* input :
         {&account_.loginAccountController, &account_.loginPasswordController,
          &account_.registerPasswordController, &account_.registerConfirmController,
          &account_.registerEmailController, &account_.referralCodeController,
          &account_.forgetEmailController, &account_.resetIdController,
          &account_.newPasswordController, &account_.confirmNewPasswordController}) {
        input->set(QString());
    }
}

// The QPointer turns null when its widget is destroyed, so a card that is due after a long request
// still finds a parent in the UI root.
QWidget* AccountSession::cardParent(const QPointer<QWidget>& context) {
    if (context) {
        return context.data();
    }
    return cards::uiRoot();
}

void AccountSession::resetLoginInfo() {
    account_.loginPasswordController.set(QString());
    account_.isLoginLoading.set(false);
}

QCoro::Task<> AccountSession::login(QWidget* context) {
    // The flag doubles as the lock: it is tested here and raised in clientWhileBusy before that
    // coroutine first suspends, so a second click in between sends nothing.
    if (account_.isLoginLoading.get()) {
        co_return;
    }
    QPointer<AccountSession> self(this);
    QPointer<QWidget> page(context);
    // Both inputs are copied before the first await; typing while the client is being obtained
    // does not change what is sent.
    const QString account = account_.loginAccountController.get();
    const QString password = account_.loginPasswordController.get();
    const std::shared_ptr<ApiClient> client =
        co_await clientWhileBusy(account_.isLoginLoading, QStringLiteral("login"));
    // Nothing to clean up on a null client: clientWhileBusy has already lowered the flag and
    // printed the error.
    if (!client) {
        co_return;
    }
    vuraze::services::app_local::Login_Request request;
    request.set_name(account.toStdString());
    request.set_password(account_forms::passwordDigest(password).toStdString());
    std::exception_ptr failure;
    try {
        auto call = client->login(request);
        co_await std::move(call);
        if (!self) {
            co_return;
        }
        // The flag stays up until the user has been fetched, so no second login can start between
        // the service's acceptance and the new user data.
        co_await mirror_.getUser(false);
        if (!self) {
            co_return;
        }
        // Lowered before refreshInfo, so that the sign-in form is not held busy by this further
        // load.
        account_.isLoginLoading.set(false);
        co_await mirror_.refreshInfo();
        if (!self) {
            co_return;
        }
        notice::showToast(S::current().loginSucceed());
        VipCountdown::initVIPdaysLeftCheckStatus(account_prefs::store());
        VipCountdown::initVIPdaysLeftFlagExpiration(account_prefs::store());
        // A new cell: a reader that kept the old one is not told (it was told of its value).
        account_.connectNotifyPending.set(true);
    } catch (...) {
        // Covers the whole sequence: an exception from getUser or refreshInfo is reported below in
        // the same way as a refused login.
        failure = std::current_exception();
    }
    if (!failure || !self) {
        co_return;
    }
    // When refreshInfo was the step that failed, the flag is already down and this changes
    // nothing.
    account_.isLoginLoading.set(false);
    const S& s = S::current();
    // The kind of refusal is derived from the message text of the gRPC error, so a changed wording
    // on the service side can alter which text is shown.
    const account_forms::LoginFailure kind =
        account_forms::loginFailure(account_forms::grpcMessage(failure));
    // The device limit gets a card that has to be acknowledged; the other kinds get a passing
    // toast. The card is detached, so login ends without waiting for it to be closed.
    if (kind == account_forms::LoginFailure::maxDevices) {
        detach(cards::showTabletCard(cardParent(page), kAlertIcon, s.maxdevicemsg(), s.gotIt(),
                                     s.maxdevicetitle()),
               QStringLiteral("device limit card"));
    } else {
        notice::showToast(account_forms::loginFailureText(s, kind));
    }
    console::printLine(QStringLiteral("login error:") + describeError(failure));
}

void AccountSession::resetForgetPSWInfo() {
    for (Observable<QString>* input :
         {&account_.forgetEmailController, &account_.resetIdController,
          &account_.newPasswordController, &account_.confirmNewPasswordController}) {
        input->set(QString());
    }
}

// Works in two stages with different reports: a failure to get a client or fill the request gives
// the diagnostic only, while a failed request gives the user a toast. No busy flag guards it, so
// each call sends its own request. After the first await only locals are used, hence no QPointer
// to the session.
QCoro::Task<> AccountSession::resetPwdSendEmail() {
    const QString email = account_.forgetEmailController.get();
    std::shared_ptr<ApiClient> client;
    vuraze::services::app_local::ResetPassword_Request request;
    try {
        client = co_await clients_();
        request.set_email(email.toStdString());
        request.set_language(account_forms::requestLanguage().toStdString());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        console::printLine(QStringLiteral("reset pwd send email process: Caught error: ") +
                           describeError(error));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("reset password")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        co_return;
    }
    try {
        auto call = client->resetPassword(request);
        co_await std::move(call);
        notice::showToast(S::current().sendResetID());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        notice::showToast(
            account_forms::resetMailFailureText(S::current(), account_forms::grpcMessage(error)));
        console::printLine(QStringLiteral("resetPwdSendEmail error: ") + describeError(error));
    }
}

QCoro::Task<> AccountSession::changePassword(QWidget* context) {
    if (account_.isResetLoading.get()) {
        co_return;
    }
    QPointer<AccountSession> self(this);
    QPointer<QWidget> page(context);
    // Password and reset ID are copied here, before the first await, so the pair that is sent
    // belongs together even if the inputs are edited or cleared meanwhile.
    const QString password = account_.newPasswordController.get();
    const QString resetId = account_.resetIdController.get();
    const std::shared_ptr<ApiClient> client =
        co_await clientWhileBusy(account_.isResetLoading, QStringLiteral("changePassword"));
    if (!client) {
        co_return;
    }
    vuraze::services::app_local::UpdatePassword_Request request;
    // The old password stays unset: the reset ID stands in for it.
    request.set_new_password(account_forms::passwordDigest(password).toStdString());
    request.set_reset_id(resetId.toStdString());
    std::exception_ptr failure;
    try {
        auto call = client->updatePassword(request);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked outside the try block so that it covers success and failure alike: with the session
    // gone, neither the flag nor a toast nor the card is touched.
    if (!self) {
        co_return;
    }
    // Lowered before the outcome is examined, so both branches leave the form usable.
    account_.isResetLoading.set(false);
    const S& s = S::current();
    if (failure) {
        notice::showToast(s.resetPwdFailed());
        console::printLine(QStringLiteral("changePassword error: ") + describeError(failure));
        co_return;
    }
    cards::TabletActions actions;
    // The jump to the account page hangs on the card's button alone. The callback may run long
    // after this coroutine has ended, so it holds a QPointer instead of this.
    actions.onPositiveButtonPressed = [self] {
        if (self) {
            self->peers_.goToPage(PageIndex::account);
        }
    };
    detach(cards::showTabletCard(
               cardParent(page), QStringLiteral("assets/tablet_changepw_icon.svg"),
               s.passwordChangedMsg(), s.backtosignin(), s.passwordChanged(), std::move(actions)),
           QStringLiteral("password changed card"));
}

void AccountSession::resetRegisterInfo() {
    for (Observable<QString>* input :
         {&account_.registerPasswordController, &account_.registerConfirmController,
          &account_.registerEmailController, &account_.referralCodeController}) {
        input->set(QString());
    }
}

// Builds the CreateUser request from the inputs before anything suspends and leaves sending and
// reporting to sendRegistration. The referral input is not read here; the code comes from the
// channel.
QCoro::Task<> AccountSession::registerUser(QWidget* context, QString channel) {
    if (account_.isRegisterLoading.get()) {
        co_return;
    }
    vuraze::services::app_local::CreateUser_Request request;
    request.set_email(account_.registerEmailController.get().toStdString());
    request.set_password(
        account_forms::passwordDigest(account_.registerPasswordController.get()).toStdString());
    request.set_language(account_forms::requestLanguage().toStdString());
    // Channel "abc" gives the code "Cabc"; "official" and "debug" leave the field unset.
    if (channel != QLatin1String("debug") && channel != QLatin1String("official")) {
        request.set_refer_code((QStringLiteral("C") + channel).toStdString());
    }
    // The request is captured by value, because sendRegistration calls the sender only after it
    // has obtained a client.
    Send send = [request](std::shared_ptr<ApiClient> client) -> QCoro::Task<> {
        auto call = client->createUser(request);
        co_await std::move(call);
    };
    QCoro::Task<> task = sendRegistration(QPointer<QWidget>(context), false, std::move(send));
    co_await std::move(task);
}

// Shares the busy flag and the e-mail and password inputs with registerUser, so a binding and a
// registration exclude each other. The user id names the existing account to which they are
// attached.
QCoro::Task<> AccountSession::bindUser(QWidget* context) {
    if (account_.isRegisterLoading.get()) {
        co_return;
    }
    vuraze::services::app_local::UserBind_Request request;
    request.set_user_id(account_.user.get().user_id());
    request.set_email(account_.registerEmailController.get().toStdString());
    request.set_password(
        account_forms::passwordDigest(account_.registerPasswordController.get()).toStdString());
    request.set_language(account_forms::requestLanguage().toStdString());
    // The desktop has no distribution flavour, which counts as "official": the code is sent.
    request.set_refer_code(QivBase62::decode(account_.referralCodeController.get()).toStdString());
    Send send = [request](std::shared_ptr<ApiClient> client) -> QCoro::Task<> {
        auto call = client->userBind(request);
        co_await std::move(call);
    };
    QCoro::Task<> task = sendRegistration(QPointer<QWidget>(context), true, std::move(send));
    co_await std::move(task);
}

// Goes through fixed stages: get the client, send, lower the flag, report a refusal, then wait for
// the user and show the card. The bind argument changes only the texts that are printed, not the
// flow.
QCoro::Task<> AccountSession::sendRegistration(QPointer<QWidget> context, bool bind, Send send) {
    QPointer<AccountSession> self(this);
    const QString process = bind ? QStringLiteral("bindUser") : QStringLiteral("register");
    // Without a client nothing was sent: no refusal to show, only the line and the diagnostic.
    std::shared_ptr<ApiClient> client =
        co_await clientWhileBusy(account_.isRegisterLoading, process, process);
    if (!client) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        // The sender is a coroutine lambda that reads its captured request through the closure, so
        // the closure must live until the await ends. It does, because send is a by-value
        // parameter kept in this coroutine's frame.
        QCoro::Task<> call = send(std::move(client));
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Lowered as soon as the request has ended; the wait for the user below may take long and does
    // not block another attempt.
    account_.isRegisterLoading.set(false);
    if (failure) {
        notice::showToast(
            account_forms::registerFailureText(S::current(), account_forms::grpcMessage(failure)));
        console::printLine((bind ? QStringLiteral("bindUser user error: ")
                                 : QStringLiteral("create user error: ")) +
                           describeError(failure));
        co_return;
    }
    // Detached, since the end of this load is not what counts: the card needs hasUser, which is
    // watched separately. Nothing in this function sets hasUser itself.
    detach(mirror_.refreshInfo(), QStringLiteral("refreshInfo"));
    // The wait belongs to the screen: a much later sign-in must not pop this card.
    QCoro::Task<bool> wait = watchHasUser(context);
    const bool arrived = co_await std::move(wait);
    // A false answer means that the screen or the session is gone, and the registration then ends
    // without a card.
    if (!self || !arrived) {
        co_return;
    }
    const S& s = S::current();
    // The card text has three lines, or five when an e-mail is present: its label and the address
    // are added as separate lines.
    QStringList lines{s.registerAsUser(), s.yourUserID(),
                      QString::fromStdString(account_.user.get().user_id())};
    const QString email = account_.registerEmailController.get();
    if (!email.isEmpty()) {
        lines << s.email() << email;
    }
    cards::TabletActions actions;
    // Confirming and closing the card do the same, so neither way leaves the user on the finished
    // form.
    const auto leave = [self] {
        if (self) {
            detach(self->mirror_.getUser(), QStringLiteral("getUser"));
            self->peers_.goToPage(PageIndex::vip);
        }
    };
    actions.onPositiveButtonPressed = leave;
    actions.onClosebuttonPressed = leave;
    detach(cards::showTabletCard(cardParent(context), QStringLiteral("assets/icon.webp"),
                                 lines.join(QLatin1Char('\n')), s.confirm(),
                                 s.registrationSuccessful(), std::move(actions)),
           QStringLiteral("registration card"));
}

// On success the flag stays up and the caller has to lower it after its request; on failure it is
// lowered here. The strings are taken by value because they are needed after the await, when a
// caller's temporaries could be gone.
QCoro::Task<std::shared_ptr<ApiClient>> AccountSession::clientWhileBusy(Observable<bool>& busy,
                                                                        QString process,
                                                                        QString diagnosticTag) {
    QPointer<AccountSession> self(this);
    busy.set(true);
    std::exception_ptr error;
    try {
        co_return co_await clients_();
    } catch (...) {
        error = std::current_exception();
    }
    // The flag is a reference into the shared account and is touched only while the session
    // exists; the printing below needs no member and happens either way.
    if (self) {
        busy.set(false);
    }
    // An empty tag means no diagnostic: login and changePassword pass none, sendRegistration
    // passes its process name.
    if (!diagnosticTag.isEmpty()) {
        detach(QivToast::showDebugNetWorkError(error, diagnosticTag),
               QStringLiteral("QivToast.showDebugNetWorkError"));
    }
    console::printLine(process + QStringLiteral(" process: Caught error: ") + describeError(error));
    co_return std::shared_ptr<ApiClient>();
}

QCoro::Task<bool> AccountSession::watchHasUser(QPointer<QWidget> screen) {
    QPointer<AccountSession> self(this);
    // Both pointers are tested again after each pause, before account_ is read. There is no time
    // limit: the wait ends with hasUser, the screen or the session. If hasUser turns true after
    // 250 ms, the checks at 0, 100 and 200 ms miss it and the one at about 300 ms answers; if it
    // holds at the start, there is no pause.
    while (self && screen) {
        if (account_.hasUser.get()) {
            co_return true;
        }
        co_await realPause(100ms);
    }
    co_return false;
}

QCoro::Task<> AccountSession::userLogoutPre(QWidget* context) {
    QPointer<AccountSession> self(this);
    QPointer<QWidget> page(context);
    try {
        const S& s = S::current();
        cards::TabletActions actions;
        // The sign-out runs detached from the button, apart from the card's own task. A screen
        // that is gone by then reaches userLogout as a null pointer.
        actions.onPositiveButtonPressed = [self, page] {
            if (self) {
                detach(self->userLogout(page), QStringLiteral("UserController.userLogout"));
            }
        };
        auto card =
            cards::showTabletCard(cardParent(page), QStringLiteral("assets/icon.webp"),
                                  s.logoutnote(), s.signout(), s.signout(), std::move(actions));
        co_await std::move(card);
    } catch (...) {
        console::printLine(QStringLiteral("logout error exception: ") +
                           describeError(std::current_exception()));
    }
}

QCoro::Task<> AccountSession::userLogout(QWidget* context) {
    QPointer<AccountSession> self(this);
    QPointer<QWidget> page(context);
    std::shared_ptr<ApiClient> client;
    try {
        client = co_await clients_();
        // Stored before the request goes out, while the account still holds the user who signs
        // out; the entry remains even if the service then refuses.
        account_prefs::store().setString(account_prefs::kUserIdKey,
                                         QString::fromStdString(account_.user.get().user_id()));
    } catch (...) {
        // Without a client, or when the id cannot be stored, no request is sent and the current
        // page stays; only a failed request leads on to the subscription page.
        notice::showToast(S::current().logoutfail());
        console::printLine(QStringLiteral("logout error exception: ") +
                           describeError(std::current_exception()));
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto call = client->logout(google::protobuf::Empty());
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // A failed request leaves hasUser and userDevices as they were, so the account still counts as
    // signed in.
    if (failure) {
        peers_.openSubscription(page);
        notice::showToast(S::current().logoutfail());
        console::printLine(QStringLiteral("logout error: ") + describeError(failure));
        co_return;
    }
    // Lowered before the user is updated below, so that readers woken by that update already find
    // hasUser false.
    account_.hasUser.set(false);
    account_.userDevices.set({});
    notice::showToast(S::current().logout());
    // Every screen that shows the account reads the new hasUser.
    account_.user.update([](User&) {});
    detach(mirror_.refreshInfo(), QStringLiteral("refreshInfo"));
    // Reached only after the service has accepted the sign-out; in the failure paths above the
    // tunnel is left alone.
    peers_.stopTunnel();
}

// The account's local traces are touched only after the service has confirmed the deletion. Both
// failure paths return before the stored id is cleared.
QCoro::Task<> AccountSession::removeUser(QWidget* context) {
    QPointer<AccountSession> self(this);
    QPointer<QWidget> page(context);
    std::shared_ptr<ApiClient> client;
    try {
        client = co_await clients_();
    } catch (...) {
        detach(QivToast::showDebugNetWorkError(std::current_exception(),
                                               QStringLiteral("delete user")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        co_return;
    }
    try {
        auto call = client->deleteUser(google::protobuf::Empty());
        co_await std::move(call);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        notice::showToast(S::current().deleteuserfail());
        // An exception_ptr does not reveal its type, so the error is thrown again to pick out a
        // GrpcError and print its fuller form. Other types are swallowed here, as the general line
        // below reports them.
        try {
            std::rethrow_exception(error);
        } catch (const GrpcError& grpc) {
            console::printLine(grpc.toString());
        } catch (...) {
        }
        console::printLine(QStringLiteral("delete user error: ") + describeError(error));
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The deleted id is not offered on the sign-in page again.
    account_prefs::store().setString(account_prefs::kUserIdKey, QString());
    notice::showToast(S::current().deleteusersuccess());
    // Detached, so the subscription page opens without waiting for the renewal.
    detach(devices_.refreshUserDeviceInfo(),
           QStringLiteral("UserController.refreshUserDeviceInfo"));
    peers_.openSubscription(page);
}

void AccountSession::showGoSetPWDDialog(QWidget* context) {
    const S& s = S::current();
    QPointer<AccountSession> self(this);
    // Settings renews the account data and opens the password page, where the account sets its
    // first password.
    auto onSettings = [self] {
        if (self) {
            // The renewal is only started here; the password page opens without waiting for its
            // answers.
            detach(self->devices_.refreshUserDeviceInfo(),
                   QStringLiteral("UserController.refreshUserDeviceInfo"));
            self->peers_.goToPage(PageIndex::tabletPassword);
        }
    };
    auto onClose = [self] {
        if (self) {
            // Within this class, settingsActionBusy is lowered nowhere but in this close callback.
            self->account_.settingsActionBusy.set(false);
        }
    };
    // The context is used directly, without a QPointer or the fallback parent, because nothing
    // suspends between the call and this line.
    detach(cards::showSetPasswordSheet(context, s.importnote(), s.vipwithoutpsdnote(),
                                       s.gosetting(), onSettings, onClose),
           QStringLiteral("set password sheet"));
}
