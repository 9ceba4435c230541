#include "app/pages/views/widgets/tinted_icon_button.h"

#include "app/pages/views/widgets/asset_pixmap.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/theme/fixed_colours.h"

#include <QPainter>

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
        QPixmap tinted(iconRect.size() * devicePixelRatioF());
        tinted.setDevicePixelRatio(devicePixelRatioF());
        tinted.fill(Qt::transparent);
        QPainter tp(&tinted);
        tp.setRenderHint(QPainter::SmoothPixmapTransform);
        tp.drawPixmap(QRect(QPoint(), iconRect.size()), source);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(QRect(QPoint(), iconRect.size()), tint_);
        tp.end();
        p.drawPixmap(iconRect, tinted);
    }
    if (badge_) {
        p.setPen(Qt::NoPen);
        p.setBrush(fixed_colours::kBrandCoral);
        const qreal r = qMax(3.0, side / 7.0);
        p.drawEllipse(QPointF(iconRect.left() + r / 2, iconRect.bottom() - r / 2), r, r);
    }
}
