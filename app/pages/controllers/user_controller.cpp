#include "app/pages/controllers/user_controller.h"

#include "app/lang/app_localizations.h"
#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/card_requests.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/global/native_util.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/app_model.h"
#include "app/pages/model/google_analytics.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/misc_util.h"
#include "app/shared/notice.h"
#include "app/shared/prefs_store.h"
#include "app/shared/qiv_base62.h"
#include "app/shared/qiv_toast.h"

#include "l10n.h"

#include <QDateTime>
#include <QDialog>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;
using vuraze::types::User;

namespace {

const QString kUserIdKey = QStringLiteral("user.userid");
const QString kShowOpenAppAdKey = QStringLiteral("showopenappad");
const QString kLastReminderKey = QStringLiteral("vipexpirationlastcheckdate");
const QString kVipExpiredFlagKey = QStringLiteral("user_vip_expired");
const QString kAlertIcon = QStringLiteral("assets/tablet_alert_icon.svg");

// The fields of the service's user that the mirror follows, in the order they are compared.
constexpr const char* kMirroredFields[] = {
    "user_id", "email",         "begin_time", "expire_time",    "product_level",
    "state",   "emailverified", "vip_type",   "vip_begin_time", "vip_expire_time"};

const google::protobuf::FieldDescriptor* userField(const char* name) {
    return User::descriptor()->FindFieldByName(name);
}

bool sameField(const User& a, const User& b, const char* name) {
    const auto* field = userField(name);
    const auto* r = User::GetReflection();
    switch (field->cpp_type()) {
        case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
            return r->GetString(a, field) == r->GetString(b, field);
        case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
            return r->GetInt64(a, field) == r->GetInt64(b, field);
        case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
            return r->GetEnumValue(a, field) == r->GetEnumValue(b, field);
        case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
            return r->GetBool(a, field) == r->GetBool(b, field);
        default:
            return true;
    }
}

void copyField(const User& from, User& to, const char* name) {
    const auto* field = userField(name);
    const auto* r = User::GetReflection();
    switch (field->cpp_type()) {
        case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
            r->SetString(&to, field, r->GetString(from, field));
            break;
        case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
            r->SetInt64(&to, field, r->GetInt64(from, field));
            break;
        case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
            r->SetEnumValue(&to, field, r->GetEnumValue(from, field));
            break;
        case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
            r->SetBool(&to, field, r->GetBool(from, field));
            break;
        default:
            break;
    }
}

// The distribution flavour whose free users may not start the tunnel.
constexpr const char* kRefusedFlavor = "storefree";
constexpr qint64 kReminderPauseHours = 20;
constexpr int kReminderDaysLeft = 3;

// The app's preference store; opened the guarded way when nobody has opened it yet.
PrefsStore& prefs() {
    AppContext& context = AppContext::current();
    if (context.prefs() == nullptr) {
        context.setPrefs(PrefsStore::openGuarded(PrefsStore::defaultPath()));
    }
    return *context.prefs();
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

UserController::UserController(ClientSource clients)
    : clients_(std::move(clients)),
      systemController_(controller<SystemController>()),
      emailController_(controller<EmailController>()),
      passwordController_(controller<PasswordController>()),
      assetsController_(controller<AssetsController>()),
      scrollsController_(controller<ScrollsController>()) {
    connect(&countdown_, &ClockTimer::timeout, this,
            [this] { detach(countdownTick(), QStringLiteral("VIP countdown")); });
    connect(&hasUser, &ObservableBase::changed, this, [this] { userKnown_ |= hasUser.get(); });
}

UserController::~UserController() = default;

void UserController::onInit() {
    for (Observable<QString>* input :
         {&loginAccountController, &loginPasswordController, &registerPasswordController,
          &registerConfirmController, &registerEmailController, &referralCodeController,
          &forgetEmailController, &resetIdController, &newPasswordController,
          &confirmNewPasswordController}) {
        input->set(QString());
    }
}

void UserController::setUser(const User& value) {
    user.set(value);
    hasUser.set(user_level::hasRealId(value));
    isPaid.set(user_level::isPaid(value));
}

// ---- the user stream ------------------------------------------------------------------------

QCoro::Task<> UserController::init() {
    QPointer<UserController> self(this);
    logger.info(QStringLiteral("init"));
    detach(getUser(), QStringLiteral("getUser"));
    prefs();
    for (;;) {
        bool failed = false;
        QString failure;
        try {
            auto client = co_await clients_();
            if (!self) {
                co_return;
            }
            auto stream = client->watchUser(google::protobuf::Empty());
            auto it = co_await stream.begin();
            while (self && it != stream.end()) {
                onStreamUser(*it);
                co_await ++it;
            }
            // A normal end: the generator goes out of scope (cancelling the call) and the
            // stream is opened again at once.
        } catch (...) {
            failed = true;
            failure = describeError(std::current_exception());
        }
        if (!self) {
            co_return;
        }
        if (failed) {
            console::printLine(QStringLiteral("watchUser is error ") + failure);
            co_await appPause(2s);
            if (!self) {
                co_return;
            }
        }
    }
}

void UserController::copyAllFields(const User& from) {
    user.update([&from](User& u) {
        for (const char* name : kMirroredFields) {
            copyField(from, u, name);
        }
    });
}

void UserController::copyChangedFields(const User& from) {
    // One notification per field that differs, in this order.
    for (const char* name : kMirroredFields) {
        if (!sameField(from, user.get(), name)) {
            user.update([&from, name](User& u) { copyField(from, u, name); });
        }
    }
}

void UserController::onStreamUser(const User& delivered) {
    userKnown_ = true;
    PrefsStore& store = prefs();
    if (!user_level::hasRealId(delivered)) {
        store.setBool(kShowOpenAppAdKey, true);
        if (!user_level::hasRealId(user.get())) {
            return;
        }
        // The user is gone: signed out, deleted, or the service was reset. Its devices (with
        // their unbind badges) go with it.
        hasUser.set(false);
        userDevices.set({});
        copyAllFields(delivered);
        detach(refreshInfo(), QStringLiteral("refreshInfo"));
        if (auto* vouchers = registry().tryFind<VoucherController>()) {
            detach(vouchers->init(), QStringLiteral("VoucherController::init"));
        }
        detach(controller<MsgController>().init(), QStringLiteral("MsgController::init"));
        return;
    }

    if (!store.setBool(kShowOpenAppAdKey, delivered.product_level() == vuraze::types::COMBO_A)) {
        console::printLine(QStringLiteral("set showopenappad exception ") +
                           QStringLiteral("the preference store could not be written"));
    }
    console::printLine(QStringLiteral("watchUser get userId: ") +
                       ProtobufUtils::toProto3Json(delivered));

    const QString id = QString::fromStdString(delivered.user_id());
    if (id != lastUserId) {
        store.setString(kUserIdKey, id);
        lastUserId = id;
    }

    if (delivered.user_id() != user.get().user_id()) {
        // Another account: no device list of the one before may stay on screen.
        userDevices.set({});
    }
    if (user_level::hasRealId(user.get())) {
        copyChangedFields(delivered);
    } else {
        // The first user after start-up or after a sign-out.
        hasUser.set(true);
        copyAllFields(delivered);
        appSingleShot(2s, this, [] {
            if (auto* vouchers = registry().tryFind<VoucherController>()) {
                detach(vouchers->refreshAllPromotions(),
                       QStringLiteral("VoucherController::refreshAllPromotions"));
            }
        });
    }

    detach(controller<MsgController>().init(), QStringLiteral("MsgController::init"));
    shouldRefreshNodes(delivered.expire_time());
}

void UserController::shouldRefreshNodes(qint64 expireTime) {
    if (appClock().wallSeconds() > expireTime) {
        detach(controller<NodeController>().refreshNodes(),
               QStringLiteral("NodeController::refreshNodes"));
    }
}

// ---- refreshes ------------------------------------------------------------------------------

QCoro::Task<> UserController::getUser(bool noCache) {
    try {
        auto client = co_await clients_();
        vuraze::services::app_local::GetUser::Request request;
        request.set_force(true);
        if (noCache) {
            request.set_no_cache(true);
        }
        co_await client->getUser(request);
        console::printLine(QStringLiteral("getUser Success"));
    } catch (...) {
        detach(
            QivToast::showDebugNetWorkError(std::current_exception(), QStringLiteral("get user")),
            QStringLiteral("QivToast"));
    }
}

QCoro::Task<bool> UserController::refresh(bool withTheme) {
    QPointer<UserController> self(this);
    try {
        if (withTheme) {
            detach(controller<NodeController>().refreshNodes(),
                   QStringLiteral("NodeController::refreshNodes"));
        } else {
            detach(QivToast::showDebugNetWorkSucStr(
                       QString::fromStdString(vuraze::types::VipType_Name(user.get().vip_type())),
                       QStringLiteral("用户类型")),
                   QStringLiteral("QivToast"));
            co_await controller<NodeController>().refreshNodes();
            if (!self) {
                co_return true;
            }
        }
        co_await getUser();
        if (!self) {
            co_return true;
        }
        // The service pushes the refreshed user on the stream; give it the time to arrive.
        co_await appPause(withTheme ? 1000ms : 250ms);
        if (!self) {
            co_return true;
        }
        if (withTheme) {
            systemController_.getTheme();
        }
        refreshPaidFlag();
    } catch (...) {
        const auto error = std::current_exception();
        if (self) {
            logger.info(QStringLiteral("refreshInfo: exception: ") + describeError(error) +
                        QStringLiteral(", stack: "));
        }
        detach(QivToast::showDebugNetWorkError(
                   error, withTheme ? QStringLiteral("refresh info")
                                    : QStringLiteral("refresh info without ctae")),
               QStringLiteral("QivToast"));
    }
    co_return true;
}

QCoro::Task<bool> UserController::refreshInfo() {
    return refresh(true);
}

QCoro::Task<bool> UserController::refreshInfoWithoutCTA() {
    return refresh(false);
}

// ---- level tests ----------------------------------------------------------------------------

bool UserController::isGuest() const {
    return user_level::isGuest(user.get());
}

bool UserController::checkGuest() const {
    return user_level::isGuest(user.get());
}

bool UserController::checkVIP() const {
    return user_level::isPaid(user.get());
}

bool UserController::checkSVIP() const {
    return user_level::isSvip(user.get());
}

bool UserController::isUserSVIP() const {
    return user_level::hasSvipType(user.get());
}

UserEnum UserController::checkUserType() const {
    return user_level::kindOf(user.get());
}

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

// ---- VIP time left --------------------------------------------------------------------------

void UserController::setTimeLeft(const TimeLeft& left) {
    vipDaysLeft.set(left.days);
    vipHoursLeft.set(left.hours);
    vipMinutesLeft.set(left.minutes);
    vipSecondsLeft.set(left.seconds);
}

void UserController::retrieveVIPTimeLeft(bool force) {
    const User& u = user.get();
    if (u.expire_time() == 0 && !force) {
        setTimeLeft({});
        return;
    }
    setTimeLeft(TimeLeft::fromSeconds(user_level::secondsLeft(u, appClock().wallSeconds())));
}

void UserController::getVIPDaysLeft(QWidget* context) {
    retrieveVIPTimeLeft(false);
    if (countdownRunning) {
        return;
    }
    countdownRunning = true;
    countdownContext_ = context;
    countdown_.start();
}

bool UserController::svipEndedWithPaidTimeLeft(const User& u) {
    return user_level::hasSvipType(u) && u.expire_time() > u.vip_expire_time();
}

void UserController::stopCountdown() {
    countdownRunning = false;
    countdown_.stop();
}

QCoro::Task<> UserController::countdownTick() {
    countdownRunning = true;
    retrieveVIPTimeLeft(false);
    const User& u = user.get();
    // Without an expiry (signed out) there is nothing to count: that ends the countdown too.
    const qint64 expiry = u.expire_time() == 0 ? 0 : user_level::countedExpiry(u);
    const qint64 remaining = expiry == 0 ? 0 : user_level::secondsLeft(u, appClock().wallSeconds());
    if (remaining > 0) {
        // Time is left again (a new user, a renewal): the next end is a new one to handle.
        handledExpiry_.reset();
        if (vipDaysLeft.get() > 0 || vipHoursLeft.get() > 0 || vipMinutesLeft.get() > 0) {
            checkVIPdaysLeft(countdownContext_);
        }
        co_return;
    }
    // The first tick at or past the expiry handles it, however late the tick came; later ticks
    // for the same expiry (overlapping ones included) do not handle it again.
    if (handledExpiry_ == expiry) {
        if (!svipEndedWithPaidTimeLeft(u)) {
            stopCountdown();
        }
        co_return;
    }
    handledExpiry_ = expiry;
    co_await countdownExpired(expiry);
}

QCoro::Task<> UserController::countdownExpired(qint64 expiry) {
    QPointer<UserController> self(this);
    if (svipEndedWithPaidTimeLeft(user.get())) {
        // The SVIP time ended but paid time remains: count that down instead.
        co_await refreshInfoWithoutCTA();
        if (!self) {
            co_return;
        }
        retrieveVIPTimeLeft(true);
    } else {
        stopCountdown();
        if (expiry > 0) {
            vipExpired.set(true);
        }
        co_await refreshInfoWithoutCTA();
        if (!self) {
            co_return;
        }
        co_await appPause(1s);
        if (!self) {
            co_return;
        }
    }
    controller<SystemController>().getTheme();
    detach(controller<HomeController>().disconnect(), QStringLiteral("HomeController::disconnect"));
}

// ---- reminders ------------------------------------------------------------------------------

void UserController::checkVIPdaysLeft(QWidget* context) {
    if (!user_level::hasRealId(user.get()) || vipDaysLeft.get() >= kReminderDaysLeft) {
        return;
    }
    if (controller<HomeController>().pageIndex.get() != PageIndex::account) {
        return;
    }
    PrefsStore& store = prefs();
    const QDateTime now = appClock().now();
    if (const auto stored = store.getString(kLastReminderKey)) {
        const QDateTime last = QDateTime::fromString(*stored, Qt::ISODateWithMs);
        if (last.isValid() && last.secsTo(now) / 3600 < kReminderPauseHours) {
            return;
        }
    }
    const S& s = S::current();
    const QString title = s.importnote();
    const QString message = s.vipalmostexpirednote();
    const QString button = s.extendnow();
    const QString decidedAt = now.toString(Qt::ISODateWithMs);
    QPointer<QWidget> ctx(context);
    QPointer<UserController> self(this);
    appSingleShot(20ms, this, [=] {
        if (!self) {
            return;
        }
        const auto remember = [decidedAt] { prefs().setString(kLastReminderKey, decidedAt); };
        cards::TabletActions actions;
        actions.onPositiveButtonPressed = [=] {
            remember();
            if (self) {
                self->openPurchaseFrom(ctx, QStringLiteral("vip_expiring_extend_now"), true);
            }
        };
        actions.onClosebuttonPressed = remember;
        detach(cards::showTabletCard(ctx, kAlertIcon, message, button, title, actions),
               QStringLiteral("VIP expiring reminder"));
    });
}

void UserController::openPurchaseFrom(QWidget* context, const QString& payingSrc,
                                      bool refreshUser) {
    controller<GoogleAnalytics>().payingSrc = payingSrc;
    if (payingSrc == QLatin1String("free_user_network_issue")) {
        detach(googleAnalyticsHelper::sensorFreeUserNetworkIssue(payingSrc),
               QStringLiteral("analytics"));
    } else {
        const QString event =
            payingSrc == QLatin1String("vip_expired_extend_now")
                ? GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_EXPITRED_EXTEND_NOW()
                : GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_EXPIRING_EXTEND_NOW();
        detach(googleAnalyticsHelper::sensorPageHomeVipExtendNow(event, payingSrc),
               QStringLiteral("analytics"));
    }
    if (refreshUser) {
        detach(getUser(), QStringLiteral("getUser"));
    }
    controller<WidgetController>().goToVIPPage(context);
}

void UserController::showVIPExpiredDialog(QWidget* context) {
    const S& s = S::current();
    const QString title = s.importnote();
    const QString message = s.vipExpiredMessage();
    const QString button = s.extendnow();
    QPointer<QWidget> ctx(context);
    QPointer<UserController> self(this);
    appSingleShot(1s, this, [=] {
        cards::TabletActions actions;
        actions.onPositiveButtonPressed = [=] {
            if (self) {
                self->openPurchaseFrom(ctx, QStringLiteral("vip_expired_extend_now"), true);
            }
        };
        detach(cards::showTabletCard(ctx, kAlertIcon, message, button, title, actions),
               QStringLiteral("VIP expired card"));
    });
}

void UserController::showVIPPurchaseDialogForFreeUserNetworkIssue(QWidget* context) {
    if (checkVIP()) {
        return;
    }
    const S& s = S::current();
    QPointer<QWidget> ctx(context);
    QPointer<UserController> self(this);
    cards::TabletActions actions;
    actions.onPositiveButtonPressed = [=] {
        if (self) {
            self->openPurchaseFrom(ctx, QStringLiteral("free_user_network_issue"), false);
        }
    };
    detach(cards::showTabletCard(ctx, kAlertIcon, s.freeUserNetworkIssue(), s.billingPlan(),
                                 s.importnote(), actions),
           QStringLiteral("free user network card"));
}

void UserController::initVIPdaysLeftCheckStatus(PrefsStore& store) {
    store.remove(kLastReminderKey);
}

void UserController::initVIPdaysLeftFlagExpiration(PrefsStore& store) {
    store.remove(kVipExpiredFlagKey);
}

void UserController::delayedCtaHome() {
    if (checkVIP()) {
        return;
    }
    appSingleShot(3s, this, [this] { vipExpiredShown.set(vipExpired.get()); });
}

void UserController::updateHomeBtnIcon() {
    const QString id = QString::fromStdString(user.get().user_id());
    const bool someone = !id.isEmpty() && id != QLatin1String("-1");
    homeBtnText.set(someone ? AppLocalizations::getReferHomeBtn()
                            : AppLocalizations::getShareHomeBtn());
}

QCoro::Task<QList<vuraze::types::AppInfo_Dev>> UserController::getUserDevices(
    std::optional<QString> devId) {
    QList<vuraze::types::AppInfo_Dev> devices;
    // The controller may go (the window closes) while the call runs: nothing of it is touched
    // after an await unless it is still there.
    QPointer<UserController> self(this);
    try {
        const std::shared_ptr<ApiClient> client = co_await clients_();
        if (!self) {
            co_return devices;
        }
        const auto answer = co_await client->getUserDevices(google::protobuf::Empty());
        if (!self) {
            co_return devices;
        }
        logger.info(QStringLiteral("getUserDevices: loop: ") + ProtobufUtils::toProto3Json(answer));
        for (const vuraze::types::AppInfo_Dev& dev : answer.devs()) {
            if (!devId || QString::fromStdString(dev.id()) != *devId) {
                devices.append(dev);
            }
        }
        logger.fine(QStringLiteral("getUserDevices: %1 devices").arg(devices.size()));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        console::printLine(QStringLiteral("getUserDevices: exception: ") + describeError(error));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get user devices")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        devices.clear();
    }
    co_return devices;
}

void UserController::refreshPaidFlag() {
    isPaid.set(user_level::isPaid(user.get()));
}

QCoro::Task<> UserController::refreshUserDeviceInfo() {
    // Fresh inputs of the e-mail and password forms.
    emailController_.onInit();
    passwordController_.resetInfo();
    detach(getUser(), QStringLiteral("UserController.getUser"));
    // The level as held before the refresh answers decides whether the list is loaded.
    const vuraze::types::ProductLevel level = user.get().product_level();
    if (level == vuraze::types::COMBO_A || level == vuraze::types::COMBO_B) {
        auto load = [](QPointer<UserController> self, std::string account) -> QCoro::Task<> {
            auto devices = co_await self->getUserDevices();
            // Signed out or another account meanwhile: these devices are no longer its own.
            if (self && self->hasUser.get() && self->user.get().user_id() == account) {
                self->userDevices.set(devices);
            }
        };
        detach(load(QPointer<UserController>(this), user.get().user_id()),
               QStringLiteral("UserController.getUserDevices"));
    }
    // The e-mail form starts afresh too: no earlier outcome shown, and a link may be sent.
    emailController_.startFreshBinding();
    co_return;
}

QCoro::Task<bool> UserController::unbindDevice(QString id) {
    QPointer<UserController> self(this);
    try {
        const std::shared_ptr<ApiClient> client = co_await clients_();
        vuraze::services::app_local::UnbindDevice::Request request;
        request.set_dev_id(id.toStdString());
        auto call = client->unbindDevice(request);
        co_await std::move(call);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self) {
            logger.warning(QStringLiteral("unbindDevice, exception: ") + describeError(error) +
                           QStringLiteral(", stack: "));
        }
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("unbind device")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        co_return false;
    }
    if (self) {
        detach(refreshUserDeviceInfo(), QStringLiteral("UserController.refreshUserDeviceInfo"));
    }
    co_return true;
}

QCoro::Task<> UserController::removeUser(QWidget* context) {
    QPointer<UserController> self(this);
    QPointer<QWidget> page(context);
    std::shared_ptr<ApiClient> client;
    try {
        client = co_await clients_();
    } catch (...) {
        detach(QivToast::showDebugNetWorkError(std::current_exception(),
                                               QStringLiteral("delete user")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        co_return;
    }
    try {
        auto call = client->deleteUser(google::protobuf::Empty());
        co_await std::move(call);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        notice::showToast(S::current().deleteuserfail());
        try {
            std::rethrow_exception(error);
        } catch (const GrpcError& grpc) {
            console::printLine(grpc.toString());
        } catch (...) {
        }
        console::printLine(QStringLiteral("delete user error: ") + describeError(error));
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The deleted id is not offered on the sign-in page again.
    prefs().setString(kUserIdKey, QString());
    notice::showToast(S::current().deleteusersuccess());
    detach(refreshUserDeviceInfo(), QStringLiteral("UserController.refreshUserDeviceInfo"));
    controller<WidgetController>().goToVIPPage(page);
}

// ---- the set-password reminder ---------------------------------------------------------------

void UserController::showGoSetPWDDialog(QWidget* context) {
    const S& s = S::current();
    QPointer<UserController> self(this);
    // Settings renews the account data and opens the password page, where the account sets its
    // first password.
    auto onSettings = [self] {
        if (self) {
            detach(self->refreshUserDeviceInfo(),
                   QStringLiteral("UserController.refreshUserDeviceInfo"));
        }
        controller<HomeController>().goToPage(PageIndex::tabletPassword);
    };
    auto onClose = [self] {
        if (self) {
            self->settingsActionBusy.set(false);
        }
    };
    detach(cards::showSetPasswordSheet(context, s.importnote(), s.vipwithoutpsdnote(),
                                       s.gosetting(), onSettings, onClose),
           QStringLiteral("set password sheet"));
}

// ---- sign-in, password reset, registration and guest binding --------------------------------

QWidget* UserController::cardParent(const QPointer<QWidget>& context) {
    if (context) {
        return context.data();
    }
    return cards::uiRoot();
}

void UserController::resetLoginInfo() {
    loginPasswordController.set(QString());
    isLoginLoading.set(false);
}

QCoro::Task<> UserController::login(QWidget* context) {
    if (isLoginLoading.get()) {
        co_return;
    }
    QPointer<UserController> self(this);
    QPointer<QWidget> page(context);
    const QString account = loginAccountController.get();
    const QString password = loginPasswordController.get();
    isLoginLoading.set(true);
    std::shared_ptr<ApiClient> client;
    vuraze::services::app_local::Login_Request request;
    try {
        client = co_await clients_();
        request.set_name(account.toStdString());
        request.set_password(account_forms::passwordDigest(password).toStdString());
    } catch (...) {
        if (self) {
            isLoginLoading.set(false);
        }
        console::printLine(QStringLiteral("login process: Caught error: ") +
                           describeError(std::current_exception()));
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto call = client->login(request);
        co_await std::move(call);
        if (!self) {
            co_return;
        }
        co_await getUser(false);
        if (!self) {
            co_return;
        }
        isLoginLoading.set(false);
        co_await refreshInfo();
        if (!self) {
            co_return;
        }
        notice::showToast(S::current().loginSucceed());
        initVIPdaysLeftCheckStatus(prefs());
        initVIPdaysLeftFlagExpiration(prefs());
        // A new cell: a reader that kept the old one is not told (it was told of its value).
        connectNotifyPending.set(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self) {
        co_return;
    }
    isLoginLoading.set(false);
    const S& s = S::current();
    const account_forms::LoginFailure kind =
        account_forms::loginFailure(account_forms::grpcMessage(failure));
    if (kind == account_forms::LoginFailure::maxDevices) {
        detach(cards::showTabletCard(cardParent(page), kAlertIcon, s.maxdevicemsg(), s.gotIt(),
                                     s.maxdevicetitle()),
               QStringLiteral("device limit card"));
    } else {
        notice::showToast(account_forms::loginFailureText(s, kind));
    }
    console::printLine(QStringLiteral("login error:") + describeError(failure));
}

void UserController::resetForgetPSWInfo() {
    for (Observable<QString>* input : {&forgetEmailController, &resetIdController,
                                       &newPasswordController, &confirmNewPasswordController}) {
        input->set(QString());
    }
}

QCoro::Task<> UserController::resetPwdSendEmail() {
    const QString email = forgetEmailController.get();
    std::shared_ptr<ApiClient> client;
    vuraze::services::app_local::ResetPassword_Request request;
    try {
        client = co_await clients_();
        request.set_email(email.toStdString());
        request.set_language(account_forms::requestLanguage().toStdString());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        console::printLine(QStringLiteral("reset pwd send email process: Caught error: ") +
                           describeError(error));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("reset password")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        co_return;
    }
    try {
        auto call = client->resetPassword(request);
        co_await std::move(call);
        notice::showToast(S::current().sendResetID());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        notice::showToast(
            account_forms::resetMailFailureText(S::current(), account_forms::grpcMessage(error)));
        console::printLine(QStringLiteral("resetPwdSendEmail error: ") + describeError(error));
    }
}

QCoro::Task<> UserController::changePassword(QWidget* context) {
    if (isResetLoading.get()) {
        co_return;
    }
    QPointer<UserController> self(this);
    QPointer<QWidget> page(context);
    const QString password = newPasswordController.get();
    const QString resetId = resetIdController.get();
    isResetLoading.set(true);
    std::shared_ptr<ApiClient> client;
    vuraze::services::app_local::UpdatePassword_Request request;
    try {
        client = co_await clients_();
        // The old password stays unset: the reset ID stands in for it.
        request.set_new_password(account_forms::passwordDigest(password).toStdString());
        request.set_reset_id(resetId.toStdString());
    } catch (...) {
        if (self) {
            isResetLoading.set(false);
        }
        console::printLine(QStringLiteral("changePassword process: Caught error: ") +
                           describeError(std::current_exception()));
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto call = client->updatePassword(request);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    isResetLoading.set(false);
    const S& s = S::current();
    if (failure) {
        notice::showToast(s.resetPwdFailed());
        console::printLine(QStringLiteral("changePassword error: ") + describeError(failure));
        co_return;
    }
    cards::TabletActions actions;
    actions.onPositiveButtonPressed = [] {
        controller<HomeController>().goToPage(PageIndex::account);
    };
    detach(cards::showTabletCard(
               cardParent(page), QStringLiteral("assets/tablet_changepw_icon.svg"),
               s.passwordChangedMsg(), s.backtosignin(), s.passwordChanged(), std::move(actions)),
           QStringLiteral("password changed card"));
}

void UserController::resetRegisterInfo() {
    for (Observable<QString>* input : {&registerPasswordController, &registerConfirmController,
                                       &registerEmailController, &referralCodeController}) {
        input->set(QString());
    }
}

QCoro::Task<> UserController::registerUser(QWidget* context, QString channel) {
    if (isRegisterLoading.get()) {
        co_return;
    }
    vuraze::services::app_local::CreateUser_Request request;
    request.set_email(registerEmailController.get().toStdString());
    request.set_password(
        account_forms::passwordDigest(registerPasswordController.get()).toStdString());
    request.set_language(account_forms::requestLanguage().toStdString());
    if (channel != QLatin1String("debug") && channel != QLatin1String("official")) {
        request.set_refer_code((QStringLiteral("C") + channel).toStdString());
    }
    Send send = [request](std::shared_ptr<ApiClient> client) -> QCoro::Task<> {
        auto call = client->createUser(request);
        co_await std::move(call);
    };
    QCoro::Task<> task = sendRegistration(QPointer<QWidget>(context), false, std::move(send));
    co_await std::move(task);
}

QCoro::Task<> UserController::bindUser(QWidget* context) {
    if (isRegisterLoading.get()) {
        co_return;
    }
    vuraze::services::app_local::UserBind_Request request;
    request.set_user_id(user.get().user_id());
    request.set_email(registerEmailController.get().toStdString());
    request.set_password(
        account_forms::passwordDigest(registerPasswordController.get()).toStdString());
    request.set_language(account_forms::requestLanguage().toStdString());
    // The desktop has no distribution flavour, which counts as "official": the code is sent.
    request.set_refer_code(QivBase62::decode(referralCodeController.get()).toStdString());
    Send send = [request](std::shared_ptr<ApiClient> client) -> QCoro::Task<> {
        auto call = client->userBind(request);
        co_await std::move(call);
    };
    QCoro::Task<> task = sendRegistration(QPointer<QWidget>(context), true, std::move(send));
    co_await std::move(task);
}

QCoro::Task<> UserController::sendRegistration(QPointer<QWidget> context, bool bind, Send send) {
    QPointer<UserController> self(this);
    isRegisterLoading.set(true);
    std::shared_ptr<ApiClient> client;
    try {
        client = co_await clients_();
    } catch (...) {
        // Nothing was sent: no refusal to show, only the line and the diagnostic.
        const std::exception_ptr error = std::current_exception();
        if (self) {
            isRegisterLoading.set(false);
        }
        detach(QivToast::showDebugNetWorkError(
                   error, bind ? QStringLiteral("bindUser") : QStringLiteral("register")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        console::printLine((bind ? QStringLiteral("bindUser process: Caught error: ")
                                 : QStringLiteral("register process: Caught error: ")) +
                           describeError(error));
        co_return;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<> call = send(std::move(client));
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    isRegisterLoading.set(false);
    if (failure) {
        notice::showToast(
            account_forms::registerFailureText(S::current(), account_forms::grpcMessage(failure)));
        console::printLine((bind ? QStringLiteral("bindUser user error: ")
                                 : QStringLiteral("create user error: ")) +
                           describeError(failure));
        co_return;
    }
    detach(refreshInfo(), QStringLiteral("refreshInfo"));
    // The wait belongs to the screen: a much later sign-in must not pop this card.
    QCoro::Task<bool> wait = watchHasUser(context);
    const bool arrived = co_await std::move(wait);
    if (!self || !arrived) {
        co_return;
    }
    const S& s = S::current();
    QStringList lines{s.registerAsUser(), s.yourUserID(),
                      QString::fromStdString(user.get().user_id())};
    const QString email = registerEmailController.get();
    if (!email.isEmpty()) {
        lines << s.email() << email;
    }
    cards::TabletActions actions;
    const auto leave = [self] {
        if (self) {
            detach(self->getUser(), QStringLiteral("getUser"));
        }
        controller<HomeController>().goToPage(PageIndex::vip);
    };
    actions.onPositiveButtonPressed = leave;
    actions.onClosebuttonPressed = leave;
    detach(cards::showTabletCard(cardParent(context), QStringLiteral("assets/icon.webp"),
                                 lines.join(QLatin1Char('\n')), s.confirm(),
                                 s.registrationSuccessful(), std::move(actions)),
           QStringLiteral("registration card"));
}

QCoro::Task<bool> UserController::watchHasUser(QPointer<QWidget> screen) {
    QPointer<UserController> self(this);
    while (self && screen) {
        if (hasUser.get()) {
            co_return true;
        }
        co_await realPause(100ms);
    }
    co_return false;
}

// ---- sign-out -------------------------------------------------------------------------------

QCoro::Task<> UserController::userLogoutPre(QWidget* context) {
    QPointer<UserController> self(this);
    QPointer<QWidget> page(context);
    try {
        const S& s = S::current();
        cards::TabletActions actions;
        actions.onPositiveButtonPressed = [self, page] {
            if (self) {
                detach(self->userLogout(page), QStringLiteral("UserController.userLogout"));
            }
        };
        auto card =
            cards::showTabletCard(cardParent(page), QStringLiteral("assets/icon.webp"),
                                  s.logoutnote(), s.signout(), s.signout(), std::move(actions));
        co_await std::move(card);
    } catch (...) {
        console::printLine(QStringLiteral("logout error exception: ") +
                           describeError(std::current_exception()));
    }
}

QCoro::Task<> UserController::userLogout(QWidget* context) {
    QPointer<UserController> self(this);
    QPointer<QWidget> page(context);
    std::shared_ptr<ApiClient> client;
    try {
        client = co_await clients_();
        prefs().setString(kUserIdKey, QString::fromStdString(user.get().user_id()));
    } catch (...) {
        notice::showToast(S::current().logoutfail());
        console::printLine(QStringLiteral("logout error exception: ") +
                           describeError(std::current_exception()));
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto call = client->logout(google::protobuf::Empty());
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        controller<WidgetController>().goToVIPPage(page);
        notice::showToast(S::current().logoutfail());
        console::printLine(QStringLiteral("logout error: ") + describeError(failure));
        co_return;
    }
    hasUser.set(false);
    userDevices.set({});
    notice::showToast(S::current().logout());
    // Every screen that shows the account reads the new hasUser.
    user.update([](User&) {});
    detach(refreshInfo(), QStringLiteral("refreshInfo"));
    detach(controller<HomeController>().disconnect(), QStringLiteral("HomeController.disconnect"));
}

void UserController::showPurchageFailure(QWidget* context) {
    QWidget* window = context != nullptr ? context->window() : nullptr;
    QPointer<QWidget> caller(context);
    cards::showPurchaseFailure(window, systemController_.isDark.get(), this, [caller](int result) {
        WidgetController& widgets = controller<WidgetController>();
        if (result == QDialog::Accepted) {
            detach(widgets.goToHomePage(caller), QStringLiteral("WidgetController.goToHomePage"));
        } else {
            widgets.goToVIPPage(nullptr);
        }
    });
}

QCoro::Task<QList<vuraze::types::Order>> UserController::getOrders() {
    try {
        auto client = co_await clients_();
        vuraze::services::app_local::GetOrders::Request request;
        request.set_state(vuraze::types::COMPLETED);
        const auto reply = co_await client->getOrders(request);
        // The printed form leaves every payment secret out.
        logger.fine(QStringLiteral("getOrders: ") + ProtobufUtils::toProto3Json(reply));
        QList<vuraze::types::Order> orders(reply.orders().begin(), reply.orders().end());
        std::stable_sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) {
            return a.create_time() > b.create_time();
        });
        co_return orders;
    } catch (...) {
        const auto error = std::current_exception();
        console::printLine(QStringLiteral("getOrders: failed to get user orders, exception: ") +
                           describeError(error) + QStringLiteral(", stack: "));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get orders")),
               QStringLiteral("QivToast"));
        co_return {};
    }
}

void UserController::refreshUserPurchaseInfo() {
    detach(getUser(false), QStringLiteral("UserController.getUser"));
    QPointer<UserController> self(this);
    auto load = [](QPointer<UserController> self) -> QCoro::Task<> {
        auto orders = co_await self->getOrders();
        if (self) {
            self->userOrders.set(orders);
        }
    };
    detach(load(self), QStringLiteral("UserController.getOrders"));
    controller<HomeController>().pageIndex.set(PageIndex::purchaseHistory);
}
