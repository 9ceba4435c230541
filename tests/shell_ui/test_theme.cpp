/*
 * Exercises sizing, window-size storage and theme choice through the real AppContext, with fake
 * plug-ins where a window or screen must be reported. Before each test a fresh context with an
 * in-memory preference store is built, and the paid and platform flags and the global window size
 * are cleared, so tests do not depend on their order. Tests put preferences in the store or flip
 * the flags, run the code under test, and then read theme_default's globals, the controller's
 * observable values or the store. The controller sees the flags through callbacks, so a change
 * made after it was built still reaches it.
 */
#include "app/pages/controllers/system_controller.h"
#include "app/theme/screen_adapter.h"
#include "app/theme/theme_default.h"
#include "app/theme/theme_manager.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include <sys/stat.h>

using testing_support::TempDataHome;
using testing_support::waitUntil;

// The data-driven tests carry these types in their columns as QVariants, which needs them known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ThemeMode)

namespace {
// A stored preference as the test sets it up: absent, a number, or a text.
struct Stored {
    // Absent is the default, so a value-initialised Stored means that the key is missing.
    enum { absent, number, text } kind = absent;
    double value = 0;
};
Stored none() {
    return {};
}
Stored number(double v) {
    return {Stored::number, v};
}
Stored text() {
    return {Stored::text, 0};
}
// An absent value writes nothing, which leaves the key missing instead of holding a zero. The text
// is "900" on purpose: read as a number it would be a valid width, so the row that expects 768
// shows that text is not converted.
void store(PrefsStore& prefs, const QString& key, const Stored& s) {
    if (s.kind == Stored::number) {
        prefs.setDouble(key, s.value);
    } else if (s.kind == Stored::text) {
        prefs.setString(key, QStringLiteral("900"));
    }
}
}  // namespace
// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope, and before the first column of this type.
Q_DECLARE_METATYPE(Stored)

class ThemeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppContext> context;
    // Both flags are read through the lambdas below at the time of the call, so a test may change
    // them before or after it creates the controller.
    bool paid = false;
    bool platformDark = false;

    // The lambdas capture this, not the current values. The locale is fixed here; the language
    // test builds its own Sources to vary it.
    SystemController& makeSystemController() {
        return context->registry().emplace<SystemController>(
            QStringLiteral("SystemController"),
            SystemController::Sources{.isPaid = [this] { return paid; },
                                      .platformIsDark = [this] { return platformDark; },
                                      .localeName = [] { return QStringLiteral("zh_Hant_HK"); }});
    }

