#pragma once

#include "app/pages/views/widgets/account_form.h"

class AccountInput;
class BusyButton;
class LinkButton;
class UserController;

// The sign-up screen (desktop page 4): password, confirmation and optional e-mail. A guest's
// Sign Up binds the guest account (with the referral code found in the clipboard when the screen
// opened); anyone else's creates a new account.
class RegisterView : public AccountForm {
    Q_OBJECT
public:
    explicit RegisterView(QWidget* parent = nullptr);
    RegisterView(UserController& users, HomeController& home, SystemController& system,
                 UpgradeController& upgrade, QWidget* parent);

    // The checks, then UserController::bindUser or registerUser; nothing while one runs.
    void submit();

    AccountInput* passwordInput() const { return password_; }
    AccountInput* confirmInput() const { return confirm_; }
    AccountInput* emailInput() const { return email_; }
    BusyButton* signUpButton() const { return signUp_; }
    PlainLabel* idLine() const { return idLine_; }

private:
    // The referral code of a referral text in the clipboard, into the controller's referral
    // input; the clipboard's text is never shown nor printed.
    void takeReferralCode();
    void refresh();

    UserController& users_;
    bool passwordValid_ = true;
    bool confirmValid_ = true;
    PlainLabel* idLine_;
    PlainLabel* tip_;
    AccountInput* password_;
    AccountInput* confirm_;
    AccountInput* email_;
    BusyButton* signUp_;
    PlainLabel* haveAccount_;
    LinkButton* signIn_;
};
