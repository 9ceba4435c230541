/*
 * Lays out a label on the left and paints the radio mark on the right of a tile. The row keeps no
 * selection logic: its state changes when set() is called, and paintEvent draws from what set()
 * stored.
 */
#include "app/pages/views/widgets/radio_row.h"

#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace connection_widgets {

RadioRow::RadioRow(const QString& v, QWidget* parent)
    : Tile(parent), value(v), label_(new PlainLabel(this)) {
    setObjectName(QStringLiteral("radio-") + value);
    showOnly(label_);
}

void RadioRow::set(const QString& text, bool selected, const QColor& textColour,
                   const QColor& accent, const QFont& font) {
    label_->setText(text);
    label_->setFont(font);
    setTextColour(label_, textColour);
    selected_ = selected;
    accent_ = accent;
    // A font 18 high would give 38, so 40 holds; one 26 high gives 46.
    setMinimumHeight(std::max(QFontMetrics(font).height() + 20, 40));
    // The label ends 44 short of the right edge. In a row 300 wide it spans 16 to 256, while the
    // mark, centred at 276, begins at about 265. Placed here too, as set() need not cause a
    // resize.
    label_->setGeometry(16, 0, std::max(0, width() - 60), height());
    update();
}

void RadioRow::resizeEvent(QResizeEvent* event) {
    Tile::resizeEvent(event);
    label_->setGeometry(16, 0, std::max(0, width() - 60), height());
}

QString RadioRow::text() const {
    return label_->text();
}

void RadioRow::paintEvent(QPaintEvent* event) {
    // The tile paints first, or it would cover the mark.
    Tile::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = std::min(10.0, height() / 4.0);
    const QPointF c(width() - 24, height() / 2.0);
    p.setPen(QPen(selected_ ? accent_ : fixed_colours::kMarkGrey, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent_);
        p.drawEllipse(c, r / 2, r / 2);
    }
}

}  // namespace connection_widgets
