#pragma once

#include "app/shared/observable.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The password change of the account: the three inputs of the password page and the change.
class PasswordController {
public:
    PasswordController() = default;

    Observable<QString> oldPasswordController;
    Observable<QString> newPasswordController;
    Observable<QString> confirmPasswordController;
    // A change is under way: raised before the request, lowered in every outcome. While it is
    // up the page sends nothing more, so a second Save cannot fail after the first succeeded.
    Observable<bool> isChanging{false};

    // The three inputs, each empty (controller start).
    void onInit();
    // New, empty inputs: a form built afterwards starts empty.
    void resetInfo();

    // UpdatePassword with the digests of the old password (left unset when the old input is
    // empty: an account without a password has none to give) and of the new one, both as typed.
    // True when the service accepted it: the user is then marked as having a password (state
    // ENABLE) at once. False when the service refused it. A failure that is not the service's
    // goes to the caller. Neither password nor digest is ever printed.
    QCoro::Task<bool> changePassword();
};
