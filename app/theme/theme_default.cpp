/*
 * Scales sizes designed for an 800 by 600 window to the real one and builds the light and dark
 * themes from them. Helpers given a widget measure through windowSizeOf; without one it tries the
 * window manager, then the sizes initWindowSize left in the namespace variables, so a caller ahead
 * of both gets the design size. A theme is put together from a colour set, text styles, a palette
 * and a style sheet, and Theme::applyTo installs it on a widget. Its pixel sizes are fixed when it
 * is built, so after a resize a new theme has to be built and applied.
 */
#include "app/theme/theme_default.h"

#include "app/shared/app_context.h"
#include "app/shared/misc.h"
#include "app/shared/plugin_access.h"
#include "engine/plugins.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace theme_default {

double logicalWidth = 0.0;
double windowWidth = 0.0;
double windowHeight = 0.0;

namespace {

// Both keys name values already saved on users' machines: under a new name the stored size is no
// longer found and the default takes its place.
const QString kWidthKey = QStringLiteral("window_width");
const QString kHeightKey = QStringLiteral("window_height");

// Both sides have to be positive, which also turns away a default-built QSizeF, whose sides are
// -1.
bool positive(const QSizeF& size) {
    return size.width() > 0 && size.height() > 0;
}

std::optional<QSizeF> mainWindowFromWindowManager() {
    engine::WindowManager* manager = findPlugin<engine::WindowManager>();
    // A manager without a positive size counts as no manager, so windowSizeOf moves on to the
    // start-up size.
    if (manager == nullptr || !positive(manager->size())) {
        return std::nullopt;
    }
    return manager->size();
}

}  // namespace

QSizeF windowSizeOf(const QWidget* context) {
    if (context != nullptr) {
        // A widget without a parent is its own window(), so a size asked for before the widget is
        // placed in its window is scaled to the widget itself.
        const QWidget* window = context->window();
        const QVariant over = window->property(kWindowSizeProperty);
        // An unset property is an invalid QVariant, which converts to nothing. That case and a
        // size with a side of 0 or less both fall through to the window's own size.
        if (over.canConvert<QSizeF>() && positive(over.toSizeF())) {
            return over.toSizeF();
        }
        return QSizeF(window->size());
    }
    // Only a null context gets this far, since the branch above returns in every case.
    if (auto size = mainWindowFromWindowManager()) {
        return *size;
    }
    if (windowWidth > 0 && windowHeight > 0) {
        return {windowWidth, windowHeight};
    }
    return {kDesignWidth, kDesignHeight};
}

// A gap of 8 in a window 1200 wide becomes 8 / 800 × 1200 = 12.
double screenAwareWidth(double x, const QSizeF& window) {
    return x / kDesignWidth * window.width();
}
double screenAwareWidth(double x, const QWidget* context) {
    return screenAwareWidth(x, windowSizeOf(context));
}

double screenAwareSize(double x, const QSizeF& window) {
    return x / kDesignHeight * window.height();
}
double screenAwareSize(double x, const QWidget* context) {
    return screenAwareSize(x, windowSizeOf(context));
}

// Text follows the width alone, so a window that only grows taller keeps its font sizes. Design
// size 14 at 1000 wide gives 17.5, which toPixels rounds to 18.
double textAwareSize(double x, const QSizeF& window) {
    return x * window.width() / kDesignWidth;
}
double textAwareSize(double x, const QWidget* context) {
    return textAwareSize(x, windowSizeOf(context));
}

// NaN has to be dropped here because clampWindowSize would let it through: every comparison with
// NaN is false, so std::max and std::min would both hand it back.
std::optional<double> usableSize(std::optional<double> stored) {
    if (stored && std::isfinite(*stored) && *stored > 0) {
        return stored;
    }
    return std::nullopt;
}

QSizeF clampWindowSize(const QSizeF& wanted, const QSizeF& screen) {
    const auto side = [](double value, double minimum, double screenSide) {
        const double maximum = screenSide > 0 ? screenSide : kMaxWindowSide;
        // The maximum is applied last so that the screen wins over the minimum: a wanted width of
        // 200 rises to 400, then drops to 320 on a screen 320 wide. std::clamp would not do, as
        // its behaviour is undefined when the lower bound exceeds the upper.
        return std::min(std::max(value, minimum), maximum);
    };
    return {side(wanted.width(), kMinWindowWidth, screen.width()),
            side(wanted.height(), kMinWindowHeight, screen.height())};
}

