#pragma once

#include "app/pages/controllers/page_index.h"
#include "app/pages/model/state_model.h"
#include "app/shared/observable.h"

#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/user.pb.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class UserAccount;

// The tunnel as the user interface sees it, and the one place that asks the local service to
// start or stop it; also the desktop page index that every area writes to switch pages. The
// tunnel state is only ever what the service last streamed: a request changes it only when the
// service reports the new state.
class HomeController : public QObject {
    Q_OBJECT
public:
    using State = vuraze::services::app_local::State;
    using Reason = vuraze::services::app_local::Reason;

    // Makes its StateModel on the registry's client cache (MiscUtil).
    explicit HomeController(QObject* parent = nullptr);

    // Tab index of the phone layout; nothing on the desktop reads it.
    Observable<int> bottomNavIndex{0};
    void goToHomeTab() { bottomNavIndex.set(0); }
    // The page the desktop frame shows (0 to 21; any other value shows the home page).
    Observable<int> pageIndex{PageIndex::home};
    // Switches the frame to a page: how other controllers and screens move it.
    void goToPage(int index) { pageIndex.set(index); }
    Observable<State> vpnState{vuraze::services::app_local::STOPPED};
    Observable<QString> nodeActive;
    Observable<Reason> selectReason{vuraze::services::app_local::None};
    StateModel stateModel;
    // The zone picker stopped the tunnel for a zone change: the home page starts it again.
    Observable<bool> reconnectPending{false};

    // Waits for the service's first tunnel status and mirrors it, retrying every second; a
    // status that the watch delivered meanwhile is newer and stays.
    QCoro::Task<> init();
    // Starts the endless status watch and returns.
    QCoro::Task<> startWatch();
    // The start button's toggle: starts a stopped tunnel, stops a running one (clearing the
    // reconnect), sends nothing while it starts or stops. Always false.
    QCoro::Task<bool> changeConnect();
    // The restart after a zone change: starts a stopped tunnel, and starts again one that runs
    // without a node. Always false.
    QCoro::Task<bool> changeConnectFromSelector(QWidget* context = nullptr);
    // Stops the tunnel and clears the reconnect.
    QCoro::Task<> disconnect();
    // The model's start and stop requests; the busy flag is lowered when a start ends (with or
    // without a tunnel: the status stream tells the rest) and when a stop went through. A stop
    // that failed leaves it raised until another request lowers it.
    QCoro::Task<> startThenIdle();
    QCoro::Task<bool> stopThenIdle();

    // The zone picker's requests. The connection-busy flag (UserController::connectBusy, the
    // frame's loading overlay) is written only here: raised with a request, lowered when the
    // model's request ends.
    // A zone row's tap: whatever the tap decides next, the tunnel is stopped first and a pending
    // restart dropped.
    void stopForZoneChange();
    // The Smart Connect row of a COMBO_B account: the tunnel is stopped and the home page starts
    // it again.
    void stopForSmartConnect();
    // A zone was chosen: the home page starts the tunnel in it. The busy flag shows while that
    // restart is to come (the tunnel stopped, or running on a node).
    void restartInNewZone();
    // A node row of developer mode: the home page starts the tunnel again; nothing is stopped.
    void requestReconnect();
    // Stops the tunnel and, once the service has answered the stop, starts it again: sent
    // together, the start could reach the service while the old tunnel is still going down.
    // The stop goes out before this returns to its caller.
    QCoro::Task<> restartTunnel();
    // The automatic disconnection of some phone builds; nothing on the desktop.
    QCoro::Task<> autoDisconnectWatch();

    // Statuses mirrored so far (the first one and every one of the watch).
    quint64 statusCount() const { return statusCount_; }
    // The automatic restart for a pending zone change runs at most once per status and per
    // raise of reconnectPending: true the first time it is asked since either, false after
    // that. Page rebuilds that come without a new status start nothing more.
    bool takeRestartTurn();

    // What the home page remembers across its instances (it is created anew on page switches).
    struct HomePageMemory {
        bool connectedSeen = false;        // the first Connected of the process was handled
        bool versionWatchStarted = false;  // the version watch runs
        bool inNetworkIssue = false;       // the no-network state was handled since its entry
    };
    HomePageMemory homePage;

    // The account gate in front of a start: without a user the account page opens, for a free
    // or expired account the plans page. True when a page was opened instead of the start.
    bool routeAwayFromStart(const vuraze::types::User* user, qint64 nowSeconds);
    // The same gate over the current account of `users` at the clock's time: every path that
    // starts the tunnel (start button, zone row, smart-connect card, tray) passes it first.
    bool routeAwayFromStart(const UserAccount& users);

private:
    void noteStatus();
    // The one writer of UserController::connectBusy (registered after this controller, so
    // reached through the context's account at the write).
    static void setConnectBusy(bool busy);

    quint64 statusCount_ = 0;
    quint64 restartEpoch_ = 0;  // moves with every status and every raise of reconnectPending
    quint64 restartTaken_ = 0;  // the epoch whose restart ran
    bool watchDelivered_ = false;
};
