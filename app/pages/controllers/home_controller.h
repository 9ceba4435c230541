#pragma once

#include "app/shared/observable.h"

#include "vuraze/services/app-local/types.pb.h"

#include <QObject>
#include <QString>

// The home controller as far as the shell needs it: the desktop page index, which every area
// writes to switch the visible page (0 to 21; any other value shows the home page).
class HomeController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Observable<int> pageIndex{0};
    Observable<vuraze::services::app_local::State> vpnState{vuraze::services::app_local::STOPPED};
    Observable<QString> nodeActive;
    Observable<vuraze::services::app_local::Reason> selectReason{vuraze::services::app_local::None};
};
