#pragma once

#include <QFont>

#include <algorithm>
#include <cmath>

// The default font at a size in whole pixels (at least 1): the update dialog's texts keep their
// pixel sizes whatever the window's scale.
inline QFont pixelFont(double size) {
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}
