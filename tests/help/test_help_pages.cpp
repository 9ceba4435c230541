// The pages that show packaged HTML: which file each opens for a locale, topic and theme; the
// address built from the program's folder; the links a page follows, hands to the browser or
// drops; the web view's set-up, its "Error" alert and the permission alert; the back arrows.

#include "app/pages/controllers/system_controller.h"
#include "app/pages/global/packaged_pages.h"
#include "app/pages/views/help_view.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/privay_policy_view.h"
#include "app/pages/views/termof_service_view.h"
#include "app/pages/views/widgets/packaged_web_page.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/shared/misc.h"
#include "app/theme/theme_default.h"
#include "host/plugins/web_view.h"
#include "tests/support/app_scene.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using packaged_pages::LinkAction;
using packaged_pages::Policy;
using testing_support::AppScene;
using testing_support::Level;
using testing_support::loadLocale;
using testing_support::openAlert;

// Lets an optional level be stored in a QVariant, which is how Qt Test carries its data columns.
// The back arrow test needs it for the row without a user.
Q_DECLARE_METATYPE(std::optional<testing_support::Level>)

namespace {
// Resolves against the executable's folder and not the working folder. The tests use it to work
// out expected addresses on their own, without calling the code they check.
QString programFile(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}
}  // namespace

