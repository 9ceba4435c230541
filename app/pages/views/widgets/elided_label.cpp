/*
 * Reports zero width to layouts and shortens the text afresh in each paint, leaving the stored
 * text whole.
 */
#include "app/pages/views/widgets/elided_label.h"

#include <QPainter>
#include <QStyle>

QSize ElidedLabel::minimumSizeHint() const {
    return {0, PlainLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    return {0, PlainLabel::sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    // Measured against the contents rectangle, so margins take from the text's room.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
