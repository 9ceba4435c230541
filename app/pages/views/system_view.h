#pragma once

#include <QStringList>
#include <QWidget>

class AssetsController;
class DevelopController;
class PermissionHelper;
class SystemController;
class QCheckBox;
class QLabel;
class QPropertyAnimation;

namespace connection_widgets {
class Glyph;
class RadioRow;
class TopBar;
}  // namespace connection_widgets

// The system settings page (the route "/home/sysperfs", which nothing opens on the desktop):
// the start-up switches, the routing rule in a panel that opens and closes, and the permission
// switches.
class SystemView : public QWidget {
    Q_OBJECT
public:
    explicit SystemView(QWidget* parent = nullptr);

    const QStringList permissions;
    bool routingPanelExpanded() const { return routingPanelExpanded_; }
    void toggleRoutingPanel();

private:
    QWidget* switchRow(const QString& name, QCheckBox*& box);
    QWidget* routingPanel();
    void build();
    void permissionChanged(const QString& kind);
    void onApplicationStateChanged(Qt::ApplicationState state);

    SystemController& system_;
    AssetsController& assets_;
    DevelopController& develop_;
    PermissionHelper& permissionHelper_;
    bool routingPanelExpanded_ = false;

    connection_widgets::TopBar* topBar_ = nullptr;
    QCheckBox* runOnBoot_ = nullptr;
    QCheckBox* startOnRun_ = nullptr;
    QCheckBox* location_ = nullptr;
    QCheckBox* photo_ = nullptr;
    QLabel* routingHeader_ = nullptr;
    QLabel* routingName_ = nullptr;
    connection_widgets::Glyph* expand_ = nullptr;
    QWidget* routingBody_ = nullptr;
    QPropertyAnimation* routingAnimation_ = nullptr;
    connection_widgets::RadioRow* autoRow_ = nullptr;
    connection_widgets::RadioRow* globalRow_ = nullptr;
};
