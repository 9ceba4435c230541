#include "app/pages/controllers/user_controller.h"

#include "app/lang/app_localizations.h"
#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/global/native_util.h"
#include "app/pages/model/app_model.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"

namespace {

// The distribution flavour whose free users may not start the tunnel.
constexpr const char* kRefusedFlavor = "storefree";

}  // namespace

UserController::UserController(ClientSource clients, UserPeers* peers)
    : peers_(peers != nullptr ? *peers : noPeers_),
      mirror_(*this, peers_, controller<SystemController>(), clients),
      countdown_(*this, mirror_, peers_, controller<SystemController>()),
      devices_(*this, mirror_, controller<EmailController>(), controller<PasswordController>(),
               clients),
      session_(*this, mirror_, devices_, peers_, clients),
      orders_(*this, mirror_, peers_, controller<SystemController>(), clients) {
    // Phone builds use these two; the registry order still has them stand before this one.
    controller<AssetsController>();
    controller<ScrollsController>();
    connect(&hasUser, &ObservableBase::changed, this, [this] {
        if (hasUser.get()) {
            noteUserKnown();
        }
    });
    becomeCurrent();
}

UserController::~UserController() = default;

QCoro::Task<bool> UserController::allowUserConnect() {
    if (checkVIP() || AppModel::isIOS()) {
        co_return true;
    }
    // A free user of the one distribution flavour that sells no free use is refused; the
    // desktop has no flavour handler, so its answer is nothing and the user may connect.
    try {
        const std::optional<QString> flavor = co_await NativeUtil::getFlavor();
        co_return !(flavor && *flavor == QLatin1String(kRefusedFlavor));
    } catch (...) {
        console::printLine(QStringLiteral("allowUserConnect error: ") +
                           describeError(std::current_exception()));
        co_return true;
    }
}

void UserController::updateHomeBtnIcon() {
    const QString id = QString::fromStdString(user.get().user_id());
    const bool someone = !id.isEmpty() && id != QLatin1String("-1");
    homeBtnText.set(someone ? AppLocalizations::getReferHomeBtn()
                            : AppLocalizations::getShareHomeBtn());
}
