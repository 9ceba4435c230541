#pragma once

#include "app/shared/observable.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The e-mail address of the account: the verification link, the state of the bind-e-mail page
// and the mail to customer service.
class EmailController {
public:
    EmailController() = default;

    // The Send Verification Link button may be offered: false while a request runs and after a
    // link was sent.
    Observable<bool> canSendLink{true};
    // The outcome of the last attempt: empty (none yet), "success", "already_registered",
    // "error", or the text of S::emailalreadyverified.
    Observable<QString> verifyStatus;
    // The address input of the bind-e-mail page.
    Observable<QString> emailTextController;

    // A new, empty address input (at start-up and whenever the page is made).
    void onInit();
    // The bind-e-mail page is entered afresh: the link may be sent and no outcome is shown.
    void startFreshBinding() {
        canSendLink.set(true);
        verifyStatus.set(QString());
    }
    // A link request is under way: the button is not offered until its outcome is shown.
    void beginLinkRequest() { canSendLink.set(false); }
    // Shows the outcome of an attempt and whether the link may be sent again.
    void showLinkOutcome(const QString& status, bool canSendAgain) {
        verifyStatus.set(status);
        canSendLink.set(canSendAgain);
    }

    // The account requests' language: "zhs" for every Chinese locale, else "en".
    static QString getLanguage();

    // Asks the service to mail a verification link to the address as typed. Answers "success",
    // "already_registered" (the address belongs to another account) or "error" (any other
    // refusal of the service); a failure that is not the service's goes to the caller.
    QCoro::Task<QString> createVerifylink(QString address);

    // The new mail to the customer-service mailbox (the setting ZENT_SUPPORT_EMAIL) with the
    // subject "Customer Service: Query" and an empty body.
    static QString supportMailLink();

    // Opens supportMailLink with the system's mail handler. Fails with "Could not launch
    // <link>" when no handler takes it.
    QCoro::Task<> supportemail();
};
