/*
 * Lays out the forgotten-password form and runs its two flows, asking for a reset mail and setting
 * a new password. What the user types lives in the UserController's fields, to which the inputs
 * are bound, while the error flags, the Send lock and the countdown live in the view. The action
 * methods change that state and then call refresh(), which derives texts, colours and enabled
 * states from it. Changes of the loading flag, the theme and the local version reach refresh()
 * through bindRefresh. Both requests are detached coroutines, so no method here waits for their
 * result.
 */
#include "app/pages/views/forget_pwd_view.h"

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
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace connection_widgets;

namespace {
// The value seconds_ returns to when a countdown ends. The first countdown starts from the initial
// value of seconds_ in the header, so the two numbers have to be changed together.
constexpr int kResendSeconds = 5;
}  // namespace

// Takes the controllers from the app context. The other constructor does the work and lets a
// caller pass its own.
ForgetPwdView::ForgetPwdView(QWidget* parent)
    : ForgetPwdView(controller<UserController>(), controller<HomeController>(),
                    controller<SystemController>(), controller<UpgradeController>(), parent) {}

ForgetPwdView::ForgetPwdView(UserController& users, HomeController& home, SystemController& system,
                             UpgradeController& upgrade, QWidget* parent)
    : AccountForm(home, system, upgrade, parent), users_(users) {
    setObjectName(QStringLiteral("ForgetPwdView"));
    // The reset screen's logo is the vector icon.
    setLogo(QStringLiteral("assets/icon.svg"));
    // Runs before any input is bound, so each input meets the controller's fields as this call
    // leaves them.
    users_.resetForgetPSWInfo();
    column()->addSpacing(8);

    auto* emailRow = new QWidget(this);
    auto* row = new QHBoxLayout(emailRow);
    row->setContentsMargins(0, 0, 0, 0);
    email_ = new AccountInput(QStringLiteral("assets/inboxIcon.webp"), false, emailRow);
    email_->setObjectName(QStringLiteral("emailInput"));
    email_->bind(users_.forgetEmailController);
    row->addWidget(email_, 1);
    send_ = new QPushButton(emailRow);
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setCursor(Qt::PointingHandCursor);
    send_->setMinimumHeight(38);
    row->addWidget(send_, 0, Qt::AlignTop);
    column()->addWidget(emailRow);
    countdown_ = addLine(QStringLiteral("countdownLine"));
    hint_ = addLine(QStringLiteral("sendHint"));
    // The countdown and the hint take turns in one slot as high as the taller of them, so the
    // inputs below stay in place when the countdown starts and ends.
    auto* sendLines = new QWidget(this);
    sendLines->setObjectName(QStringLiteral("sendLines"));
    auto* slot = new QGridLayout(sendLines);
    slot->setContentsMargins(0, 0, 0, 0);
    // Each line is taken out of the column before it enters the grid, since a widget belongs to
    // one layout at a time. Both go into cell (0, 0), which is why refresh() must show just one of
    // them.
    for (PlainLabel* line : {countdown_, hint_}) {
        column()->removeWidget(line);
        QSizePolicy policy = line->sizePolicy();
        // Without this flag Qt leaves a hidden widget out of the layout's size.
        policy.setRetainSizeWhenHidden(true);
        line->setSizePolicy(policy);
        slot->addWidget(line, 0, 0);
    }
    column()->addWidget(sendLines);

    resetId_ = new AccountInput(QStringLiteral("assets/accountIcon.webp"), false, this);
    resetId_->setObjectName(QStringLiteral("resetIdInput"));
    resetId_->bind(users_.resetIdController);
    column()->addWidget(resetId_);
    newPassword_ = new AccountInput(QStringLiteral("assets/passwordIcon.webp"), true, this);
    newPassword_->setObjectName(QStringLiteral("newPasswordInput"));
    newPassword_->bind(users_.newPasswordController);
    column()->addWidget(newPassword_);
    confirm_ = new AccountInput(QStringLiteral("assets/passwordIcon.webp"), true, this);
    confirm_->setObjectName(QStringLiteral("confirmInput"));
    confirm_->bind(users_.confirmNewPasswordController);
    column()->addWidget(confirm_);
    reset_ = new BusyButton(this);
    reset_->setObjectName(QStringLiteral("resetButton"));
    column()->addWidget(reset_);
    column()->addStretch(1);
    auto* bottom = new QWidget(this);
    auto* line = new QHBoxLayout(bottom);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    backTo_ = new PlainLabel(bottom);
    signIn_ = new LinkButton(bottom);
    signIn_->setObjectName(QStringLiteral("signInLink"));
    line->addWidget(backTo_);
    line->addWidget(signIn_);
    line->addStretch(1);
    column()->addWidget(bottom);
    addVersionLine();
    setTabRing({email_, resetId_, newPassword_, confirm_}, email_, confirm_);

    connect(&timer_, &ClockTimer::timeout, this, &ForgetPwdView::countdownTick);
    // Submitting the e-mail field does the same as pressing Send; submitting any of the other
    // three does the same as the reset button.
    connect(email_, &AccountInput::submitted, this, &ForgetPwdView::resendCode);
    connect(send_, &QPushButton::clicked, this, &ForgetPwdView::resendCode);
    for (AccountInput* input : {resetId_, newPassword_, confirm_}) {
        connect(input, &AccountInput::submitted, this, &ForgetPwdView::resetPassword);
    }
    connect(reset_, &BusyButton::clicked, this, &ForgetPwdView::resetPassword);
    connect(signIn_, &LinkButton::clicked, this, [this] { openPage(PageIndex::account); });
    // These observables redraw the view by themselves. The view's own flags and seconds_ are plain
    // members, so a method that changes them has to call refresh().
    bindRefresh(this, {&users_.isResetLoading, &system_.isDark, &upgrade_.localVersion},
                [this] { refresh(); });
    refresh();
}

