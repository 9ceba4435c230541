#include "app/pages/views/widgets/tile_divider.h"

#include "app/theme/theme_default.h"

#include <QPainter>

TileDivider::TileDivider(double inset, QWidget* parent) : QWidget(parent), inset_(inset) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TileDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Mid));
    pen.setWidthF(0.5);
    painter.setPen(pen);
    const double y = height() / 2.0;
    painter.drawLine(QPointF(inset_, y), QPointF(width() - inset_, y));
}

QWidget* tabletTileDivider(QWidget* context, double inset) {
    return new TileDivider(theme_default::screenAwareWidth(inset, context), context);
}
