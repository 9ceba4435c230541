#include "app/pages/views/widgets/tile_divider.h"

#include "app/pages/controllers/system_controller.h"
#include "app/shared/app_context.h"
#include "app/shared/observable.h"
#include "app/theme/theme_default.h"

#include <QPainter>

TileDivider::TileDivider(double inset, QWidget* parent)
    : QWidget(parent), inset_(inset), system_(controller<SystemController>()) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bindRefresh(this, {&system_.isDark}, [this] { update(); });
}

void TileDivider::paintEvent(QPaintEvent*) {
    // The theme's colours as the pages take them: the palette that reaches a divider inside a
    // page of the frame is Qt's default, whose light strip stood out as a white line in the
    // dark theme.
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    QPainter painter(this);
    painter.fillRect(rect(), colours.secondary);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colours.divider);
    pen.setWidthF(0.5);
    painter.setPen(pen);
    const double y = height() / 2.0;
    painter.drawLine(QPointF(inset_, y), QPointF(width() - inset_, y));
}

QWidget* tabletTileDivider(QWidget* context, double inset) {
    return new TileDivider(theme_default::screenAwareWidth(inset, context), context);
}
