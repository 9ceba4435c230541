/*
 * Finds the account of the current app context through a service slot and answers the level tests
 * by handing the current user to the user_level helpers. An account can be looked up only after
 * becomeCurrent() has claimed the empty slot; until then current() throws and currentOrNull()
 * returns nullptr.
 */
#include "app/pages/controllers/user_account.h"

#include "app/shared/service_slot.h"

UserAccount::~UserAccount() = default;

UserAccount& UserAccount::current() {
    if (UserAccount* account = currentOrNull()) {
        return *account;
    }
    throw MissingControllerError("UserController");
}

UserAccount* UserAccount::currentOrNull() {
    return ServiceSlot<UserAccount>::get();
}

void UserAccount::becomeCurrent() {
    // The first one made on a context is its account: the registry's.
    if (ServiceSlot<UserAccount>::get() == nullptr) {
        // A later account on the same context skips this, so lookups keep returning the first.
        installed_ = ServiceSlot<UserAccount>::Installed(this);
    }
}

bool UserAccount::isGuest() const {
    return user_level::isGuest(user.get());
}

bool UserAccount::checkGuest() const {
    return user_level::isGuest(user.get());
}

bool UserAccount::checkVIP() const {
    return user_level::isPaid(user.get());
}

bool UserAccount::checkSVIP() const {
    return user_level::isSvip(user.get());
}

bool UserAccount::isUserSVIP() const {
    return user_level::hasSvipType(user.get());
}

UserEnum UserAccount::checkUserType() const {
    return user_level::kindOf(user.get());
}
