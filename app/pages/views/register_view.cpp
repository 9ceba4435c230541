/*
 * Builds the sign-up form and turns its inputs into a request to register or to bind a guest. The
 * inputs are bound to texts held by the user controller, and submit() reads them from there, keeps
 * the result of its checks in two flags and redraws before it decides whether to go on. refresh()
 * sets the texts, colours, errors and busy state from the flags and the controllers' values, so it
 * runs after each check and whenever a bound value changes.
 */
#include "app/pages/views/register_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/busy_button.h"
#include "app/pages/views/widgets/link_button.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/shared/qiv_base62.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace connection_widgets;

// Uses the app's shared controllers; the constructor below does the work with whichever
// controllers it is given.
RegisterView::RegisterView(QWidget* parent)
    : RegisterView(controller<UserController>(), controller<HomeController>(),
                   controller<SystemController>(), controller<UpgradeController>(), parent) {}

RegisterView::RegisterView(UserController& users, HomeController& home, SystemController& system,
                           UpgradeController& upgrade, QWidget* parent)
    : AccountForm(home, system, upgrade, parent), users_(users) {
    setObjectName(QStringLiteral("RegisterView"));
    // The reset comes first: the referral code is written and the inputs are bound after it, so it
    // cannot undo either.
    users_.resetRegisterInfo();
    takeReferralCode();
    idLine_ = addLine(QStringLiteral("idLine"));
    tip_ = addLine(QStringLiteral("registerTip"));
    addAgreementLine();
    column()->addSpacing(8);
    password_ = new AccountInput(QStringLiteral("assets/passwordIcon.webp"), true, this);
    password_->setObjectName(QStringLiteral("passwordInput"));
    password_->bind(users_.registerPasswordController);
    column()->addWidget(password_);
    confirm_ = new AccountInput(QStringLiteral("assets/passwordIcon.webp"), true, this);
    confirm_->setObjectName(QStringLiteral("confirmInput"));
    confirm_->bind(users_.registerConfirmController);
    column()->addWidget(confirm_);
    email_ = new AccountInput(QStringLiteral("assets/inboxIcon.webp"), false, this);
    email_->setObjectName(QStringLiteral("emailInput"));
    email_->bind(users_.registerEmailController);
    column()->addWidget(email_);
    signUp_ = new BusyButton(this);
    signUp_->setObjectName(QStringLiteral("signUpButton"));
    column()->addWidget(signUp_);
    column()->addStretch(1);
    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the link keep the question and its link in the middle.
    row->addStretch(1);
    haveAccount_ = new PlainLabel(bottom);
    signIn_ = new LinkButton(bottom);
    signIn_->setObjectName(QStringLiteral("signInLink"));
    row->addWidget(haveAccount_);
    row->addSpacing(4);
    row->addWidget(signIn_);
    row->addStretch(1);
    column()->addWidget(bottom);
    addVersionLine();
    setTabRing({password_, confirm_, email_}, password_, password_);

    for (AccountInput* input : {password_, confirm_, email_}) {
        // The fields and the button lead to the same submit(), so its guard against a second
        // request holds for both.
        connect(input, &AccountInput::submitted, this, &RegisterView::submit);
    }
    connect(signUp_, &BusyButton::clicked, this, &RegisterView::submit);
    connect(signIn_, &LinkButton::clicked, this, [this] { openPage(PageIndex::account); });
    // The user is among the values because the ID line and the kind of request depend on whether
    // it is a guest.
    bindRefresh(this,
                {&users_.isRegisterLoading, &users_.user, &system_.isDark, &upgrade_.localVersion},
                [this] { refresh(); });
    refresh();
}

// Runs once, when the screen is made. A clipboard without a referral code leaves the controller's
// referral input untouched.
void RegisterView::takeReferralCode() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard != nullptr ? clipboard->text() : QString();
    const QString code = QivBase62::extractReferralCode(text);
    if (!code.isEmpty()) {
        users_.referralCodeController.set(account_forms::trimmed(code));
    }
}

// Checks the input and starts one request. The e-mail is not checked here and does not hold the
// request back, as it is optional.
void RegisterView::submit() {
    // A second click or submit while a request runs ends here, before the flags or the errors
    // change.
    if (users_.isRegisterLoading.get()) {
        return;
    }
    const QString password = users_.registerPasswordController.get();
    const QString confirmation = users_.registerConfirmController.get();
    passwordValid_ = account_forms::passwordLengthOk(password);
    // The confirmation must have an accepted length and equal the password exactly, including
    // upper and lower case.
    confirmValid_ = account_forms::passwordLengthOk(confirmation) && confirmation == password;
    // Drawn before the return below, so that a failed check shows its error and a passed one
    // clears an error left from the last try. The flags then stay as they are until the next
    // submit.
    refresh();
    if (!passwordValid_ || !confirmValid_) {
        return;
    }
    // Neither request is awaited here. Its progress comes back through isRegisterLoading, which is
    // bound to refresh() and sets the button's busy state.
    if (users_.isGuest()) {
        detach(users_.bindUser(this), QStringLiteral("UserController.bindUser"));
    } else {
        detach(users_.registerUser(this, QStringLiteral("official")),
               QStringLiteral("UserController.registerUser"));
    }
}

// May run at any time and any number of times: it makes no widgets and only sets values on those
// the constructor made, so all of them must exist before the first call.
void RegisterView::refresh() {
    refreshShared();
    const S& s = S::of(this);
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    const QFont font = scaledFont(13, this);
    const QFont small = scaledFont(10, this);
    title_->setText(s.VurAZETitle() + QLatin1Char(' ') + s.signup());
    const bool guest = users_.isGuest();
    // For a user who is not a guest the line is hidden and also emptied, so no earlier ID stays in
    // it.
    idLine_->setVisible(guest);
    idLine_->setText(guest ? s.yourUserID() + QStringLiteral(": ") +
                                 QString::fromStdString(users_.user.get().user_id())
                           : QString());
    tip_->setText(s.registerTip());
    for (PlainLabel* line : {idLine_, tip_}) {
        setFontOnce(line, scaledFont(12, this));
        setTextColour(line, c.textMuted);
    }
    password_->setHint(s.password());
    // An empty text means no error. Both flags start as true, so a fresh form shows none before
    // the first submit.
    password_->setError(passwordValid_ ? QString() : s.registerPwdError());
    confirm_->setHint(s.confirmPassword());
    confirm_->setError(confirmValid_ ? QString() : s.forgetPwdNotMatch());
    email_->setHint(s.registerVerifyEmail());
    for (AccountInput* input : {password_, confirm_, email_}) {
        input->applyColours(c, font, small);
    }
    signUp_->setLabel(s.signup());
    signUp_->setBusy(users_.isRegisterLoading.get());
    signUp_->setColours(c.primary, c.onPrimary, c.secondary);
    setFontOnce(signUp_, scaledFont(13, this, true));
    haveAccount_->setText(s.alreadyHaveAccount());
    setFontOnce(haveAccount_, small);
    setTextColour(haveAccount_, c.textMuted);
    signIn_->setText(s.signin());
    signIn_->setColour(c.primary);
    setFontOnce(signIn_, small);
}
