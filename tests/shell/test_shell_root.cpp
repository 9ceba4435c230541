// The application root: the tray, the close question, the texts of both and the brightness
// listener.

#include "app/main/app_frame.h"
#include "app/main/my_app.h"
#include "app/main/platform_brightness.h"
#include "app/main/shell_texts.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/navigation_rail.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "tests/shell/shell_env.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QtTest>

class ShellRootTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellEnv> env;
    std::unique_ptr<MyApp> app;

    fakes::FakeWindowManager& wm() { return env->plugins.windowManager; }
    fakes::FakeSystemTray& tray() { return env->plugins.tray; }

    void start() {
        init_controller::appInitialized().set(false);  // the splash page just waits
        app = std::make_unique<MyApp>();
        app->resize(800, 600);
        app->show();
        QCoreApplication::processEvents();
    }

    static QString cardMessage() {
        QWidget* card = topCard();
        return card ? card->findChild<QLabel*>("message")->text() : QString();
    }

private slots:
    void init() { env = std::make_unique<ShellEnv>(); }
    void cleanup() {
        if (QWidget* card = topCard()) {
            clickChild(card, "closeButton");
        }
        app.reset();
        env.reset();
    }

    // The window is frameless and transparent: the outer frame's grey border and rounded
    // corners are its edge, and the application is clipped to them.
    void outerFrameIsTheWindowsEdge() {
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette red;
        red.setColor(QPalette::Window, Qt::red);
        content->setPalette(red);
        AppFrame frame(content);
        frame.resize(200, 120);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QImage image = frame.grab().toImage();
        QCOMPARE(image.pixelColor(100, 0), QColor(188, 188, 188));  // the 1 px border
        QCOMPARE(image.pixelColor(199, 60), QColor(188, 188, 188));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);           // a rounded corner
        QCOMPARE(image.pixelColor(100, 60), QColor(Qt::red));  // the application
        QVERIFY(image.pixelColor(2, 2) != QColor(Qt::red));    // clipped at the corner
    }

    // The home page reads the theme while it is built, which rebuilds the root: the frame must
    // still hold one home page, not a second one stacked under the first.
    void aRootRebuildDuringAPageBuildLeavesOnePage() {
        start();
        controller<SystemController>().themeMode.set(ThemeMode::system);
        NavRail rail;
        rail.resize(1000, 700);
        QCoreApplication::processEvents();
        QCOMPARE(controller<SystemController>().themeMode.get(), ThemeMode::light);
        QCOMPARE(rail.findChildren<QWidget*>("HomeView").size(), 1);
    }

    // Every text of the frame and of a card is set in the theme's typeface, also where a style
    // sheet gives only a size or a weight: under the root's style sheet Qt hands no font down to
    // the children, so they start from the application's font.
    void framesAndCardsTextIsSetInTheTypeface() {
        start();
        auto* rail = new NavRail(app.get());
        rail->resize(1000, 700);
        rail->show();
        detach(QivDialog::showQivTabletDialog(app.get(), "assets/dialog_fail.webp", "message", "OK",
                                              "Title"),
               "card");
        QTRY_VERIFY(topCard() != nullptr);
        QStringList elsewhere;
        int texts = 0;
        for (QWidget* top : QList<QWidget*>{rail, topCard()}) {
            for (QWidget* w : top->findChildren<QWidget*>()) {
                const auto* label = qobject_cast<QLabel*>(w);
                const auto* button = qobject_cast<QAbstractButton*>(w);
                const QString text = label ? label->text() : button ? button->text() : QString();
                if (text.isEmpty() || !w->isVisibleTo(top)) {
                    continue;
                }
                ++texts;
                if (const QString family = QFontInfo(w->font()).family(); family != "Inter") {
                    elsewhere << w->objectName() + " " + text + ": " + family;
                }
            }
        }
        QVERIFY(texts >= 6);  // the title, the ID, the window buttons; the card's texts
        QCOMPARE(elsewhere, QStringList());
    }

    void trayIsSetUpWithItsMenu() {
        start();
        QCOMPARE(
            tray().calls.mid(0, 4),
            (QStringList{"init " + QDir(settings::programDir()).filePath("data/assets/icon.ico"),
                         "title Zent", "toolTip Zent", "menu"}));
        QStringList labels;
        for (const auto& item : tray().menu) {
            labels << (item.separator ? QStringLiteral("-") : item.label);
        }
        QCOMPARE(labels,
                 (QStringList{"Open Zent", "Minimize", "-", "Connect / Disconnect", "-", "Quit"}));

        tray().emitEvent("click");
        QCOMPARE(wm().calls.mid(wm().calls.size() - 2), (QStringList{"show", "focus"}));
        tray().emitEvent("right-click");
        QCOMPARE(tray().calls.last(), QString("popUp"));
        QVERIFY(tray().click("Minimize"));
        QTRY_COMPARE(wm().calls.last(), QString("hide"));
    }

    void closeAsksAndHidesToTheTray() {
        start();
        QVERIFY(wm().preventClose);
        wm().close();
        QTRY_VERIFY(topCard() != nullptr);
        QCOMPARE(cardMessage(), QString("The application will be minimize into the system tray."));
        QCOMPARE(topCard()->findChild<QLabel*>("title")->text(), QString("Exit Application?"));
        clickChild(topCard(), "positiveButton");
        QTRY_COMPARE(wm().calls.last(), QString("hide"));
        QVERIFY(!wm().closed);
    }

    // The close path with and without a tray. Without one there is nowhere to hide to and no
    // Quit item: closing asks the quit question, whose Confirm ends the run and whose close mark
    // leaves it running (and the next close asks the same again).
    void closeWithAndWithoutATray_data() {
        QTest::addColumn<QString>("tray");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("lastCall");
        const QString hide = "The application will be minimize into the system tray.";
        const QString quit = "You will be exiting the application.";
        QTest::newRow("tray, confirm hides") << "there"
                                             << "positiveButton" << hide << false << "hide";
        QTest::newRow("no tray, confirm quits") << "none"
                                                << "positiveButton" << quit << true << "close";
        QTest::newRow("no tray, close mark stays") << "none"
                                                   << "closeButton" << quit << false << "close";
        QTest::newRow("tray gone after start-up, confirm quits")
            << "gone"
            << "positiveButton" << quit << true << "close";
        QTest::newRow("tray icon could not be made, confirm quits")
            << "broken"
            << "positiveButton" << quit << true << "close";
    }
    void closeWithAndWithoutATray() {
        QFETCH(QString, tray);
        QFETCH(QString, control);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        QFETCH(QString, lastCall);
        this->tray().available = tray != "none";
        this->tray().iconMade = tray != "broken";  // a tray stands, but the icon was not made
        start();
        if (tray == "gone") {
            this->tray().available = false;
        }
        wm().close();
        QTRY_VERIFY(topCard() != nullptr);
        QCOMPARE(cardMessage(), message);
        clickChild(topCard(), qPrintable(control));
        QTRY_VERIFY(!QivDialog::isDialogShowing);
        QTRY_COMPARE(wm().calls.last(), lastCall);
        QCOMPARE(wm().closed, closed);
        QVERIFY(!wm().calls.contains("minimize"));
        if (closed) {
            QVERIFY(wm().calls.contains("setPreventClose 0"));
        } else {
            // Still running: the next close request asks the same question again.
            wm().close();
            QTRY_VERIFY(topCard() != nullptr);
            QCOMPARE(cardMessage(), message);
        }
    }

    // A tray that starts after the application (at log-in, autostarted programs race the
    // panel) gets the icon and its menu once it comes; hide-to-tray works from then on.
    void lateTrayGetsTheIcon() {
        tray().available = false;
        testing_support::ConsoleCapture console;
        start();
        QVERIFY(console.contains("system tray is not available"));
        QVERIFY(tray().menu.isEmpty());
        tray().setTrayPresent(true);
        QVERIFY(tray().calls.contains(
            "init " + QDir(settings::programDir()).filePath("data/assets/icon.ico")));
        QCOMPARE(tray().menu.size(), 6);
        QVERIFY(app->hasTray());
        wm().close();
        QTRY_VERIFY(topCard() != nullptr);
        QCOMPARE(cardMessage(), QString("The application will be minimize into the system tray."));
        clickChild(topCard(), "positiveButton");
        QTRY_COMPARE(wm().calls.last(), QString("hide"));
        // A tray that restarts later finds the icon docking again by itself: none is made twice.
        tray().setTrayPresent(false);
        tray().setTrayPresent(true);
        QCOMPARE(tray().calls.count("menu"), 1);
    }

    // The tray goes while the window is hidden in it: the window comes back, as it has no other
    // way back; a shown window stays as it is. Closing then asks the quit question.
    void trayGoneWhileHiddenShowsTheWindow_data() {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("hidden in the tray") << true;
        QTest::newRow("on screen") << false;
    }
    void trayGoneWhileHiddenShowsTheWindow() {
        QFETCH(bool, hidden);
        start();
        wm().show();
        if (hidden) {
            QVERIFY(tray().click("Minimize"));
            QTRY_VERIFY(!wm().visible);
        }
        const int shows = wm().calls.count("show");
        tray().setTrayPresent(false);
        QVERIFY(wm().visible);
        QCOMPARE(wm().calls.count("show"), shows + (hidden ? 1 : 0));
        if (hidden) {
            QCOMPARE(wm().calls.last(), QString("focus"));
        }
        wm().close();
        QTRY_VERIFY(topCard() != nullptr);
        QCOMPARE(cardMessage(), QString("You will be exiting the application."));
    }

    void trayQuitAsksAndCloses() {
        start();
        QVERIFY(tray().click("Quit"));
        QVERIFY(app->isQuitting());
        QTRY_VERIFY(topCard() != nullptr);
        QVERIFY(wm().calls.contains("show"));
        QCOMPARE(cardMessage(), QString("You will be exiting the application."));
        clickChild(topCard(), "positiveButton");
        QTRY_VERIFY(wm().closed);
        QVERIFY(wm().calls.contains("setPreventClose 0"));
    }

    void dismissedQuitQuestionAsksToHideNextTime() {
        start();
        tray().click("Quit");
        QTRY_VERIFY(topCard() != nullptr);
        clickChild(topCard(), "closeButton");
        QTRY_VERIFY(!app->isQuitting());
        QVERIFY(!wm().closed);
        QTRY_VERIFY(!QivDialog::isDialogShowing);
        wm().close();
        QTRY_VERIFY(topCard() != nullptr);
        QCOMPARE(cardMessage(), QString("The application will be minimize into the system tray."));
    }

    // The question cannot be shown while another card is open: the quit is dropped and the
    // next close request is an ordinary one again.
    void quitThatCannotAskIsReset() {
        start();
        detach(QivDialog::showQivTabletDialog(app.get(), "assets/dialog_fail.webp", "other", "OK",
                                              "Other"),
               "other card");
        QTRY_VERIFY(QivDialog::isDialogShowing);
        tray().click("Quit");
        QTRY_VERIFY(!app->isQuitting());
        QCOMPARE(cardMessage(), QString("other"));
        clickChild(topCard(), "positiveButton");
        QTRY_VERIFY(!QivDialog::isDialogShowing);
        wm().close();
        QTRY_VERIFY(topCard() != nullptr);
        QCOMPARE(cardMessage(), QString("The application will be minimize into the system tray."));
    }

    void trayConnectWithoutAPaidUserOnlySwitchesThePage_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("page");
        QTest::newRow("no user") << "" << 3;
        QTest::newRow("free user") << "5" << 1;
    }
    void trayConnectWithoutAPaidUserOnlySwitchesThePage() {
        QFETCH(QString, id);
        QFETCH(int, page);
        start();
        vuraze::types::User u;
        u.set_user_id(id.toStdString());
        controller<UserController>().setUser(u);
        const int shows = wm().calls.count("show");
        tray().click("Connect / Disconnect");
        QTRY_COMPARE(controller<HomeController>().pageIndex.get(), page);
        QCOMPARE(wm().calls.count("show"), shows);
    }

    void texts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("quit");
        QTest::addColumn<QString>("hide");
        QTest::newRow("en_US") << "en_US"
                               << "Quit"
                               << "The application will be minimize into the system tray.";
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK"
                                    << "關閉"
                                    << "應用程序將最小化到系統托盤中。";
        QTest::newRow("zh_Hant") << "zh_Hant"
                                 << "關閉"
                                 << "應用程序將最小化到系統托盤中。";
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN"
                                    << "关闭"
                                    << "应用程序将最小化到系统托盘中。";
        QTest::newRow("zh") << "zh"
                            << "关闭"
                            << "应用程序将最小化到系统托盘中。";
    }
    void texts() {
        QFETCH(QString, locale);
        QFETCH(QString, quit);
        QFETCH(QString, hide);
        const ShellTexts t = ShellTexts::forLocale(locale);
        QCOMPARE(t.quit, quit);
        QCOMPARE(t.exitHide, hide);
    }

    // The platform's switch to dark mode reaches the theme decision: a paid user with the
    // automatic theme gets the dark colours.
    void platformSwitchReachesTheThemeDecision() {
        vuraze::types::User u;
        u.set_user_id("8");
        u.set_product_level(vuraze::types::COMBO_B);
        controller<UserController>().setUser(u);
        QObject owner;
        platform_brightness::installListener(&owner);
        const QPalette previous = QApplication::palette();
        QPalette dark = previous;
        dark.setColor(QPalette::Window, QColor(20, 20, 24));
        QApplication::setPalette(dark);
        QTRY_VERIFY(controller<SystemController>().isDark.get());
        QApplication::setPalette(previous);
        QTRY_VERIFY(!controller<SystemController>().isDark.get());
    }
};

ZENT_TEST_MAIN(ShellRootTest)
#include "test_shell_root.moc"
