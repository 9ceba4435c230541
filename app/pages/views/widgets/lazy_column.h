#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

// A column of rows, one per item of a list, that makes a row only when it comes near the view of
// the scroll area the column stands in: within a screen above or below what is shown (scrolled
// there, or the neighbour of the row that has the keyboard, so Tab and Shift+Tab go on to it). A
// list of ten thousand items costs the widgets of a few screens, not of the whole list. Rows are
// placed by the column at their heights (a row not made yet counts as high as the first one
// made) and stay made, with their state, until the next `reset`. Made rows stand in list order
// among the column's children and in the keyboard's focus chain, whichever was made first.
//
// The column is either the scroll area's own widget (it sizes itself to the viewport's width and
// the rows' height) or a part of a page inside it (its size hint is the rows' height).
class LazyColumn : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<QWidget*(int index, QWidget* parent)>;

    LazyColumn(QAbstractScrollArea* area, QWidget* parent);
    ~LazyColumn() override;

    // Drops every row and stands for `count` rows, which `make` builds when they come near.
    void reset(int count, MakeRow make);
    int count() const { return int(rows_.size()); }
    // The row of item `index`, or nullptr while it is not made.
    QWidget* row(int index) const { return rows_.value(index); }
    // The row of item `index`, made now if it was not.
    QWidget* ensureRow(int index);
    // The rows made so far, in list order.
    QList<QWidget*> madeRows() const;
    // The item whose row holds `widget` (or is it), or -1.
    int indexOf(const QWidget* widget) const;
    // The Tab stops of a row, in the order Tab visits them: the row itself, then its controls.
    static QList<QWidget*> tabStopsOf(QWidget* row);

    // Pixels between two rows.
    void setSpacing(int spacing);
    // How far beyond the view rows are made, at least (a screen above and below, and never less
    // than this).
    void setMinimumReach(int pixels);

    // Makes the rows near the view that are not made yet, and places every row.
    void fill();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A row was made (the keyboard's neighbours and the rows scrolled into view included).
    void rowMade(int index, QWidget* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget* make(int index);
    void chainFocus(int index);
    void place();
    int heightOf(const QWidget* row, int width) const;
    int rowWidth() const;
    bool ownsArea() const;
    void refillSoon();
    void onFocusChanged(QWidget* now);

    QPointer<QAbstractScrollArea> area_;
    MakeRow make_;
    QList<QWidget*> rows_;  // one per item; null until made
    int estimate_ = 0;      // the first made row's height, for the rows not made yet
    int spacing_ = 0;
    int reach_ = 400;
    int total_ = 0;
    bool placing_ = false;
    bool refillDue_ = false;
    QMetaObject::Connection focusWatch_;
};