// The tests come in three kinds. Some call the path rules directly, without a window. Others place
// a page in a scene whose fake web view records its calls in order, so set-up and loading can be
// compared as a list. The rest register the host's own web view factory before placing the page,
// and then look at the text and address the browser really shows.
class HelpPagesTest : public QObject {
    Q_OBJECT

private slots:
    // The help article through the real page: the catalogue's locale, the topic and the theme
    // when the page opens pick the file; hostile topics count as no topic.
    void helpArticleFile_data() {
        // The file name is put together from the language code, the topic and the theme ending, in
        // that order. English with "_android" in the dark theme gives
        // "windows_en_android_dark.html". The title follows the topic alone: none gives the
        // general title, two known topics have their own, and other text gives "Windows".
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "en"
                            << "" << false << "assets/faq/windows_en.html"
                            << "General";
        QTest::newRow("en dark") << "en"
                                 << "" << true << "assets/faq/windows_en_dark.html"
                                 << "General";
        // A bare "zh" counts as Simplified for the articles but as Traditional for the policies,
        // so the two rules cannot share one lookup.
        QTest::newRow("zh is Simplified here") << "zh"
                                               << "" << false << "assets/faq/windows_zhs.html"
                                               << "常规";
        QTest::newRow("zh_Hans") << "zh_Hans"
                                 << "" << true << "assets/faq/windows_zhs_dark.html"
                                 << "常规";
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN"
                                    << "" << false << "assets/faq/windows_zhs.html"
                                    << "常规";
        QTest::newRow("zh_Hant") << "zh_Hant"
                                 << "" << false << "assets/faq/windows_zht.html"
                                 << "常规";
        QTest::newRow("zh_Hant_CN dark") << "zh_Hant_CN"
                                         << "" << true << "assets/faq/windows_zht_dark.html"
                                         << "常规";
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK"
                                    << "" << false << "assets/faq/windows_zht.html"
                                    << "常规";
        QTest::newRow("ios topic") << "en"
                                   << "_ios" << false << "assets/faq/windows_en_ios.html"
                                   << "iOS";
        QTest::newRow("android topic")
            << "en"
            << "_android" << true << "assets/faq/windows_en_android_dark.html"
            << "Android";
        // Letters and digits after the underscore are accepted even for a topic without a title of
        // its own, so the name goes into the file while the title falls back.
        QTest::newRow("other plain topic") << "en"
                                           << "_mac2" << false << "assets/faq/windows_en_mac2.html"
                                           << "Windows";
        // The whole topic is dropped from the file name rather than trimmed to its harmless part.
        // The title still reads "Windows", because the topic is not empty, merely unusable.
        QTest::newRow("topic climbing folders")
            << "en"
            << "/../../../../etc/passwd" << false << "assets/faq/windows_en.html"
            << "Windows";
        // In an address a "#" would begin a fragment and a "?" a query, so part of the topic would
        // no longer belong to the file's name.
        QTest::newRow("topic with a fragment") << "en"
                                               << "_ios#x" << false << "assets/faq/windows_en.html"
                                               << "Windows";
        QTest::newRow("topic with a query") << "zh_Hans"
                                            << "_ios?a=1" << false << "assets/faq/windows_zhs.html"
                                            << "Windows";
        QTest::newRow("topic with a space") << "en"
                                            << "_a b" << false << "assets/faq/windows_en.html"
                                            << "Windows";
        QTest::newRow("topic with a backslash") << "en"
                                                << "_a\\b" << false << "assets/faq/windows_en.html"
                                                << "Windows";
        // Letters are judged by ASCII, not by Unicode: "é" is a letter, yet the topic is refused.
        QTest::newRow("topic with a letter outside ASCII")
            << "en"
            << "_é" << false << "assets/faq/windows_en.html"
            << "Windows";
        // In many pattern languages "$" also matches just before a final line break, so a check
        // written that way would let this topic through. The row holds the rule to the very end of
        // the text.
        QTest::newRow("topic with a new line") << "en"
                                               << "_ios\n"
                                               << false << "assets/faq/windows_en.html"
                                               << "Windows";
    }
    void helpArticleFile() {
        QFETCH(QString, locale);
        QFETCH(QString, topic);
        QFETCH(bool, dark);
        QFETCH(QString, file);
        QFETCH(QString, title);
        AppScene scene;
        loadLocale(locale);
        // The theme is read when the page opens, so it has to be set before the page is placed.
        controller<SystemController>().isDark.set(dark);
        // The file name is logged while the page is being built, so the capture has to be running
        // by then.
        testing_support::ConsoleCapture console;
        auto* page = scene.window.place<HelpView>(topic);
        QCOMPARE(page->webPage()->assetPath(), file);
        QCOMPARE(page->bar()->title()->text(), title);
        QVERIFY(console.contains(QStringLiteral("filename: ") + file));
        const QString address = QUrl::fromLocalFile(programFile(QStringLiteral("data/") + file))
                                    .toString(QUrl::FullyEncoded);
        // Comparing the full list fixes the order too: the background and the pop-up policy are
        // settled before the article loads, and nothing is called twice.
        QCOMPARE(scene.lastWebView()->calls, (QStringList{"initialize", "background #00000000",
                                                          "popups 1", "load " + address}));
        // A later theme change leaves the loaded article alone.
        controller<SystemController>().isDark.set(!dark);
        // Runs queued reactions to the theme change, so that a late reload would be counted. Four
        // calls means there was none.
        QCoreApplication::processEvents();
        QCOMPARE(scene.lastWebView()->calls.size(), 4);
    }

    // The rule over locale names beyond the catalogue's seven.
    void helpArticleRule_data() {
        // These names go straight to the path function, with no catalogue loaded. The first four
        // rows get the English article; names the rule does not know get the Simplified Chinese
        // one.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("file");
        QTest::newRow("ar") << "ar"
                            << "assets/faq/windows_en.html";
        QTest::newRow("th") << "th"
                            << "assets/faq/windows_en.html";
        QTest::newRow("ru") << "ru"
                            << "assets/faq/windows_en.html";
        QTest::newRow("contains vi") << "vi_VN"
                                     << "assets/faq/windows_en.html";
        // "en" has to match as a whole: "en_US" is not taken as English and ends in the fallback.
        // "vi_VN" above is recognised although it carries a country.
        QTest::newRow("en_US is unknown") << "en_US"
                                          << "assets/faq/windows_zhs.html";
        QTest::newRow("fr") << "fr"
                            << "assets/faq/windows_zhs.html";
        // An empty name is handled like an unknown one.
        QTest::newRow("empty") << ""
                               << "assets/faq/windows_zhs.html";
    }
    void helpArticleRule() {
        QFETCH(QString, locale);
        QFETCH(QString, file);
        // An empty topic and the light theme keep the other two parts of the name out, so the
        // result depends on the locale alone.
        QCOMPARE(packaged_pages::helpArticlePath(locale, QString(), false), file);
    }

