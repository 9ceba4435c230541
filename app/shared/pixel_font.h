#pragma once

#include "app/theme/theme_default.h"

#include <QFont>

#include <algorithm>
#include <cmath>

// The window's typeface at a size in whole pixels (at least 1): the update dialog's texts keep
// their pixel sizes whatever the window's scale.
inline QFont pixelFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = theme_default::baseFont();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}
