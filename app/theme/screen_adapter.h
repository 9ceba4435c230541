#pragma once

#include <QSizeF>

class QWidget;

// The application root's scaling of design units, designed for 375 by 830 logical pixels. Heights
// never scale below those of a 700-high window, and text and radii follow the smaller of the two
// scales so they fit both ways. Screens of several areas size parts of their layout with it; the
// others use the size helpers of theme_default.
class ScreenAdapter {
public:
    static constexpr double kDesignWidth = 375.0;
    static constexpr double kDesignHeight = 830.0;
    static constexpr double kMinHeight = 700.0;

    explicit ScreenAdapter(const QSizeF& window) : window_(window) {}
    // The adapter of the main window that `context` is built in (theme_default::windowSizeOf).
    static ScreenAdapter of(const QWidget* context);

    double scaleWidth() const { return window_.width() / kDesignWidth; }
    double scaleHeight() const;
    double scaleText() const;

    double width(double x) const { return x * scaleWidth(); }    // x × W / 375
    double height(double x) const { return x * scaleHeight(); }  // x × max(H, 700) / 830
    double text(double x) const { return x * scaleText(); }      // x × min of the two scales
    double radius(double x) const { return text(x); }

private:
    QSizeF window_;
};
