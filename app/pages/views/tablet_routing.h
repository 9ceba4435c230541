#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AssetsController;
class HomeController;
class SystemController;
class WidgetController;

namespace connection_widgets {
class RadioRow;
class TopBar;
}  // namespace connection_widgets

// The routing page (desktop page 14): Smart Dispatch (AUTO) or Global Proxy (FULL). A choice
// shows at once and is sent to the service; when the service refuses it, the page goes back to
// the rule the service holds.
class TabletRoutingView : public QWidget {
    Q_OBJECT
public:
    explicit TabletRoutingView(QWidget* parent = nullptr);

    // "auto" or "global".
    const QString& selectedRule() const { return selectedRule_; }
    void choose(const QString& rule);

private:
    void build();
    static QCoro::Task<> send(QPointer<TabletRoutingView> self, QString rule);

    HomeController& home_;
    WidgetController& widgets_;
    AssetsController& assets_;
    SystemController& system_;
    QString selectedRule_;
    connection_widgets::TopBar* topBar_ = nullptr;
    connection_widgets::RadioRow* autoRow_ = nullptr;
    connection_widgets::RadioRow* globalRow_ = nullptr;
};
