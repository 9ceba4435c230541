#include "app/main/init_controller.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/develop_controller.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/iap_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/order_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/referral_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/share_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/user_peers_link.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/global/permission_helper.h"
#include "app/pages/model/app_model.h"
#include "app/pages/model/google_analytics.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/pages/model/records/user_model.h"
#include "app/shared/app_context.h"
#include "app/shared/clock_timer.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/misc_util.h"
#include "app/shared/qiv_toast.h"
#include "app/shared/service_slot.h"

namespace {

struct InitState {
    Observable<bool> appInitialized{false};
    Observable<int> countdown{3};
    std::optional<bool> firstRunAnswer;
    std::unique_ptr<ClockTimer> countdownTimer;
};

InitState& initState() {
    return AppContext::current().state<InitState>();
}

}  // namespace

namespace init_controller {

QStringList registryOrder() {
    return {QStringLiteral("AppModel"),          QStringLiteral("UserModel"),
            QStringLiteral("MiscUtil"),          QStringLiteral("HomeController"),
            QStringLiteral("AssetsController"),  QStringLiteral("UpgradeController"),
            QStringLiteral("SystemController"),  QStringLiteral("ReferralController"),
            QStringLiteral("ScrollsController"), QStringLiteral("EmailController"),
            QStringLiteral("ShareController"),   QStringLiteral("PasswordController"),
            QStringLiteral("OrderController"),   QStringLiteral("UserController"),
            QStringLiteral("ProductController"), QStringLiteral("WidgetController"),
            QStringLiteral("NodeController"),    QStringLiteral("DevelopController"),
            QStringLiteral("MsgController"),     QStringLiteral("PermissionHelper"),
            QStringLiteral("VoucherController"), QStringLiteral("IAPController"),
            QStringLiteral("GoogleAnalytics")};
}

namespace {

// What the page switches start in other controllers. The voucher controller stands after the
// widget controller in the registry, so it is found when a switch runs.
WidgetController::Hooks widgetHooks() {
    WidgetController::Hooks hooks;
    hooks.initGetProduct = [] { controller<ProductController>().initGetProduct(); };
    hooks.initGetPaymentMethod = [] { controller<ProductController>().initGetPaymentMethod(); };
    hooks.productsEmpty = [] { return controller<ProductController>().products.get().isEmpty(); };
    hooks.refreshUserInfo = []() -> QCoro::Task<> {
        co_await controller<UserController>().refreshInfo();
    };
    hooks.clearVipExpired = [] {
        auto& user = controller<UserController>();
        user.vipExpired.set(false);
        user.vipExpiredShown.set(false);
    };
    hooks.refreshVoucherOverview = [] {
        detach(controller<VoucherController>().refreshVoucherOverview(),
               QStringLiteral("VoucherController.refreshVoucherOverview"));
    };
    hooks.refreshAllPromotions = [] {
        detach(controller<VoucherController>().refreshAllPromotions(),
               QStringLiteral("VoucherController.refreshAllPromotions"));
    };
    hooks.setVoucherSelectMode = [](bool selectMode) {
        auto& vouchers = controller<VoucherController>();
        vouchers.selectMode.set(selectMode);
        if (!selectMode) {
            vouchers.selectedVoucher.set(nullptr);
        }
    };
    return hooks;
}

// The diagnostic toasts of a debug build show an answer as its log form: secrets redacted, lists
// as their counts.
class LogText : public QivToast::MessageText {
public:
    QString text(const google::protobuf::Message& message) const override {
        return ProtobufUtils::toLogText(message);
    }
};

}  // namespace

void fillRegistry() {
    ControllerRegistry& r = registry();
    // Each constructor finds only the entries put in before it: the order is binding. The two
    // process-wide singletons are the ones their instance() answers (it puts them here on first
    // use), so the registry and every other caller share one application model and one cache of
    // the service client.
    AppModel::instance();
    static LogText logText;
    ServiceSlot<QivToast::MessageText>::set(&logText);
    r.emplace<UserModel>(QStringLiteral("UserModel"));
    MiscUtil::instance();
    // What the account side tells the controllers registered around it: each is attached as
    // soon as it stands.
    UserPeersLink& userPeers = AppContext::current().state<UserPeersLink>();
    userPeers.attach(r.emplace<HomeController>(QStringLiteral("HomeController")));
    r.emplace<AssetsController>(QStringLiteral("AssetsController"));
    r.emplace<UpgradeController>(QStringLiteral("UpgradeController"));
    r.emplace<SystemController>(QStringLiteral("SystemController"));
    r.emplace<ReferralController>(QStringLiteral("ReferralController"));
    r.emplace<ScrollsController>(QStringLiteral("ScrollsController"));
    r.emplace<EmailController>(QStringLiteral("EmailController"));
    r.emplace<ShareController>(QStringLiteral("ShareController"));
    r.emplace<PasswordController>(QStringLiteral("PasswordController"));
    r.emplace<OrderController>(QStringLiteral("OrderController"));
    auto& user = r.emplace<UserController>(QStringLiteral("UserController"),
                                           ClientSource(&MiscUtil::getApiClient), &userPeers);
    user.onInit();
    // Only a paid user may have the dark theme; until now nobody was. The theme is decided again
    // whenever that changes: the first decisions of a run come before the user's level is known
    // (the refresh that learns it reads the theme first), and would leave a subscriber's saved
    // dark theme unshown.
    auto& system = r.find<SystemController>();
    system.setIsPaidSource([&user] { return user.isPaid.get(); });
    QObject::connect(&user.isPaid, &ObservableBase::changed, &system,
                     [&system] { system.getTheme(); });
    r.emplace<ProductController>(QStringLiteral("ProductController"));
    r.find<UserController>();
    r.find<ProductController>();
    userPeers.attach(
        r.emplace<WidgetController>(QStringLiteral("WidgetController"), widgetHooks()));
    userPeers.attach(r.emplace<NodeController>(QStringLiteral("NodeController")));
    r.emplace<DevelopController>(QStringLiteral("DevelopController"));
    userPeers.attach(r.emplace<MsgController>(QStringLiteral("MsgController")));
    r.emplace<PermissionHelper>(QStringLiteral("PermissionHelper"));
    userPeers.attach(r.emplace<VoucherController>(QStringLiteral("VoucherController")));
    r.emplace<IAPController>(QStringLiteral("IAPController"));
    userPeers.attach(r.emplace<GoogleAnalytics>(QStringLiteral("GoogleAnalytics")));
}

QCoro::Task<> initController() {
    fillRegistry();

    // The start-up calls. Without a reachable service the assets and upgrade steps wait
    // (retrying) until it answers; the sequence then goes on without a restart.
    detach(homeC().init(), QStringLiteral("HomeController.init"));
    co_await homeC().startWatch();
    co_await assetC().init();
    co_await upgradeC().init();
    co_await nodeC().init();
    detach(userC().init(), QStringLiteral("UserController.init"));

    // The store was opened by the entry; a run started without it opens it here.
    if (AppContext::current().prefs() == nullptr) {
        AppContext::current().setPrefs(PrefsStore::openGuarded(PrefsStore::defaultPath()));
    }
}

QCoro::Task<> initApp() {
    co_await initController();
    co_await IsFirstRun::isFirstRun();
    appInitialized().set(true);
}

Observable<bool>& appInitialized() {
    return initState().appInitialized;
}

bool checkNodeFinish() {
    return nodeC().appInitDone.get();
}

PrefsStore& sharedPref() {
    AppContext& ctx = AppContext::current();
    if (ctx.prefs() == nullptr) {
        ctx.setPrefs(PrefsStore::openGuarded(PrefsStore::defaultPath()));
    }
    return *ctx.prefs();
}

Observable<int>& countdown() {
    return initState().countdown;
}

void startCountDown() {
    InitState& state = initState();
    if (state.countdownTimer == nullptr) {
        state.countdownTimer = std::make_unique<ClockTimer>(std::chrono::seconds(1));
        QObject::connect(state.countdownTimer.get(), &ClockTimer::timeout,
                         state.countdownTimer.get(), [&state] {
                             state.countdown.set(state.countdown.get() - 1);
                             if (state.countdown.get() <= 0) {
                                 state.countdownTimer->stop();
                             }
                         });
    }
    state.countdownTimer->start();
}

HomeController& homeC() {
    return controller<HomeController>();
}
AssetsController& assetC() {
    return controller<AssetsController>();
}
UpgradeController& upgradeC() {
    return controller<UpgradeController>();
}
UserController& userC() {
    return controller<UserController>();
}
ProductController& productC() {
    return controller<ProductController>();
}
WidgetController& widgetC() {
    return controller<WidgetController>();
}
NodeController& nodeC() {
    return controller<NodeController>();
}
DevelopController& developC() {
    return controller<DevelopController>();
}
MsgController& msgC() {
    return controller<MsgController>();
}
PermissionHelper& permissionC() {
    return controller<PermissionHelper>();
}
VoucherController& voucherC() {
    return controller<VoucherController>();
}

}  // namespace init_controller

namespace IsFirstRun {

QCoro::Task<bool> isFirstRun() {
    InitState& state = initState();
    if (state.firstRunAnswer) {
        co_return *state.firstRunAnswer;
    }
    PrefsStore& store = init_controller::sharedPref();
    const bool answer = store.getBool(QStringLiteral("is_first_run")).value_or(true);
    store.setBool(QStringLiteral("is_first_run"), false);
    if (!state.firstRunAnswer) {
        state.firstRunAnswer = answer;
    }
    co_return *state.firstRunAnswer;
}

}  // namespace IsFirstRun
