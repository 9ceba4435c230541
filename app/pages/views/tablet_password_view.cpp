/*
 * Sets or changes the account password through a form of up to three inputs and a Save button. The
 * typed texts live in PasswordController's fields, to which the inputs are bound, and
 * changePassword() checks them there before it starts send(). send() waits for the service and
 * then shows either a failure toast or the success card. refresh() redraws the form from the
 * user's state, the running change and the colour mode, and is run again whenever one of these
 * changes.
 */
#include "app/pages/views/tablet_password_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/busy_button.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/plain_label.h"
#include "app/shared/toasts.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace connection_widgets;

// Looks the controllers up and hands them to the other constructor, which does all the building
// and can also be given controllers directly.
TabletPasswordView::TabletPasswordView(QWidget* parent)
    : TabletPasswordView(controller<PasswordController>(), controller<HomeController>(),
                         controller<UserController>(), controller<SystemController>(), parent) {}

TabletPasswordView::TabletPasswordView(PasswordController& passwords, HomeController& home,
                                       UserController& users, SystemController& system,
                                       QWidget* parent)
    : BarForm(home, system, parent), passwords_(passwords), users_(users) {
    setObjectName(QStringLiteral("TabletPasswordView"));
    const S& s = S::of(this);
    // Fixed here, while the intro line and the old-password input follow the state in refresh().
    // When a first password is accepted and the state leaves INITED, the bar keeps the title it
    // opened with.
    title_ = settingFirst() ? s.setPassword() : s.forgetPwdReset();
    intro_ = addLine(QStringLiteral("introLine"));
    column()->addSpacing(8);
    const QString lock = QStringLiteral("assets/passwordIcon.webp");
    old_ = new AccountInput(lock, true, this);
    old_->setObjectName(QStringLiteral("oldPasswordInput"));
    // The input and the controller share this field, so changePassword() reads the controller and
    // never asks the widgets for text.
    old_->bind(passwords_.oldPasswordController);
    new_ = new AccountInput(lock, true, this);
    new_->setObjectName(QStringLiteral("newPasswordInput"));
    new_->bind(passwords_.newPasswordController);
    confirm_ = new AccountInput(lock, true, this);
    confirm_->setObjectName(QStringLiteral("confirmPasswordInput"));
    confirm_->bind(passwords_.confirmPasswordController);
    // The page answers with toasts: no red lines under its inputs.
    for (AccountInput* input : {old_, new_, confirm_}) {
        input->errorLine()->hide();
    }
    save_ = new BusyButton(this);
    save_->setObjectName(QStringLiteral("saveButton"));
    // The casts give the braced list one element type; inputs and button are different classes,
    // and the loop could not deduce a common one. The order here is the order on the page.
    for (QWidget* part : {static_cast<QWidget*>(old_), static_cast<QWidget*>(new_),
                          static_cast<QWidget*>(confirm_), static_cast<QWidget*>(save_)}) {
        column()->addWidget(part);
    }
    column()->addStretch(1);

    // Enter in an input takes the same path as a click on Save, so the busy guard and the checks
    // hold for both.
    for (AccountInput* input : {old_, new_, confirm_}) {
        connect(input, &AccountInput::submitted, this, &TabletPasswordView::changePassword);
    }
    connect(save_, &BusyButton::clicked, this, &TabletPasswordView::changePassword);
    bindRefresh(this, {&users_.user, &users_.hasUser, &passwords_.isChanging, &system_.isDark},
                [this] { refresh(); });
    refresh();
}

bool TabletPasswordView::settingFirst() const {
    return users_.user.get().state() == vuraze::types::INITED;
}

void TabletPasswordView::changePassword() {
    // A second Save while a change runs would be refused by the service and show a failure
    // after the success: it sends nothing.
    if (passwords_.isChanging.get()) {
        return;
    }
    // The old password is demanded only of a known user whose account is past INITED. With no user
    // loaded, or with a first password being set, the check is told not to require it.
    const bool oldRequired = users_.hasUser.get() && !settingFirst();
    const auto fault = account_forms::passwordChangeFault(
        oldRequired, passwords_.oldPasswordController.get(), passwords_.newPasswordController.get(),
        passwords_.confirmPasswordController.get());
    if (fault) {
        const QString text = account_forms::passwordChangeFaultText(S::of(this), *fault);
        // This one fault is also printed to the console, with the same text as the toast; the
        // others only show the toast.
        if (*fault == account_forms::PasswordChangeFault::newInvalid) {
            console::printLine(QStringLiteral("changePwdNewInvalid: ") + text);
        }
        toast::showToast(text);
        return;
    }
    detach(send(), QStringLiteral("TabletPasswordView.changePassword"));
}