void initWindowSize(double viewLogicalWidth, const QSizeF& screen) {
    // With nothing stored, a view 1280 wide gives 768 by 576. A width of 0 gives 0 by 0, which the
    // clamp raises to 400 by 300 on a screen at least that large.
    logicalWidth = viewLogicalWidth;
    PrefsStore* prefs = AppContext::exists() ? AppContext::current().prefs() : nullptr;
    std::optional<double> storedWidth;
    std::optional<double> storedHeight;
    if (prefs != nullptr) {
        storedWidth = usableSize(prefs->getDouble(kWidthKey));
        storedHeight = usableSize(prefs->getDouble(kHeightKey));
    }
    // The default height follows the logical width too, even when a width is stored.
    const QSizeF size = clampWindowSize(
        {storedWidth.value_or(0.6 * logicalWidth), storedHeight.value_or(0.45 * logicalWidth)},
        screen);
    windowWidth = size.width();
    windowHeight = size.height();
    // Written back only when they differ from the stored ones: each write replaces the file and
    // waits for the disk, on the way to the window's first frame.
    if (prefs != nullptr && storedWidth != windowWidth) {
        // An absent or unusable stored value is an empty optional, which differs from every
        // number, so the first start saves the size it settled on.
        prefs->setDouble(kWidthKey, windowWidth);
    }
    if (prefs != nullptr && storedHeight != windowHeight) {
        prefs->setDouble(kHeightKey, windowHeight);
    }
}

void initWindowSize(const QWidget* view) {
    QSizeF screen;
    if (engine::ScreenInfo* info = findPlugin<engine::ScreenInfo>()) {
        screen = info->logicalScreenSize();
    }
    // True both when there is no plug-in and when the plug-in reports an empty size.
    if (screen.isEmpty()) {
        const QScreen* own = view != nullptr ? view->screen() : QGuiApplication::primaryScreen();
        // With no screen at all the size stays invalid, and clampWindowSize then bounds each side
        // at kMaxWindowSide.
        screen = own != nullptr ? QSizeF(own->size()) : QSizeF();
    }
    initWindowSize(view != nullptr ? static_cast<double>(view->width()) : 0.0, screen);
}

// ---- themes ----

namespace {

ThemeColors makeLight() {
    ThemeColors c;
    c.primary = QColor(0x6C, 0x91, 0xE9);
    c.onPrimary = Qt::white;
    c.secondary = QColor(0xF1, 0xF2, 0xF6);
    c.background = Qt::white;
    c.canvas = Qt::white;
    c.text = QColor(0x48, 0x48, 0x48);
    c.textMuted = QColor(0x8C, 0x90, 0x99);
    c.divider = QColor(0xE2, 0xE4, 0xEA);
    c.error = QColor(0xE0, 0x4F, 0x4F);
    c.danger = QColor(0xD3, 0x2F, 0x2F);  // 5:1 with white
    // The fourth argument is the opacity out of 255: 0xE6 is 230, about 90 percent, so the page
    // shows faintly through the toast.
    c.toastBackground = QColor(0x26, 0x2B, 0x33, 0xE6);
    c.toastText = Qt::white;
    c.barrier = QColor(0, 0, 0, 0x5C);
    return c;
}

ThemeColors makeDark() {
    ThemeColors c;
    c.primary = QColor(0x6C, 0x91, 0xE9);
    c.onPrimary = Qt::white;
    c.secondary = QColor(0x25, 0x2E, 0x3D);
    c.background = QColor(0x1B, 0x22, 0x2E);
    // ThemeColorDark in theme_manager.h repeats this value for the unread card, so the two have to
    // change together.
    c.canvas = QColor(0x2E, 0x38, 0x4A);
    c.text = QColor(0xE6, 0xEA, 0xF0);
    c.textMuted = QColor(0x9A, 0xA3, 0xB2);
    c.divider = QColor(0x3A, 0x45, 0x58);
    c.error = QColor(0xFF, 0x6B, 0x6B);
    c.danger = QColor(0xD3, 0x2F, 0x2F);  // 5:1 with white
    // The toast is the reverse of the page: this is the theme's text colour, slightly transparent,
    // and the toast's text takes the background colour.
    c.toastBackground = QColor(0xE6, 0xEA, 0xF0, 0xEB);
    c.toastText = QColor(0x1B, 0x22, 0x2E);
    c.barrier = QColor(0, 0, 0, 0x80);
    return c;
}

QFont style(double designSize, QFont::Weight weight, const QSizeF& window) {
    QFont font = baseFont();
    // A pixel size rather than a point size, so the font keeps to the same logical pixels as the
    // layout and is not scaled again by the screen's DPI.
    font.setPixelSize(toPixels(textAwareSize(designSize, window)));
    font.setWeight(weight);
    return font;
}

}  // namespace

