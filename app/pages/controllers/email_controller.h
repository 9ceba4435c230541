#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Verification links and the account requests' language.
class EmailController {
public:
    EmailController() = default;

    // The new mail to the customer-service mailbox (the setting ZENT_SUPPORT_EMAIL) with the
    // subject "Customer Service: Query" and an empty body.
    static QString supportMailLink();

    // Opens supportMailLink with the system's mail handler. Fails with "Could not launch
    // <link>" when no handler takes it.
    QCoro::Task<> supportemail();
};
