#pragma once

#include "app/shared/observable.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class AppModel;
class AssetsController;
class HomeController;
class MsgController;
class NodeController;
class ProductController;
class SystemController;
class UpgradeController;
class UserController;
class VoucherController;
class WidgetController;
class QBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace connection_widgets {
class FadingLabel;
class Picture;
class StartButton;
class Tile;
class VoucherButton;
}  // namespace connection_widgets

namespace vuraze::types {
class Zone;
}

// The home page: the remaining VIP days or the lock banner, the start button with its status
// line, the servers and routing tiles and the floating voucher button. Creating it also starts
// the page-level work of other areas (products, notifications, the version watch, a user
// refresh, the set-password reminder). Everything it shows follows the controllers'
// observables; it is redrawn at most once per event-loop turn, and its reactions (restart after
// a zone change, the "connected" notification, the no-network handling) run there, never while
// painting.
class HomeView : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(QWidget* parent = nullptr);
    ~HomeView() override;

    // The tap on the start button: refresh the user, then startButtonConnect.
    QCoro::Task<> tapStart();
    QCoro::Task<> startButtonConnect();
    // The two restarts for a pending zone change.
    QCoro::Task<> updateConnect();
    QCoro::Task<> updateConnectFromSelector();
    // Fetches and shows the notifications of a trigger 1 s later, when there is a user.
    void getNotify(const QString& trigger);
    void setPauseTime();
    void clearPauseTime();

    // The page's parts, for the frame and its tests.
    connection_widgets::StartButton* startButton() const { return startButton_; }
    connection_widgets::FadingLabel* statusLine() const { return status_; }
    connection_widgets::VoucherButton* voucherButton() const { return voucher_; }
    // Builds so far.
    int builds() const { return builds_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildWindowBody();
    QWidget* landScapeRemainingDays();
    QWidget* landScapeBanner();
    QWidget* bottomButtons();
    void build();
    void updateTop();
    void updateStartButton();
    void updateStatusLine();
    void updateTiles();
    void updateVoucherButton();
    void placeVoucherButton();
    void reserveVoucherRoom();
    // The voucher button's size with its picture at `scale` of the design size.
    QSize voucherSize(double scale = 1) const;
    static QCoro::Task<> showFlag(QPointer<HomeView> self, QString flag);
    vuraze::types::Zone getZoneObj();
    void connectedNotification();
    void networkIssue(bool inIssue);
    QCoro::Task<> startNotifyWatch();
    QCoro::Task<> loadProducts();
    void checkShowSetPwd();
    void onApplicationStateChanged(Qt::ApplicationState state);

    HomeController& home_;
    AssetsController& assets_;
    UpgradeController& upgrade_;
    MsgController& msg_;
    UserController& users_;
    ProductController& products_;
    WidgetController& widgets_;
    NodeController& nodes_;
    SystemController& system_;
    AppModel& appModel_;
    VoucherController& vouchers_;

    bool buildRestartAllowed_ = true;
    int builds_ = 0;
    QTimer shakeTimer_;
    QTimer voucherSizeTimer_;

    QBoxLayout* body_ = nullptr;
    QWidget* remainingDays_ = nullptr;
    QLabel* daysTitle_ = nullptr;
    QLabel* digits_[3] = {};
    QWidget* banner_ = nullptr;
    QLabel* bannerSubtitle_ = nullptr;
    QWidget* gap_ = nullptr;
    connection_widgets::StartButton* startButton_ = nullptr;
    connection_widgets::FadingLabel* status_ = nullptr;
    connection_widgets::Tile* serversTile_ = nullptr;
    connection_widgets::Picture* zoneFlag_ = nullptr;
    QLabel* zoneName_ = nullptr;
    connection_widgets::Tile* routingTile_ = nullptr;
    QLabel* routingName_ = nullptr;
    connection_widgets::VoucherButton* voucher_ = nullptr;
    QSpacerItem* voucherRoom_ = nullptr;
    std::optional<QString> flagShown_;  // none until the first build
};
