/*
 * Passes reads and jumps on to the attached scroll bar; with none attached, or after its
 * destruction, the offset is 0 and jumps do nothing.
 */
#include "app/pages/controllers/scrolls_controller.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void ScrollPosition::attach(QAbstractScrollArea* view) {
    attach(view != nullptr ? view->verticalScrollBar() : nullptr);
}

void ScrollPosition::attach(QScrollBar* bar) {
    bar_ = bar;
}

int ScrollPosition::offset() const {
    return bar_ ? bar_->value() : 0;
}

void ScrollPosition::jumpTo(int offset) {
    if (bar_) {
        bar_->setValue(offset);
    }
}