TextStyles textStyles(const QSizeF& window) {
    TextStyles t;
    t.displayLarge = style(20, QFont::DemiBold, window);
    t.displayMedium = style(16, QFont::Medium, window);
    t.titleLarge = style(18, QFont::DemiBold, window);
    t.titleMedium = style(15, QFont::DemiBold, window);
    t.bodyLarge = style(14, QFont::Normal, window);
    t.bodyMedium = style(13, QFont::Normal, window);
    t.bodySmall = style(11, QFont::Normal, window);
    t.labelLarge = style(14, QFont::DemiBold, window);
    return t;
}

TextStyles textStyles(const QWidget* context) {
    return textStyles(windowSizeOf(context));
}

namespace {

QPalette makePalette(const ThemeColors& c) {
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.canvas);
    p.setColor(QPalette::AlternateBase, c.secondary);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.textMuted);
    p.setColor(QPalette::Button, c.secondary);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, c.primary);
    p.setColor(QPalette::Mid, c.divider);
    p.setColor(QPalette::ToolTipBase, c.canvas);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::BrightText, c.error);
    // setColor without a group fills the active, inactive and disabled groups alike, so the
    // disabled colours have to come after the calls above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c.textMuted);
    }
    return p;
}

// Our widgets ask for a look by the property "variant" (buttons) or "role" (frames), so the
// sheet never depends on object names.
QString makeStyleSheet(const ThemeColors& c, const QSizeF& window) {
    // The lower bounds keep controls usable in a small window: at 400 wide the horizontal padding
    // would be 9 and stays at 10, while the radius comes to exactly 4.
    const int radius = std::max(4, toPixels(screenAwareWidth(8, window)));
    const int padV = std::max(4, toPixels(screenAwareSize(6, window)));
    const int padH = std::max(10, toPixels(screenAwareWidth(18, window)));
    // %1 to %9 are colours filled in by arg() at the end; the markers with letters are replaced
    // before that and mean nothing to arg().
    QString sheet = QStringLiteral(R"(
QPushButton[variant="filled"] {
    background: %1; color: %2; border: none; border-radius: %R px; padding: %V px %H px;
    font-weight: 600;
}
QPushButton[variant="filled"]:hover { background: %3; }
QPushButton[variant="filled"]:pressed { background: %4; }
QPushButton[variant="filled"]:disabled { background: %5; color: %6; }
QPushButton[variant="danger"] {
    background: %D; color: %2; border: none; border-radius: %R px; padding: %V px %H px;
    font-weight: 600;
}
QPushButton[variant="danger"]:hover { background: %DH; }
QPushButton[variant="danger"]:pressed { background: %DP; }
QPushButton[variant="outlined"] {
    background: transparent; color: %1; border: 1px solid %1; border-radius: %R px;
    padding: %V px %H px; font-weight: 600;
}
QPushButton[variant="outlined"]:pressed { background: %7; }
QPushButton[variant="text"] { background: transparent; color: %1; border: none; padding: 2px 6px; }
QLineEdit {
    background: %7; color: %8; border: 1px solid transparent; border-radius: %R px;
    padding: %V px 10px; selection-background-color: %1; selection-color: %2;
}
QLineEdit:focus { border: 1px solid %1; }
QFrame[role="card"] { background: %9; border-radius: %R px; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: %5; border-radius: 3px; min-height: 24px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:horizontal { background: %5; border-radius: 3px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QToolTip { background: %9; color: %8; border: 1px solid %5; padding: 4px; }
)");
    // The size markers take the following space with them, so "%R px" becomes "8px"; a number
    // parted from its unit is not a valid length. The danger markers include the semicolon, so
    // "%D;" cannot match the start of "%DH;" or "%DP;".
    sheet.replace(QStringLiteral("%R "), QString::number(radius))
        .replace(QStringLiteral("%V "), QString::number(padV))
        .replace(QStringLiteral("%H "), QString::number(padH))
        .replace(QStringLiteral("%DH;"), cssColor(c.danger.lighter(108)) + u';')
        .replace(QStringLiteral("%DP;"), cssColor(c.danger.darker(112)) + u';')
        .replace(QStringLiteral("%D;"), cssColor(c.danger) + u';');
    // The position in this call is the marker's number: %5 is the divider colour, %7 the secondary
    // and %9 the canvas. A colour added in the middle would shift all the markers after it.
    return sheet.arg(cssColor(c.primary), cssColor(c.onPrimary), cssColor(c.primary.lighter(108)),
                     cssColor(c.primary.darker(112)), cssColor(c.divider), cssColor(c.textMuted),
                     cssColor(c.secondary), cssColor(c.text), cssColor(c.canvas));
}

Theme makeTheme(bool dark, const QSizeF& window) {
    Theme theme;
    theme.dark = dark;
    // The colours come first because the palette and the style sheet are both made from
    // theme.colors.
    theme.colors = colors(dark);
    theme.text = textStyles(window);
    theme.palette = makePalette(theme.colors);
    theme.styleSheet = makeStyleSheet(theme.colors, window);
    return theme;
}

}  // namespace

const ThemeColors& lightColors() {
    // Built on first use and kept until the process ends, so callers may hold on to the reference.
    static const ThemeColors colors = makeLight();
    return colors;
}

const ThemeColors& darkColors() {
    static const ThemeColors colors = makeDark();
    return colors;
}

// The alpha is written as a whole number from 0 to 255, not as a fraction: the light toast
// background becomes "rgba(38, 43, 51, 230)".
QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// lround takes halves away from zero, so 12.5 becomes 13. The lower bound matters to fonts too,
// since QFont refuses a pixel size of 0 or less.
int toPixels(double size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

namespace {
const QString kTypeface = QStringLiteral("Inter");

// Whether the font database already holds the typeface in every weight the themes and pages ask
// for (upright regular, medium, semi-bold and bold), as on a desktop with the typeface installed.
bool databaseHasTypeface() {
    QSet<int> weights;
    // Without the typeface the list of styles is empty, no weight is collected and the answer is
    // false. Italic faces are left out, or an italic-only weight would pass for an upright one.
    for (const QString& style : QFontDatabase::styles(kTypeface)) {
        if (!QFontDatabase::italic(kTypeface, style)) {
            weights.insert(QFontDatabase::weight(kTypeface, style));
        }
    }
    return std::ranges::all_of(
        std::initializer_list<int>{QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold},
        [&](int weight) { return weights.contains(weight); });
}

// The packaged typeface (data/assets/fonts beside the program), made known to the font database
// once per process, and only where the system lacks it: registering reads every file, a cost at
// each start that a desktop with the typeface need not pay. Without either, the families after
// Inter stand in.
void loadPackagedFonts() {
    static bool loaded = false;
    if (loaded) {
        return;
    }
    // Set before the work, so a start that finds no font files does not search again at each
    // baseFont call. The flag has no lock, which is one more reason to make fonts on the GUI
    // thread only.
    loaded = true;
    if (databaseHasTypeface()) {
        return;
    }
    const QDir fonts(misc::assetPath(QStringLiteral("assets/fonts")));
    // A missing folder gives an empty list. A file Qt cannot load is passed over, and text then
    // falls to the next family in baseFont.
    for (const QString& file : fonts.entryList({QStringLiteral("*.otf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    }
}
}  // namespace

QFont baseFont() {
    loadPackagedFonts();
    // A default-built QFont copies the application's font, so the platform's size stays until
    // style() sets another. The fonts have to be registered before a font with these families is
    // first resolved.
    QFont font;
    font.setFamilies({kTypeface, QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void useTypefaceByDefault() {
    const QFont font = baseFont();
    // Compares the families only, so applying a theme again does not set the application font
    // again and make every widget handle a font change.
    if (QApplication::font().families() != font.families()) {
        QApplication::setFont(font);
    }
}

Theme lightTheme(const QSizeF& window) {
    return makeTheme(false, window);
}
Theme darkTheme(const QSizeF& window) {
    return makeTheme(true, window);
}
Theme lightTheme(const QWidget* context) {
    return lightTheme(windowSizeOf(context));
}
Theme darkTheme(const QWidget* context) {
    return darkTheme(windowSizeOf(context));
}

void Theme::applyTo(QWidget* root) const {
    if (root == nullptr) {
        return;
    }
    // Comes before the style sheet because its rules, such as the one giving buttons a weight of
    // 600, build on the application's default font.
    useTypefaceByDefault();
    root->setPalette(palette);
    root->setFont(text.bodyMedium);
    root->setStyleSheet(styleSheet);
}

}  // namespace theme_default
