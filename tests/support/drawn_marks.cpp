/*
 * Checks a painted mark by sampling a few pixels of the grabbed widget instead of comparing it
 * with a reference picture. Drawn takes the snapshot once and turns offsets, given as fractions of
 * the smaller side from the centre, into pixels, so the same numbers serve marks of different
 * sizes. The fault functions stop at the first point that breaks the expected shape and describe
 * it; an empty string means that all points agreed.
 */
#include "tests/support/drawn_marks.h"

#include "app/theme/theme_default.h"

#include <QImage>
#include <QRawFont>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testing_support {

namespace {

// Anti-aliased strokes of one or two pixels: a pixel on the stroke is within this of its colour.
constexpr int kTolerance = 48;

// Each channel is judged alone: 207 still counts as 255, 206 does not.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= kTolerance &&
           std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

struct Drawn {
    QImage image;
    QPointF centre;
    double side = 0;  // the smaller side

    explicit Drawn(QWidget* widget) {
        image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // A grab on a high-density screen has more pixels than the widget has logical units.
        // Dropping the ratio and scaling to the widget's size makes one image pixel one unit,
        // which `pixel` relies on.
        image.setDevicePixelRatio(1);
        image = image.scaled(widget->size());
        centre = QRectF(QPointF(0, 0), QSizeF(widget->size())).center();
        side = std::min(widget->width(), widget->height());
    }
    // On a 100x100 widget the centre is (50, 50), so (0.1, -0.1) becomes pixel (60, 40).
    QPoint pixel(double dx, double dy) const {
        return {int(std::floor(centre.x() + dx * side)), int(std::floor(centre.y() + dy * side))};
    }
    // Whether the pixel at (dx, dy) times the smaller side from the centre, or one beside it,
    // shows `colour`.
    bool showsNear(double dx, double dy, const QColor& colour) const {
        const QPoint at = pixel(dx, dy);
        for (int y = at.y() - 1; y <= at.y() + 1; ++y) {
            for (int x = at.x() - 1; x <= at.x() + 1; ++x) {
                if (image.valid(x, y) && near(image.pixelColor(x, y), colour)) {
                    return true;
                }
            }
        }
        return false;
    }
    // Used for places that must stay free of the colour: it looks at one pixel only, since the
    // neighbour tolerance of `showsNear` could catch a stroke passing close by.
    bool showsAt(double dx, double dy, const QColor& colour) const {
        const QPoint at = pixel(dx, dy);
        return image.valid(at) && near(image.pixelColor(at), colour);
    }
    QString where(double dx, double dy) const {
        const QPoint at = pixel(dx, dy);
        return QStringLiteral("(%1, %2) of %3x%4, seen %5")
            .arg(at.x())
            .arg(at.y())
            .arg(image.width())
            .arg(image.height())
            .arg(image.valid(at) ? image.pixelColor(at).name(QColor::HexArgb) : QString());
    }
};

}  // namespace

QString outsideTypeface(const QString& text) {
    // A raw font answers for this one typeface, without the fallback fonts that would hide a
    // missing character.
    const QRawFont typeface = QRawFont::fromFont(theme_default::baseFont());
    QString out;
    for (const QChar c : text) {
        if (!typeface.supportsCharacter(c) && !out.contains(c)) {
            out += c;
        }
    }
    return out;
}

QString crossFault(QWidget* widget, const QColor& colour) {
    const Drawn drawn(widget);
    // On a side of 100 the arms must show near (54, 54) and (60, 60), mirrored into all four
    // quadrants, while (80, 80) and its mirrors stay clear.
    for (const double t : {0.04, 0.1}) {
        for (const auto& [sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
            if (!drawn.showsNear(sx * t, sy * t, colour)) {
                return QStringLiteral("no %1 on the diagonal at %2")
                    .arg(colour.name(), drawn.where(sx * t, sy * t));
            }
            if (drawn.showsAt(sx * 0.3, sy * 0.3, colour)) {
                return QStringLiteral("%1 in the corner at %2")
                    .arg(colour.name(), drawn.where(sx * 0.3, sy * 0.3));
            }
        }
    }
    // A plus sign or a filled blob would colour these points on the axes, though it might pass
    // near the centre.
    for (const auto& [dx, dy] : {std::pair{0.13, 0.0}, {-0.13, 0.0}, {0.0, 0.13}, {0.0, -0.13}}) {
        if (drawn.showsAt(dx, dy, colour)) {
            return QStringLiteral("%1 beside the centre at %2")
                .arg(colour.name(), drawn.where(dx, dy));
        }
    }
    return {};
}

QString clockFault(QWidget* widget, const QColor& colour) {
    const Drawn drawn(widget);
    // The ring's radius is 0.375 of the side: on a diagonal at 0.265 of it from the centre.
    const double ring = 0.375 / std::sqrt(2.0);
    for (const auto& [sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        if (!drawn.showsNear(sx * ring, sy * ring, colour)) {
            return QStringLiteral("no ring of %1 at %2")
                .arg(colour.name(), drawn.where(sx * ring, sy * ring));
        }
    }
    if (!drawn.showsNear(0, -0.15, colour)) {
        return QStringLiteral("no hand of %1 at %2").arg(colour.name(), drawn.where(0, -0.15));
    }
    // This point is about 0.17 of the side from the centre, well within the ring's 0.375, so a
    // filled disc fails here.
    if (drawn.showsAt(-0.12, 0.12, colour)) {
        return QStringLiteral("%1 inside the ring at %2")
            .arg(colour.name(), drawn.where(-0.12, 0.12));
    }
    return {};
}

}  // namespace testing_support
