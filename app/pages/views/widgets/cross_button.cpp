#include "app/pages/views/widgets/cross_button.h"

#include "app/pages/views/widgets/glyph.h"

#include <QPainter>

#include <algorithm>

namespace connection_widgets {

namespace {
// The cross spans half the glyph's box, so it is 0.3 of the button's smaller side: the size of
// the typed cross it replaces.
constexpr double kGlyphShare = 0.6;
}  // namespace

CrossButton::CrossButton(QWidget* parent) : QPushButton(parent) {
    setAccessibleName(QStringLiteral("Close"));
}

void CrossButton::setCrossColours(const QColor& colour, const QColor& hover) {
    colour_ = colour;
    hover_ = hover;
    // A hover colour needs a repaint when the pointer comes and goes.
    setAttribute(Qt::WA_Hover, hover.isValid() || testAttribute(Qt::WA_Hover));
    update();
}

QColor CrossButton::crossColour() const {
    return underMouse() && hover_.isValid() ? hover_ : colour_;
}

void CrossButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter p(this);
    const double side = kGlyphShare * std::min(width(), height());
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(rect()).center());
    paintGlyph(p, Glyph::cross, crossColour(), box);
}

}  // namespace connection_widgets
