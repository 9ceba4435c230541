/*
 * Draws an icon as a one-colour silhouette. The setters store state and ask for a repaint;
 * paintEvent then stacks the rounded background, the icon and the dot, in that order. The icon
 * comes from tintedIcon, which keeps its drawings in the application-wide QPixmapCache, so buttons
 * with the same asset, size, ratio and tint share one.
 */
#include "app/pages/views/widgets/tinted_icon_button.h"

#include "app/pages/views/widgets/asset_pixmap.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/theme/fixed_colours.h"

#include <QPainter>
#include <QPixmapCache>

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
    background_ = on ? background : QColor(Qt::transparent);
    update();
}

QPixmap TintedIconButton::tintedIcon(const QSize& size) const {
    // Kept per size and colour: the rail repaints its buttons at every hover and selection, and
    // the picture at its own size is neither decoded nor scaled again for each paint.
    const qreal ratio = devicePixelRatioF();
    // Holds each input of the drawing below: one added there must be added here too, or a stale
    // picture comes back. HexArgb also keeps apart tints that differ only in alpha.
    const QString key = QStringLiteral("tinted-icon|%1|%2x%3|%4|%5")
                            .arg(asset_)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(tint_.name(QColor::HexArgb));
    QPixmap tinted;
    if (QPixmapCache::find(key, &tinted)) {
        return tinted;
    }
    const QPixmap source = assetPixmap(asset_);
    if (source.isNull()) {
        return QPixmap();
    }
    // The size is in logical units: at ratio 2 a 20 by 20 icon gets 40 by 40 pixels, while the
    // painter still works in 20 by 20.
    tinted = QPixmap(size * ratio);
    tinted.setDevicePixelRatio(ratio);
    tinted.fill(Qt::transparent);
    QPainter tp(&tinted);
    tp.setRenderHint(QPainter::SmoothPixmapTransform);
    tp.drawPixmap(QRect(QPoint(), size), source);
    // SourceIn lays the tint only where the icon has coverage, scaled by its alpha, so the soft
    // edges survive.
    tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tp.fillRect(QRect(QPoint(), size), tint_);
    tp.end();
    QPixmapCache::insert(key, tinted);
    return tinted;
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
    const QPixmap tinted = tintedIcon(iconRect.size());
    if (!tinted.isNull()) {
        p.drawPixmap(iconRect, tinted);
    }
    if (badge_) {
        p.setPen(Qt::NoPen);
        p.setBrush(fixed_colours::kBrandCoral);
        // A radius, never under 3: side 20 gives 3, side 28 gives 4.
        const qreal r = qMax(3.0, side / 7.0);
        p.drawEllipse(QPointF(iconRect.left() + r / 2, iconRect.bottom() - r / 2), r, r);
    }
}
