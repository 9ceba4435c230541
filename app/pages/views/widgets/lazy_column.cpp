#include "app/pages/views/widgets/lazy_column.h"

#include "app/pages/views/widgets/keyboard_focus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const char kIndex[] = "lazyColumnIndex";

}  // namespace

LazyColumn::LazyColumn(QAbstractScrollArea* area, QWidget* parent) : QWidget(parent), area_(area) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (area_ != nullptr) {
        area_->viewport()->installEventFilter(this);
        connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::fill);
    }
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

LazyColumn::~LazyColumn() {
    // The rows go after this part of the column: a focus change on their way out finds no rows.
    disconnect(focusWatch_);
}

void LazyColumn::reset(int count, MakeRow make) {
    // The old rows go first, with no list to find them in while the focus leaves them.
    const QList<QWidget*> old = std::exchange(rows_, {});
    for (QWidget* row : old) {
        delete row;
    }
    make_ = std::move(make);
    rows_ = QList<QWidget*>(std::max(0, count), nullptr);
    estimate_ = 0;
    fill();
}

QWidget* LazyColumn::ensureRow(int index) {
    if (index < 0 || index >= rows_.size()) {
        return nullptr;
    }
    if (rows_[index] == nullptr) {
        make(index);
        place();
    }
    return rows_[index];
}

QList<QWidget*> LazyColumn::madeRows() const {
    QList<QWidget*> made;
    for (QWidget* row : rows_) {
        if (row != nullptr) {
            made << row;
        }
    }
    return made;
}

QList<QWidget*> LazyColumn::tabStopsOf(QWidget* row) {
    QList<QWidget*> stops;
    if (row->isEnabled() && (row->focusPolicy() & Qt::TabFocus) != 0) {
        stops << row;
    }
    return stops + keyboard_focus::tabChain(row);
}

int LazyColumn::indexOf(const QWidget* widget) const {
    while (widget != nullptr && widget->parentWidget() != this) {
        widget = widget->parentWidget();
    }
    if (widget == nullptr) {
        return -1;
    }
    bool ok = false;
    const int index = widget->property(kIndex).toInt(&ok);
    return ok && index < rows_.size() && rows_[index] == widget ? index : -1;
}

void LazyColumn::setSpacing(int spacing) {
    spacing_ = spacing;
    place();
}

void LazyColumn::setMinimumReach(int pixels) {
    reach_ = pixels;
}

QWidget* LazyColumn::make(int index) {
    QWidget* row = make_(index, this);
    if (row->parentWidget() != this) {
        row->setParent(this);
    }
    row->setProperty(kIndex, index);
    rows_[index] = row;
    row->installEventFilter(this);
    // In list order among the children, which is the frame's Tab order.
    for (int k = index + 1; k < rows_.size(); ++k) {
        if (rows_[k] != nullptr) {
            row->stackUnder(rows_[k]);
            break;
        }
    }
    row->show();
    if (estimate_ <= 0) {
        estimate_ = heightOf(row, rowWidth());
    }
    chainFocus(index);
    emit rowMade(index, row);
    return row;
}

// Puts the row's Tab stops into the window's focus chain between those of the made rows around
// it (a new widget joins the chain at its end).
void LazyColumn::chainFocus(int index) {
    const QList<QWidget*> mine = tabStopsOf(rows_[index]);
    if (mine.isEmpty()) {
        return;
    }
    QWidget* before = nullptr;
    for (int k = index - 1; k >= 0 && before == nullptr; --k) {
        if (rows_[k] != nullptr) {
            const QList<QWidget*> stops = tabStopsOf(rows_[k]);
            before = stops.isEmpty() ? nullptr : stops.last();
        }
    }
    if (before == nullptr) {
        QWidget* after = nullptr;
        for (int k = index + 1; k < rows_.size() && after == nullptr; ++k) {
            if (rows_[k] != nullptr) {
                after = tabStopsOf(rows_[k]).value(0, nullptr);
            }
        }
        if (after == nullptr) {
            return;  // the only row with stops: where it joined is right
        }
        // The stop that comes before the next row's first one takes this row's after it.
        before = after->previousInFocusChain();
        while (before != after && before->focusPolicy() == Qt::NoFocus) {
            before = before->previousInFocusChain();
        }
        if (before == after) {
            return;
        }
    }
    QWidget::setTabOrder(before, mine.first());
    for (qsizetype k = 1; k < mine.size(); ++k) {
        QWidget::setTabOrder(mine[k - 1], mine[k]);
    }
}

