#include "app/pages/views/widgets/voucher_button.h"

#include "app/pages/views/widgets/banded_paint.h"
#include "app/pages/views/widgets/frame_ticker.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/start_button.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/theme/fixed_colours.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace connection_widgets {

namespace {
// The label's colour sweep (fixed_colours::kSweep): one character lit at a time, 200 ms each.
constexpr int kSweepMs = 200;
constexpr int kResizeMs = 500;
}  // namespace

VoucherButton::VoucherButton(QWidget* parent)
    : QAbstractButton(parent),
      frames_(new FrameTicker(this, StartButton::kFrameMs)),
      sweep_(new FrameTicker(this, kSweepMs)),
      shake_(new FrameTicker(this, StartButton::kFrameMs)),
      picture_(new Picture(this)) {
    setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(this);
    picture_->hide();  // drawn by paintEvent, turned with the button
    picture_->setAsset(QStringLiteral("assets/voucher_home_btn.webp"));
    // The size follows the clock: out of sight no frame is drawn, and back in sight the button
    // stands at the size it has reached by then.
    connect(frames_, &FrameTicker::tick, this, [this] {
        const double t = std::min(1.0, resize_.elapsed() / double(kResizeMs));
        const QSizeF to = big_ ? kBig : kSmall;
        pictureSize_ = fromSize_ + (to - fromSize_) * t;
        if (t >= 1.0) {
            frames_->stop();
        }
        update();
    });
    connect(sweep_, &FrameTicker::tick, this, [this] {
        ++sweepStep_;
        update(labelRect().toAlignedRect());  // only the label's colours move
    });
    connect(shake_, &FrameTicker::tick, this, [this] {
        // Two turns each way, 8 degrees, then still; a shake that was out of sight is over.
        static const double kAngles[] = {8, 0, -8, 0, 8, 0, -8, 0};
        const qint64 step = shakeClock_.elapsed() / StartButton::kFrameMs;
        if (step >= qint64(std::size(kAngles))) {
            shake_->stop();
            angle_ = 0;
        } else {
            angle_ = kAngles[step];
        }
        update();
    });
}

bool VoucherButton::shaking() const {
    return shake_->ticking();
}

bool VoucherButton::sweeping() const {
    return sweep_->ticking();
}

void VoucherButton::set(int unclaimed, bool big, const QString& claimText,
                        const QString& voucherText, const QFont& font, const QColor& textColour) {
    const bool same = unclaimed == unclaimed_ && big == big_ && claimText == claimText_ &&
                      voucherText == voucherText_ && font == this->font() &&
                      textColour == textColour_;
    unclaimed_ = unclaimed;
    claimText_ = claimText;
    voucherText_ = voucherText;
    textColour_ = textColour;
    setFontOnce(this, font);
    if (big != big_) {
        big_ = big;
        fromSize_ = pictureSize_;
        resize_.start();
        frames_->start();
    }
    if (unclaimed_ > 0 && !sweep_->wanted()) {
        sweep_->start();
    } else if (unclaimed_ <= 0) {
        sweep_->stop();
    }
    if (!same) {
        update();
    }
}

void VoucherButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    tickets_.clear();
}

const QPixmap& VoucherButton::ticket() {
    const QRectF pic = pictureRect();
    const QString key = QStringLiteral("%1x%2 %3 %4 %5")
                            .arg(pic.width())
                            .arg(pic.height())
                            .arg(unclaimed_)
                            .arg(font().key())
                            .arg(devicePixelRatioF());
    auto it = tickets_.find(key);
    if (it != tickets_.end()) {
        return *it;
    }
    if (tickets_.size() >= 2) {
        tickets_.clear();  // another count or font: the old drawings are done with
    }
    const qreal ratio = devicePixelRatioF();
    const QRect area = ticketRect();
    QPixmap drawing((QSizeF(area.size()) * ratio).toSize());
    drawing.setDevicePixelRatio(ratio);
    drawing.fill(Qt::transparent);
    QPainter p(&drawing);
    p.translate(-area.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    picture_->paintInto(p, pic);
    if (unclaimed_ > 0) {
        const QRectF badge = badgeRect();
        const double d = badge.height();
        p.setPen(Qt::NoPen);
        p.setBrush(fixed_colours::kAlertRed);
        p.drawEllipse(badge);
        p.setPen(fixed_colours::kOnColour);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(8, int(d * 0.6)));
        p.setFont(f);
        p.drawText(badge, Qt::AlignCenter, QString::number(unclaimed_));
    }
    p.end();
    return *tickets_.insert(key, drawing);
}

