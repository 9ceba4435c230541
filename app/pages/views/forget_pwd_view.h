#pragma once

#include "app/pages/views/widgets/account_form.h"

#include "app/shared/clock_timer.h"

class AccountInput;
class BusyButton;
class LinkButton;
class QPushButton;
class UserController;

// The forgotten-password screen (desktop page 5): the e-mail with Send (then a 5-second resend
// countdown), and the reset by the mailed ID with a new password and its confirmation.
class ForgetPwdView : public AccountForm {
    Q_OBJECT
public:
    explicit ForgetPwdView(QWidget* parent = nullptr);
    ForgetPwdView(UserController& users, HomeController& home, SystemController& system,
                  UpgradeController& upgrade, QWidget* parent);

    // Send: the e-mail check, the mail request and the countdown; nothing during the countdown.
    void resendCode();
    // The reset checks, then UserController::changePassword; nothing while a reset runs.
    void resetPassword();
    // One second of the countdown; its timer runs it, tests call it.
    void countdownTick();

    bool sendEnabled() const { return sendEnabled_; }
    int countdownSeconds() const { return seconds_; }
    AccountInput* emailInput() const { return email_; }
    AccountInput* resetIdInput() const { return resetId_; }
    AccountInput* newPasswordInput() const { return newPassword_; }
    AccountInput* confirmInput() const { return confirm_; }
    QPushButton* sendButton() const { return send_; }
    BusyButton* resetButton() const { return reset_; }
    PlainLabel* countdownLine() const { return countdown_; }
    PlainLabel* sendHint() const { return hint_; }

private:
    void refresh();

    UserController& users_;
    bool emailError_ = false;
    bool resetIdError_ = false;
    bool passwordError_ = false;
    bool mismatch_ = false;
    bool sendEnabled_ = true;
    int seconds_ = 5;
    ClockTimer timer_{std::chrono::seconds(1)};  // the resend countdown, on the app's clock
    AccountInput* email_;
    QPushButton* send_;
    PlainLabel* countdown_;
    PlainLabel* hint_;
    AccountInput* resetId_;
    AccountInput* newPassword_;
    AccountInput* confirm_;
    BusyButton* reset_;
    PlainLabel* backTo_;
    LinkButton* signIn_;
};