    void policyFile_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<QString>("terms");
        // The two documents share the language code and the theme ending and differ in this
        // prefix, so a row states the ending once for each.
        const QString p = QStringLiteral("assets/privacy/windows_privacypolicy_");
        const QString t = QStringLiteral("assets/privacy/windows_termofservice_");
        QTest::newRow("en") << "en" << false << p + "en.html" << t + "en.html";
        QTest::newRow("en dark") << "en" << true << p + "en_dark.html" << t + "en_dark.html";
        QTest::newRow("zh is Traditional here")
            << "zh" << false << p + "zht.html" << t + "zht.html";
        QTest::newRow("zh_Hans") << "zh_Hans" << false << p + "zhs.html" << t + "zhs.html";
        QTest::newRow("zh_Hans_CN dark")
            << "zh_Hans_CN" << true << p + "zhs_dark.html" << t + "zhs_dark.html";
        QTest::newRow("zh_Hant") << "zh_Hant" << false << p + "zht.html" << t + "zht.html";
        QTest::newRow("zh_Hant_CN") << "zh_Hant_CN" << false << p + "zht.html" << t + "zht.html";
        QTest::newRow("zh_Hant_HK dark")
            << "zh_Hant_HK" << true << p + "zht_dark.html" << t + "zht_dark.html";
    }
    void policyFile() {
        QFETCH(QString, locale);
        QFETCH(bool, dark);
        QFETCH(QString, privacy);
        QFETCH(QString, terms);
        AppScene scene;
        loadLocale(locale);
        controller<SystemController>().isDark.set(dark);
        QCOMPARE(scene.window.place<PrivayPolicyView>()->webPage()->assetPath(), privacy);
        // The second page is placed in the same scene, so both documents are checked under one
        // locale and theme.
        QCOMPARE(scene.window.place<TermofServiceView>()->webPage()->assetPath(), terms);
        // Every file the catalogue's locales reach is packaged beside the program.
        QVERIFY(QFile::exists(misc::assetPath(privacy)));
        QVERIFY(QFile::exists(misc::assetPath(terms)));
    }

    void policyRule_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        // Arabic and Vietnamese have codes of their own here, while the article rule sends them to
        // English. The test compares names and does not ask whether such a file is packaged.
        QTest::newRow("ar reaches the name") << "ar"
                                             << "ar";
        QTest::newRow("vi") << "vi_VN"
                            << "vi";
        // The fallback differs from the articles' rule: "fr" gives the English policy but the
        // Simplified Chinese article.
        QTest::newRow("unknown is English") << "fr"
                                            << "en";
        QTest::newRow("en_US is unknown") << "en_US"
                                          << "en";
    }
    void policyRule() {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(packaged_pages::policyPath(Policy::terms, locale, false),
                 "assets/privacy/windows_termofservice_" + code + ".html");
    }

    // Every help article the catalogue's locales reach is packaged, in both themes.
    void helpArticlesArePackaged() {
        // Three codes with two endings make six files, the articles without a topic.
        const QStringList codes{QStringLiteral("en"), QStringLiteral("zhs"), QStringLiteral("zht")};
        const QStringList endings{QStringLiteral(".html"), QStringLiteral("_dark.html")};
        for (const QString& code : codes) {
            for (const QString& ending : endings) {
                // The loop has no data rows to name the failing case, so the message carries the
                // code and the ending.
                QVERIFY2(QFile::exists(misc::assetPath("assets/faq/windows_" + code + ending)),
                         qPrintable(code + ending));
            }
        }
    }

    // The address comes from the program's folder, whatever the working folder is.
    void addressFromTheProgramFolder() {
        QTemporaryDir elsewhere;
        const QString previous = QDir::currentPath();
        // The process now works from an unrelated folder, so a path resolved against the working
        // folder would come out wrong.
        QDir::setCurrent(elsewhere.path());
        const QString address =
            packaged_pages::addressFor(QStringLiteral("assets/faq/windows_en.html"));
        // The working folder belongs to the whole process. It is put back before the comparison,
        // because a failed comparison returns at once and would leave the later tests in a folder
        // that is about to be deleted.
        QDir::setCurrent(previous);
        QCOMPARE(QUrl(address).toLocalFile(),
                 programFile(QStringLiteral("data/assets/faq/windows_en.html")));
    }

    // A folder with a space, "#" and "?" in its name: the address still names the file, and the
    // host's web view shows it.
    void awkwardFolderNames() {
        QTemporaryDir temp;
        // Left unencoded, "#" and "?" would cut the path short: the address would name "Zent data
        // " and treat the rest as a fragment.
        const QString folder = temp.filePath(QStringLiteral("Zent data #1?x=y"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/page.html");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<p>awkward folder page</p>");
        // Closing writes out the buffered text, so that the view finds the page's content on disk.
        out.close();
        const QString address = packaged_pages::addressFor(file);
        // The file is given by its absolute path here, and it comes back unchanged instead of
        // being placed under the program's folder.
        QCOMPARE(QUrl(address).toLocalFile(), file);
        QWidget parent;
        host::TextBrowserWebView view(&parent);
        view.loadUrl(address);
        // The round trip above checks the address as text. This checks that the browser, too,
        // takes it as the same file.
        QCOMPARE(view.browser()->source().toLocalFile(), file);
        QVERIFY(view.browser()->toPlainText().contains(QStringLiteral("awkward folder page")));
    }

    // The host's web view shows the packaged article loaded through the page.
    void realViewShowsThePackagedArticle() {
        AppScene scene;
        host::TextBrowserWebViewFactory factory;
        // The page asks for its web view while it is being built, so the factory has to be
        // registered before the page is placed.
        scene.plugins.registry.add<engine::WebViewFactory>(QStringLiteral("web_view"), &factory);
        auto* page = scene.window.place<HelpView>(QString());
        // The page hands out the general interface. A null result means that the page got another
        // kind of view, such as the fake one.
        auto* view = dynamic_cast<host::TextBrowserWebView*>(page->webPage()->view());
        QVERIFY(view != nullptr);
        QVERIFY(view->browser()->toPlainText().contains(QStringLiteral("What is Zent?")));
        QVERIFY(page->webPage()->progress()->isVisible());  // loading until the next turn
        QTRY_VERIFY(!page->webPage()->progress()->isVisible());
    }

    // The packaged pages are set in the window's typeface at its body size, with headings a
    // step larger and notes a step smaller than the body, in every language and theme.
    void pagesUseTheWindowsFont_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dark");
        const char* names[] = {"help", "privacy", "terms"};
        // Each of the three pages gets three light rows, one per language, and one dark row in
        // English, which makes twelve.
        for (int page = 0; page < 3; ++page) {
            for (const char* locale : {"en", "zh_Hans", "zh_Hant"}) {
                QTest::addRow("%s, %s", names[page], locale) << page << locale << false;
            }
            QTest::addRow("%s, dark", names[page]) << page << "en" << true;
        }
    }
    void pagesUseTheWindowsFont() {
        QFETCH(int, page);
        QFETCH(QString, locale);
        QFETCH(bool, dark);
        AppScene scene;
        host::TextBrowserWebViewFactory factory;
        scene.plugins.registry.add<engine::WebViewFactory>(QStringLiteral("web_view"), &factory);
        loadLocale(locale);
        controller<SystemController>().isDark.set(dark);
        PackagedWebPage* web = page == 0   ? scene.window.place<HelpView>(QString())->webPage()
                               : page == 1 ? scene.window.place<PrivayPolicyView>()->webPage()
                                           : scene.window.place<TermofServiceView>()->webPage();
        auto* view = dynamic_cast<host::TextBrowserWebView*>(web->view());
        QVERIFY(view != nullptr);
        QTextDocument* document = view->browser()->document();
        // The document may be filled after the page is placed, and the walk below would find
        // nothing in an empty one.
        QTRY_VERIFY(!document->isEmpty());
        // The expected font is taken from the theme at the page's own widget, so the test follows
        // a change of the window's typeface or size.
        const QFont body = theme_default::textStyles(web).bodyLarge;
        QCOMPARE(document->defaultFont().families(), body.families());
        QCOMPARE(document->defaultFont().pixelSize(), body.pixelSize());
        // The size range below would also accept a page set in one size throughout. These counts
        // require some text above the body size and some exactly at it.
        int larger = 0;
        int plain = 0;
        // A block is a paragraph or heading, and a fragment is a run of text in one format.
        // Walking both levels also reaches a few words styled differently inside a paragraph.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QFont font = it.fragment().charFormat().font();
                // The first 40 characters of the run serve as the failure message. They are kept
                // in a variable because the message is a bare pointer into them.
                const QByteArray what = it.fragment().text().left(40).toUtf8();
                QVERIFY2(font.families() == body.families(), what.constData());
                // A quarter of the body size either way is allowed: with a body of 16 pixels, 12
                // to 20 pass.
                QVERIFY2(font.pixelSize() >= body.pixelSize() * 0.75 &&
                             font.pixelSize() <= body.pixelSize() * 1.25,
                         what.constData());
                // A true comparison adds one and a false one adds nothing.
                larger += font.pixelSize() > body.pixelSize();
                plain += font.pixelSize() == body.pixelSize();
            }
        }
        QVERIFY(larger > 0);  // the title
        QVERIFY(plain > 0);
    }

    // Links followed inside a page: files of the packaged folder are shown in place, http and
    // https go to the browser, everything else is dropped.
    void links_data() {
        // The two flags give three outcomes: shown in place, handed to the browser, or dropped
        // when both are false.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("launched");
        const QString root = packaged_pages::assetsRoot();
        // Encodes a local path as a full file address, so that special characters in the program's
        // own folder do not change what the link means.
        const auto file = [](const QString& path) {
            return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        };
        QTest::newRow("packaged page")
            << file(root + "/privacy/windows_privacypolicy_en.html") << true << false;
        QTest::newRow("packaged page with a fragment")
            << file(root + "/faq/windows_en.html") + "#zones" << true << false;
        // The first ".." cancels "faq" and the next three climb above the packaged folder. The
        // text still starts with that folder, so the path has to be resolved before it is
        // compared.
        QTest::newRow("dot-dot out of the folder")
            << "file://" + root + "/faq/../../../../etc/passwd" << false << false;
        // "assets-other" begins with the same characters as "assets", so a plain prefix comparison
        // would let it in. The match has to end at a folder boundary.
        QTest::newRow("sibling folder with the same prefix")
            << file(root + "-other/x.html") << false << false;
        QTest::newRow("the folder's parent")
            << file(QFileInfo(root).path() + "/app.so") << false << false;
        QTest::newRow("system file") << "file:///etc/passwd" << false << false;
        // The host part makes this a file on another machine, although the scheme is the same as
        // for packaged files.
        QTest::newRow("file on another host") << "file://server/share/x.html" << false << false;
        QTest::newRow("https") << "https://example.com/help?q=1" << false << true;
        QTest::newRow("http") << "http://example.com/" << false << true;
        // Schemes are not case-sensitive, and QUrl stores them in lower case, so this link counts
        // as https.
        QTest::newRow("HTTPS in capitals") << "HTTPS://example.com/" << false << true;
        // The scheme alone is not enough: a web address without a host is not handed to the
        // browser.
        QTest::newRow("https without host") << "https:///x" << false << false;
        // Mail links inside a page are dropped, although the help centre's own tile does open one.
        QTest::newRow("mailto") << "mailto:someone@example.com" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("data") << "data:text/html,<p>x</p>" << false << false;
        QTest::newRow("ftp") << "ftp://example.com/x" << false << false;
        QTest::newRow("custom scheme") << "zent://open" << false << false;
    }
    void links() {
        QFETCH(QString, target);
        QFETCH(bool, inPlace);
        QFETCH(bool, launched);
        AppScene scene;
        scene.window.place<HelpView>(QString());
        // The fake view puts the link to the page's rule and returns whether the view may go there
        // itself.
        QCOMPARE(scene.lastWebView()->follow(QUrl(target)), inPlace);
        // A dropped link and one shown in place both leave the launcher empty; the answer checked
        // above tells them apart.
        QCOMPARE(scene.plugins.urls.launched.size(), launched ? 1 : 0);
        if (launched) {
            QCOMPARE(scene.plugins.urls.launched.first(), QUrl(target));
        }
    }

    // The same rule through the host's web view: a click on a link in the page.
    void realViewFollowsOnlyPackagedLinks() {
        AppScene scene;
        host::TextBrowserWebViewFactory factory;
        scene.plugins.registry.add<engine::WebViewFactory>(QStringLiteral("web_view"), &factory);
        auto* page = scene.window.place<PrivayPolicyView>();
        auto* view = dynamic_cast<host::TextBrowserWebView*>(page->webPage()->view());
        QVERIFY(view != nullptr);
        QTextBrowser* browser = view->browser();
        const QUrl start = browser->source();
        // Emitting the signal stands in for a mouse click, so the test need not find the link's
        // position on screen.
        emit browser->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(browser->source(), start);
        emit browser->anchorClicked(QUrl(QStringLiteral("https://example.com/terms")));
        QCOMPARE(browser->source(), start);
        // The list holds the web address alone, which also shows that the system file was not
        // passed to the launcher.
        QCOMPARE(scene.plugins.urls.launched,
                 QList<QUrl>{QUrl(QStringLiteral("https://example.com/terms"))});
        // A relative link is resolved against the page being shown. Both policies lie in the same
        // folder, so the bare file name is enough.
        emit browser->anchorClicked(QUrl(QStringLiteral("windows_termofservice_en.html")));
        QCOMPARE(browser->source().fileName(), QStringLiteral("windows_termofservice_en.html"));
        // The article links to the policy of its own theme, which the view shows in place.
        loadLocale(QStringLiteral("en"));
        auto* help = scene.window.place<HelpView>(QString());
        auto* helpView = dynamic_cast<host::TextBrowserWebView*>(help->webPage()->view());
        // This link also uses "..", but it goes from "faq" to "privacy" and stays inside the
        // packaged folder, so it is followed.
        emit helpView->browser()->anchorClicked(
            QUrl(QStringLiteral("../privacy/windows_privacypolicy_en.html")));
        QVERIFY(helpView->browser()->toPlainText().contains(QStringLiteral("What the client")));
    }

    void loadingBarFollowsTheView() {
        AppScene scene;
        auto* page = scene.window.place<TermofServiceView>();
        fakes::FakeWebView* view = scene.lastWebView();
        // The fake reports no progress of its own here. The test calls the handler the page
        // installed and reads the bar directly after it.
        view->handler(engine::WebView::LoadingState::loading);
        QVERIFY(page->webPage()->progress()->isVisible());
        view->handler(engine::WebView::LoadingState::navigationCompleted);
        QVERIFY(!page->webPage()->progress()->isVisible());
    }

    // A set-up step the platform refuses (initialisation, the transparent background, the
    // pop-up policy): the "Error" alert once, after the frame, naming that step; the steps after
    // it and the load are skipped; Continue closes it; the page stays with an empty area and its
    // back arrow works.
    void platformErrorShowsTheAlert_data() {
        // Three pages with three refusable steps make nine rows. The last column lists the calls
        // expected up to and including the refused one.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        const QString init = QStringLiteral(
            "Code: initialize_failed\nMessage: The web view could not be initialised");
        const QString background = QStringLiteral(
            "Code: background_failed\nMessage: The web view could not take a transparent "
            "background");
        const QString popups = QStringLiteral(
            "Code: popup_policy_failed\nMessage: The web view could not deny pop-up windows");
        // Each list extends the one before by one step. The load is in none of them, because a
        // page whose set-up failed must not load.
        const QStringList toInit{"initialize"};
        const QStringList toBackground{"initialize", "background #00000000"};
        const QStringList toPopups{"initialize", "background #00000000", "popups 1"};
        const char* names[] = {"help", "privacy", "terms"};
        for (int page = 0; page < 3; ++page) {
            QTest::addRow("%s, initialise", names[page]) << page << "initialize" << init << toInit;
            QTest::addRow("%s, background", names[page])
                << page << "background" << background << toBackground;
            QTest::addRow("%s, pop-ups", names[page]) << page << "popups" << popups << toPopups;
        }
    }
    void platformErrorShowsTheAlert() {
        QFETCH(int, page);
        QFETCH(QString, step);
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        AppScene scene;
        // Set-up runs while the page is being built, so the failure has to be arranged first.
        scene.plugins.webViews.failingStep = step;
        // Nobody signed in.
        PageBar* bar = page == 0   ? scene.window.place<HelpView>(QString())->bar()
                       : page == 1 ? scene.window.place<PrivayPolicyView>()->bar()
                                   : scene.window.place<TermofServiceView>()->bar();
        QVERIFY(openAlert() == nullptr);  // not before the frame
        QTRY_VERIFY(openAlert() != nullptr);
        QMessageBox* alert = openAlert();
        QCOMPARE(alert->windowTitle(), QStringLiteral("Error"));
        QCOMPARE(alert->text(), text);
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("Continue"));
        alert->buttons().first()->click();
        // The box is looked up afresh on each try, so the old pointer is not used after the box
        // may have gone.
        QTRY_VERIFY(openAlert() == nullptr);
        QCOMPARE(scene.lastWebView()->calls, calls);           // nothing after the refused step
        QVERIFY(!scene.lastWebView()->widget()->isVisible());  // the area stays empty
        bar->back()->click();
        // The help page returns to the help centre. The two policies lead to the account page
        // because nobody is signed in.
        QCOMPARE(scene.home.pageIndex.get(),
                 page == 0 ? int(PageIndex::helpCentre) : int(PageIndex::account));
    }

    void noAlertForAPageThatHasGone() {
        AppScene scene;
        scene.plugins.webViews.failingStep = QStringLiteral("initialize");
        // The page is deleted before the event loop has run, while its alert is still due. What
        // was queued must not act for a page that no longer exists.
        delete scene.window.place<HelpView>(QString());
        // There is no event to wait for when nothing should happen, so a fixed time is given in
        // which a stray alert would appear.
        QTest::qWait(50);  // a few turns: nothing may open
        QVERIFY(openAlert() == nullptr);
    }

    // The policy pages ask the user; the help page leaves requests to the view.
    void permissionRequests_data() {
        // An empty button name stands for closing the box without pressing either button.
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("decision");
        QTest::newRow("Allow") << "allowButton" << int(engine::WebView::PermissionDecision::allow);
        QTest::newRow("Deny") << "denyButton" << int(engine::WebView::PermissionDecision::deny);
        QTest::newRow("closed") << "" << int(engine::WebView::PermissionDecision::none);
    }
    void permissionRequests() {
        QFETCH(QString, press);
        QFETCH(int, decision);
        AppScene scene;
        scene.window.place<PrivayPolicyView>();
        fakes::FakeWebView* view = scene.lastWebView();
        // The answer may arrive after the box has closed, so it is collected here and polled for
        // at the end.
        QList<int> answers;
        view->askPermission(QStringLiteral("file:///x"), QStringLiteral("camera"),
                            [&](engine::WebView::PermissionDecision d) { answers << int(d); });
        // The box is already open when the request returns, and it does not block. A modal loop
        // inside the call would keep the test from reaching the press below.
        QMessageBox* alert = openAlert();
        QVERIFY(alert != nullptr);
        QCOMPARE(alert->windowTitle(), QStringLiteral("WebView permission requested"));
        QCOMPARE(alert->text(), QStringLiteral("WebView has requested permission 'camera'"));
        if (press.isEmpty()) {
            // Closing without a choice still has to give an answer, "none", so that the view is
            // not left waiting.
            alert->done(0);
        } else {
            alert->findChild<QAbstractButton*>(press)->click();
        }
        QTRY_COMPARE(answers, QList<int>{decision});

        scene.window.place<HelpView>(QString());
        // The newest view is now the help page's, and it must have no handler installed.
        QVERIFY(!scene.lastWebView()->permissionHandler);
    }

    void policyBackArrow_data() {
        // A guest is treated like nobody and sent to the account page; a paying member goes back
        // to the about page.
        QTest::addColumn<std::optional<Level>>("who");  // nobody without one
        QTest::addColumn<int>("target");
        QTest::newRow("nobody signed in") << std::optional<Level>() << int(PageIndex::account);
        QTest::newRow("guest") << std::optional(Level::guest) << int(PageIndex::account);
        QTest::newRow("member") << std::optional(Level::paid) << int(PageIndex::tabletAbout);
    }
    void policyBackArrow() {
        QFETCH(std::optional<Level>, who);
        QFETCH(int, target);
        AppScene scene;
        // The user is signed in before the pages are built, and an empty optional leaves the scene
        // signed out.
        if (who) {
            scene.signIn(*who);
        }
        // The casts give both pages the common base type that the list needs. Both are built
        // before the first pass of the loop.
        for (PolicyPage* page :
             {static_cast<PolicyPage*>(scene.window.place<PrivayPolicyView>()),
              static_cast<PolicyPage*>(scene.window.place<TermofServiceView>())}) {
            // The index is reset for each page. Otherwise the second page could pass on the value
            // the first one left behind.
            scene.home.pageIndex.set(PageIndex::home);
            // By keyboard: the arrow takes the focus and Enter presses it.
            page->bar()->back()->setFocus();
            QTest::keyClick(page->bar()->back(), Qt::Key_Return);
            QCOMPARE(scene.home.pageIndex.get(), target);
        }
    }

    void titlesFollowTheCatalogue() {
        AppScene scene;
        loadLocale(QStringLiteral("zh_Hant_HK"));
        // The expected titles are written out instead of being read from the catalogue, so loading
        // the wrong catalogue would be noticed. Each page is placed after its locale is loaded.
        QCOMPARE(scene.window.place<PrivayPolicyView>()->bar()->title()->text(),
                 QStringLiteral("隱私政策"));
        loadLocale(QStringLiteral("en"));
        QCOMPARE(scene.window.place<TermofServiceView>()->bar()->title()->text(),
                 QStringLiteral("Terms of Service"));
    }

    // The frame builds the help page with the user's help topic; the route's page has none.
    void frameGivesTheHelpTopic() {
        AppScene scene;
        // The topic is set before the screen is built, because the page receives it on
        // construction.
        scene.users.helpTopic.set(QStringLiteral("_android"));
        QWidget* page = page_table::buildScreen(QStringLiteral("HelpView"), &scene.window);
        QCOMPARE(qobject_cast<HelpView*>(page)->topic, QStringLiteral("_android"));
        // The load is the last set-up call, so this shows that the topic reached the file name and
        // not just the page's field.
        QCOMPARE(scene.lastWebView()->calls.last(),
                 "load " + packaged_pages::addressFor("assets/faq/windows_en_android.html"));
    }
};

ZENT_TEST_MAIN(HelpPagesTest)
#include "test_help_pages.moc"
