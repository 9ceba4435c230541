#pragma once

#include "app/shared/observable.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <initializer_list>
#include <optional>

#include <qcoro/qcorotask.h>

class AssetsController;
class HomeController;
class HomePageReactions;
class NodeController;
class SystemController;
class UserController;
class VoucherController;
class WidgetController;
class QBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace connection_widgets {
class FadingLabel;
class FrameTicker;
class Picture;
class StartButton;
class Tile;
class VoucherButton;
}  // namespace connection_widgets

namespace vuraze::types {
class Zone;
}

// The home page: the remaining VIP days or the lock banner, the start button with its status
// line, the servers and routing tiles and the floating voucher button. Each part follows only the
// observables it shows and is redrawn at most once per event-loop turn after they change (a
// tunnel status touches the button and its line, and the servers tile when the node changes);
// the theme redraws it all. What the page sets off besides drawing (its opening's work, the
// restart after a zone change, the "connected" notification, the no-network handling, the VIP
// countdown) is its HomePageReactions'. The frame keeps one instance and moves it between the
// page area and the side panel: close() and open() end one opening and start the next.
class HomeView : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(QWidget* parent = nullptr);
    ~HomeView() override;

    // A new opening of the page in its new place: its opening's work runs again.
    void open();
    void close();

    HomePageReactions& reactions() const { return *reactions_; }

    // The page's parts, for the frame and its tests.
    connection_widgets::StartButton* startButton() const { return startButton_; }
    connection_widgets::FadingLabel* statusLine() const { return status_; }
    connection_widgets::VoucherButton* voucherButton() const { return voucher_; }
    // How often each part was redrawn: `all` counts the redraws of the whole page.
    struct Redraws {
        int all = 0;
        int top = 0;
        int startButton = 0;
        int statusLine = 0;
        int serversTile = 0;
        int routingTile = 0;
        int voucherButton = 0;
    };
    const Redraws& redraws() const { return redraws_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildWindowBody();
    QWidget* landScapeRemainingDays();
    QWidget* landScapeBanner();
    QWidget* bottomButtons();
    // The parts of the page, each redrawn on its own.
    enum Part : unsigned {
        kTop = 1,
        kStartButton = 2,
        kStatusLine = 4,
        kServersTile = 8,
        kRoutingTile = 16,
        kVoucherButton = 32,
        kAllParts = 63,
    };
    // The parts redrawn when one of the sources changes.
    void redrawDirty(unsigned parts);
    void redrawParts(unsigned parts);
    void refreshAll();
    void applyTheme();
    void updateTop();
    void updateStartButton();
    void updateStatusLine();
    void updateServersTile();
    void updateRoutingTile();
    void updateVoucherButton();
    void placeVoucherButton();
    void reserveVoucherRoom();
    // The voucher button's size with its picture at `scale` of the design size.
    QSize voucherSize(double scale = 1) const;
    static QCoro::Task<> showFlag(QPointer<HomeView> self, QString flag);
    vuraze::types::Zone shownZone() const;

    HomeController& home_;
    AssetsController& assets_;
    UserController& users_;
    WidgetController& widgets_;
    NodeController& nodes_;
    SystemController& system_;
    VoucherController& vouchers_;
    HomePageReactions* reactions_ = nullptr;

    Redraws redraws_;
    PartRefresh* redraw_ = nullptr;
    bool themeWornOff_ = false;  // a restyle put back older palettes: the theme goes on again
    // The voucher button's shake, every 4 s while the page can be seen.
    connection_widgets::FrameTicker* shakeTimer_ = nullptr;

    QBoxLayout* body_ = nullptr;
    QWidget* remainingDays_ = nullptr;
    QLabel* daysTitle_ = nullptr;
    QLabel* digits_[3] = {};
    QWidget* banner_ = nullptr;
    QLabel* bannerTitle_ = nullptr;
    QLabel* bannerSubtitle_ = nullptr;
    QPushButton* buyButton_ = nullptr;
    QWidget* gap_ = nullptr;
    connection_widgets::StartButton* startButton_ = nullptr;
    connection_widgets::FadingLabel* status_ = nullptr;
    QFont statusFont_;
    connection_widgets::Tile* serversTile_ = nullptr;
    connection_widgets::Picture* zoneFlag_ = nullptr;
    QLabel* zoneName_ = nullptr;
    connection_widgets::Tile* routingTile_ = nullptr;
    QLabel* routingName_ = nullptr;
    connection_widgets::VoucherButton* voucher_ = nullptr;
    QSpacerItem* voucherRoom_ = nullptr;
    std::optional<QString> flagShown_;  // none until the first build
};
