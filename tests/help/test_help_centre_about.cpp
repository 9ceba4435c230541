// The help centre's two tiles (the support link and the customer-service mail, as the URL
// launcher records them) and the about page's rows and back arrow, by mouse and by keyboard.

#include "app/pages/controllers/email_controller.h"
#include "app/pages/views/help_centre_view.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/tablet_about_view.h"
#include "app/pages/views/widgets/page_bar.h"
#include "tests/support/app_scene.h"

#include "l10n.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using testing_support::AppScene;
using testing_support::loadLocale;

// Each test builds its own scene, places the page it needs and acts on it as a user would. Results
// are read from two places: the list of addresses the fake launcher recorded, and the home
// controller's page index, which the about page's rows and arrow change.
class HelpCentreAboutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row, also after a failed one, so an
    // address set for one test does not reach the next.
    void cleanup() {
        qunsetenv("ZENT_SUPPORT_URL");
        qunsetenv("ZENT_SUPPORT_EMAIL");
    }

    void tilesInEveryLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("email");
        QTest::newRow("en") << "en"
                            << "Email";
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN"
                                    << "邮箱";
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK"
                                    << "郵箱";
    }
    void tilesInEveryLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, email);
        AppScene scene;
        // The locale is loaded before the page is built, so that the page takes its texts from
        // that catalogue.
        loadLocale(locale);
        auto* page = scene.window.place<HelpCentreView>();
        // The messenger's name is the same in the three locales, while the mail tile's label
        // changes with them.
        QCOMPARE(page->telegramTile()->text(), QStringLiteral("Telegram"));
        QCOMPARE(page->emailTile()->text(), email);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("helpCentreHeading"))->text(),
                 S::current().helpandsupport());
        page->emailTile()->click();
        // The mail launch may come after the click has returned, so the list is polled. The
        // messenger test below can read it at once.
        QTRY_COMPARE(scene.plugins.urls.launched.size(), 1);
        QCOMPARE(scene.plugins.urls.launched.first().scheme(), QStringLiteral("mailto"));
    }

    // Each press opens the link again: no guard against repeated presses.
    void messengerTileOpensTheSupportLink() {
        // Set before the scene exists, so the address is in place whenever the app reads it.
        qputenv("ZENT_SUPPORT_URL", "https://t.me/zent_helpdesk");
        AppScene scene;
        auto* page = scene.window.place<HelpCentreView>();
        page->telegramTile()->click();
        page->telegramTile()->click();
        // Comparing the whole list checks the number of launches as well as the addresses.
        QCOMPARE(scene.plugins.urls.launched,
                 (QList<QUrl>{QUrl(QStringLiteral("https://t.me/zent_helpdesk")),
                              QUrl(QStringLiteral("https://t.me/zent_helpdesk"))}));
    }

    void mailTileOpensANewMail() {
        qputenv("ZENT_SUPPORT_EMAIL", "help@zent.example");
        AppScene scene;
        auto* page = scene.window.place<HelpCentreView>();
        page->emailTile()->click();
        QTRY_COMPARE(scene.plugins.urls.launched.size(), 1);
        const QUrl mail = scene.plugins.urls.launched.first();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("help@zent.example"));
        const QUrlQuery query(mail);
        // Full decoding turns percent-encoded characters back into plain text, so the subject is
        // compared as a person would read it.
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Customer Service: Query"));
        // An absent item also reads as an empty string, so the presence of the body is checked
        // before its value.
        QVERIFY(query.hasQueryItem(QStringLiteral("body")));
        QCOMPARE(query.queryItemValue(QStringLiteral("body")), QString());
    }

    // Without a mail program the tile does nothing visible; the error ends in the guard's line.
    void mailWithoutAMailProgramIsSilent() {
        AppScene scene;
        scene.plugins.urls.canOpen = false;
        // The capture starts before the click, or the line could be written before anyone listens.
        testing_support::ConsoleCapture console;
        auto* page = scene.window.place<HelpCentreView>();
        page->emailTile()->click();
        // Waiting for the error line first proves that the attempt has ended. Without it the two
        // checks below could pass before anything had happened.
        QTRY_VERIFY(console.contains(QStringLiteral("Could not launch mailto:")));
        QVERIFY(scene.plugins.urls.launched.isEmpty());
        QVERIFY(testing_support::openAlert() == nullptr);
    }

    // Tab reaches both tiles; Enter presses the one with the focus.
    void tilesByKeyboard() {
        AppScene scene;
        auto* page = scene.window.place<HelpCentreView>();
        // A widget has the keyboard focus only in an active window, so the window is activated
        // before the focus is set and checked.
        scene.window.activateWindow();
        page->telegramTile()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page->telegramTile(), Qt::Key_Tab);
        QVERIFY(page->emailTile()->hasFocus());
        // This is the main Return key; the about page's keyboard test presses the keypad's Enter,
        // so both are covered.
        QTest::keyClick(page->emailTile(), Qt::Key_Return);
        QTRY_COMPARE(scene.plugins.urls.launched.size(), 1);
        QCOMPARE(scene.plugins.urls.launched.first().scheme(), QStringLiteral("mailto"));
    }

    // The two rows open pages 17 and 18 in every locale; the arrow leads to the account page.
    void aboutRows_data() {
        QTest::addColumn<QString>("locale");
        for (const char* locale :
             {"en", "zh", "zh_Hans", "zh_Hans_CN", "zh_Hant", "zh_Hant_CN", "zh_Hant_HK"}) {
            QTest::newRow(locale) << locale;
        }
    }
    void aboutRows() {
        QFETCH(QString, locale);
        AppScene scene;
        loadLocale(locale);
        auto* page = scene.window.place<TabletAboutView>();
        // The expected texts come from the catalogue just loaded, so a page with fixed wording
        // would fail in the other locales.
        QCOMPARE(page->bar()->title()->text(), S::current().about());
        QCOMPARE(page->privacyRow()->findChild<QLabel*>()->text(), S::current().privacyPolicy());
        QCOMPARE(page->termsRow()->findChild<QLabel*>()->text(), S::current().termsofService());
        // A click changes the page index and leaves this page in place, so one page serves for all
        // three presses. Each press expects a different index, so a press that did nothing would
        // show up as the previous value.
        page->privacyRow()->click();
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::privacyPolicy));
        page->termsRow()->click();
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::termsOfService));
        page->bar()->back()->click();
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::account));
    }

    void aboutByKeyboard() {
        AppScene scene;
        auto* page = scene.window.place<TabletAboutView>();
        scene.window.activateWindow();
        page->bar()->back()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page->bar()->back(), Qt::Key_Tab);
        QVERIFY(page->privacyRow()->hasFocus());
        QTest::keyClick(page->privacyRow(), Qt::Key_Tab);
        QVERIFY(page->termsRow()->hasFocus());
        QTest::keyClick(page->termsRow(), Qt::Key_Enter);
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::termsOfService));
    }

    // Pages 9 and 16 of the frame are these pages.
    void frameBuildsThem() {
        AppScene scene;
        // The cast gives null for a page of another class, so this checks which page the table
        // builds and not merely that it builds one.
        QVERIFY(qobject_cast<HelpCentreView*>(page_table::buildScreen(
            page_table::screenFor(PageIndex::helpCentre, false, false), &scene.window)));
        QVERIFY(qobject_cast<TabletAboutView*>(page_table::buildScreen(
            page_table::screenFor(PageIndex::tabletAbout, false, false), &scene.window)));
    }
};

ZENT_TEST_MAIN(HelpCentreAboutTest)
#include "test_help_centre_about.moc"
