/*
 * Draws one horizontal line through the middle of a widget whose fixed height is the line's
 * thickness rounded up.
 */
#include "app/pages/views/widgets/hairline.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace connection_widgets {

Hairline::Hairline(double thickness, QWidget* parent) : QWidget(parent), thickness_(thickness) {
    // A thickness of 0.5 gets a height of 1 through ceil, and max keeps 1 for a thickness of 0.
    setFixedHeight(std::max(1, int(std::ceil(thickness))));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Hairline::setColour(const QColor& colour) {
    if (colour != colour_) {
        colour_ = colour;
        update();
    }
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(colour_, thickness_));
    p.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
}

}  // namespace connection_widgets
