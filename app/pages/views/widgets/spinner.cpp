/*
 * Paints a three-quarter ring whose start angle follows the phase of its base class.
 */
#include "app/pages/views/widgets/spinner.h"

#include <QPainter>

Spinner::Spinner(QWidget* parent) : SpinningWidget(8, parent) {
    setFixedSize(18, 18);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour_, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // drawArc counts sixteenths of a degree anticlockwise, so the minus makes it turn clockwise.
    p.drawArc(rect().adjusted(2, 2, -2, -2), -phase() * 16, 270 * 16);
}
