#pragma once

#include "app/pages/model/node_model.h"
#include "app/shared/observable.h"
#include "app/shared/throttler.h"

#include "vuraze/types/zone.pb.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AssetsController;
class HomeController;
class UserAccount;
class WidgetController;

// The node side of the connection: the service's application-init check, the node
// configuration and VIP zones (through its NodeModel), the Smart Connect flag and the zone
// picker's values, the throttled node refresh, and the connect watchdog that offers a faster
// zone (or a purchase) when a fresh start runs without a node.
class NodeController : public QObject {
    Q_OBJECT
public:
    using Zone = vuraze::types::Zone;
    using NodeConf = vuraze::services::app_local::NodeConf;

    // Looks up the assets, home, widget and user controllers, which stand before it.
    NodeController();
    ~NodeController() override;

    Observable<QList<Zone>> zoneList;
    NodeModel nodeModel;
    // The service reported its application set-up as done (CheckAppInit at start-up, or a later
    // successful WaitAppInit); never lowered again.
    Observable<bool> appInitDone{false};
    Observable<bool> smartSelected{false};
    Observable<double> selectorScrollOffset{0.0};
    Observable<double> vipScrollOffset{0.0};
    AssetsController& assetsController;
    HomeController& homeController;
    WidgetController& widgetController;
    UserAccount& userController;
    Observable<bool> showSpeedLegend{false};
    // The zone picker's own state: its speed legend, the zones it lists, how far it is
    // scrolled, Smart Connect marked without storing a choice (the picker opens with no zone).
    void openSpeedLegend() { showSpeedLegend.set(true); }
    void closeSpeedLegend() { showSpeedLegend.set(false); }
    // Tells the list's watchers only when it changed. Each opening of the picker lists the
    // zones again, so the comparison is of the zones' bytes: a field by field comparison of
    // thousands of zones took most of an opening.
    void listZones(const QList<Zone>& zones);
    void noteSelectorScroll(double offset) { selectorScrollOffset.set(offset); }
    void markSmartConnect() { smartSelected.set(true); }
    Throttler refreshThrottler{5000};
    // The watchdog's pause between two of its six checks.
    int watchdogIntervalMs = 1000;

    // CheckAppInit, the first node configuration, then the endless configuration watch.
    QCoro::Task<> init();
    // 0: WaitAppInit succeeded (appInitDone is raised); 1: no network; 2: any other failure.
    QCoro::Task<int> waitAppInit();
    QCoro::Task<> initVipZone();
    // Asks the service to refresh its node list; false when the throttle refuses or the request
    // fails. Never throws.
    QCoro::Task<bool> refreshNodes();
    NodeConf getNodeConf() const { return nodeModel.getNodeConf(); }

    // The connect watchdog, started right after a start or restart was asked for: checks six
    // times, one interval apart, for a running tunnel with a node; when the tunnel then runs
    // without one, a free user is offered a purchase and a paid user the smart-connect card.
    QCoro::Task<> watchmartSelectNote(QWidget* context = nullptr);
    // The zone picker's choice of a zone: Smart Connect is no longer marked, and the zone is
    // stored with the service.
    void chooseZone(const QString& zoneId);
    // Smart Connect is chosen: the empty zone is stored with the service and Smart Connect
    // marked.
    void chooseSmartConnect();
    // What the smart-connect card's Confirm does: Smart Connect is chosen, and the tunnel is
    // stopped and, once the stop has been answered, started again.
    QCoro::Task<> smartConnectConfirm();

private:
    QCoro::Task<> watchdog(QPointer<QWidget> context);
    void showSmartConnectCard(QWidget* context);

    QPointer<AssetsController> attachedAssets_;  // the one told of this controller's node side
};
