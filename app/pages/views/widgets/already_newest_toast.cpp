/*
 * Paints a disc with a tick and a line of text onto a see-through widget. cardRect() works out
 * their place from the current font and size at every paint, so a resize needs no extra handling.
 */
#include "app/pages/views/widgets/already_newest_toast.h"

#include "app/theme/fixed_colours.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBadgeRadius = 32;
constexpr int kGap = 8;
constexpr double kVerticalAlignment = 0.8;  // -1 top, 0 middle, 1 bottom
}  // namespace

// An empty area is raised to 1 by 1, so the size hint is never empty.
AlreadyNewestToast::AlreadyNewestToast(const QString& text, QSize area, QWidget* parent)
    : QWidget(parent), text_(text), area_(area.expandedTo(QSize(1, 1))) {
    setObjectName(QStringLiteral("alreadyNewestToast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(text);
}

QRect AlreadyNewestToast::cardRect() const {
    const QFontMetrics metrics(font());
    const int width = std::max(2 * kBadgeRadius, metrics.horizontalAdvance(text_));
    const int height = 2 * kBadgeRadius + kGap + metrics.height();
    // Height 600 and a 16 pixel font: the card is 64 + 8 + 16 = 88 high, half the free space is
    // 256, and 256 * 1.8 puts the top at 460. If the card is taller than the widget this turns
    // negative, and the max below keeps the badge in view.
    const int top = int((this->height() - height) / 2.0 * (1 + kVerticalAlignment));
    return QRect((this->width() - width) / 2, std::max(0, top), width, height);
}

void AlreadyNewestToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect();
    const QPointF centre(card.center().x() + 0.5, card.top() + kBadgeRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fixed_colours::kQualityGreen);
    painter.drawEllipse(centre, kBadgeRadius, kBadgeRadius);
    QPen tick(fixed_colours::kOnColour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(tick);
    painter.setBrush(Qt::NoBrush);
    QPainterPath check;
    // Offsets from the disc's centre; changing kBadgeRadius does not scale the tick.
    check.moveTo(centre + QPointF(-14, 1));
    check.lineTo(centre + QPointF(-4, 11));
    check.lineTo(centre + QPointF(15, -10));
    painter.drawPath(check);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(card.left(), card.top() + 2 * kBadgeRadius + kGap, card.width(),
                           card.height() - 2 * kBadgeRadius - kGap),
                     Qt::AlignHCenter | Qt::AlignTop, text_);
}
