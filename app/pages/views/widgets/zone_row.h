#pragma once

#include "app/shared/observable.h"

#include "vuraze/types/node.pb.h"
#include "vuraze/types/zone.pb.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AssetsController;
class HomeController;
class NodeController;
class SystemController;
class UserController;
class WidgetController;
class QLabel;
class QVBoxLayout;

namespace connection_widgets {
class Glyph;
class Picture;
class SelectionMark;
}  // namespace connection_widgets

// The quality cell of a node row: nothing (an empty 12 by 12 box) until the cell has been on
// screen, then the node's measured delay and five signal bars.
class QualityWidget : public QWidget {
    Q_OBJECT
public:
    explicit QualityWidget(const vuraze::types::Node& node, QWidget* parent = nullptr);

    const vuraze::types::Node node;
    bool loaded() const { return loaded_; }
    // The quality shown: 0 until the fresh quality of the last refresh has arrived.
    double quality() const { return quality_; }
    QString delayText() const;
    // Asks for the node's quality again (at most one query per node per cache window); once
    // loaded only. Called by the row's builds, never while painting.
    void refresh();
    // The cell came into view (any part of it): it loads.
    void checkVisible();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> fetch(QPointer<QualityWidget> self, quint64 request);

    AssetsController& assets_;
    bool loaded_ = false;
    double quality_ = 0;
    quint64 requests_ = 0;
};

// One zone of the zone picker: flag, name, tag line, SVIP badge, speed picture and selection
// mark; a tap chooses the zone and asks for a reconnect, or sends a user who may not choose it
// to the sign-in or VIP page. In developer mode a tap unfolds the zone's node rows.
class GroupItemWidget : public QWidget {
    Q_OBJECT
public:
    GroupItemWidget(const vuraze::types::Zone& zone, const QList<vuraze::types::Node>& nodes,
                    Observable<bool>& isPaid, bool lockedVipList, int index, bool last,
                    QWidget* parent = nullptr);

    const vuraze::types::Zone zone;
    const QList<vuraze::types::Node> nodes;
    Observable<bool>& isPaid;
    const bool lockedVipList;
    const int index;

    bool expanded() const { return expanded_; }
    // Redraws the row from the observables it shows.
    void build();
    // The tap on the row.
    QCoro::Task<> tap();
    // A tap on a node row (developer mode only).
    void tapNode(const vuraze::types::Node& node);
    QList<QualityWidget*> qualityCells() const;
    void setLast(bool last);

    // The flag picture of a zone: "" id a sparkle, no flag the broken-picture mark, a ".png"
    // flag the packaged picture below "assets/flag/" (a flag that is not a plain file name
    // shows as broken), any other flag the local file it names or that the service keeps for it.
    static void showFlag(connection_widgets::Picture* picture, connection_widgets::Glyph* sparkle,
                         AssetsController& assets, const vuraze::types::Zone& zone);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Enter, Return and Space tap the focused row.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* subCategoryItem(const vuraze::types::Node& node);
    void buildNodeRows();

    AssetsController& assets_;
    HomeController& home_;
    NodeController& nodes_;
    SystemController& system_;
    UserController& users_;
    WidgetController& widgets_;

    bool expanded_ = false;
    bool last_ = false;
    connection_widgets::Picture* flag_ = nullptr;
    connection_widgets::Glyph* sparkle_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* tags_ = nullptr;
    connection_widgets::Picture* svip_ = nullptr;
    connection_widgets::Glyph* arrow_ = nullptr;
    connection_widgets::Picture* speed_ = nullptr;
    connection_widgets::SelectionMark* mark_ = nullptr;
    QWidget* nodeRows_ = nullptr;
    QVBoxLayout* nodeRowsLayout_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* endGap_ = nullptr;
};
