#pragma once

#include "app/pages/views/widgets/list_page.h"

#include "vuraze/types/app.pb.h"

#include <QString>

#include <qcoro/qcorotask.h>

class AppModel;
class HomeController;
class QPushButton;
class SystemController;
class UserController;

// The devices of the account (desktop page 13): one row per device with the logo of its kind,
// "Device <n>" and its name, and for every device but this one a badge that unbinds it after a
// confirmation. Drawn anew whenever UserController::userDevices changes; a row is made only when
// it comes near the view.
class TabletDevicesView : public ListPage {
    Q_OBJECT
public:
    explicit TabletDevicesView(QWidget* parent = nullptr);

    // The packaged logo of a device's kind: Windows, else Android, else Apple (macOS, iOS and a
    // device without details).
    static QString logoFor(const vuraze::types::AppInfo_Dev& device);

    // The confirmation for the device with this id; Confirm unbinds exactly that device, whatever
    // the list holds by then.
    QCoro::Task<> confirmUnbind(QString deviceId);

private:
    void build();
    // "Device <n>" (n counted from 1) with the device's logo and name, and the unbind badge.
    QWidget* deviceRow(int index, const vuraze::types::AppInfo_Dev& device, bool unbindable,
                       QWidget* parent);

    UserController& users_;
    HomeController& home_;
    SystemController& system_;
    AppModel& app_;
};