QCoro::Task<> TabletPasswordView::send() {
    // The page may be destroyed while the service is answering. After the wait this pointer must
    // be tested before the page is touched, and members must not be used directly.
    QPointer<TabletPasswordView> self(this);
    PasswordController& passwords = passwords_;
    // The card may outlive the page and its controllers: it asks them only while they stand.
    QPointer<UserController> users(&users_);
    QPointer<HomeController> home(&home_);
    bool accepted = false;
    try {
        auto change = passwords.changePassword();
        // False means that the service refused the change and leads to the failure toast; an
        // exception means that no answer came and ends in the handler below.
        accepted = co_await std::move(change);
    } catch (...) {
        // Not the service's answer (no client): the attempt ends without a message.
        console::printLine(QStringLiteral("changePassword error: ") +
                           describeError(std::current_exception()));
        co_return;
    }
    // The current strings are asked for without a widget, because the page may be gone by now.
    const S& s = S::current();
    if (!accepted) {
        toast::showToast(s.failedToChangePassword());
        co_return;
    }
    // The card's button and its close mark both renew the account data (empty inputs here and
    // in the e-mail form) and lead to the account settings.
    const auto leave = [users, home] {
        if (!users || !home) {
            return;
        }
        // Started but not waited for, so the settings page opens at once and the account data
        // arrives later.
        detach(users->refreshUserDeviceInfo(),
               QStringLiteral("UserController.refreshUserDeviceInfo"));
        home->goToPage(PageIndex::accountSettings);
    };
    QivDialog::TabletActions actions;
    actions.onPositiveButtonPressed = leave;
    actions.onClosebuttonPressed = leave;
    // With the page gone the card is shown without a context widget, so the user still learns that
    // the password was changed.
    QWidget* context = self ? static_cast<QWidget*>(self.data()) : nullptr;
    detach(QivDialog::showQivTabletDialog(context, QStringLiteral("assets/password-change.webp"),
                                          s.passwordChangedMsg(), s.gotIt(), s.passwordChanged(),
                                          std::move(actions)),
           QStringLiteral("password changed card"));
}

// Sets every changing part from the current values and keeps nothing from the last run, so it may
// be called at any time and any number of times.
void TabletPasswordView::refresh() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    refreshBar(title_);
    const bool first = settingFirst();
    const bool busy = passwords_.isChanging.get();
    intro_->setText(first ? s.enternewpassword() : s.secureyouraccount());
    setFontOnce(intro_, scaledFont(12, this));
    setTextColour(intro_, c.textMuted);
    // A first password has no predecessor to ask for, so the input is hidden rather than removed;
    // it returns by itself once the state is no longer INITED.
    old_->setVisible(!first);
    old_->setHint(s.oldPassword());
    new_->setHint(s.newPassword());
    confirm_->setHint(s.confirmPassword());
    for (AccountInput* input : {old_, new_, confirm_}) {
        // The inputs are locked while a change runs, so the texts on show stay the ones that were
        // sent.
        input->setReadOnly(busy);
        input->applyColours(c, scaledFont(13, this), scaledFont(10, this));
    }
    // The ring covers the inputs shown; from any other control Tab goes to the first of them.
    AccountInput* firstInput = first ? new_ : old_;
    // The hidden old-password input must stay out of the ring, or Tab would lead to a control that
    // is not there. Setting a first password starts at the new one, a change at the old one.
    if (first) {
        ring_.set({new_, confirm_}, firstInput, firstInput);
    } else {
        ring_.set({old_, new_, confirm_}, firstInput, firstInput);
    }
    save_->setLabel(s.savePassword());
    // Follows the same flag that makes changePassword() return early, so the button looks busy
    // exactly while Save is ignored.
    save_->setBusy(busy);
    save_->setColours(c.primary, c.onPrimary, c.secondary);
    setFontOnce(save_, scaledFont(13, this, true));
}