QRect VoucherButton::ticketRect() const {
    QRectF area = pictureRect();
    if (unclaimed_ > 0) {
        area |= badgeRect();
    }
    return area.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

QString VoucherButton::labelText() const {
    if (unclaimed_ <= 0) {
        return voucherText_;
    }
    // Each text stays for one sweep across its characters.
    const int claimSteps = std::max<qsizetype>(1, claimText_.size());
    const int voucherSteps = std::max<qsizetype>(1, voucherText_.size());
    const int step = sweepStep_ % (claimSteps + voucherSteps);
    return step < claimSteps ? claimText_ : voucherText_;
}

int VoucherButton::litCharacter() const {
    return unclaimed_ > 0 ? int(sweepStep_ % std::max<qsizetype>(1, labelText().size())) : -1;
}

void VoucherButton::shake() {
    if (!FrameTicker::seen(this)) {
        return;  // nobody would see it
    }
    shakeClock_.start();
    shake_->start();
}

namespace {
// The room on each side of the big picture, as a share of the button's width: the badge stands
// out of the picture's corner by a fifth of its size, and the shake turns the corners by 8°.
constexpr double kVoucherMargin = 0.08;
}  // namespace

QSize VoucherButton::sizeFor(int pictureWidth, int labelHeight) {
    const double width = pictureWidth / (1 - 2 * kVoucherMargin);
    const double picture = pictureWidth * kBig.height() / kBig.width();
    return QSize(int(std::ceil(width)),
                 int(std::ceil(width * kVoucherMargin + picture)) + labelHeight);
}

double VoucherButton::margin() const {
    return width() * kVoucherMargin;
}

QRectF VoucherButton::pictureRect() const {
    const double inner = width() - 2 * margin();
    const double scaleW = inner / kBig.width();
    const QSizeF size(pictureSize_.width() * scaleW, pictureSize_.height() * scaleW);
    return QRectF(QPointF(margin() + (inner - size.width()) / 2,
                          margin() + kBig.height() * scaleW - size.height()),
                  size);
}

QRectF VoucherButton::labelRect() const {
    const double top = margin() + kBig.height() * ((width() - 2 * margin()) / kBig.width());
    return QRectF(0, top, width(), height() - top);
}

QRectF VoucherButton::badgeRect() const {
    const QRectF pic = pictureRect();
    const double d = std::max(14.0, pic.height() * 0.32);
    return QRectF(pic.right() - d * 0.8, pic.top() - d * 0.2, d, d);
}

bool VoucherButton::hitButton(const QPoint& pos) const {
    if (labelRect().contains(pos)) {
        return unclaimed_ <= 0;
    }
    return rect().contains(pos);
}

void VoucherButton::drawTurnedTicket(QPainter& p, bool between) {
    if (angle_ != 0) {
        p.translate(rect().center());
        p.rotate(angle_);
        p.translate(-rect().center());
    }
    if (!between) {
        p.drawPixmap(ticketRect().topLeft(), ticket());
        return;
    }
    // Between its two sizes the pulse shows the drawing of the size it goes to, scaled: a fresh
    // drawing at every frame would scale the picture smoothly each time.
    const QSizeF shown = pictureSize_;
    const QRectF now = pictureRect();
    pictureSize_ = big_ ? kBig : kSmall;
    const QRectF end = pictureRect();
    const QRect area = ticketRect();
    const QPixmap& drawing = ticket();
    pictureSize_ = shown;
    p.translate(now.topLeft());
    p.scale(now.width() / end.width(), now.height() / end.height());
    p.translate(-end.topLeft());
    p.drawPixmap(area.topLeft(), drawing);
}

void VoucherButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!labelRect().toAlignedRect().contains(event->rect())) {
        // The ticket (picture and badge) from its cached drawing, turned while it shakes.
        const QSizeF shown = pictureSize_;
        const bool between = shown != kBig && shown != kSmall;
        if (angle_ == 0 && !between) {
            p.drawPixmap(ticketRect().topLeft(), ticket());
        } else {
            // Turned or scaled, the copy goes through Qt's general image fill: in bands, so
            // that it stays on this thread.
            paintInBands(p, event->rect(), [&] { drawTurnedTicket(p, between); });
        }
    }
    const QString text = labelText();
    const QRectF lr = labelRect();
    p.setFont(font());
    if (unclaimed_ <= 0) {
        p.setPen(textColour_);
        p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop, text);
        return;
    }
    // The sweep lights one character of the text laid out once.
    const LaidLabel& label = laidLabel(text);
    const QPointF origin(lr.center().x() - label.width / 2, lr.top() + label.shift);
    const int lit = litCharacter();
    const QColor sweep =
        fixed_colours::kSweep[(sweepStep_ / std::max<qsizetype>(1, text.size())) % 4];
    for (qsizetype i = 0; i < label.characters.size(); ++i) {
        p.setPen(i == lit ? sweep : textColour_);
        for (const QGlyphRun& run : label.characters[i]) {
            p.drawGlyphRun(origin, run);
        }
    }
}

const VoucherButton::LaidLabel& VoucherButton::laidLabel(const QString& text) {
    auto it = labels_.find(text);
    if (it != labels_.end() && it->font == font()) {
        return *it;
    }
    if (labels_.size() >= 2) {
        labels_.clear();  // another font or language: the old layouts are done with
    }
    LaidLabel label;
    label.font = font();
    QTextLayout layout(text, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid()) {
        // On the baseline the font's own ascent gives, as the plain label is drawn.
        label.width = line.naturalTextWidth();
        label.shift = QFontMetricsF(font()).ascent() - line.ascent();
    }
    label.characters.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        label.characters.append(layout.glyphRuns(int(i), 1));
    }
    return *labels_.insert(text, std::move(label));
}

}  // namespace connection_widgets
