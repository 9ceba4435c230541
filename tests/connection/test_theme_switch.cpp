// The theme on the desktop frame against the fixture service, with the application root and
// its style sheets: the saved theme shows from the start, and a change of it (on the theme page,
// or the platform's mode while the theme follows it) recolours the home page and its start
// button wherever the frame shows them: in the page area, in the side panel, and after a move
// from one to the other.
#include "app/l10n/app_locale.h"
#include "app/main/init_controller.h"
#include "app/main/my_app.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/views/home.h"
#include "app/pages/views/navigation_rail.h"
#include "app/pages/views/widgets/start_button.h"
#include "app/routes/router.h"
#include "app/theme/theme_default.h"
#include "tests/connection/connection_scene.h"

#include "l10n.h"

#include <QLabel>
#include <QPushButton>

using namespace connection_test;
using testing_support::waitUntil;

namespace {

qint64 days(int n) {
    return qint64(n) * 86400;
}

// The saved choice of the theme page: "dark", "light", or "" (none: the theme follows the
// platform).
void saveTheme(const QString& saved) {
    if (saved.isEmpty()) {
        return;
    }
    PrefsStore& prefs = *AppContext::current().prefs();
    prefs.setString(QStringLiteral("isAutoTheme"), QStringLiteral("manual"));
    prefs.setBool(QStringLiteral("isdark"), saved == QLatin1String("dark"));
}

// The running client: a subscriber signed in, the platform's mode as the test sets it, and the
// application root with the desktop frame in it.
struct Frame {
    Scene scene;
    bool platformDark = false;
    std::unique_ptr<MyApp> root;

    Frame(const QString& saved, bool platformIsDark) : platformDark(platformIsDark) {
        // The app's pauses and timers keep to the scene's clock, which stands but where the test
        // moves it: none outlives the scene.
        scene.clock.drivePauses();
        controller<SystemController>().setPlatformIsDarkSource([this] { return platformDark; });
        saveTheme(saved);
        scene.startMirrors();
        scene.followNodeConf();
        scene.signIn(user(types::COMBO_B, scene.clock.wallSeconds() + days(30)));
        init_controller::appInitialized().set(false);  // the frame is opened by the test
        root = std::make_unique<MyApp>();
        root->resize(1100, 700);
        root->findChild<Router*>()->pushReplacementNamed(QStringLiteral("/navigation_rail"));
        root->show();
        if (!QTest::qWaitForWindowExposed(root.get())) {
            throw std::runtime_error("the window was not shown");
        }
        // The home page's opening refreshes the user, which learns the subscriber's level once
        // the service's pushed user has had its second to arrive.
        using namespace std::chrono_literals;
        if (!testing_support::pauseUnderWay(scene.clock, 1s)) {
            throw std::runtime_error("the user was not refreshed");
        }
        scene.clock.advance(1000);
        if (!waitUntil([this] { return scene.users.isPaid.get(); })) {
            throw std::runtime_error("the subscriber's level was not learnt");
        }
    }

    HomeView* home() const { return root->findChild<HomeView*>(QStringLiteral("HomeView")); }
    QWidget* find(const char* name) const {
        return root->findChild<QWidget*>(QString::fromLatin1(name));
    }
    // Opens a page and waits until the frame shows the home page where that page has it.
    void goTo(int page) {
        scene.home.pageIndex.set(page);
        const QString place =
            page == PageIndex::home ? QStringLiteral("pageArea") : QStringLiteral("homePanel");
        if (!waitUntil([&] {
                return home() != nullptr && home()->isVisible() &&
                       home()->parentWidget()->objectName() == place;
            })) {
            throw std::runtime_error("the home page did not move");
        }
    }
    void platformSwitches(bool dark) {
        platformDark = dark;
        controller<SystemController>().onPlatformBrightnessChanged(dark);
    }
};

// What is wrong with the home page's colours as they are drawn, or "" when every checked part
// is in the theme's colours: the page's own background, the start button's corner (the page
// colour it paints its glow on), and the text of a tile's title.
QString wrongColours(const Frame& frame, bool dark) {
    HomeView* home = frame.home();
    if (home == nullptr || !home->isVisible()) {
        return QStringLiteral("no home page shown");
    }
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    const QImage drawn = home->grab().toImage();
    const QPoint button = home->startButton()->geometry().topLeft();
    QStringList wrong;
    const auto check = [&](const char* what, const QColor& got, const QColor& wanted) {
        if (got.rgb() != wanted.rgb()) {
            wrong << QStringLiteral("%1 %2 instead of %3")
                         .arg(QLatin1String(what), got.name(), wanted.name());
        }
    };
    check("page", drawn.pixelColor(3, drawn.height() / 2), colours.background);
    check("start button", drawn.pixelColor(button + QPoint(2, 2)), colours.background);
    const auto* title = home->findChild<QLabel*>(QStringLiteral("serversTileTitle"));
    check("tile title", title->palette().color(QPalette::WindowText), colours.text);
    return wrong.join(QStringLiteral(", "));
}

// A few turns of the event loop: the redraws and restyles a change has queued have run.
void settleTurns() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

// The rows of a change: to the dark theme from the light one, and back.
void toEitherTheme() {
    QTest::addColumn<bool>("to");
    QTest::newRow("to dark") << true;
    QTest::newRow("to light") << false;
}

}  // namespace

