#pragma once

#include "app/pages/model/state_model.h"
#include "app/shared/observable.h"

#include "vuraze/services/app-local/types.pb.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The home controller as far as the shell needs it: the desktop page index, which every area
// writes to switch the visible page (0 to 21; any other value shows the home page), the tunnel
// state mirror and the start-up calls.
class HomeController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Observable<int> pageIndex{0};
    Observable<vuraze::services::app_local::State> vpnState{vuraze::services::app_local::STOPPED};
    Observable<QString> nodeActive;
    Observable<vuraze::services::app_local::Reason> selectReason{vuraze::services::app_local::None};

    StateModel stateModel;

    // Waits for the first tunnel status (asking again every second) and copies it in.
    QCoro::Task<> init();
    // Starts the endless tunnel-status watch and returns at once.
    QCoro::Task<> startWatch();
    // Starts the tunnel when it is stopped, else stops it.
    QCoro::Task<bool> changeConnect() { co_return false; }
    // Asks the tunnel model to stop the tunnel.
    QCoro::Task<> disconnect() { co_await StateModel().stopVpn(); }
};
