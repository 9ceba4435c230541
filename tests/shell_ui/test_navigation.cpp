/*
 * Tests page navigation and a handful of helper functions with Qt Test, using fake plugins and a
 * manual clock in place of the real services. Before each test a new context is built, and the
 * widget controller's hooks become lambdas that append to one shared list, so a test can compare
 * which calls were made and in which order. Page changes are read back from the home controller's
 * pageIndex. A slot ending in _data supplies the rows for the slot of the same name, and init()
 * and cleanup() run around each row, so no state carries over between rows.
 */
#include "app/lang/translation_service.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/shared/logger.h"
#include "app/shared/misc.h"
#include "app/theme/device_type.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/test_env.h"

#include <QListWidget>
#include <QLocale>
#include <QScrollBar>

#include <qcoro/qcorotimer.h>

#include "vuraze/types/common.pb.h"

#include <memory>

using namespace std::chrono_literals;
using testing_support::ConsoleCapture;
using testing_support::waitUntil;

class NavigationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fakes::FakePlugins> plugins;
    // Holds a raw pointer to the registry inside plugins, so it is declared after plugins and is
    // destroyed first.
    std::unique_ptr<AppContext> context;
    QStringList calls;
    // The hook reads this when it is called, so a test can still change it after init().
    bool productsEmpty = true;
    bool refreshDone = false;

    HomeController& home() { return controller<HomeController>(); }
    WidgetController& widgets() { return controller<WidgetController>(); }

