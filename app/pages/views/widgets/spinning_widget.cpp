/*
 * Advances an angle from a timer that the show and hide events start and stop, leaving the
 * painting to subclasses.
 */
#include "app/pages/views/widgets/spinning_widget.h"

#include <QTimer>

SpinningWidget::SpinningWidget(int degreesPerFrame, QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)) {
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this, degreesPerFrame] {
        // The remainder wraps the angle: 356 plus 8 becomes 4.
        phase_ = (phase_ + degreesPerFrame) % 360;
        update();
    });
}

void SpinningWidget::showEvent(QShowEvent*) {
    timer_->start();
}

void SpinningWidget::hideEvent(QHideEvent*) {
    timer_->stop();
}
