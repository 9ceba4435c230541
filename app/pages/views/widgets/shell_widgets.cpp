/*
 * Paints small controls by hand and drives the animated ones from a shared timer base. Setters
 * store colours and flags, and the paint events turn them into pixels. The icon button takes its
 * picture from assetPixmap(), which goes through Qt's application-wide pixmap cache. The dots and
 * the ring derive their position from the phase that SpinningWidget advances while shown.
 */
#include "app/pages/views/widgets/shell_widgets.h"

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/shared/misc.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>
#include <QtMath>

QPixmap assetPixmap(const QString& asset) {
    QPixmap pixmap;
    // The cache may drop entries when it is full, so a miss can come again later and the file is
    // then reloaded.
    if (!QPixmapCache::find(asset, &pixmap)) {
        pixmap.load(misc::assetPath(asset));
        QPixmapCache::insert(asset, pixmap);
    }
    return pixmap;
}

TintedIconButton::TintedIconButton(const QString& asset, QWidget* parent)
    : QPushButton(parent), asset_(asset) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    keyboard_focus::reachable(this);
}

void TintedIconButton::setTint(const QColor& colour) {
    if (tint_ != colour) {
        tint_ = colour;
        update();
    }
}

void TintedIconButton::setBadge(bool on) {
    if (badge_ != on) {
        badge_ = on;
        update();
    }
}

void TintedIconButton::setHighlighted(bool on, const QColor& background) {
    // Switching off stores a transparent colour whatever was passed, and paintEvent skips a
    // background with zero alpha.
    background_ = on ? background : QColor(Qt::transparent);
    update();
}

void TintedIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().adjusted(4, 4, -4, -4);
    if (background_.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(box, 10, 10);
    }
    const int side = qMin(width(), height()) / 2;
    const QRect iconRect((width() - side) / 2, (height() - side) / 2, side, side);
    const QPixmap source = assetPixmap(asset_);
    if (!source.isNull()) {
        // The buffer is in device pixels and painted in logical ones: an icon side of 20 at ratio
        // 2 gives 40 by 40 pixels, which keeps it sharp.
        QPixmap tinted(iconRect.size() * devicePixelRatioF());
        tinted.setDevicePixelRatio(devicePixelRatioF());
        tinted.fill(Qt::transparent);
        QPainter tp(&tinted);
        tp.setRenderHint(QPainter::SmoothPixmapTransform);
        tp.drawPixmap(QRect(QPoint(), iconRect.size()), source);
        // SourceIn keeps the alpha already drawn and replaces the colour, so a half-clear edge
        // pixel becomes half-clear tint.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(QRect(QPoint(), iconRect.size()), tint_);
        tp.end();
        p.drawPixmap(iconRect, tinted);
    }
    if (badge_) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x5A, 0x4E));
        // An icon side of 28 gives a radius of 4; below 21 the minimum of 3 holds.
        const qreal r = qMax(3.0, side / 7.0);
        p.drawEllipse(QPointF(iconRect.left() + r / 2, iconRect.bottom() - r / 2), r, r);
    }
}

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
    // The round ends together take h, and 8 is left as air beside the text.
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

SpinningWidget::SpinningWidget(int degreesPerFrame, QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)) {
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this, degreesPerFrame] {
        // At 16 ms a tick, 6 degrees make a turn in 960 ms and 8 degrees in 720 ms.
        phase_ = (phase_ + degreesPerFrame) % 360;
        update();
    });
}

// A subclass that overrides this or hideEvent must call the base, or the timer no longer follows
// visibility.
void SpinningWidget::showEvent(QShowEvent*) {
    timer_->start();
}

void SpinningWidget::hideEvent(QHideEvent*) {
    timer_->stop();
}

TwistingDots::TwistingDots(QWidget* parent) : SpinningWidget(6, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(48, 48);
}

// No update() here: while shown, the next tick repaints in the new colours.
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
    // The dots grow at the sides and shrink in the middle. At 48 wide and 90 degrees their centres
    // are 12 apart with radii near 5.5, so they pass without touching.
    const qreal r = width() / 7.0 * (0.8 + 0.2 * qAbs(qCos(a)));
    p.setBrush(left_);
    p.drawEllipse(c + QPointF(qCos(a) * orbit, qSin(a) * orbit / 2), r, r);
    p.setBrush(right_);
    p.drawEllipse(c - QPointF(qCos(a) * orbit, qSin(a) * orbit / 2), r, r);
}

Spinner::Spinner(QWidget* parent) : SpinningWidget(8, parent) {
    setFixedSize(18, 18);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour_, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree, positive anticlockwise: the minus turns the ring
    // clockwise, and 270 leaves a quarter open.
    p.drawArc(rect().adjusted(2, 2, -2, -2), -phase() * 16, 270 * 16);
}