private slots:
    void init() {
        calls.clear();
        productsEmpty = true;
        refreshDone = false;
        plugins = std::make_unique<fakes::FakePlugins>();
        context = std::make_unique<AppContext>(std::make_unique<ManualClock>());
        context->setPlugins(&plugins->registry);
        context->registry().emplace<HomeController>("HomeController");
        context->registry().emplace<ScrollsController>("ScrollsController");
        WidgetController::Hooks hooks;
        hooks.initGetProduct = [this] { calls << "initGetProduct"; };
        hooks.initGetPaymentMethod = [this] { calls << "initGetPaymentMethod"; };
        hooks.productsEmpty = [this] { return productsEmpty; };
        // The user refresh answers a little later, as the service would.
        hooks.refreshUserInfo = [this]() -> QCoro::Task<> {
            // Logged before the coroutine suspends, so a caller sees this entry at once, while
            // refreshDone turns true only after the sleep. The captured this lives in the lambda,
            // not in the coroutine frame, so the hook must outlive the 20 ms wait.
            calls << "refreshUserInfo";
            co_await QCoro::sleepFor(20ms);
            refreshDone = true;
        };
        hooks.clearVipExpired = [this] { calls << "clearVipExpired"; };
        hooks.refreshVoucherOverview = [this] { calls << "refreshVoucherOverview"; };
        hooks.refreshAllPromotions = [this] { calls << "refreshAllPromotions"; };
        hooks.setVoucherSelectMode = [this](bool on) {
            // The bool is formatted as a number: false gives "selectMode 0", true gives
            // "selectMode 1".
            calls << QStringLiteral("selectMode %1").arg(on);
        };
        context->registry().emplace<WidgetController>("WidgetController", hooks);
        // None of the navigation tests expects 7 as its target page, so a handler that leaves the
        // index alone fails.
        home().pageIndex.set(7);
    }
    void cleanup() {
        // The context goes first because it still points at the registry owned by plugins.
        context.reset();
        plugins.reset();
    }

    void vipPageWithOrWithoutContext_data() {
        QTest::addColumn<bool>("withContext");
        QTest::newRow("with a context") << true;
        QTest::newRow("without a context") << false;
    }
    void vipPageWithOrWithoutContext() {
        QFETCH(bool, withContext);
        QWidget page;
        QListWidget list;
        for (int i = 0; i < 200; ++i) {
            list.addItem(QString::number(i));
        }
        // A small, visible list with 200 rows gets a scroll range well above 50. Without that
        // range setValue(50) would be clamped to 0, and the final check would pass even if nothing
        // scrolled back to the top.
        list.resize(200, 100);
        list.show();
        controller<ScrollsController>().vipScrollController.attach(&list);
        list.verticalScrollBar()->setValue(50);

        widgets().goToVIPPage(withContext ? &page : nullptr);

        QCOMPARE(home().pageIndex.get(), 1);
        QCOMPARE(calls, (QStringList{"initGetProduct", "initGetPaymentMethod"}));
        QCOMPARE(list.verticalScrollBar()->value(), 0);
    }

    void accountPage() {
        widgets().goToUserPage(nullptr);
        QCOMPARE(home().pageIndex.get(), 3);
        // The whole list is compared, so an extra hook call fails the test as well as a missing
        // one.
        QCOMPARE(calls, QStringList{"refreshVoucherOverview"});
    }

    void homePageAfterTheUserRefresh_data() {
        QTest::addColumn<bool>("noProducts");
        QTest::addColumn<QStringList>("expected");
        // Products are requested only when there are none, and after the expired state has been
        // cleared.
        QTest::newRow("no products yet")
            << true << QStringList{"refreshUserInfo", "clearVipExpired", "initGetProduct"};
        QTest::newRow("products loaded")
            << false << QStringList{"refreshUserInfo", "clearVipExpired"};
    }
    void homePageAfterTheUserRefresh() {
        QFETCH(bool, noProducts);
        QFETCH(QStringList, expected);
        productsEmpty = noProducts;
        // The task starts running at once and returns here at its first suspension, inside the
        // hook's sleep, which lets the state halfway through be checked.
        auto task = widgets().goToHomePage(nullptr);
        // The page changes only once the user has been refreshed.
        QCOMPARE(home().pageIndex.get(), 7);
        QCOMPARE(calls, QStringList{"refreshUserInfo"});
        // The sleep ends through a Qt timer, so the task can finish only while events are being
        // processed.
        QVERIFY(waitUntil([&] { return task.isReady(); }));
        QVERIFY(refreshDone);
        QCOMPARE(home().pageIndex.get(), 0);
        QCOMPARE(calls, expected);
    }

    void voucherPageMode_data() {
        QTest::addColumn<BottomNavIndex>("origin");
        QTest::addColumn<QString>("mode");
        QTest::newRow("from home: view mode, selection cleared")
            << BottomNavIndex::home << "selectMode 0";
        QTest::newRow("from the subscription page: select mode")
            << BottomNavIndex::vip << "selectMode 1";
    }
    void voucherPageMode() {
        QFETCH(BottomNavIndex, origin);
        QFETCH(QString, mode);
        widgets().goToVoucherPage(nullptr, origin);
        QCOMPARE(home().pageIndex.get(), 20);
        // The selection mode has to be set before the promotions are refreshed; the page is 20 for
        // either origin.
        QCOMPARE(calls, (QStringList{mode, "refreshAllPromotions"}));
    }

    void deviceType_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<int>("type");
        QTest::newRow("599.5 wide") << QSizeF(599.5, 800) << 1;
        QTest::newRow("600 wide") << QSizeF(600, 800) << 2;
        // The shorter side decides, with 600 already counting as type 2: 1280 x 590 gives 590 and
        // type 1, while 1280 x 720 gives 720 and type 2.
        QTest::newRow("short window") << QSizeF(1280, 590) << 1;
        QTest::newRow("desktop window") << QSizeF(768, 576) << 1;
        QTest::newRow("large window") << QSizeF(1280, 720) << 2;
    }
    void deviceType() {
        QFETCH(QSizeF, window);
        QFETCH(int, type);
        plugins->windowManager.currentSize = window;
        QCOMPARE(misc::getDeviceType(), type);
        QCOMPARE(misc::isMobile().get(), type == 1);
    }

    void launchUrlOnlyWhatCanBeOpened() {
        misc::launchUrl("mailto:support@zent.example");
        QCOMPARE(plugins->urls.launched, QList<QUrl>{QUrl("mailto:support@zent.example")});
        // With opening refused, the second address must not be added, so the count stays at 1.
        plugins->urls.canOpen = false;
        misc::launchUrl("https://zent.example");
        QCOMPARE(plugins->urls.launched.size(), 1);
    }

    void currentTimeInMicroseconds() {
        // The cast holds because init() gave the context a ManualClock.
        auto& clock = static_cast<ManualClock&>(appClock());
        clock.setWallMs(1'700'000'000'123);
        QCOMPARE(misc::getCurrentTime(), Q_INT64_C(1'700'000'000'123'000));
    }

    void flagFromALocalFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("jp.png");
        // Unequal sides make a swapped width and height show up.
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        ConsoleCapture console;
        QCOMPARE(Base().getFlag(path).size(), QSize(4, 3));
        QVERIFY(Base().getFlag(dir.filePath("missing.png")).isNull());
        QCOMPARE(console.lines().first(), "flag addr: " + path);
    }

    void deviceLocaleIndex_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("error");
        QTest::newRow("en-US") << "en-US" << 0 << false;
        QTest::newRow("zh-Hans-CN") << "zh-Hans-CN" << 1 << false;
        // The script outranks the region: zh-Hans-HK gives 1, while zh-HK without a script gives
        // 2.
        QTest::newRow("zh-Hans-HK") << "zh-Hans-HK" << 1 << false;
        QTest::newRow("zh-Hans") << "zh-Hans" << 1 << false;
        QTest::newRow("zh-CN") << "zh-CN" << 1 << false;
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << 2 << false;
        QTest::newRow("zh-HK") << "zh-HK" << 2 << false;
        QTest::newRow("zh-TW") << "zh-TW" << 2 << false;
        QTest::newRow("zh-MO") << "zh-MO" << 0 << false;
        QTest::newRow("fr-FR") << "fr-FR" << 0 << false;
        // A language with neither script nor region still yields 0, but also logs an error.
        QTest::newRow("bare en") << "en" << 0 << true;
        QTest::newRow("bare zh") << "zh" << 0 << true;
    }
    void deviceLocaleIndex() {
        QFETCH(QString, tag);
        QFETCH(int, index);
        QFETCH(bool, error);
        testing_support::setDeviceLocale(tag);
        ConsoleCapture console;
        QCOMPARE(translation_service::getLocal(), index);
        // Rows without an error must print nothing at all.
        QCOMPARE(console.lines(), error ? QStringList{"local is error"} : QStringList{});
    }

    // The locale a scene pins is its own: the next context tells the system's again.
    void deviceLocaleEndsWithItsContext() {
        testing_support::setDeviceLocale(QStringLiteral("zh-HK"));
        QCOMPARE(translation_service::deviceLocaleTag(), QStringLiteral("zh-HK"));
        // Assigning directly would construct the new context while the old one still existed, so
        // the old one is released first.
        context.reset();
        context = std::make_unique<AppContext>(std::make_unique<ManualClock>());
        // QLocale writes names such as en_US, while the tags here use hyphens.
        QCOMPARE(translation_service::deviceLocaleTag(),
                 QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-')));
    }

    void localizedName_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected");
        const QList<int> all{0, 1, 2};
        QTest::newRow("English") << "en-US" << all << "Japan";
        QTest::newRow("Simplified") << "zh-CN" << all << "日本 (S)";
        QTest::newRow("Traditional") << "zh-TW" << all << "日本 (T)";
        // A missing translation falls back to key 0, English; if that is missing too, the result
        // is empty, even when another language is present.
        QTest::newRow("only English, Simplified device") << "zh-CN" << QList<int>{0} << "Japan";
        QTest::newRow("only English, Traditional device") << "zh-HK" << QList<int>{0} << "Japan";
        QTest::newRow("neither the device's nor English") << "en-US" << QList<int>{2} << "";
    }
    void localizedName() {
        QFETCH(QString, tag);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        testing_support::setDeviceLocale(tag);
        const char* texts[] = {"Japan", "日本 (S)", "日本 (T)"};
        vuraze::types::LocaleName name;
        // Each key is also an index into texts, so rows must stay within 0 to 2.
        for (int key : keys) {
            (*name.mutable_names())[key] = texts[key];
        }
        QCOMPARE(translation_service::getLocalName(name), expected);
    }

    // Logger output is deferred, so the direct print made last appears first, and the two deferred
    // lines keep their own order.
    void routerLogLineComesAfterTheCurrentTask() {
        ConsoleCapture console;
        Logger::write("Navigator push /navigation_rail");
        Logger::write("route failed", true);
        console::printLine("printed right after");
        QVERIFY(waitUntil([&] { return console.lines().size() == 3; }));
        QCOMPARE(console.lines(),
                 (QStringList{"printed right after",
                              "** Navigator push /navigation_rail. isError: [false]",
                              "** route failed. isError: [true]"}));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
ZENT_TEST_MAIN(NavigationTest)
#include "test_navigation.moc"