// The guard is needed although the button is disabled during the countdown, because submitting the
// e-mail field also ends up here. An empty address shows the error and starts neither the request
// nor the countdown.
void ForgetPwdView::resendCode() {
    if (!sendEnabled_) {
        return;
    }
    if (users_.forgetEmailController.get().isEmpty()) {
        emailError_ = true;
        refresh();
        return;
    }
    emailError_ = false;
    sendEnabled_ = false;
    // The countdown starts whatever becomes of the request: Send stays locked until the timer has
    // run out, also after a failure.
    detach(users_.resetPwdSendEmail(), QStringLiteral("UserController.resetPwdSendEmail"));
    timer_.start();
    refresh();
}

// Counts down to 0 and spends one more tick there before unlocking Send. From 5, five ticks give
// 4, 3, 2, 1 and 0, and the sixth stops the timer and puts seconds_ back to 5 for the next
// countdown.
void ForgetPwdView::countdownTick() {
    if (seconds_ <= 0) {
        timer_.stop();
        seconds_ = kResendSeconds;
        sendEnabled_ = true;
    } else {
        --seconds_;
    }
    refresh();
}

// The loading flag keeps a second submit from starting another reset beside the running one.
void ForgetPwdView::resetPassword() {
    if (users_.isResetLoading.get()) {
        return;
    }
    const QString password = users_.newPasswordController.get();
    // All three checks are made before anything is shown, so the user sees every error at once.
    // Each attempt sets the flags anew, which also clears the errors that have been put right.
    resetIdError_ = users_.resetIdController.get().isEmpty();
    passwordError_ = !account_forms::passwordLengthOk(password);
    // The confirmation is compared trimmed; the digest is of the password as typed.
    mismatch_ = account_forms::trimmed(users_.confirmNewPasswordController.get()) !=
                account_forms::trimmed(password);
    refresh();
    if (!resetIdError_ && !passwordError_ && !mismatch_) {
        detach(users_.changePassword(this), QStringLiteral("UserController.changePassword"));
    }
}

// Can be called at any time and any number of times, as it reads the state and changes none of the
// flags or the countdown.
void ForgetPwdView::refresh() {
    refreshShared();
    const S& s = S::of(this);
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    const bool busy = users_.isResetLoading.get();
    const QFont font = scaledFont(13, this);
    const QFont small = scaledFont(10, this);
    title_->setText(s.forgetPasswordTitle());
    email_->setHint(s.email());
    email_->setError(emailError_ ? s.forgetPwdEmail() : QString());
    email_->applyColours(c, font, small);
    send_->setText(s.SendCode());
    send_->setEnabled(sendEnabled_);
    // The colours are chosen here and not by a disabled selector in the sheet, so they must follow
    // the same flag as setEnabled().
    const QColor sendFill = sendEnabled_ ? c.primary : c.divider;
    send_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                       "border-radius: 8px; padding: 6px 14px; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(theme_default::cssColor(sendFill),
                 theme_default::cssColor(sendEnabled_ ? c.onPrimary : c.textMuted)));
    setFontOnce(send_, scaledFont(12, this, true));
    // The two visibilities are opposites of one flag, so exactly one line shows in the shared
    // cell.
    countdown_->setVisible(!sendEnabled_);
    countdown_->setText(account_forms::resendCountdownText(s, seconds_));
    hint_->setVisible(sendEnabled_);
    hint_->setText(s.forgetPwdSendEmail());
    for (PlainLabel* line : {countdown_, hint_}) {
        setFontOnce(line, small);
        setTextColour(line, c.textMuted);
    }
    resetId_->setHint(s.forgetPwdResetID());
    resetId_->setError(resetIdError_ ? s.forgetPwdResetIDError() : QString());
    newPassword_->setHint(s.password());
    newPassword_->setError(passwordError_ ? s.registerPwdError() : QString());
    confirm_->setHint(s.confirmPassword());
    confirm_->setError(mismatch_ ? s.forgetPwdNotMatch() : QString());
    // The fields that feed the reset are locked while it runs. The e-mail field is left out, so it
    // can still be edited.
    for (AccountInput* input : {resetId_, newPassword_, confirm_}) {
        input->setReadOnly(busy);
        input->applyColours(c, font, small);
    }
    reset_->setLabel(s.forgetPwdReset());
    reset_->setBusy(busy);
    reset_->setColours(c.primary, c.onPrimary, c.secondary);
    setFontOnce(reset_, scaledFont(13, this, true));
    backTo_->setText(s.forgetPwdBackTo());
    setFontOnce(backTo_, small);
    setTextColour(backTo_, c.textMuted);
    signIn_->setText(s.signin());
    signIn_->setColour(c.primary);
    setFontOnce(signIn_, small);
}
