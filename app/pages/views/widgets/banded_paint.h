#pragma once

#include <QPainter>
#include <QRect>

#include <algorithm>

namespace connection_widgets {

// Calls `draw` once per band of a few lines of `area`, with the painter clipped to that band
// and its state saved and restored around each call. Qt's raster engine splits a fill of many
// spans that does not go through its plain copy (a turned or scaled picture, or any picture
// under a clip that is not one rectangle) over its painting threads, which wakes all of them
// for every such fill. A band of 8 lines, a few spans each where edges are smoothed, stays on
// the calling thread (16-line bands still woke the threads now and then).
template <typename Draw>
void paintInBands(QPainter& painter, const QRect& area, Draw&& draw) {
    constexpr int kBand = 8;
    for (int y = area.top(); y <= area.bottom(); y += kBand) {
        painter.save();
        painter.setClipRect(
            QRect(area.left(), y, area.width(), std::min(kBand, area.bottom() + 1 - y)),
            Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

}  // namespace connection_widgets
