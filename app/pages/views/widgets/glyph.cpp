/*
 * Draws small marks from coordinates on a 24 by 24 grid, which paintGlyph() scales and centres in
 * the box it is given. The Glyph widget only holds a kind and a colour and passes them on with its
 * own rectangle. Other widgets can call paintGlyph() with their own painter, as CrossButton does,
 * and need no child widget for a mark.
 */
#include "app/pages/views/widgets/glyph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace connection_widgets {

Glyph::Glyph(Kind kind, QColor colour, QWidget* parent)
    : QWidget(parent), kind_(kind), colour_(colour) {
    // Mouse events pass to the widget underneath, so a glyph laid over a button does not swallow
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Glyph::setColour(const QColor& colour) {
    if (colour != colour_) {
        colour_ = colour;
        update();
    }
}

void Glyph::setKind(Kind kind) {
    if (kind != kind_) {
        kind_ = kind;
        update();
    }
}

void Glyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGlyph(p, kind_, colour_, QRectF(rect()));
}

void paintGlyph(QPainter& p, Glyph::Kind kind, const QColor& colour, const QRectF& box) {
    // The painter belongs to the caller, so its transform, pen and brush are put back at the end;
    // a case must therefore leave by break, not return.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    // The shift comes before the scale because it is in the box's units. In a 48 by 30 box s is
    // 30, the origin moves 9 right and the scale is 1.25, so grid point (12, 12) lands on the
    // centre (24, 15).
    p.translate(box.center().x() - s / 2, box.center().y() - s / 2);
    p.scale(s / 24.0, s / 24.0);
    QPen pen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
        case Glyph::forwardArrow:
            p.drawPolyline(QPolygonF({{9, 5}, {16, 12}, {9, 19}}));
            break;
        case Glyph::back:
            p.drawPolyline(QPolygonF({{15, 5}, {8, 12}, {15, 19}}));
            break;
        case Glyph::arrowRight:
            p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}}));
            break;
        case Glyph::arrowDown:
            p.drawPolyline(QPolygonF({{6, 9}, {12, 15}, {18, 9}}));
            break;
        case Glyph::cart:
            p.drawPolyline(QPolygonF({{2, 4}, {5, 4}, {8, 15}, {19, 15}, {21, 7}, {6, 7}}));
            p.setBrush(colour);
            p.drawEllipse(QPointF(9, 19), 1.4, 1.4);
            p.drawEllipse(QPointF(18, 19), 1.4, 1.4);
            break;
        case Glyph::lightning:
            // Filled without an outline, since the wide round pen would thicken the shape and
            // blunt its points.
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawPolygon(QPolygonF({{13, 2}, {5, 13}, {11, 13}, {10, 22}, {19, 10}, {13, 10}}));
            break;
        case Glyph::sparkle: {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            QPainterPath star;
            star.moveTo(12, 2);
            // Control points one unit from the centre pull the sides inward, which leaves four
            // sharp tips.
            star.quadTo(13, 11, 22, 12);
            star.quadTo(13, 13, 12, 22);
            star.quadTo(11, 13, 2, 12);
            star.quadTo(11, 11, 12, 2);
            p.drawPath(star);
            break;
        }
        case Glyph::debug:
            p.drawRoundedRect(QRectF(7, 7, 10, 13), 5, 5);
            p.drawLine(QPointF(12, 10), QPointF(12, 20));
            p.drawLine(QPointF(3, 12), QPointF(7, 12));
            p.drawLine(QPointF(17, 12), QPointF(21, 12));
            p.drawLine(QPointF(9, 4), QPointF(10, 7));
            p.drawLine(QPointF(15, 4), QPointF(14, 7));
            break;
        case Glyph::cross:
            // CrossButton's size factor counts on these strokes spanning 6 to 18, half the grid.
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case Glyph::clock:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawPolyline(QPolygonF({{12, 6.5}, {12, 12}, {15.5, 14}}));
            break;
    }
    p.restore();
}

}  // namespace connection_widgets
