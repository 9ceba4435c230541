#pragma once

#include "app/pages/views/widgets/bar_form.h"

#include <qcoro/qcorotask.h>

class AccountInput;
class BusyButton;
class PasswordController;
class UserController;

// The password page (desktop page 12): a device account without a password sets its first one
// (new and confirmation), any other account changes it (old, new and confirmation). Save and
// Enter run the checks in order, the first failing one shows its toast; a change that the
// service accepts shows the "Password Changed" card, which leads to the account settings.
class TabletPasswordView : public BarForm {
    Q_OBJECT
public:
    explicit TabletPasswordView(QWidget* parent = nullptr);
    TabletPasswordView(PasswordController& passwords, HomeController& home, UserController& users,
                       SystemController& system, QWidget* parent);

    // Save and Enter: nothing while a change runs; else the checks, then the change.
    void changePassword();

    PlainLabel* introLine() const { return intro_; }
    AccountInput* oldInput() const { return old_; }
    AccountInput* newInput() const { return new_; }
    AccountInput* confirmInput() const { return confirm_; }
    BusyButton* saveButton() const { return save_; }

private:
    // Whether the account has no password yet (state INITED): no old-password input then.
    bool settingFirst() const;
    QCoro::Task<> send();
    void refresh();

    PasswordController& passwords_;
    UserController& users_;
    // Taken when the page is built.
    QString title_;
    PlainLabel* intro_;
    AccountInput* old_;
    AccountInput* new_;
    AccountInput* confirm_;
    BusyButton* save_;
};
