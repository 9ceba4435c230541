/*
 * Draws an eye from two curves and a pupil, and keeps its state in the checkable base class, where
 * checked means the password is shown. QAbstractButton handles the mouse and Space; Return and
 * Enter are turned into the same click() here.
 */
#include "app/pages/views/widgets/eye_button.h"

#include "app/pages/views/widgets/keyboard_focus.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

EyeButton::EyeButton(QWidget* parent) : QAbstractButton(parent), colour_(0x8A, 0x94, 0xA6) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Focused by the keyboard only and marked by the frame's ring: a click shows or hides the
    // password and leaves the focus in its input, so typing goes on there.
    keyboard_focus::reachable(this);
    setFixedSize(24, 24);
    setAccessibleName(QStringLiteral("password visibility"));
}

void EyeButton::setColour(const QColor& colour) {
    if (colour_ != colour) {
        colour_ = colour;
        update();
    }
}

void EyeButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Flips the checked state and emits the button's signals, just as a mouse click does.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void EyeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 6, -3, -6);
    QPen pen(colour_, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    QPainterPath eye;
    eye.moveTo(box.left(), box.center().y());
    // A curve reaches halfway to its control point: at 24 by 24 that point is at y -1.2, so the
    // lid peaks at 5.4.
    eye.quadTo(box.center().x(), box.top() - box.height() * 0.6, box.right(), box.center().y());
    eye.quadTo(box.center().x(), box.bottom() + box.height() * 0.6, box.left(), box.center().y());
    p.drawPath(eye);
    p.setBrush(colour_);
    p.drawEllipse(box.center(), 2.5, 2.5);
    if (isChecked()) {
        p.drawLine(QPointF(box.left() + 1, box.bottom() + 3),
                   QPointF(box.right() - 1, box.top() - 3));
    }
}
