#include "app/pages/controllers/user_controller.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/shared/app_context.h"

UserController::UserController() {
    // The entries this controller works with stand before it in the registry.
    controller<ScrollsController>();
    controller<SystemController>();
    controller<EmailController>();
    controller<PasswordController>();
    controller<AssetsController>();
}

void UserController::setUser(const vuraze::types::User& value) {
    user.set(value);
    const QString id = QString::fromStdString(value.user_id());
    hasUser.set(!id.isEmpty() && id != QLatin1String("-1"));
}

bool UserController::isGuest() const {
    const auto& u = user.get();
    const QString id = QString::fromStdString(u.user_id());
    return !id.isEmpty() && id != QLatin1String("-1") && u.state() == vuraze::types::INITED &&
           u.product_level() == vuraze::types::COMBO_A;
}

bool UserController::isPaid() const {
    return hasUser.get() && user.get().product_level() != vuraze::types::COMBO_A;
}

bool UserController::isUserSVIP() const {
    return hasUser.get() && user.get().vip_type() == vuraze::types::SVIP;
}

UserEnum UserController::checkUserType() const {
    if (isUserSVIP()) {
        return UserEnum::svip;
    }
    if (isPaid()) {
        return UserEnum::vip;
    }
    if (isGuest()) {
        return UserEnum::guest;
    }
    return UserEnum::normal;
}

QCoro::Task<> UserController::init() {
    co_return;
}
