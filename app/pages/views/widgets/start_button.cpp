#include "app/pages/views/widgets/start_button.h"

#include "app/pages/views/widgets/banded_paint.h"
#include "app/pages/views/widgets/frame_ticker.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/shared/dialogs.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace connection_widgets {

StartButton::StartButton(QWidget* parent)
    : QAbstractButton(parent), image_(new Picture(this)), frames_(new FrameTicker(this, kFrameMs)) {
    setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(this);
    setProperty(keyboard_focus::kRound, true);
    image_->setCircular(true);
    image_->hide();  // drawn by paintEvent, from faces_
    connect(frames_, &FrameTicker::tick, this, &StartButton::nextFrame);
    frames_->start();  // it breathes whenever it can be seen
}

bool StartButton::breathing() const {
    return frames_->ticking();
}

void StartButton::setLook(const QString& picture, const QColor& ring) {
    if (picture == picture_ && ring == ring_) {
        return;
    }
    picture_ = picture;
    ring_ = ring;
    image_->setAsset(picture);
    refresh();
}

void StartButton::refresh() {
    // Beneath a card's body the button shows nothing: repainting it there would repaint the
    // whole card over it, and the card's closing repaints the button as it is then.
    if (!QivDialog::hidesWholly(this)) {
        update();
    }
}

void StartButton::setBackdrop(const QColor& colour) {
    if (colour == backdrop_) {
        return;
    }
    backdrop_ = colour;
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.isValid() && backdrop_.alpha() == 255);
    update();
}

void StartButton::dropFrames() {
    frames_cache_.clear();
    shownStep_ = -1;
}

int StartButton::step() const {
    if (!started_) {
        return 0;
    }
    // The frame of the tick nearest now, on the ticks' own clock: whenever the button came up,
    // and however late a tick runs, the glow shows the same few frames in every period (both
    // ends among them), so no more than those are ever drawn.
    const qint64 tick = (FrameTicker::now() + kFrameMs / 2) / kFrameMs;
    const int place = int(tick % (2 * kFramesPerWay));
    return place <= kFramesPerWay ? place : 2 * kFramesPerWay - place;
}

void StartButton::nextFrame() {
    // A deferred paint of the glow's square: it joins any other paint of the window due in this
    // turn. Beneath a card's body nothing of it shows (see refresh()).
    if (step() != shownStep_ && !QivDialog::hidesWholly(this)) {
        update(glowRegion_);
    }
}

QRegion StartButton::glowRegion() const {
    // Only the ring between the ring's outer edge (75.5 units from the centre) and the widest
    // glow (85 units) differs between frames. Every byte of a frame is copied to the display
    // server, so the region follows that ring in bands of a few lines: on each band, the span
    // from the glow's outer edge to the ring's edge on either side.
    constexpr int kBand = 4;
    const double unit = std::min(width(), height()) / 171.0;
    const double outer = (75 + 10) * unit + 1;
    const double inner = 75.5 * unit - 1;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRect bounds = glowRect();
    QRegion region;
    for (int top = bounds.top(); top <= bounds.bottom(); top += kBand) {
        const int end = std::min(top + kBand, bounds.bottom() + 1);
        const double toTop = std::abs(top - centre.y());
        const double toEnd = std::abs(end - centre.y());
        const bool across = top <= centre.y() && centre.y() <= end;
        const double nearest = across ? 0 : std::min(toTop, toEnd);
        const double farthest = std::max(toTop, toEnd);
        if (nearest >= outer) {
            continue;
        }
        const double reach = std::sqrt(outer * outer - nearest * nearest);
        const int left = int(std::floor(centre.x() - reach));
        const int right = int(std::ceil(centre.x() + reach));
        // The pixels of the band that lie wholly inside the ring's edge on every line of it.
        const double within = farthest < inner ? std::sqrt(inner * inner - farthest * farthest) : 0;
        const int innerLeft = int(std::ceil(centre.x() - within));
        const int innerRight = int(std::floor(centre.x() + within));
        if (innerRight <= innerLeft) {
            region += QRect(left, top, right - left, end - top);
        } else {
            region += QRect(left, top, innerLeft - left, end - top);
            region += QRect(innerRight, top, right - innerRight, end - top);
        }
    }
    return region & bounds;
}

QRect StartButton::glowRect() const {
    const double side = std::min(width(), height());
    const double unit = side / 171.0;
    // The widest glow: the 150-unit circle with a spread of 5 and a blur of 5 around it.
    const double r = (75 + 10) * unit + 1;
    const QPointF centre(width() / 2.0, height() / 2.0);
    return QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect() & rect();
}

