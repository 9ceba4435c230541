/*
 * Draws a round mark as large as the widget's short side allows, from the state and colours last
 * given to set(), which repaints when one of them differs.
 */
#include "app/pages/views/widgets/selection_mark.h"

#include <QPainter>

#include <algorithm>

namespace connection_widgets {

SelectionMark::SelectionMark(QWidget* parent) : QWidget(parent) {
    // Clicks pass through to the widget underneath, so the mark does not block a tap on its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SelectionMark::set(bool checked, const QColor& colour, const QColor& tick) {
    if (checked != checked_ || colour != colour_ || tick != tick_) {
        checked_ = checked;
        colour_ = colour;
        tick_ = tick;
        update();
    }
}

void SelectionMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(width(), height());
    // A centred square, 1 in from the edge to leave room for the outline: 24 by 20 gives an
    // 18-wide circle at (3, 1).
    const QRectF r((width() - s) / 2 + 1, (height() - s) / 2 + 1, s - 2, s - 2);
    if (checked_) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(r);
        QPen tick(tick_, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        // The corners are fractions of the circle's box, so the check scales with it; a polyline
        // is not filled, though the brush is still set.
        p.drawPolyline(QPolygonF({r.topLeft() + QPointF(r.width() * 0.27, r.height() * 0.52),
                                  r.topLeft() + QPointF(r.width() * 0.44, r.height() * 0.68),
                                  r.topLeft() + QPointF(r.width() * 0.74, r.height() * 0.36)}));
    } else {
        p.setPen(QPen(colour_, std::max(1.0, s / 12)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
    }
}

}  // namespace connection_widgets
