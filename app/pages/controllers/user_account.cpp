#include "app/pages/controllers/user_account.h"

#include "app/shared/app_context.h"

namespace {

// Where the context keeps its account (each test scene has its own).
struct InstalledAccount {
    UserAccount* account = nullptr;
};

}  // namespace

UserAccount::~UserAccount() {
    if (AppContext::exists()) {
        UserAccount*& slot = AppContext::current().state<InstalledAccount>().account;
        if (slot == this) {
            slot = nullptr;
        }
    }
}

UserAccount& UserAccount::current() {
    if (UserAccount* account = currentOrNull()) {
        return *account;
    }
    throw MissingControllerError("UserController");
}

UserAccount* UserAccount::currentOrNull() {
    return AppContext::exists() ? AppContext::current().state<InstalledAccount>().account : nullptr;
}

void UserAccount::becomeCurrent() {
    // The first one made on a context is its account: the registry's.
    UserAccount*& slot = AppContext::current().state<InstalledAccount>().account;
    if (slot == nullptr) {
        slot = this;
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