private slots:
    void init() {
        context = std::make_unique<AppContext>();
        context->setPrefs(PrefsStore::inMemory());
        paid = false;
        platformDark = false;
        // These are globals that outlive the context, so without the reset one test's window size
        // would be seen by the next.
        theme_default::windowWidth = theme_default::windowHeight = 0;
    }
    // Destroys the context before the next init builds another. The assignment in init alone would
    // construct the new one while the old one still existed.
    void cleanup() { context.reset(); }

    void sizeHelpersScaleDesignValues_data() {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<double>("x");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("expected");
        // The theme_default helpers work from a design of 800 by 600: 400 × 1000 / 800 = 500 for
        // widths, and in the next row 300 × 500 / 600 = 250 for heights.
        QTest::newRow("width in a 1000-wide window")
            << "width" << 400.0 << QSizeF(1000, 750) << 500.0;
        QTest::newRow("height in a 500-high window")
            << "height" << 300.0 << QSizeF(640, 500) << 250.0;
        QTest::newRow("text in an 800-wide window") << "text" << 16.0 << QSizeF(800, 600) << 16.0;
        // Text follows the width alone: 16 × 1200 / 800 = 24, although the height is still the
        // design's 600.
        QTest::newRow("text grows with the width") << "text" << 16.0 << QSizeF(1200, 600) << 24.0;
        // The root's screen-size adapter, designed for 375 by 830.
        QTest::newRow("adapter text 1000x750")
            << "adapter text" << 15.0 << QSizeF(1000, 750) << 15.0 * 750.0 / 830.0;
        // The height of 576 is raised to 700 before scaling: 83 × 700 / 830 = 70.
        QTest::newRow("adapter height below 700 scales as 700")
            << "adapter height" << 83.0 << QSizeF(768, 576) << 70.0;
        QTest::newRow("adapter width") << "adapter width" << 375.0 << QSizeF(768, 576) << 768.0;
        // The width scale is 375 / 375 = 1 and the height scale 1660 / 830 = 2; the smaller one
        // leaves the 10 as it is.
        QTest::newRow("adapter text follows the smaller scale")
            << "adapter text" << 10.0 << QSizeF(375, 1660) << 10.0;
    }
    void sizeHelpersScaleDesignValues() {
        QFETCH(QString, helper);
        QFETCH(double, x);
        QFETCH(QSizeF, window);
        QFETCH(double, expected);
        // Through a real widget: the helpers read the size of the context's window.
        QWidget top;
        top.resize(window.toSize());
        // The child is not resized, so a helper that measured the widget it is given, and not the
        // window around it, would miss the expected values. The parent deletes it.
        auto* child = new QWidget(&top);
        const ScreenAdapter adapter = ScreenAdapter::of(child);
        // The last branch takes every name not matched before it, so a new helper needs its own
        // branch ahead of it.
        const double got = helper == "width"            ? theme_default::screenAwareWidth(x, child)
                           : helper == "height"         ? theme_default::screenAwareSize(x, child)
                           : helper == "text"           ? theme_default::textAwareSize(x, child)
                           : helper == "adapter width"  ? adapter.width(x)
                           : helper == "adapter height" ? adapter.height(x)
                                                        : adapter.text(x);
        // The adapter rows divide by 830, which gives no exact binary fraction, hence a tolerance
        // in place of equality.
        QVERIFY2(std::abs(got - expected) < 1e-9, qPrintable(QString::number(got)));
    }

    // The height scale, 750 / 830 or about 0.904, is the smaller one. The product of about 13.554
    // is rounded to 1355 hundredths so that it can be compared with a two-decimal literal.
    void adapterExampleFromTheDesign() {
        // 15 × min(1000 / 375, 750 / 830): about 13.55.
        QCOMPARE(std::round(ScreenAdapter(QSizeF(1000, 750)).text(15) * 100) / 100, 13.55);
    }

    // With neither a widget nor plug-ins the value comes back unscaled. Once the fake window
    // manager reports 1600 by 1200, both scales are 2 (1600 / 800 and 1200 / 600), so 100 becomes
    // 200.
    void withoutAContextTheMainWindowDecides() {
        fakes::FakePlugins plugins;
        plugins.windowManager.currentSize = QSizeF(1600, 1200);
        QCOMPARE(theme_default::screenAwareWidth(100, nullptr), 100.0);  // design size
        context->setPlugins(&plugins.registry);
        QCOMPARE(theme_default::screenAwareWidth(100, nullptr), 200.0);
        QCOMPARE(theme_default::screenAwareSize(100, nullptr), 200.0);
    }

    void windowSize_data() {
        QTest::addColumn<Stored>("width");
        QTest::addColumn<Stored>("height");
        QTest::addColumn<QSizeF>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The defaults come from the logical width of 1280 that the test passes: 0.6 × 1280 = 768
        // and 0.45 × 1280 = 576.
        QTest::newRow("first start") << none() << none() << QSizeF(768, 576);
        QTest::newRow("stored size") << number(1000) << number(700) << QSizeF(1000, 700);
        // The missing height is the default of 576, not one derived from the stored width, which
        // at the same proportions would be 750.
        QTest::newRow("width only: height from the view")
            << number(1000) << none() << QSizeF(1000, 576);
        QTest::newRow("height only") << none() << number(500) << QSizeF(768, 500);
        QTest::newRow("text is not a size") << text() << number(500) << QSizeF(768, 500);
        // Values no window can have count as absent and are replaced.
        QTest::newRow("zero width") << number(0) << number(700) << QSizeF(768, 700);
        // Zero and negative sizes are replaced by the default, not raised to the minimum: a height
        // of -5 gives 576, while the 1 by 1 row below gives 400 by 300.
        QTest::newRow("negative height") << number(1000) << number(-5) << QSizeF(1000, 576);
        QTest::newRow("not a number") << number(nan) << number(nan) << QSizeF(768, 576);
        // Infinity is likewise treated as absent. Clamping it would have given the screen's 1920
        // for the width.
        QTest::newRow("infinite") << number(inf) << number(-inf) << QSizeF(768, 576);
        // Sizes no screen holds, or no interface fits in, are clamped (the screen is 1920x1080).
        QTest::newRow("far beyond the screen") << number(1e8) << number(1e8) << QSizeF(1920, 1080);
        // The two sides are clamped separately, so cutting the width to 1920 leaves the height at
        // 700 and the proportions change.
        QTest::newRow("wider than the screen") << number(2500) << number(700) << QSizeF(1920, 700);
        QTest::newRow("one by one pixel") << number(1) << number(1) << QSizeF(400, 300);
        QTest::newRow("below the minimum height")
            << number(1000) << number(120.5) << QSizeF(1000, 300);
    }
    void windowSize() {
        QFETCH(Stored, width);
        QFETCH(Stored, height);
        QFETCH(QSizeF, expected);
        PrefsStore& prefs = *context->prefs();
        store(prefs, "window_width", width);
        store(prefs, "window_height", height);

        // The first argument is the logical width that the defaults derive from, the second the
        // screen that limits the result. The preferences must be stored before this call, since it
        // reads them and writes the outcome back.
        theme_default::initWindowSize(1280.0, QSizeF(1920, 1080));

        QCOMPARE(theme_default::logicalWidth, 1280.0);
        QCOMPARE(QSizeF(theme_default::windowWidth, theme_default::windowHeight), expected);
        // Written back on every start, so a mended value is stored as its replacement.
        QCOMPARE(prefs.getDouble("window_width"), std::optional<double>(expected.width()));
        QCOMPARE(prefs.getDouble("window_height"), std::optional<double>(expected.height()));
    }

    void windowSizeChosenAtFirstStartStays() {
        TempDataHome home;
        // A store on disk is needed here, because the check below watches the file itself.
        const QString path = QDir(home.path()).filePath("zent/shared_preferences.json");
        context->setPrefs(PrefsStore::open(path));
        QWidget view;
        view.resize(1280, 720);
        // This overload takes the logical width from the widget: 1280 gives the same 768 by 576 as
        // the numeric one.
        theme_default::initWindowSize(&view);
        QCOMPARE(QSizeF(theme_default::windowWidth, theme_default::windowHeight), QSizeF(768, 576));

        // A later start on another display keeps the stored size, and does not write the file
        // again for it (every write replaces the file: a new one has another inode).
        const auto inode = [&path] {
            struct stat st {};
            // A failed stat yields 0, which the check below rejects. Otherwise a file that was
            // never written would compare equal to itself and the test would pass.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t written = inode();
        QVERIFY(written != 0);
        // Opening the path again makes the second start depend on what the first one left on disk,
        // not on values kept in memory.
        context->setPrefs(PrefsStore::open(path));
        // A logical width of 1920 would by default give 1152 by 864, so the unchanged 768 by 576
        // can only come from the store.
        theme_default::initWindowSize(1920.0, QSizeF(1920, 1080));
        QCOMPARE(QSizeF(theme_default::windowWidth, theme_default::windowHeight), QSizeF(768, 576));
        QCOMPARE(inode(), written);

        // Without a store the defaults hold and nothing is written.
        context->setPrefs(nullptr);
        // With no store to consult, the size is again 0.6 and 0.45 of the logical width: 600 by
        // 450.
        theme_default::initWindowSize(1000.0, QSizeF(1920, 1080));
        QCOMPARE(QSizeF(theme_default::windowWidth, theme_default::windowHeight), QSizeF(600, 450));
    }

    void clampedWindowSize_data() {
        QTest::addColumn<QSizeF>("wanted");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QSizeF>("expected");
        const QSizeF fullHd(1920, 1080);
        QTest::newRow("fits") << QSizeF(768, 576) << fullHd << QSizeF(768, 576);
        QTest::newRow("the screen's size") << fullHd << fullHd << fullHd;
        QTest::newRow("huge") << QSizeF(1e8, 1e8) << fullHd << fullHd;
        QTest::newRow("taller than the screen") << QSizeF(800, 5000) << fullHd << QSizeF(800, 1080);
        QTest::newRow("tiny") << QSizeF(1, 1) << fullHd << QSizeF(400, 300);
        QTest::newRow("zero") << QSizeF(0, 0) << fullHd << QSizeF(400, 300);
        // The screen wins over the minimum: the width of 1 would be raised to 400, but the screen
        // holds just 320, and the height is cut to 240.
        QTest::newRow("screen below the minimum")
            << QSizeF(1, 1e8) << QSizeF(320, 240) << QSizeF(320, 240);
        // A default QSizeF is invalid, which stands for an unknown screen. The upper bound is then
        // 8192, while the minimum height of 300 still applies.
        QTest::newRow("screen not known") << QSizeF(1e8, 1) << QSizeF() << QSizeF(8192, 300);
    }
    void clampedWindowSize() {
        QFETCH(QSizeF, wanted);
        QFETCH(QSizeF, screen);
        QFETCH(QSizeF, expected);
        QCOMPARE(theme_default::clampWindowSize(wanted, screen), expected);
    }

    // The screen comes from the screen-info plug-in when there is one.
    void windowSizeBoundByTheReportedScreen() {
        fakes::FakePlugins plugins;
        plugins.screen.size = QSizeF(1366, 768);
        context->setPlugins(&plugins.registry);
        // Only the width is stored. It is cut to the reported 1366, and the height falls back to
        // 0.45 × 1280 = 576, which fits in 768.
        context->prefs()->setDouble("window_width", 1e8);
        QWidget view;
        view.resize(1280, 720);
        theme_default::initWindowSize(&view);
        QCOMPARE(QSizeF(theme_default::windowWidth, theme_default::windowHeight),
                 QSizeF(1366, 576));
        QCOMPARE(context->prefs()->getDouble("window_width"), std::optional<double>(1366));
        // The fake plug-ins end with this function but the context lives on until cleanup, so the
        // pointer to their registry is withdrawn first.
        context->setPlugins(nullptr);
    }

    void themeDecision_data() {
        QTest::addColumn<bool>("isPaid");
        QTest::addColumn<std::optional<QString>>("isAutoTheme");
        QTest::addColumn<std::optional<bool>>("isdark");
        QTest::addColumn<bool>("platform");
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("auto_");
        using S = std::optional<QString>;
        using B = std::optional<bool>;
        const S manual(QStringLiteral("manual"));
        // An unpaid user gets the light theme whatever is stored and whatever the platform shows.
        // The auto_ column still follows the stored preference alone, so it is true in the next
        // row although the mode is light.
        QTest::newRow("free user who chose dark stays light")
            << false << manual << B(true) << true << ThemeMode::light << false << false;
        QTest::newRow("free user on a dark platform stays light")
            << false << S() << B() << true << ThemeMode::light << false << true;
        // In automatic mode the theme mode stays at system, and isDark carries the platform's
        // present state.
        QTest::newRow("paid, automatic, platform dark")
            << true << S() << B() << true << ThemeMode::system << true << true;
        QTest::newRow("paid, automatic, platform light")
            << true << S() << B() << false << ThemeMode::system << false << true;
        QTest::newRow("paid, chose dark")
            << true << manual << B(true) << false << ThemeMode::dark << true << false;
        QTest::newRow("paid, chose light")
            << true << manual << B(false) << true << ThemeMode::light << false << false;
        QTest::newRow("paid, manual without a choice")
            << true << manual << B() << true << ThemeMode::light << false << false;
        // Only the text "manual" ends the automatic theme. With any other value the stored isdark
        // is ignored: false here, yet the result is dark like the platform.
        QTest::newRow("another value keeps the automatic theme")
            << true << S("auto") << B(false) << true << ThemeMode::system << true << true;
    }
    void themeDecision() {
        QFETCH(bool, isPaid);
        QFETCH(std::optional<QString>, isAutoTheme);
        QFETCH(std::optional<bool>, isdark);
        QFETCH(bool, platform);
        QFETCH(ThemeMode, mode);
        QFETCH(bool, dark);
        QFETCH(bool, auto_);
        paid = isPaid;
        platformDark = platform;
        // An empty optional leaves its key out of the store, which is a different case from a
        // stored "auto" or false.
        if (isAutoTheme) {
            context->prefs()->setString("isAutoTheme", *isAutoTheme);
        }
        if (isdark) {
            context->prefs()->setBool("isdark", *isdark);
        }
        SystemController& system = makeSystemController();
        system.getTheme();
        QCOMPARE(system.themeMode.get(), mode);
        QCOMPARE(system.isDark.get(), dark);
        QCOMPARE(system.autoTheme.get(), auto_);
        // Compares addresses, so the current colours must be the very light or dark object, not an
        // equal copy. The cast gives both arms of the conditional one pointer type.
        QCOMPARE(&ThemeDynamic::color(),
                 dark ? static_cast<const ThemeDefaultConfig*>(&ThemeDynamic::darkColor())
                      : &ThemeDynamic::lightColor());
    }

    // Despite its name, toggleTheme does not flip anything here: it makes the controller decide
    // again from the store and the paid state. The stored choice is set once, so the last step
    // also shows that the unpaid period did not erase it.
    void darkChoiceFollowsThePaidState() {
        SystemController& system = makeSystemController();
        context->prefs()->setString("isAutoTheme", "manual");
        context->prefs()->setBool("isdark", true);
        paid = true;
        ThemeManager().toggleTheme();
        QCOMPARE(system.themeMode.get(), ThemeMode::dark);
        paid = false;  // the subscription ended
        ThemeManager().toggleTheme();
        QCOMPARE(system.themeMode.get(), ThemeMode::light);
        QVERIFY(!system.isDark.get());
        paid = true;  // renewed: the stored choice comes back
        ThemeManager().toggleTheme();
        QCOMPARE(system.themeMode.get(), ThemeMode::dark);
        QVERIFY(system.isDark.get());
    }

    // With a store, a paid user without preferences on a dark platform would get isDark true. It
    // stays false here, which shows that getTheme leaves the state alone when there is no store.
    void withoutAPreferenceStoreTheThemeStays() {
        SystemController& system = makeSystemController();
        paid = true;
        platformDark = true;
        context->setPrefs(nullptr);
        system.getTheme();
        QCOMPARE(system.themeMode.get(), ThemeMode::system);
        QVERIFY(!system.isDark.get());
    }

    // Unlike getTheme, a brightness change sets an explicit dark or light mode. Rows that expect
    // system are those where the call must change nothing, system being the controller's initial
    // mode.
    void platformBrightnessChange_data() {
        QTest::addColumn<bool>("isPaid");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("free user") << false << false << true << ThemeMode::system << false;
        QTest::newRow("paid, automatic, to dark")
            << true << false << true << ThemeMode::dark << true;
        // isDark is false before and after, so the change from system to light is what proves that
        // the event was handled.
        QTest::newRow("paid, automatic, to light")
            << true << false << false << ThemeMode::light << false;
        QTest::newRow("paid, manual: nothing changes")
            << true << true << true << ThemeMode::system << false;
    }
    void platformBrightnessChange() {
        QFETCH(bool, isPaid);
        QFETCH(bool, manual);
        QFETCH(bool, toDark);
        QFETCH(ThemeMode, mode);
        QFETCH(bool, dark);
        SystemController& system = makeSystemController();
        paid = isPaid;
        // Sets the controller's value directly; this test stores no preference and does not call
        // getTheme.
        system.autoTheme.set(!manual);
        system.onPlatformBrightnessChanged(toDark);
        QCOMPARE(system.themeMode.get(), mode);
        QCOMPARE(system.isDark.get(), dark);
    }

    void systemLanguageFollowsTheCatalogue() {
        QString name = QStringLiteral("en_US");
        // The callback reads the local variable by reference, so assigning name later changes what
        // the controller is told. The first check shows that construction already fetches the
        // language.
        SystemController& system = context->registry().emplace<SystemController>(
            "SystemController", SystemController::Sources{.localeName = [&] { return name; }});
        QCOMPARE(system.systemLang.get(), QStringLiteral("en_US"));
        name = QStringLiteral("zh_Hans_CN");
        // Assigning name alone does not notify the controller; it has to fetch the language again,
        // and runTask runs that task before the next check.
        testing_support::runTask(system.getSystemLang());
        QCOMPARE(system.systemLang.get(), QStringLiteral("zh_Hans_CN"));
    }

    void themesCarryTheirColoursAndScaleText() {
        const theme_default::Theme light = theme_default::lightTheme(QSizeF(800, 600));
        const theme_default::Theme dark = theme_default::darkTheme(QSizeF(800, 600));
        QCOMPARE(light.palette.color(QPalette::Highlight), QColor("#6C91E9"));
        QCOMPARE(dark.palette.color(QPalette::Highlight), QColor("#6C91E9"));
        QCOMPARE(light.palette.color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(light.palette.color(QPalette::AlternateBase), QColor("#F1F2F6"));
        QCOMPARE(light.palette.color(QPalette::WindowText), QColor("#484848"));
        QCOMPARE(dark.palette.color(QPalette::Window), QColor("#1B222E"));
        QCOMPARE(dark.palette.color(QPalette::Base), QColor("#2E384A"));
        // Lightness runs from 0 to 255, so this asks for near-white text without fixing its exact
        // colour.
        QVERIFY(dark.palette.color(QPalette::WindowText).lightness() > 200);
        const theme_default::Theme wide = theme_default::lightTheme(QSizeF(1600, 600));
        // The width goes from 800 to 1600 at the same height, so the text scale goes from 1 to 2.
        QCOMPARE(wide.text.bodyLarge.pixelSize(), 2 * light.text.bodyLarge.pixelSize());
        QCOMPARE(ThemeDynamic::lightColor().unreadCardColor, QColor("#FFF9D8"));
        QCOMPARE(ThemeDynamic::darkColor().unreadCardColor, QColor("#2E384A"));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included here, after the class.
ZENT_TEST_MAIN(ThemeTest)
#include "test_theme.moc"
