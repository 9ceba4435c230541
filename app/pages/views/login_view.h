#pragma once

#include "app/pages/views/widgets/account_form.h"

class AccountInput;
class BusyButton;
class HomeController;
class LinkButton;
class UserController;

// The sign-in screen (desktop page 3 while there is no user or the user is a guest): account ID
// or e-mail and password, checked on Sign In or Enter, then UserController::login. The inputs
// belong to the controller; the error lines to this screen, set anew at each press.
class LoginView : public AccountForm {
    Q_OBJECT
public:
    explicit LoginView(QWidget* parent = nullptr);
    LoginView(UserController& users, HomeController& home, SystemController& system,
              UpgradeController& upgrade, QWidget* parent);

    // The checks, then the sign-in; nothing while a sign-in runs.
    void login();

    AccountInput* accountInput() const { return account_; }
    AccountInput* passwordInput() const { return password_; }
    BusyButton* signInButton() const { return signIn_; }

private:
    void refresh();

    UserController& users_;
    bool accountError_ = false;
    bool passwordError_ = false;
    PlainLabel* message_;
    AccountInput* account_;
    AccountInput* password_;
    LinkButton* forget_;
    BusyButton* signIn_;
    PlainLabel* noAccount_;
    LinkButton* signUp_;
};