const QImage& StartButton::frame(int step) {
    QImage& frame = frames_cache_[step];
    if (frame.isNull()) {
        ++framesDrawn_;
        const qreal ratio = devicePixelRatioF();
        frame = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_Alpha8);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        // The picture is 150 units, the ring 151 with a 10-unit border, the glow 150: the
        // widget's short side is the ring's outer size plus room for the glow.
        const double side = std::min(width(), height());
        const double ringSize = side * 151.0 / 171.0;
        const double unit = ringSize / 151.0;
        const QPointF centre(width() / 2.0, height() / 2.0);
        const double g = glowAt(step) * unit;
        // The glow: a shadow whose blur and spread equal g, around a circle of 150 units.
        const double r = 75 * unit;
        p.setPen(Qt::NoPen);
        for (int i = 6; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, qRound(255 * 0.10 * (7 - i) / 6.0)));
            const double rr = r + g + g * i / 6.0;
            p.drawEllipse(centre, rr, rr);
        }
        p.setBrush(Qt::black);
        p.drawEllipse(centre, r + g, r + g);
        // The ring.
        const double outer = ringSize / 2;
        p.drawEllipse(centre, outer, outer);
        p.end();
        // The same bytes, read as indices into the colours of the ring over the backdrop.
        frame.reinterpretAsFormat(QImage::Format_Indexed8);
        frame.setColorTable(frameColours());
    }
    return frame;
}

QList<QRgb> StartButton::frameColours() const {
    // The ring's colour laid with each coverage over the backdrop, as the glow's circles are.
    const QColor under = backdrop_.isValid() ? backdrop_ : QColor(Qt::transparent);
    QList<QRgb> colours(256);
    for (int a = 0; a < 256; ++a) {
        const double top = ring_.alphaF() * a / 255.0;
        const double bottom = under.alphaF() * (1 - top);
        const double alpha = top + bottom;
        const auto channel = [&](double ringValue, double underValue) {
            return alpha > 0 ? qRound((ringValue * top + underValue * bottom) / alpha) : 0;
        };
        colours[a] = qRgba(channel(ring_.red(), under.red()), channel(ring_.green(), under.green()),
                           channel(ring_.blue(), under.blue()), qRound(alpha * 255));
    }
    return colours;
}

const QPixmap& StartButton::face() {
    auto it = faces_.find(picture_);
    if (it != faces_.end()) {
        return *it;
    }
    // Only the ring's inside: the rest of the button's square would be kept clear.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((QSizeF(image_->size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter f(&pixmap);
    image_->paintInto(f, image_->rect());
    f.end();
    return *faces_.insert(picture_, pixmap);
}

double StartButton::glowAt(int step) {
    // 1 -> 5 in 500 ms, then back in 500 ms.
    return 1.0 + 4.0 * step / kFramesPerWay;
}

double StartButton::glow() const {
    return glowAt(step());
}

void StartButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    started_ = true;
}

void StartButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    shownStep_ = step();
    const QRgb colours[] = {ring_.rgba(), backdrop_.rgba()};
    if (!std::equal(std::begin(colours), std::end(colours), std::begin(framesColours_))) {
        // A new state colour or backdrop: every kept frame is the same coverage in new colours.
        std::copy(std::begin(colours), std::end(colours), std::begin(framesColours_));
        const QList<QRgb> table = frameColours();
        for (QImage& kept : frames_cache_) {
            kept.setColorTable(table);
        }
    }
    const QImage& glow = frame(shownStep_);
    const QPixmap& picture = face();
    // In bands: the area a frame repaints is not one rectangle, and a copy of many lines through
    // such a clip would wake Qt's painting threads at every frame.
    for (const QRect& area : event->region()) {
        paintInBands(p, area, [&] {
            p.drawImage(0, 0, glow);
            p.drawPixmap(image_->pos(), picture);
        });
    }
}

void StartButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (size() != drawnSize_) {
        // The frames and the picture are drawn for one size (a resize event of the same size,
        // as a hidden widget gets on each grab, keeps them).
        drawnSize_ = size();
        glowRegion_ = glowRegion();
        dropFrames();
        faces_.clear();
    }
    const double side = std::min(width(), height());
    const double outer = side * 151.0 / 171.0 / 2;
    const double inner = outer - 10 * (outer * 2 / 151.0);
    const QPointF centre(width() / 2.0, height() / 2.0);
    image_->setGeometry(
        QRectF(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner)).toAlignedRect());
}

}  // namespace connection_widgets
