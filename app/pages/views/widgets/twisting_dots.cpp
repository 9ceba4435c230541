/*
 * Draws two dots at opposite ends of a flattened orbit, at the angle in degrees that the base
 * class's phase() gives at each paint.
 */
#include "app/pages/views/widgets/twisting_dots.h"

#include <QPainter>
#include <QtMath>

TwistingDots::TwistingDots(QWidget* parent) : SpinningWidget(6, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(48, 48);
}

void TwistingDots::setColours(const QColor& left, const QColor& right) {
    left_ = left;
    right_ = right;
}

void TwistingDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c = rect().center();
    const qreal a = qDegreesToRadians(qreal(phase()));
    const qreal orbit = width() / 4.0;
    // At width 48 the dots' radius goes from about 6.9 at the sides to 5.5 at the top and bottom.
    const qreal r = width() / 7.0 * (0.8 + 0.2 * qAbs(qCos(a)));
    p.setBrush(left_);
    p.drawEllipse(c + QPointF(qCos(a) * orbit, qSin(a) * orbit / 2), r, r);
    p.setBrush(right_);
    p.drawEllipse(c - QPointF(qCos(a) * orbit, qSin(a) * orbit / 2), r, r);
}
