/*
 * Small helpers that turn design sizes into the pixels of a widget's window through theme_default,
 * and that set fonts, colours and size policies while sparing needless layout work.
 */
#include "app/pages/views/widgets/widget_style.h"

#include "app/theme/theme_default.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QWidget>

namespace connection_widgets {

QFont scaledFont(double designSize, const QWidget* context, bool bold) {
    QFont f = theme_default::baseFont();
    f.setPixelSize(theme_default::toPixels(theme_default::textAwareSize(designSize, context)));
    f.setBold(bold);
    return f;
}

int widthUnits(double x, const QWidget* context) {
    return theme_default::toPixels(theme_default::screenAwareWidth(x, context));
}

int heightUnits(double x, const QWidget* context) {
    return theme_default::toPixels(theme_default::screenAwareSize(x, context));
}

void fitToRow(QWidget* label) {
    QSizePolicy policy = label->sizePolicy();
    // Only the horizontal policy changes; the height still follows the label's own hint.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
}

void setFontOnce(QWidget* widget, const QFont& font) {
    if (widget->font() != font) {
        widget->setFont(font);
    }
}

// At 1002 pixels the column gets 1000 and each side 1. Once the column reaches its maximum width,
// the two equal stretches share what is left, which centres it.
void addCentredColumn(QHBoxLayout* row, QWidget* column, Qt::Alignment vertical) {
    row->addStretch(1);
    row->addWidget(column, 1000, vertical);
    row->addStretch(1);
}

void setBackgroundColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    // Looking at two roles is enough for colours set here, as the three are written together
    // below.
    if (widget->palette().color(QPalette::WindowText) == colour &&
        widget->palette().color(QPalette::ButtonText) == colour) {
        return;  // a palette set again would lay the widget out again
    }
    // Starts from the widget's current palette, so its other roles, such as the background, are
    // kept.
    QPalette p = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(role, colour);
    }
    widget->setPalette(p);
}

}  // namespace connection_widgets
