/*
 * Paints a filled rounded box and cuts the content widget to rounded corners. The layout margin
 * keeps the content off the painted border.
 */
#include "app/main/app_frame.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QtMath>

AppFrame::AppFrame(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    setObjectName(QStringLiteral("appFrame"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // Layout margins are whole pixels, so a fractional border is rounded up.
    const int inset = qCeil(kBorder);
    layout->setContentsMargins(inset, inset, inset, inset);
    content_->setParent(this);
    layout->addWidget(content_);
}

void AppFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(kGrey, kGrey, kGrey);
    p.setPen(QPen(grey, kBorder));
    p.setBrush(grey);
    // The pen is centred on the outline: insetting by 0.5 keeps a 1 px stroke inside the widget.
    const qreal half = kBorder / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
}

void AppFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Clip the content to the rounded shape (same radius).
    QPainterPath path;
    // In the content's own coordinates, hence the origin at 0,0. A mask does not scale, so each
    // resize builds it again.
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(content_->size())), kRadius, kRadius);
    content_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
