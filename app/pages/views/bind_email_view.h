#pragma once

#include "app/pages/views/widgets/bar_form.h"

#include <qcoro/qcorotask.h>

class AccountInput;
class BusyButton;
class EmailController;
class UserController;
class WidgetController;

// The bind-e-mail page (desktop page 11): the address of the account and the request of a
// verification link, with the outcome in a status line. Sending is allowed again only when the
// page is opened anew from the account settings after a link went out.
class BindEmailView : public BarForm {
    Q_OBJECT
public:
    explicit BindEmailView(QWidget* parent = nullptr);
    BindEmailView(EmailController& email, HomeController& home, UserController& users,
                  SystemController& system, QWidget* parent);

    // The Send Verification Link button and Enter in the input: no request for an address
    // already verified, none while one runs.
    void bindEmail();

    PlainLabel* introLine() const { return intro_; }
    AccountInput* emailInput() const { return input_; }
    PlainLabel* statusLine() const { return status_; }
    BusyButton* sendButton() const { return send_; }

private:
    QCoro::Task<> createVerifylink();
    void refresh();

    EmailController& emails_;
    UserController& users_;
    PlainLabel* intro_;
    AccountInput* input_;
    PlainLabel* status_;
    BusyButton* send_;
};