// The home page comes to the theme's colours and stays in them once the change has settled.
#define EXPECT_COLOURS(frame, dark)                         \
    do {                                                    \
        QTRY_COMPARE(wrongColours(frame, dark), QString()); \
        settleTurns();                                      \
        QCOMPARE(wrongColours(frame, dark), QString());     \
    } while (false)

class ThemeSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }
    void cleanup() { closeCards(); }

    // The theme at start: the saved choice, or the platform's mode where none is saved. The
    // subscriber's level is known only after the first theme reads; the theme follows it.
    void themeAtStart_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark saved") << "dark" << false << true;
        QTest::newRow("light saved, platform dark") << "light" << true << false;
        QTest::newRow("none saved, platform dark") << "" << true << true;
        QTest::newRow("none saved, platform light") << "" << false << false;
    }
    void themeAtStart() {
        QFETCH(QString, saved);
        QFETCH(bool, platformDark);
        QFETCH(bool, dark);
        Frame frame(saved, platformDark);
        QTRY_COMPARE(controller<SystemController>().isDark.get(), dark);
        EXPECT_COLOURS(frame, dark);
        // Still so beside another page.
        frame.goTo(PageIndex::account);
        EXPECT_COLOURS(frame, dark);
    }

    // A change of the theme while the home page fills the page area (the platform's mode, the
    // theme following it), then the page moved to the side panel and back.
    void changeInThePageArea_data() { toEitherTheme(); }
    void changeInThePageArea() {
        QFETCH(bool, to);
        Frame frame(QString(), !to);
        EXPECT_COLOURS(frame, !to);
        frame.platformSwitches(to);
        EXPECT_COLOURS(frame, to);
        frame.goTo(PageIndex::account);
        EXPECT_COLOURS(frame, to);
        frame.goTo(PageIndex::home);
        EXPECT_COLOURS(frame, to);
    }

    // A choice on the theme page while the home page stands in the side panel beside it, then
    // the panel closed (the page back in the page area) and opened again.
    void changeInTheSidePanel_data() { toEitherTheme(); }
    void changeInTheSidePanel() {
        QFETCH(bool, to);
        Frame frame(to ? QStringLiteral("light") : QStringLiteral("dark"), false);
        EXPECT_COLOURS(frame, !to);
        frame.goTo(PageIndex::tabletTheming);
        EXPECT_COLOURS(frame, !to);
        QTest::mouseClick(frame.find(to ? "radio-dark" : "radio-light"), Qt::LeftButton);
        EXPECT_COLOURS(frame, to);
        QTest::mouseClick(frame.find("collapseTab"), Qt::LeftButton);
        QTRY_COMPARE(frame.scene.home.pageIndex.get(), int(PageIndex::home));
        EXPECT_COLOURS(frame, to);
        frame.goTo(PageIndex::account);
        EXPECT_COLOURS(frame, to);
    }

    // The theme read by the home page's opening, as the frame moves it, changes: the restyle of
    // the move and that of the theme land in one turn (the saved choice is changed behind the
    // running client, so only the opening's read finds it).
    void changeAsThePageMoves_data() { toEitherTheme(); }
    void changeAsThePageMoves() {
        QFETCH(bool, to);
        const auto saved = [](bool dark) {
            return dark ? QStringLiteral("dark") : QStringLiteral("light");
        };
        Frame frame(saved(!to), false);
        EXPECT_COLOURS(frame, !to);
        saveTheme(saved(to));
        frame.goTo(PageIndex::account);
        EXPECT_COLOURS(frame, to);
        saveTheme(saved(!to));
        frame.goTo(PageIndex::home);
        EXPECT_COLOURS(frame, !to);
    }
};

ZENT_TEST_MAIN(ThemeSwitchTest)
#include "test_theme_switch.moc"
