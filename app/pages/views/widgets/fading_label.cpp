/*
 * Fades a text in by working out its opacity from a clock instead of counting ticks, so late or
 * skipped frames do not stretch the fade. The ticker only asks for repaints. A fade starts from
 * set() on a visible label or from showEvent(), and hiding the label stops the ticker.
 */
#include "app/pages/views/widgets/fading_label.h"

#include "app/pages/views/widgets/frame_ticker.h"
#include "app/pages/views/widgets/start_button.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace connection_widgets {

FadingLabel::FadingLabel(QWidget* parent)
    : QWidget(parent), frames_(new FrameTicker(this, StartButton::kFrameMs)) {
    connect(frames_, &FrameTicker::tick, this, [this] {
        if (opacity() >= 1.0) {
            // The update below still runs after the stop, so the last frame is painted at full
            // opacity.
            frames_->stop();  // fully shown: steady until the text changes
        }
        update();
    });
}

bool FadingLabel::animating() const {
    return frames_->wanted();
}

void FadingLabel::set(const QString& text, bool fading, const QColor& colour, const QFont& font) {
    // Repeating set() with the same fading text does not start the fade over.
    const bool restart = fading && (!fading_ || text != text_);
    const bool changed = text != text_ || fading != fading_ || colour != colour_;
    if (text != text_) {
        hint_ = QSize();
    }
    text_ = text;
    fading_ = fading;
    colour_ = colour;
    if (font != this->font()) {
        setFont(font);
        updateGeometry();
    } else if (changed) {
        updateGeometry();
    }
    if (!fading_) {
        // A hidden label is left alone when a fade is due, because showEvent() starts it.
        frames_->stop();
    } else if (restart && isVisible()) {
        startFade();
    }
    if (changed) {
        update();
    }
}

double FadingLabel::opacity() const {
    if (!fading_ || !clock_.isValid()) {
        return 1.0;
    }
    const double t = std::min(1.0, double(clock_.elapsed()) / 2000.0);
    // After 400 ms t is 0.2 and the opacity 0.8; it reaches 1 at a third of the time, about 667
    // ms.
    return std::min(1.0, 0.5 + 1.5 * t);
}

void FadingLabel::startFade() {
    clock_.start();
    frames_->start();
    update();
}

void FadingLabel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fading_) {
        startFade();
    }
}

void FadingLabel::hideEvent(QHideEvent* event) {
    frames_->stop();
    QWidget::hideEvent(event);
}

QSize FadingLabel::sizeHint() const {
    if (!hint_.isValid()) {
        const QFontMetrics fm(font());
        hint_ = QSize(fm.horizontalAdvance(text_) + 8, fm.height() + 4);
    }
    return hint_;
}

void FadingLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The cached size was measured in the old font, so the next sizeHint() measures again.
        hint_ = QSize();
    }
    QWidget::changeEvent(event);
}

void FadingLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(opacity());
    p.setPen(colour_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace connection_widgets
