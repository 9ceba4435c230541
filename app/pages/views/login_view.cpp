/*
 * Lays out the sign-in form and keeps it in step with the state of the user controller. The typed
 * account and password live in the controller's observables, to which the two inputs are bound, so
 * login() reads them there and not from the widgets. The constructor makes most widgets without
 * text or colours; refresh() supplies both, and runs again when a bound observable changes or a
 * press on Sign In sets the error flags.
 */
#include "app/pages/views/login_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/busy_button.h"
#include "app/pages/views/widgets/link_button.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/shared/prefs_store.h"
#include "app/theme/theme_default.h"

#include "app/pages/model/account_forms.h"

#include "l10n.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace connection_widgets;

LoginView::LoginView(QWidget* parent)
    : LoginView(controller<UserController>(), controller<HomeController>(),
                controller<SystemController>(), controller<UpgradeController>(), parent) {}

LoginView::LoginView(UserController& users, HomeController& home, SystemController& system,
                     UpgradeController& upgrade, QWidget* parent)
    : AccountForm(home, system, upgrade, parent), users_(users) {
    setObjectName(QStringLiteral("LoginView"));
    // While a sign-in is still running, its inputs stay as they are. The reset has to come before
    // the stored ID is filled in below, or it could wipe that ID again.
    if (!users_.isLoginLoading.get()) {
        users_.resetLoginInfo();
    }
    // The last known account ID, once per visit, over what was typed before.
    if (PrefsStore* store = AppContext::current().prefs()) {
        const QString stored = store->getString(QStringLiteral("user.userid")).value_or(QString());
        // An absent, empty or "-1" entry leaves the field alone; a stored "1042" would be put into
        // it.
        if (!stored.isEmpty() && stored != QLatin1String("-1")) {
            users_.loginAccountController.set(stored);
        }
    }
    message_ = addLine(QStringLiteral("message"));
    addAgreementLine();
    column()->addSpacing(8);
    account_ = new AccountInput(QStringLiteral("assets/accountIcon.webp"), false, this);
    account_->setObjectName(QStringLiteral("accountInput"));
    account_->bind(users_.loginAccountController);
    column()->addWidget(account_);
    password_ = new AccountInput(QStringLiteral("assets/passwordIcon.webp"), true, this);
    password_->setObjectName(QStringLiteral("passwordInput"));
    password_->bind(users_.loginPasswordController);
    column()->addWidget(password_);
    forget_ = new LinkButton(this);
    forget_->setObjectName(QStringLiteral("forgetLink"));
    column()->addWidget(forget_, 0, Qt::AlignRight);
    signIn_ = new BusyButton(this);
    signIn_->setObjectName(QStringLiteral("signInButton"));
    column()->addWidget(signIn_);
    column()->addStretch(1);
    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    noAccount_ = new PlainLabel(bottom);
    signUp_ = new LinkButton(bottom);
    signUp_->setObjectName(QStringLiteral("signUpLink"));
    row->addWidget(noAccount_);
    row->addWidget(signUp_);
    row->addStretch(1);
    column()->addWidget(bottom);
    addVersionLine();
    setTabRing({account_, password_}, account_, account_);

    connect(account_, &AccountInput::submitted, this, &LoginView::login);
    connect(password_, &AccountInput::submitted, this, &LoginView::login);
    connect(signIn_, &BusyButton::clicked, this, &LoginView::login);
    connect(forget_, &LinkButton::clicked, this, [this] { openPage(PageIndex::forgetPwd); });
    connect(signUp_, &LinkButton::clicked, this, [this] { openPage(PageIndex::register_); });
    // A change of isLoginLoading locks or frees the inputs and the button, and a change of isDark
    // swaps the colours.
    bindRefresh(this, {&users_.isLoginLoading, &system_.isDark, &upgrade_.localVersion},
                [this] { refresh(); });
    refresh();
}

void LoginView::login() {
    if (users_.isLoginLoading.get()) {
        return;
    }
    // Both checks are made before either result is acted on, so an empty account and a password of
    // the wrong length show their errors together.
    accountError_ = users_.loginAccountController.get().isEmpty();
    passwordError_ = !account_forms::passwordLengthOk(users_.loginPasswordController.get());
    // Drawn before the decision, so a press with valid input also takes away the errors of the
    // press before.
    refresh();
    if (!accountError_ && !passwordError_) {
        detach(users_.login(this), QStringLiteral("UserController.login"));
    }
}

// Sets texts, colours and states from the current language, brightness and flags, with no memory
// of the last run. It needs the widgets to exist, so the constructor calls it last.
void LoginView::refresh() {
    refreshShared();
    const S& s = S::of(this);
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    const bool busy = users_.isLoginLoading.get();
    title_->setText(s.loginTitle());
    message_->setText(s.loginpagemsg());
    setFontOnce(message_, scaledFont(12, this));
    setTextColour(message_, c.textMuted);
    const QFont font = scaledFont(13, this);
    const QFont small = scaledFont(10, this);
    account_->setHint(s.loginUsername());
    account_->setReadOnly(busy);
    // An empty string means no error. The flag stays as the last press left it, so a refresh
    // caused by a theme change shows the same error again.
    account_->setError(accountError_ ? s.loginUserNameEmpty() : QString());
    account_->applyColours(c, font, small);
    password_->setHint(s.loginPassword());
    password_->setReadOnly(busy);
    password_->setError(passwordError_ ? s.loginPasswordError() : QString());
    password_->applyColours(c, font, small);
    forget_->setText(s.forgetPasswordLink());
    forget_->setColour(c.primary);
    setFontOnce(forget_, small);
    signIn_->setLabel(s.signin());
    signIn_->setBusy(busy);
    signIn_->setColours(c.primary, c.onPrimary, c.secondary);
    setFontOnce(signIn_, scaledFont(13, this, true));
    noAccount_->setText(s.vurAZEAccount());
    setFontOnce(noAccount_, small);
    setTextColour(noAccount_, c.textMuted);
    signUp_->setText(s.signup());
    signUp_->setColour(c.primary);
    setFontOnce(signUp_, small);
}
