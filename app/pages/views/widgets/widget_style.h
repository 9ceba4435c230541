#pragma once

#include <QColor>
#include <QFont>

class QHBoxLayout;
class QWidget;

namespace connection_widgets {

// Sizes, fonts and text colours of the connection pages' widgets, scaled to their window.

// The theme's font at a design size, scaled to the window of `context`.
QFont scaledFont(double designSize, const QWidget* context, bool bold = false);
// Design widths and heights in pixels of the window of `context`.
int widthUnits(double x, const QWidget* context);
int heightUnits(double x, const QWidget* context);
// The colour a widget draws its text in, whatever role its parent gives it.
void setTextColour(QWidget* widget, const QColor& colour);
// The colour a page fills its background with (its palette's window colour).
void setBackgroundColour(QWidget* widget, const QColor& colour);
// A label of text from the service takes the width its row gives it and asks for none of its
// own: a long name without spaces is cut at the edge instead of pushing what stands beside it
// (a card's button) out of view.
void fitToRow(QWidget* label);
// Sets a font unless the widget has it already (a new font lays the widget out again).
void setFontOnce(QWidget* widget, const QFont& font);
// Adds a form's column to `row`, centred and as wide as the row allows up to the column's
// maximum width: sized by its own content it would be as narrow as its shortest lines and cut
// the inputs' hints. `vertical` is the column's vertical alignment (none fills the row's height).
void addCentredColumn(QHBoxLayout* row, QWidget* column, Qt::Alignment vertical = {});

}  // namespace connection_widgets
