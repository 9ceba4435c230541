#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

// The look-and-size layer every screen uses: size helpers that scale design values to the main
// window, the window-size step of the start-up, and the light and dark themes.
namespace theme_default {

// The interface is designed for a window of 800 by 600 logical pixels.
inline constexpr double kDesignWidth = 800.0;
inline constexpr double kDesignHeight = 600.0;

// The logical size of the main window's drawing area as seen from `context`: the size of the
// context's window, unless that window carries the property kWindowSizeProperty (a QSizeF), as
// the cards of the dialog service do with the size of the window they were opened over. Without
// a context: the main window as the window manager reports it, else the size chosen at start-up,
// else the design size.
inline constexpr char kWindowSizeProperty[] = "zentWindowSize";
QSizeF windowSizeOf(const QWidget* context);

// x / 800 × window width: horizontal sizes and gaps.
double screenAwareWidth(double x, const QWidget* context);
double screenAwareWidth(double x, const QSizeF& window);
// x / 600 × window height: vertical sizes and gaps.
double screenAwareSize(double x, const QWidget* context);
double screenAwareSize(double x, const QSizeF& window);
// x × window width / 800: font sizes, so text grows and shrinks with the window width.
double textAwareSize(double x, const QWidget* context);
double textAwareSize(double x, const QSizeF& window);

// The values the window-size step sets (logical pixels; 0 until it has run).
extern double logicalWidth;  // width of the main window's view when the step ran
extern double windowWidth;   // width given to the window options
extern double windowHeight;  // height given to the window options

// The window-size step of the start-up: "window_width" and "window_height" from the local
// preference store of the current app context, else 0.6 and 0.45 of the view's logical width;
// the size is then clamped to the screen and to the usable minimum (clampWindowSize), and both
// values are written back on every start, so a stored size that no window can have is replaced
// by its clamped value. A stored value that is not a finite positive number counts as absent.
// Without a preference store the defaults are used and nothing is written. `screen` is the
// logical size of the screen the window opens on.
void initWindowSize(double viewLogicalWidth, const QSizeF& screen);
// The same, with the logical width of the main window's view (its physical width divided by its
// device pixel ratio, which is what Qt reports as its width) and the screen the screen-info
// plug-in reports, else the view's screen.
void initWindowSize(const QWidget* view);

// A stored size usable as a window dimension: finite and positive.
std::optional<double> usableSize(std::optional<double> stored);

// The smallest window the interface stays usable in: half the design size.
inline constexpr double kMinWindowWidth = kDesignWidth / 2;
inline constexpr double kMinWindowHeight = kDesignHeight / 2;
// The bound of each side when the screen is not known.
inline constexpr double kMaxWindowSide = 8192.0;

// The window size that fits: each side at least the minimum and at most the screen's (on a
// screen smaller than the minimum, the screen's side). An empty screen bounds each side at
// kMaxWindowSide.
QSizeF clampWindowSize(const QSizeF& wanted, const QSizeF& screen);

// Colour roles of a theme.
struct ThemeColors {
    QColor primary;     // accents, filled buttons, highlighted rail items
    QColor onPrimary;   // text and icons on the primary colour
    QColor secondary;   // secondary surfaces: panels, list tiles, the icon panel of cards
    QColor background;  // page background
    QColor canvas;      // cards and raised surfaces
    QColor text;        // body text
    QColor textMuted;   // hints and secondary text
    QColor divider;     // hairlines between rows
    QColor error;       // inline error text
    QColor danger;      // the fill of a confirming action that destroys (white text on it)
    QColor toastBackground;
    QColor toastText;
    QColor barrier;  // the veil behind a modal card
};

// Text styles; sizes are design sizes already passed through textAwareSize.
struct TextStyles {
    QFont displayLarge;
    QFont displayMedium;
    QFont titleLarge;
    QFont titleMedium;
    QFont bodyLarge;
    QFont bodyMedium;
    QFont bodySmall;
    QFont labelLarge;
};

struct Theme {
    bool dark = false;
    ThemeColors colors;
    TextStyles text;
    QPalette palette;
    QString styleSheet;

    // Installs the palette, the body font and the style sheet on a root widget, and makes the
    // typeface the application's default family (useTypefaceByDefault). The children inherit the
    // palette and the style sheet; under a style sheet Qt hands no font down to them, so the ones
    // that set no font of their own are set in the application's default font.
    void applyTo(QWidget* root) const;
};

// The colour sets of the two themes.
const ThemeColors& lightColors();
const ThemeColors& darkColors();
inline const ThemeColors& colors(bool dark) {
    return dark ? darkColors() : lightColors();
}

// The text styles for the window `context` is built in (the same in both themes).
TextStyles textStyles(const QWidget* context);
TextStyles textStyles(const QSizeF& window);

// The light and dark themes for the window `context` is built in.
Theme lightTheme(const QWidget* context);
Theme darkTheme(const QWidget* context);
Theme lightTheme(const QSizeF& window);
Theme darkTheme(const QSizeF& window);

// A colour as a style-sheet value, "rgba(r, g, b, a)".
QString cssColor(const QColor& colour);
// A scaled size as whole pixels, at least 1.
int toPixels(double size);

// The theme's typeface: Inter, falling back on the system's sans-serif faces.
QFont baseFont();

// Makes the typeface the family of the application's default font (its size stays the
// platform's), once: widgets that set no font of their own, and style-sheet rules that give only a
// size or a weight, start from that font.
void useTypefaceByDefault();

}  // namespace theme_default
