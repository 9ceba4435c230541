/*
 * Paints a rounded panel in two optional colours and leaves presses and clicks to QAbstractButton;
 * while a colour is invalid, as before setColours, that part is not drawn.
 */
#include "app/pages/views/widgets/tile.h"

#include "app/pages/views/widgets/keyboard_focus.h"

#include <QPainter>

namespace connection_widgets {

Tile::Tile(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(this);
}

void Tile::setColours(const QColor& fill, const QColor& border) {
    if (fill != fill_ || border != border_) {
        fill_ = fill;
        border_ = border;
        update();
    }
}

void Tile::showOnly(QWidget* child) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border_.isValid() ? QPen(border_, 1) : Qt::NoPen);
    p.setBrush(fill_.isValid() ? QBrush(fill_) : QBrush(Qt::NoBrush));
    // Half a pixel in on each side, the 1-wide border fills whole pixels and is not cut at the
    // widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace connection_widgets
