#pragma once

#include "app/shared/observable.h"

#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/zone.pb.h"

#include <QList>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AssetsController;
class HomeController;
class NodeController;
class ScrollsController;
class SystemController;
class UserController;
class WidgetController;
class GroupItemWidget;
class LazyColumn;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace connection_widgets {
class Glyph;
class Picture;
class SelectionMark;
class Tile;
}  // namespace connection_widgets

// The outline of the zone picker's speed legend: a rounded box with a pointer rising from its
// top edge near the left corner.
struct TriangleClipper {
    // Where the box starts below the pointer, as a share of the height.
    static constexpr double kBoxTop = 0.09636247;
    static QPainterPath getClip(const QSizeF& size);
    static bool shouldReclip() { return false; }
};

// The zone picker (desktop page 2): the header whose text opens the speed legend, the Smart
// Connect row, the zones (for a paid user those of the node configuration, for a free user the
// locked VIP list that leads to the VIP page) and, in developer mode, the debug row.
// A zone row is made when it comes near the list's view (a screen above or below it, scrolled
// or reached by Tab), so a list of a thousand zones opens as fast as a short one; once made it
// stays, with its state, while the list stays the same.
class SelectorView : public QWidget {
    Q_OBJECT
public:
    explicit SelectorView(QWidget* parent = nullptr);
    ~SelectorView() override;

    // The tap on the Smart Connect row.
    QCoro::Task<> tapSmartSelect();
    // The rows made so far, in list order.
    QList<GroupItemWidget*> rows() const;
    // How many zones the list shows (made into rows or not yet).
    int zoneCount() const;
    QWidget* legend() const { return legend_; }
    QScrollArea* list() const { return list_; }
    // How many rows the legend's four speed entries take for a text scale factor.
    static int legendRows(double textScaleFactor);
    // The system's text scale factor: the screen's logical resolution against 96 per inch.
    double textScaleFactor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSmartSelect();
    QWidget* buildDebugRow();
    QWidget* moreInfo();
    QWidget* moreInfoSpeed(const QString& picture, const QString& text);
    void build();
    void buildList();
    void placeLegend();
    void onScroll(int value);
    GroupItemWidget* makeRow(int index, QWidget* parent);

    AssetsController& assets_;
    HomeController& home_;
    NodeController& nodes_;
    ScrollsController& scrolls_;
    SystemController& system_;
    UserController& users_;
    WidgetController& widgets_;
    Observable<vuraze::services::app_local::NodeConf>& nodeConf_;

    connection_widgets::Picture* headerPicture_ = nullptr;
    QPushButton* headerText_ = nullptr;
    connection_widgets::Tile* smartRow_ = nullptr;
    QLabel* smartText_ = nullptr;
    connection_widgets::SelectionMark* smartMark_ = nullptr;
    QScrollArea* list_ = nullptr;
    // The zone rows, made as they come near the view.
    LazyColumn* content_ = nullptr;
    QList<vuraze::types::Zone> rowsZones_;
    QList<vuraze::types::Zone> loggedZones_;
    bool rowsLocked_ = false;
    QWidget* shadow_ = nullptr;
    QWidget* debugRow_ = nullptr;
    QWidget* legend_ = nullptr;
};
