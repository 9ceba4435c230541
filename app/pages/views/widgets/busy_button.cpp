/*
 * Draws a push button whose label gives way to two circling dots while it is busy. setBusy swaps
 * the text and then calls syncAnimation, as the show and hide events do, so the timer runs only
 * while the button is both busy and visible. Its ticks move phase_, which paintEvent turns into
 * the dots' angle on top of the normal button drawing.
 */
#include "app/pages/views/widgets/busy_button.h"

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/theme/theme_default.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

BusyButton::BusyButton(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Focused by the keyboard only and marked by the frame's ring alone: a click leaves the
    // focus in the input the user was typing in, and no mark on the button.
    keyboard_focus::reachable(this);
    setMinimumHeight(40);
    animation_.setInterval(60);
    // The timer only asks for a repaint; painting changes nothing.
    connect(&animation_, &QTimer::timeout, this, [this] {
        // 24 phases of 60 ms make one turn in 1.44 s.
        phase_ = (phase_ + 1) % 24;
        update();
    });
}

void BusyButton::setLabel(const QString& label) {
    label_ = label;
    // While busy the new label is only stored; setBusy(false) puts it on the button.
    setText(busy_ ? QString() : label_);
}

void BusyButton::setBusy(bool busy) {
    if (busy_ == busy) {
        return;
    }
    busy_ = busy;
    setText(busy_ ? QString() : label_);
    setProperty("loading", busy_);
    syncAnimation();
    update();
}

void BusyButton::setColours(const QColor& fill, const QColor& onFill, const QColor& second) {
    onFill_ = onFill;
    second_ = second;
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                 "border-radius: 20px; padding: 8px 24px; outline: none; }")
                      .arg(theme_default::cssColor(fill), theme_default::cssColor(onFill)));
}

void BusyButton::syncAnimation() {
    if (busy_ && isVisible()) {
        animation_.start();
    } else {
        animation_.stop();
    }
}

void BusyButton::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    syncAnimation();
}

void BusyButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    syncAnimation();
}

void BusyButton::keyPressEvent(QKeyEvent* event) {
    // QPushButton handles Space itself but takes Return and Enter only as a dialog's default
    // button, so they are turned into a click here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void BusyButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!busy_) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double angle = phase_ * (2 * M_PI / 24);
    const double radius = 6;
    p.setBrush(onFill_);
    // The same offset added and subtracted keeps the dots opposite: phase 6 is a quarter turn, one
    // dot 6 below the centre and the other 6 above.
    p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), 3.5, 3.5);
    p.setBrush(second_);
    p.drawEllipse(centre - QPointF(radius * std::cos(angle), radius * std::sin(angle)), 3.5, 3.5);
}