int LazyColumn::heightOf(const QWidget* row, int width) const {
    const int h = row->hasHeightForWidth() && width > 0 ? row->heightForWidth(width)
                                                        : row->sizeHint().height();
    return std::clamp(h, row->minimumHeight(),
                      std::max(row->minimumHeight(), row->maximumHeight()));
}

bool LazyColumn::ownsArea() const {
    return area_ != nullptr && parentWidget() == area_->viewport();
}

int LazyColumn::rowWidth() const {
    return ownsArea() ? area_->viewport()->width() : width();
}

void LazyColumn::fill() {
    if (rows_.isEmpty() || !make_) {
        place();
        return;
    }
    if (estimate_ <= 0) {
        make(0);
    }
    // A screen above and below the view (at least the reach), so that a short list is made whole
    // and a scroll or a Tab finds its next rows there.
    QWidget* viewport = area_ != nullptr ? area_->viewport() : nullptr;
    const int viewHeight = viewport != nullptr ? viewport->height() : height();
    const int reach = std::max(viewHeight, reach_);
    const int top =
        viewport != nullptr && viewport->isAncestorOf(this) ? -mapTo(viewport, QPoint()).y() : 0;
    const int from = top - reach;
    const int to = top + viewHeight + reach;
    const int width = rowWidth();
    int y = 0;
    for (int i = 0; i < rows_.size() && y < to; ++i) {
        const QWidget* row = rows_[i];
        int h = row != nullptr ? heightOf(row, width) : estimate_;
        if (row == nullptr && y + h > from) {
            h = heightOf(make(i), width);
        }
        y += h + spacing_;
    }
    place();
}

void LazyColumn::place() {
    if (placing_) {
        return;
    }
    placing_ = true;
    const int width = rowWidth();
    int y = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        if (i > 0) {
            y += spacing_;
        }
        QWidget* row = rows_[i];
        const int h = row != nullptr ? heightOf(row, width) : estimate_;
        if (row != nullptr) {
            row->setGeometry(0, y, width, h);
        }
        y += h;
    }
    if (y != total_) {
        total_ = y;
        updateGeometry();
    }
    if (ownsArea()) {
        resize(width, y);
    }
    placing_ = false;
}

QSize LazyColumn::sizeHint() const {
    return {0, total_};
}

QSize LazyColumn::minimumSizeHint() const {
    int width = 0;
    for (const QWidget* row : rows_) {
        if (row != nullptr) {
            width = std::max(width, row->minimumSizeHint().width());
        }
    }
    return {width, total_};
}

void LazyColumn::refillSoon() {
    if (refillDue_) {
        return;
    }
    refillDue_ = true;
    QTimer::singleShot(0, this, [this] {
        refillDue_ = false;
        fill();
    });
}

bool LazyColumn::eventFilter(QObject* watched, QEvent* event) {
    if (area_ != nullptr && watched == area_->viewport()) {
        if (event->type() == QEvent::Resize) {
            fill();
        }
    } else if (event->type() == QEvent::LayoutRequest) {
        // A row's content changed its height (a zone row unfolded its nodes): the rows below it
        // move.
        refillSoon();
    }
    return QWidget::eventFilter(watched, event);
}

void LazyColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!placing_) {
        fill();
    }
}

void LazyColumn::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!placing_) {
        fill();
    }
}

// A row that takes the keyboard has its neighbours made, so that Tab and Shift+Tab go on to them.
void LazyColumn::onFocusChanged(QWidget* now) {
    const int index = indexOf(now);
    if (index < 0) {
        return;
    }
    bool made = false;
    for (const int k : {index - 1, index + 1}) {
        if (k >= 0 && k < rows_.size() && rows_[k] == nullptr) {
            make(k);
            made = true;
        }
    }
    if (made) {
        place();
    }
}
