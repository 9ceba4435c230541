/*
 * Adds keyboard use to a tile: strong focus lets Tab reach it, both Enter keys click it, and the
 * focus ring is painted last, over the tile.
 */
#include "app/pages/views/widgets/activatable_tile.h"

#include <QKeyEvent>
#include <QPainter>

ActivatableTile::ActivatableTile(QWidget* parent) : Tile(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void ActivatableTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    Tile::keyPressEvent(event);
}

void ActivatableTile::paintEvent(QPaintEvent* event) {
    Tile::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(focusColour_, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by half the 2 pixel pen, so the stroke is not cut at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}
