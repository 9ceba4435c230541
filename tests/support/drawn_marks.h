#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The app's own marks (close crosses, icons) as drawn: their characters, if any, are all in the
// theme's typeface, and their strokes stand where the mark has them.
namespace testing_support {

// The characters of `text` that the theme's typeface lacks (each would come from a fallback
// font, or be an empty box where no font has it), without repeats.
QString outsideTypeface(const QString& text);

// What is wrong with the cross drawn centred on `widget` in `colour`, or empty when nothing is:
// the colour must lie on both diagonals near the centre, and neither in the corners nor beside
// the centre on the axes (a box, a plus or a blob instead of the cross).
QString crossFault(QWidget* widget, const QColor& colour);

// The same for a clock centred on `widget`: a ring of `colour` (on the diagonals at 0.75 of the
// half side), a hand from the centre upward, and nothing of the colour inside the ring's lower
// left quarter.
QString clockFault(QWidget* widget, const QColor& colour);

}  // namespace testing_support
