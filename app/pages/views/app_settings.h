#pragma once

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AssetsController;
class HomeController;
class PermissionHelper;
class SystemController;
class UserController;
class WidgetController;
class QLabel;
class QPushButton;

namespace connection_widgets {
class Hairline;
class Tile;
class TopBar;
}  // namespace connection_widgets

// The app settings page (desktop page 7): the routing rule with the way into the routing page,
// and the close-account action, guarded against double starts by
// UserController::settingsActionBusy.
class AppSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsView(QWidget* parent = nullptr);

    // The close-account action.
    QCoro::Task<> closeAccount();
    // The runtime permissions this page refreshes.
    const QStringList permissions;

private:
    void build();
    void onApplicationStateChanged(Qt::ApplicationState state);

    AssetsController& assets_;
    HomeController& home_;
    SystemController& system_;
    UserController& users_;
    WidgetController& widgets_;
    PermissionHelper& permissionHelper_;

    connection_widgets::TopBar* topBar_ = nullptr;
    connection_widgets::Tile* routingRow_ = nullptr;
    QLabel* routingLabel_ = nullptr;
    QLabel* routingValue_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
