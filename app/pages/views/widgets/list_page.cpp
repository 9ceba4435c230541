#include "app/pages/views/widgets/list_page.h"

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/theme/theme_default.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using connection_widgets::TopBar;

ListPage::ListPage(QWidget* parent) : QWidget(parent), topBar_(new TopBar(this)) {
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_->back()->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(topBar_);
}

QVBoxLayout* ListPage::freshList(bool dark, const QString& title, int sideMargin, int spacing) {
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    p.setColor(QPalette::WindowText, colours.text);
    setPalette(p);
    topBar_->set(title, colours.text, connection_widgets::scaledFont(16, this, true));

    // Kept until the page has built the new list and it stands on screen (a second rebuild in
    // the meantime finds the keyboard nowhere and keeps the first place).
    const bool keep = content_ != nullptr && !kept_;
    if (keep) {
        kept_ = placeInList();
    }
    delete content_;
    content_ = new QWidget(this);
    below_ = new QVBoxLayout(content_);
    below_->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(content_);
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list that fits is no stop of Tab: the ring would go round the whole list and Tab on it
    // would do nothing.
    keyboard_focus::tabStopWhileScrolling(scroll);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(sideMargin, 8, sideMargin, 16);
    column->setSpacing(spacing);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    below_->addWidget(scroll, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(content_, 1);
    if (keep) {
        // After the new list's own show, which its layout has just queued.
        QTimer::singleShot(0, this, [this] {
            if (const std::optional<Place> place = std::exchange(kept_, std::nullopt)) {
                keepPlace(*place);
            }
        });
    }
    return column;
}

ListPage::Place ListPage::placeInList() const {
    Place place;
    place.scroll = scroll_ != nullptr ? scroll_->verticalScrollBar()->value() : 0;
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || !content_->isAncestorOf(focused)) {
        return place;
    }
    place.keyboard = true;
    place.marked = keyboard_focus::isMarked(focused);
    for (const LazyColumn* rows : content_->findChildren<LazyColumn*>()) {
        const int row = rows->indexOf(focused);
        if (row >= 0) {
            place.row = row;
            place.stop = int(LazyColumn::tabStopsOf(rows->row(row)).indexOf(focused));
            return place;
        }
    }
    place.stop = int(keyboard_focus::tabChain(content_).indexOf(focused));
    return place;
}

void ListPage::keepPlace(const Place& place) {
    if (content_ == nullptr) {
        return;
    }
    // The new list takes its size now, so that its scroll range and rows are there: the layouts
    // of the page, the list and its rows each ask in turn.
    for (int k = 0; k < 3; ++k) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(std::min(place.scroll, bar->maximum()));
    QWidget* focused = QApplication::focusWidget();
    if (!place.keyboard || (focused != nullptr && content_->isAncestorOf(focused))) {
        return;
    }
    QWidget* target = nullptr;
    auto* rows = content_->findChild<LazyColumn*>();
    if (place.row >= 0 && rows != nullptr && rows->count() > 0) {
        // The same row, or the last one when the list got shorter; the same control of it, or
        // its last.
        const QList<QWidget*> stops =
            LazyColumn::tabStopsOf(rows->ensureRow(std::min(place.row, rows->count() - 1)));
        target = stops.value(std::clamp(place.stop, 0, int(stops.size()) - 1), nullptr);
    } else if (place.row < 0) {
        const QList<QWidget*> stops = keyboard_focus::tabChain(content_);
        target = stops.value(std::clamp(place.stop, 0, int(stops.size()) - 1), nullptr);
    }
    if (target == nullptr) {
        target = (scroll_->focusPolicy() & Qt::TabFocus) != 0 ? static_cast<QWidget*>(scroll_)
                                                              : topBar_->back();
    }
    target->setFocus(place.marked ? Qt::TabFocusReason : Qt::OtherFocusReason);
    if (scroll_->isAncestorOf(target)) {
        scroll_->ensureWidgetVisible(target);
    }
}
