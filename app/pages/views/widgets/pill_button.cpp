/*
 * Paints a push button by hand, shape and text alike, with the size hint leaving room for the
 * round ends that paintEvent draws from the actual height.
 */
#include "app/pages/views/widgets/pill_button.h"

#include "app/pages/views/widgets/keyboard_focus.h"

#include <QFontMetrics>
#include <QPainter>

PillButton::PillButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(this);
}

void PillButton::setColours(const QColor& fill, const QColor& text) {
    fill_ = fill;
    text_ = text;
    update();
}

QSize PillButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int h = fm.height() + 8;
    // The two round ends take h of the width and 8 more is air: text 60 wide in a font 16 high
    // gives 92 by 24.
    return {fm.horizontalAdvance(text()) + h + 8, h};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? fill_.darker(112) : fill_);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(text_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
