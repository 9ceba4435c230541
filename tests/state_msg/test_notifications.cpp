// Notification popups on the desktop: which cards open for a trigger, the click limits across
// the UTC+8 day, where their links lead, and the inbox rows. Real cards of the dialog service on
// the offscreen platform; the clock and the URL launcher are the test's own.
#include "app/l10n/app_locale.h"
#include "app/main/ui_services.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/api_client.h"
#include "app/shared/channel.h"
#include "app/shared/dialogs.h"
#include "app/shared/misc_util.h"
#include "app/shared/prefs_store.h"
#include "tests/support/cards.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include "l10n.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>

#include <memory>

using namespace std::chrono_literals;
using testing_support::ConsoleCapture;
using testing_support::openCards;
using testing_support::runTask;
using testing_support::waitUntil;
using vuraze::types::Notify;

namespace {

qint64 utcMs(int y, int m, int d, int h, int min, int s) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc()).toMSecsSinceEpoch();
}

// The id also forms the title, the content and the preference keys, so id a counts under
// a_clickNumber. A daily limit other than 0 decides alone; with daily 0 the total limit applies,
// and -1 means unlimited in either. The default display matches the default name of trigger.
Notify notification(const char* id, vuraze::types::Template kind, const char* url, int daily,
                    int total, const char* display = "openapp") {
    Notify n;
    n.set_id(id);
    n.set_title(std::string("title ") + id);
    n.set_content(std::string("content ") + id);
    n.set_info_type(vuraze::types::POPUP);
    // The trailing underscore comes from the protobuf generator, because template is a C++
    // keyword.
    n.set_template_(kind);
    n.set_url(url);
    n.set_daily_click(daily);
    n.set_total_click(total);
    n.set_display(display);
    return n;
}

// The default daily limit of -1 keeps the click limits out of tests that are about something else;
// total is then ignored.
Notify appLink(const char* id, const char* url, int daily = -1, int total = 0) {
    return notification(id, vuraze::types::GOTO, url, daily, total);
}

}  // namespace

class NotificationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<fakes::FakePlugins> plugins;
    // Holds a plain pointer to the registry inside plugins, so plugins has to outlive it.
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QWidget> page;
    // Not owned: clock and msg point into objects held by the context, so they are valid only from
    // init until cleanup resets it.
    ManualClock* clock = nullptr;
    MsgController* msg = nullptr;
    QStringList refreshes;

    PrefsStore& prefs() { return *context->prefs(); }

    // The stand-in service, with the channel of this test's context ready on it.
    std::unique_ptr<testing_support::ServiceFixture> startService() {
        auto service = std::make_unique<testing_support::ServiceFixture>();
        const std::shared_ptr<ApiClient> client = runTask(MiscUtil::getApiClient());
        // QVERIFY expands to a bare return on failure, which does not compile in a function that
        // returns a value; the lambda gives it a void body. A failure is recorded, and the service
        // is still returned.
        [&] { QVERIFY(waitUntil([&] { return client->channel()->stub() != nullptr; })); }();
        return service;
    }

    // Only notifications whose display equals the name are candidates. The tests count the open
    // cards right after this call, without a wait of their own.
    void trigger(const QString& name = QStringLiteral("openapp")) {
        runTask(msg->getNotify(page.get(), name));
    }

    void closeAllCards() {
        for (QDialog* card : openCards()) {
            auto* close = card->findChild<QPushButton*>(QStringLiteral("closeButton"));
            QVERIFY(close != nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        }
        // Waits for the static flag as well as the empty list: it belongs to no single card or
        // test, so leaving it set could affect the next trigger or the next test.
        QVERIFY(waitUntil([] { return openCards().isEmpty() && !QivDialog::isDialogShowing; }));
    }

    void press(QDialog* card, const QString& button) {
        auto* found = card->findChild<QPushButton*>(button);
        QVERIFY2(found != nullptr, qPrintable(button));
        QVERIFY(found->height() > 0);  // really clickable, not squeezed out of its card
        QTest::mouseClick(found, Qt::LeftButton);
    }

private slots:
    // The button texts compared below, such as View and Got It, are those of the English
    // catalogue.
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }

    void init() {
        refreshes.clear();
        plugins = std::make_unique<fakes::FakePlugins>();
        // 15:00 UTC is 23:00 in UTC+8, so the tests start one hour before the day turns there.
        auto manual = std::make_unique<ManualClock>(utcMs(2024, 3, 1, 15, 0, 0));
        // Taken before the move below, which leaves manual empty.
        clock = manual.get();
        context = std::make_unique<AppContext>(std::move(manual));
        context->setPlugins(&plugins->registry);
        // A fresh store for each test, so no counter or read mark of an earlier test is found.
        context->setPrefs(PrefsStore::inMemory());
        ui_services::install();
        context->registry().emplace<HomeController>(QStringLiteral("HomeController"));
        context->registry().emplace<ScrollsController>(QStringLiteral("ScrollsController"));
        WidgetController::Hooks hooks;
        hooks.refreshUserInfo = [this]() -> QCoro::Task<> {
            refreshes << QStringLiteral("user");
            co_return;
        };
        context->registry().emplace<WidgetController>(QStringLiteral("WidgetController"), hooks);
        msg = &context->registry().emplace<MsgController>(QStringLiteral("MsgController"));
        page = std::make_unique<QWidget>();
        page->resize(1280, 720);  // the main window's size
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    // The cards go first, while their page and context still exist. The context goes before
    // plugins because it points to the registry in there.
    void cleanup() {
        closeAllCards();
        page.reset();
        context.reset();
        plugins.reset();
    }

    void dailyLimitTurnsWithTheUtc8Day() {
        // Daily limit 2, so the third trigger of a day opens nothing. Link cards may be open side
        // by side, which lets the count of open cards show how many triggers were allowed.
        msg->notifies = {appLink("daily", "app://x/none", 2)};
        // 15:00 UTC on 1 March is 23:00 in UTC+8: two of three triggers show the card.
        for (int i = 0; i < 3; ++i) {
            trigger();
        }
        QCOMPARE(openCards(QStringLiteral("qivVoucherDialog")).size(), 2);
        closeAllCards();
        // Still the same UTC+8 day one second before 16:00 UTC.
        clock->setWallMs(utcMs(2024, 3, 1, 15, 59, 59));
        trigger();
        QCOMPARE(openCards().size(), 0);
        // 16:00 UTC is midnight in UTC+8, whatever the machine's zone: a new day, two more.
        clock->setWallMs(utcMs(2024, 3, 1, 16, 0, 0));
        for (int i = 0; i < 3; ++i) {
            trigger();
        }
        QCOMPARE(openCards(QStringLiteral("qivVoucherDialog")).size(), 2);
        // The key is the id, here daily, followed by _dailyclickDate. The value is the UTC+8 date:
        // it reads 2 March although the UTC date is still 1 March.
        QCOMPARE(prefs().getString(QStringLiteral("daily_dailyclickDate")),
                 QStringLiteral("2024-03-02"));
    }

    void onlyTheTriggerAndPopupsShow() {
        Notify inboxOnly = appLink("inbox", "app://x/vip", -1);
        inboxOnly.set_info_type(vuraze::types::INBOX);
        Notify connected = appLink("connected", "app://x/vip", -1);
        connected.set_display("connected");
        msg->notifies = {inboxOnly, connected};
        // Neither card may open: the first has the right display but is not a popup, the second is
        // a popup for another trigger.
        trigger();
        QCOMPARE(openCards().size(), 0);
        // An inbox notification shows nothing, so it spends nothing.
        QVERIFY(!prefs().containsKey(QStringLiteral("inbox_dailyclickNumber")));
        trigger(QStringLiteral("connected"));
        QCOMPARE(openCards().size(), 1);
    }

    void aDroppedCardSpendsNothing() {
        // Two plain cards for one trigger: the dialog service drops the second while the first
        // is open; only the shown one uses up its single popup.
        msg->notifies = {notification("a", vuraze::types::NOTIFY, "", 0, 1),
                         notification("b", vuraze::types::NOTIFY, "", 0, 1)};
        trigger();
        QCOMPARE(openCards(QStringLiteral("qivTabletDialog")).size(), 1);
        // The counter holds what is left, not what was used: limit 1 less one shown card gives 0.
        QCOMPARE(prefs().getInt(QStringLiteral("a_clickNumber")), qint64(0));
        // A missing key means the counter was never started, while a stored 0 would mean b is used
        // up.
        QVERIFY(!prefs().containsKey(QStringLiteral("b_clickNumber")));
        closeAllCards();
        // The next trigger brings b, whose popup was never seen.
        trigger();
        // a is at 0 and is passed over, which leaves the dialog free for b.
        const QList<QDialog*> cards = openCards(QStringLiteral("qivTabletDialog"));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first()->findChild<QLabel*>(QStringLiteral("title"))->text(),
                 QStringLiteral("title b"));
        QCOMPARE(prefs().getInt(QStringLiteral("b_clickNumber")), qint64(0));
        closeAllCards();
        // Both counters are now at 0, so nothing is left to show.
        trigger();
        QCOMPARE(openCards().size(), 0);
    }

    // Unlike the plain cards of the test above, a second app link card opens while the first is
    // still up.
    void twoLinkCardsBothOpen() {
        msg->notifies = {appLink("a", "app://x/vip"), appLink("b", "app://x/home")};
        trigger();
        QCOMPARE(openCards(QStringLiteral("qivVoucherDialog")).size(), 2);
    }

    void appLinksSwitchThePage_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("page");
        QTest::newRow("voucher") << "app://page/voucher" << 20;
        QTest::newRow("vip") << "app://page/vip" << 1;
        QTest::newRow("home") << "app://page/home" << 0;
        QTest::newRow("account settings opens the account page")
            << "app://page/account_settings" << 3;
        // 7 is the page the test starts on, so expecting 7 means that no switch took place.
        QTest::newRow("unknown app link stays") << "app://page/elsewhere" << 7;
    }
    void appLinksSwitchThePage() {
        QFETCH(QString, url);
        QFETCH(int, page);
        HomeController& home = context->registry().find<HomeController>();
        // A start page that no known link leads to. Starting on 0, for example, the home row would
        // pass without any switch.
        home.pageIndex.set(7);
        // The temporary byte array lives until the end of this statement, by which time set_url
        // has copied the text into the message.
        msg->notifies = {appLink("link", url.toUtf8().constData())};
        trigger();
        const QList<QDialog*> cards = openCards(QStringLiteral("qivVoucherDialog"));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first()->findChild<QPushButton*>(QStringLiteral("goButton"))->text(),
                 QStringLiteral("View"));
        press(cards.first(), QStringLiteral("goButton"));
        QVERIFY(waitUntil([&] { return home.pageIndex.get() == page; }));
        // For the unknown link the wait above is met at once, so it is the closing of the card
        // that shows the click was handled.
        QVERIFY(waitUntil([] { return openCards().isEmpty(); }));
        QVERIFY(plugins->urls.launched.isEmpty());
    }

    void webLinksOpenOnlyHttp_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("launched");
        // The template kind travels as an int column and is cast back to the enum in the test.
        const int go = vuraze::types::GOTO;
        const int notice = vuraze::types::NOTIFY;
        QTest::newRow("https") << go << "https://example.com/news"
                               << "View" << true;
        QTest::newRow("http") << go << "http://example.com/"
                              << "View" << true;
        // A refused link still gets the View button, and pressing it closes the card; the only
        // difference is that the launcher receives nothing.
        QTest::newRow("file") << go << "file:///etc/passwd"
                              << "View" << false;
        QTest::newRow("javascript") << go << "javascript:alert(1)"
                                    << "View" << false;
        QTest::newRow("custom scheme") << go << "steam://run/1"
                                       << "View" << false;
        QTest::newRow("empty") << go << ""
                               << "View" << false;
        // The address would pass by itself; it is the kind of the card that keeps it from opening.
        QTest::newRow("notice never opens") << notice << "https://example.com"
                                            << "Got It" << false;
    }
    void webLinksOpenOnlyHttp() {
        QFETCH(int, kind);
        QFETCH(QString, url);
        QFETCH(QString, button);
        QFETCH(bool, launched);
        msg->notifies = {
            notification("web", vuraze::types::Template(kind), url.toUtf8().constData(), -1, 0)};
        trigger();
        const QList<QDialog*> cards = openCards(QStringLiteral("qivTabletDialog"));
        QCOMPARE(cards.size(), 1);
        auto* positive = cards.first()->findChild<QPushButton*>(QStringLiteral("positiveButton"));
        QVERIFY(positive != nullptr);
        QCOMPARE(positive->text(), button);
        QTest::mouseClick(positive, Qt::LeftButton);
        // The card has to be gone before the launcher is checked, or an empty list could just mean
        // the click was not handled yet.
        QVERIFY(waitUntil([] { return openCards().isEmpty(); }));
        if (launched) {
            // Compares the whole list, so a link launched twice fails as well.
            QCOMPARE(plugins->urls.launched, QList<QUrl>{QUrl(url)});
        } else {
            QVERIFY(plugins->urls.launched.isEmpty());
        }
    }

    void serviceTextsStayPlainText() {
        // One card of each dialog type, since each has its own labels to check.
        Notify plain = notification("p", vuraze::types::NOTIFY, "", -1, 0);
        plain.set_title("<b>Bold</b> <img src=x>");
        plain.set_content("<a href='file:///x'>click</a>");
        Notify link = appLink("l", "app://x/vip");
        link.set_title("<i>title</i>");
        link.set_content("<h1>content</h1>");
        msg->notifies = {plain, link};
        trigger();
        QCOMPARE(openCards().size(), 2);
        for (QDialog* card : openCards()) {
            for (QLabel* label : card->findChildren<QLabel*>()) {
                if (label->objectName() == u"title" || label->objectName() == u"message") {
                    // QLabel defaults to Qt::AutoText, which renders text that looks like HTML as
                    // rich text. With PlainText the markup sent by the service is shown as
                    // characters.
                    QCOMPARE(label->textFormat(), Qt::PlainText);
                }
            }
        }
        auto* title = openCards(QStringLiteral("qivTabletDialog"))
                          .first()
                          ->findChild<QLabel*>(QStringLiteral("title"));
        // The tags are kept as written, neither stripped nor escaped.
        QCOMPARE(title->text(), QStringLiteral("<b>Bold</b> <img src=x>"));
    }

    void aDamagedCounterEndsTheWalk() {
        ConsoleCapture console;
        // A string where the counter expects a number; checking the allowance of b then throws
        // PrefsTypeError. The total limit has to be in use for this, hence daily 0 and total 3
        // below.
        prefs().setString(QStringLiteral("b_clickNumber"), QStringLiteral("x"));
        msg->notifies = {appLink("a", "app://x/vip", 0, 3), appLink("b", "app://x/vip", 0, 3),
                         appLink("c", "app://x/vip", 0, 3)};
        trigger();
        // a was shown and spent; b stops the walk, so c is not reached.
        QCOMPARE(openCards().size(), 1);
        // The limit of 3 less the one card shown. What a spent before the error stays spent.
        QCOMPARE(prefs().getInt(QStringLiteral("a_clickNumber")), qint64(2));
        QVERIFY(!prefs().containsKey(QStringLiteral("c_clickNumber")));
        QVERIFY(console.contains(QStringLiteral("INFO: MsgController: getNotify error. ")));
    }

    void inboxRows() {
        Notify unread = notification("u", vuraze::types::NOTIFY, "", 0, 0);
        unread.set_info_type(vuraze::types::INBOX);
        // Built and shown in local time, so the expected text holds in any zone. 15:30 appears as
        // 03:30 because the inbox uses the 12-hour clock without an AM/PM mark.
        unread.set_start_time(
            QDateTime(QDate(2024, 3, 1), QTime(15, 30)).toSecsSinceEpoch());  // local time
        Notify counted = notification("t", vuraze::types::NOTIFY, "", 0, 1);  // read by rule
        Notify marked = notification("m", vuraze::types::NOTIFY, "", 0, 0);
        Notify deleted = notification("d", vuraze::types::NOTIFY, "", 0, 0);
        // A stored false does not make t unread: its total limit of 1 already counts as read.
        prefs().setBool(QStringLiteral("t_isRead"), false);
        prefs().setBool(QStringLiteral("m_isRead"), true);
        prefs().setBool(QStringLiteral("d_isDelete"), true);
        msg->notifies = {unread, counted, marked, deleted};
        runTask(msg->refreshInboxlist());
        const QList<Inbox> rows = msg->inboxList.get();
        // Four notifications give three rows, in list order, because d is marked deleted.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, QStringLiteral("u"));
        QCOMPARE(rows[0].time, QStringLiteral("2024-03-01 03:30"));
        QCOMPARE(rows[0].isRead, false);
        QCOMPARE(rows[0].icon, QStringLiteral("assets/icon.webp"));
        QCOMPARE(rows[1].isRead, true);  // totalClick above 0 reads as read
        // No start time was set, so the field is 0 and the text stays empty.
        QCOMPARE(rows[1].time, QString());
        QCOMPARE(rows[2].isRead, true);
        // Only u counts: t is read by its limit, m by its stored mark, and d has no row.
        QCOMPARE(msg->unreadCount.get(), 1);
    }

    void initAsksInTheLanguageOfTheCatalogue_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("Simplified") << "zh_Hans_CN"
                                    << "zhs";
        QTest::newRow("Traditional") << "zh_Hant_HK"
                                     << "zht";
        // Without a script, Chinese counts as Traditional.
        QTest::newRow("Chinese without script") << "zh"
                                                << "zht";
        QTest::newRow("English") << "en"
                                 << "en";
    }
    void initAsksInTheLanguageOfTheCatalogue() {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        auto service = startService();
        const QStringList parts = locale.split(u'_');
        // zh_Hans_CN gives language zh, script Hans and region CN. Two parts would be language and
        // region, and a single part leaves both options empty.
        S::load(AppLocale::fromSubtags(
            parts.value(0), parts.size() > 2 ? std::optional(parts[1]) : std::nullopt,
            parts.size() > 1 ? std::optional(parts.last()) : std::nullopt));
        runTask(msg->init());
        // Put back before the first comparison, because a failed QCOMPARE leaves the test at once
        // and later tests would then run in the wrong language.
        S::load(AppLocale::fromSubtags(QStringLiteral("en")));
        const auto requests = service->requests<vuraze::services::app_local::GetNotify_Request>(
            QStringLiteral("GetNotify"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(QString::fromStdString(requests.first().language()), language);
    }

    void initKeepsTheListAndItsRows() {
        ConsoleCapture console;
        auto service = startService();
        Notify a = appLink("a", "app://x/vip");
        // The total limit of 1 makes b read by rule, so of the two rows only a is unread.
        Notify b = notification("b", vuraze::types::NOTIFY, "", 0, 1);
        service->state().setNotifications({a, b});
        runTask(msg->init());
        QCOMPARE(msg->notifies.size(), 2);
        QVERIFY(console.contains(QStringLiteral("INFO: MsgController: Init Get Notify")));
        QVERIFY(console.contains(QStringLiteral("INFO: MsgController: getnotify List: ")));
        QVERIFY(console.contains(QStringLiteral("INFO: MsgController: Get Notify Successfully")));
        // The rows are waited for separately, as the end of init does not promise that they are
        // already filled.
        QVERIFY(waitUntil([&] { return msg->inboxList.get().size() == 2; }));
        QCOMPARE(msg->unreadCount.get(), 1);

        // A failed fetch keeps the list and the rows it had, and is reported 1 s later.
        clock->drivePauses();
        bool done = false;
        // The captures live in the lambda object, not in the coroutine, so init has to outlive its
        // runs; as a local of the test it does.
        auto init = [&]() -> QCoro::Task<> {
            // Cleared inside because a QCoro task starts at the call: the second run cannot be
            // taken for finished on the strength of the first.
            done = false;
            co_await msg->init();
            done = true;
        };
        // Has to be set before the call below, since that call sends the request.
        service->failNext(QStringLiteral("GetNotify"), 14, QStringLiteral("offline"));
        auto failing = init();
        QVERIFY(testing_support::passPause(*clock, 999ms));
        // Lets pending work run, so that the missing report at 999 ms is not just one still
        // waiting in the event loop.
        QVERIFY(testing_support::turn());
        QVERIFY(!console.contains(QStringLiteral("initNotify: exception: ")));
        // The last millisecond: 999 + 1 reaches the full 1000 ms.
        clock->advance(1);
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(msg->notifies.size(), 2);
        QCOMPARE(msg->inboxList.get().size(), 2);
        QVERIFY(console.contains(QStringLiteral("INFO: MsgController: initNotify: exception: ")));

        // An empty answer: no popups, and the rows go 1 s later.
        service->state().setNotifications({});
        auto blank = init();
        QVERIFY(testing_support::passPause(*clock, 999ms));
        // The blank answer is logged and the list emptied before the pause ends; only the rows
        // wait for it.
        QVERIFY(console.contains(QStringLiteral("INFO: MsgController: Get Notify Blank")));
        QVERIFY(msg->notifies.isEmpty());
        QVERIFY(testing_support::turn());
        // Still the two old rows at 999 ms; the next millisecond removes them.
        QCOMPARE(msg->inboxList.get().size(), 2);
        clock->advance(1);
        QVERIFY(waitUntil([&] { return msg->inboxList.get().isEmpty(); }));
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(msg->unreadCount.get(), 0);
        trigger();
        QCOMPARE(openCards().size(), 0);
    }
};

ZENT_TEST_MAIN(NotificationsTest)
#include "test_notifications.moc"
