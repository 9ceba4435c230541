#include "app/pages/controllers/node_controller.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/card_requests.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/misc_util.h"
#include "app/shared/qiv_toast.h"

#include "l10n.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/json_util.h>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace api = vuraze::services::app_local;

namespace {

// The zone's bytes in one order for one content (map entries sorted). A zone holds no floating
// point field, so equal bytes are an equal zone.
std::string zoneBytes(const vuraze::types::Zone& zone) {
    std::string out;
    google::protobuf::io::StringOutputStream stream(&out);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    zone.SerializeToCodedStream(&coded);
    coded.Trim();
    return out;
}

}  // namespace

void NodeController::listZones(const QList<Zone>& zones) {
    const QList<Zone>& held = zoneList.get();
    bool same = held.size() == zones.size();
    for (qsizetype i = 0; same && i < zones.size(); ++i) {
        same = zoneBytes(held[i]) == zoneBytes(zones[i]);
    }
    if (!same) {
        zoneList.update([&zones](QList<Zone>& list) { list = zones; });
    }
}

NodeController::NodeController()
    : assetsController(controller<AssetsController>()),
      homeController(controller<HomeController>()),
      widgetController(controller<WidgetController>()),
      userController(UserAccount::current()) {
    assetsController.attachNodes(&nodeModel, &smartSelected);
    attachedAssets_ = &assetsController;
}

NodeController::~NodeController() {
    // The registry ends this controller before the assets controller; held longer elsewhere, it
    // may be the last.
    if (attachedAssets_) {
        attachedAssets_->attachNodes(nullptr, nullptr);
    }
}

QCoro::Task<> NodeController::init() {
    QPointer<NodeController> self(this);
    console::printLine(QStringLiteral("==========check node init status start======"));
    const bool done = co_await nodeModel.CheckAppInit();
    if (!self) {
        co_return;
    }
    if (done) {
        appInitDone.set(true);
    }
    console::printLine(QStringLiteral("check node init status result : ") +
                       (done ? QStringLiteral("true") : QStringLiteral("false")));
    console::printLine(QStringLiteral("==========check node init status end======"));
    co_await nodeModel.getWatchNodeConf();
    if (!self) {
        co_return;
    }
    detach(nodeModel.startWatchNodeConf(), QStringLiteral("NodeModel.startWatchNodeConf"));
}

QCoro::Task<int> NodeController::waitAppInit() {
    QPointer<NodeController> self(this);
    const int code = co_await nodeModel.WaitAppInit();
    if (self && code == 0) {
        appInitDone.set(true);
    }
    co_return code;
}

QCoro::Task<> NodeController::initVipZone() {
    co_await nodeModel.initVipZone();
}

QCoro::Task<bool> NodeController::refreshNodes() {
    QPointer<NodeController> self(this);
    console::printLine(QStringLiteral("refreshNodes try to start"));
    if (!refreshThrottler.canStart()) {
        co_return false;
    }
    console::printLine(QStringLiteral("refreshNodes start"));
    bool refreshed = false;
    try {
        api::RefreshNode_Request request;
        request.set_no_cache(true);
        // The client that follows the port file: after the service moved to a new port, the
        // next refresh reaches it.
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        co_await client->refreshNode(request);
        std::string json;
        (void)google::protobuf::util::MessageToJsonString(request, &json);
        console::printLine(QStringLiteral("refreshNodes: ") + QString::fromStdString(json));
        refreshed = true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("refresh nodes")),
               QStringLiteral("QivToast.showDebugNetWorkError"));
        console::printLine(QStringLiteral("refreshNodes: exception: ") + describeError(error) +
                           QStringLiteral(", stack: "));
    }
    if (self) {
        refreshThrottler.recordEnd();
    }
    co_return refreshed;
}

QCoro::Task<> NodeController::watchmartSelectNote(QWidget* context) {
    try {
        auto checks = watchdog(QPointer<QWidget>(context));
        co_await std::move(checks);
    } catch (...) {
        console::printLine(QStringLiteral("watchmartSelectNote error ") +
                           describeError(std::current_exception()));
    }
}

QCoro::Task<> NodeController::watchdog(QPointer<QWidget> context) {
    QPointer<NodeController> self(this);
    const auto runningWithNode = [this] {
        return homeController.vpnState.get() == api::RUNNING &&
               !homeController.nodeActive.get().isEmpty();
    };
    for (int round = 0; round < 6; ++round) {
        if (runningWithNode()) {
            co_return;
        }
        co_await appPause(std::chrono::milliseconds(watchdogIntervalMs));
        if (!self) {
            co_return;
        }
    }
    if (homeController.vpnState.get() != api::RUNNING) {
        co_return;  // failed, stopped, or still on its way
    }
    if (!userController.checkVIP()) {
        userController.showVIPPurchaseDialogForFreeUserNetworkIssue(context.data());
        co_return;
    }
    if (!homeController.nodeActive.get().isEmpty()) {
        co_return;  // a node was found in the last second
    }
    showSmartConnectCard(context.data());
}

void NodeController::showSmartConnectCard(QWidget* context) {
    const S& s = S::current();
    QPointer<NodeController> self(this);
    cards::TabletActions actions;
    actions.onPositiveButtonPressed = [self] {
        if (self) {
            detach(self->smartConnectConfirm(), QStringLiteral("NodeController.smartConnect"));
        }
    };
    detach(
        cards::showTabletCard(context, QStringLiteral("assets/tablet_alert_icon.svg"),
                              s.smartselectnote(), s.confirm(), s.importnote(), std::move(actions)),
        QStringLiteral("NodeController.smartConnectCard"));
}

QCoro::Task<> NodeController::smartConnectConfirm() {
    QPointer<NodeController> self(this);
    // The card was offered to a paid account; its time may have run out since. The start passes
    // the same account gate as the start button: nothing is stopped or started for an account
    // that may not connect, which is taken to the plans (or sign-in) page instead.
    co_await userController.getUser();
    if (!self || homeController.routeAwayFromStart(userController)) {
        co_return;
    }
    // The stop goes out first; the new start only once the service has answered it.
    auto restart = homeController.restartTunnel();
    chooseSmartConnect();
    co_await std::move(restart);
}

void NodeController::chooseZone(const QString& zoneId) {
    smartSelected.set(false);
    assetsController.setSelecedZone(zoneId);
}

void NodeController::chooseSmartConnect() {
    assetsController.setSelecedZone(QString());
    smartSelected.set(true);
}
