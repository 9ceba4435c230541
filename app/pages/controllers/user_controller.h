#pragma once

#include "app/shared/enums.h"
#include "app/shared/observable.h"

#include "vuraze/types/user.pb.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The signed-in user as the service streams it, and the level tests the screens use.
class UserController {
public:
    UserController();

    Observable<vuraze::types::User> user;
    Observable<bool> hasUser{false};
    // Raised while a tunnel start or stop is on its way; the frame shows a loading overlay.
    Observable<bool> connectBusy{false};
    // The help article the help page shows.
    Observable<QString> helpTopic;

    // Replaces the user and derives hasUser from its id ("" and "-1" mean no user).
    void setUser(const vuraze::types::User& value);

    bool isGuest() const;
    bool isPaid() const;
    bool isUserSVIP() const;
    UserEnum checkUserType() const;

    // Asks for the user once and then follows the user stream.
    QCoro::Task<> init();
};
