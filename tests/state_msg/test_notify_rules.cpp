// Pure rules of the notifications: the click limits over the UTC+8 calendar, the links a card
// may follow and the inbox time.
#include "app/pages/model/notify_rules.h"
#include "app/shared/prefs_store.h"
#include "tests/support/test_env.h"

#include <QDateTime>
#include <QTimeZone>

#include <ctime>

using vuraze::types::Notify;
namespace rules = notify_rules;

namespace {

Notify popup(const char* id, int daily, int total) {
    Notify n;
    n.set_id(id);
    n.set_daily_click(daily);
    n.set_total_click(total);
    n.set_info_type(vuraze::types::POPUP);
    n.set_display("openapp");
    return n;
}

// One trigger: the check and, when allowed, the spending a shown card makes.
bool trigger(PrefsStore& prefs, const Notify& n, QDate day) {
    const rules::Allowance a = rules::checkAllowance(prefs, n, day);
    rules::spend(prefs, a);
    return a.allowed;
}

// How many of `times` triggers on `day` are allowed.
int shownOf(PrefsStore& prefs, const Notify& n, QDate day, int times) {
    int shown = 0;
    for (int i = 0; i < times; ++i) {
        shown += trigger(prefs, n, day) ? 1 : 0;
    }
    return shown;
}

qint64 utcMs(int y, int m, int d, int h, int min, int s) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc()).toMSecsSinceEpoch();
}

const QDate kDay1(2024, 3, 1);
const QDate kDay2(2024, 3, 2);

}  // namespace

class NotifyRulesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The inbox time is local time: pin the zone so the expected texts hold anywhere.
        qputenv("TZ", "UTC");
        tzset();
    }

    void chinaDayTurnsAtSixteenUtc_data() {
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<QDate>("day");
        QTest::newRow("15:59:59 UTC is 23:59:59 in UTC+8")
            << utcMs(2024, 3, 1, 15, 59, 59) << QDate(2024, 3, 1);
        QTest::newRow("16:00:00 UTC is the next day")
            << utcMs(2024, 3, 1, 16, 0, 0) << QDate(2024, 3, 2);
        QTest::newRow("year end") << utcMs(2023, 12, 31, 16, 0, 0) << QDate(2024, 1, 1);
        QTest::newRow("leap day") << utcMs(2024, 2, 28, 16, 30, 0) << QDate(2024, 2, 29);
    }
    void chinaDayTurnsAtSixteenUtc() {
        QFETCH(qint64, wallMs);
        QFETCH(QDate, day);
        QCOMPARE(rules::chinaDay(wallMs), day);
    }

    void limits_data() {
        QTest::addColumn<int>("daily");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("shownDay1");  // of 5 triggers on day 1
        QTest::addColumn<int>("shownDay2");  // of 5 triggers on day 2
        QTest::newRow("daily unlimited") << -1 << 0 << 5 << 5;
        QTest::newRow("daily 3") << 3 << 0 << 3 << 3;
        QTest::newRow("daily 2, total ignored") << 2 << 1 << 2 << 2;
        QTest::newRow("total 2 over all days") << 0 << 2 << 2 << 0;
        QTest::newRow("total unlimited") << 0 << -1 << 5 << 5;
        QTest::newRow("never") << 0 << 0 << 0 << 0;
    }
    void limits() {
        QFETCH(int, daily);
        QFETCH(int, total);
        QFETCH(int, shownDay1);
        QFETCH(int, shownDay2);
        auto prefs = PrefsStore::inMemory();
        const Notify n = popup("n1", daily, total);
        QCOMPARE(shownOf(*prefs, n, kDay1, 5), shownDay1);
        QCOMPARE(shownOf(*prefs, n, kDay2, 5), shownDay2);
        if (daily != 0) {
            // Only the daily counter counts; the total one is never written.
            QVERIFY(!prefs->containsKey(QStringLiteral("n1_clickNumber")));
            QCOMPARE(prefs->getString(QStringLiteral("n1_dailyclickDate")),
                     QStringLiteral("2024-03-02"));
        }
    }

    void aCounterIsSpentOnlyWhenTheCardShows() {
        auto prefs = PrefsStore::inMemory();
        const Notify n = popup("n1", 0, 2);
        // Checked but not shown (the caller did not spend): nothing is used up.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(rules::checkAllowance(*prefs, n, kDay1).allowed);
        }
        QVERIFY(!prefs->containsKey(QStringLiteral("n1_clickNumber")));
        QCOMPARE(shownOf(*prefs, n, kDay1, 3), 2);
    }

    void eachNotificationKeepsItsOwnRefillDay() {
        auto prefs = PrefsStore::inMemory();
        const Notify a = popup("a", 1, 0);
        const Notify b = popup("b", 1, 0);
        QVERIFY(trigger(*prefs, a, kDay1));
        // Day 2: a is handled first; its refill must not make b's day 1 count look like today's.
        QVERIFY(trigger(*prefs, a, kDay2));
        QVERIFY(!trigger(*prefs, a, kDay2));
        QVERIFY(trigger(*prefs, b, kDay2));  // b never shown before: refilled for day 2
        QVERIFY(!trigger(*prefs, b, kDay2));
        // b was used up on day 2; a's refill on day 3 leaves b's own day in place until b's turn.
        const QDate day3(2024, 3, 3);
        QVERIFY(trigger(*prefs, a, day3));
        QVERIFY(trigger(*prefs, b, day3));
    }

    void refillCountsCalendarDays() {
        auto prefs = PrefsStore::inMemory();
        const Notify n = popup("n1", 1, 0);
        QVERIFY(trigger(*prefs, n, kDay1));
        QVERIFY(!trigger(*prefs, n, kDay1));
        // A date written on another day, ahead (clock set back) or behind, refills once.
        prefs->setString(QStringLiteral("n1_dailyclickDate"), QStringLiteral("2024-03-05"));
        QVERIFY(trigger(*prefs, n, kDay1));
        QVERIFY(!trigger(*prefs, n, kDay1));
        // A date that is not one is a day that is not today.
        prefs->setString(QStringLiteral("n1_dailyclickDate"), QStringLiteral("yesterday"));
        QVERIFY(trigger(*prefs, n, kDay1));
    }

    void storedCountersMeetANewLimit_data() {
        QTest::addColumn<int>("daily");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("shown");  // of 5 triggers on one day
        // A counter left at -1 by an unlimited limit starts again from a new positive limit.
        QTest::newRow("total -1 then 2") << 0 << 2 << "n1_clickNumber" << qint64(-1) << 2;
        QTest::newRow("total -3 then 1") << 0 << 1 << "n1_clickNumber" << qint64(-3) << 1;
        QTest::newRow("total -1 then 0") << 0 << 0 << "n1_clickNumber" << qint64(-1) << 0;
        QTest::newRow("total -1 stays unlimited") << 0 << -1 << "n1_clickNumber" << qint64(-1) << 5;
        // A counter that reached 0 stays spent when the limit changes.
        QTest::newRow("total 0 then 5") << 0 << 5 << "n1_clickNumber" << qint64(0) << 0;
        QTest::newRow("total 0 then unlimited") << 0 << -1 << "n1_clickNumber" << qint64(0) << 0;
    }
    void storedCountersMeetANewLimit() {
        QFETCH(int, daily);
        QFETCH(int, total);
        QFETCH(QString, key);
        QFETCH(qint64, stored);
        QFETCH(int, shown);
        auto prefs = PrefsStore::inMemory();
        prefs->setInt(key, stored);
        QCOMPARE(shownOf(*prefs, popup("n1", daily, total), kDay1, 5), shown);
    }

    void dailyLimitChangedWithinTheDay() {
        auto prefs = PrefsStore::inMemory();
        // Unlimited first: the daily counter holds -1.
        QCOMPARE(shownOf(*prefs, popup("n1", -1, 0), kDay1, 3), 3);
        QCOMPARE(prefs->getInt(QStringLiteral("n1_dailyclickNumber")), qint64(-1));
        // The service now allows 2 a day: counted from 2 at once, not from -1 downwards.
        QCOMPARE(shownOf(*prefs, popup("n1", 2, 0), kDay1, 5), 2);
        QCOMPARE(prefs->getInt(QStringLiteral("n1_dailyclickNumber")), qint64(0));
    }

    void aPreferenceOfAnotherTypeIsAnError() {
        auto prefs = PrefsStore::inMemory();
        prefs->setString(QStringLiteral("n1_clickNumber"), QStringLiteral("three"));
        QVERIFY_THROWS_EXCEPTION(rules::PrefsTypeError,
                                 rules::checkAllowance(*prefs, popup("n1", 0, 3), kDay1));
        prefs->setBool(QStringLiteral("n2_dailyclickDate"), true);
        QVERIFY_THROWS_EXCEPTION(rules::PrefsTypeError,
                                 rules::checkAllowance(*prefs, popup("n2", 3, 0), kDay1));
    }

    void appLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("target");  // -1: not an app link
        using T = rules::AppLinkTarget;
        QTest::newRow("voucher") << "app://page/voucher" << int(T::voucher);
        QTest::newRow("vip") << "app:/vip" << int(T::vip);
        QTest::newRow("home") << "app:home/home" << int(T::home);
        QTest::newRow("account settings") << "app://x/account_settings" << int(T::accountSettings);
        QTest::newRow("first match wins") << "app:/vip/voucher" << int(T::voucher);
        QTest::newRow("other app link") << "app://x/settings" << int(T::none);
        QTest::newRow("web link") << "https://example.com/vip" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("case") << "APP:/vip" << -1;
    }
    void appLinks() {
        QFETCH(QString, url);
        QFETCH(int, target);
        const auto answer = rules::appLinkTarget(url);
        QCOMPARE(answer.has_value(), target >= 0);
        if (answer) {
            QCOMPARE(int(*answer), target);
        }
    }

    void webLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/news?id=1" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom handler") << "ms-settings:network" << false;
        QTest::newRow("mail") << "mailto:a@example.com" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "example.com/page" << false;
        QTest::newRow("app link") << "app:/vip" << false;
    }
    void webLinks() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(rules::isWebLink(url), opens);
    }

    void inboxTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        const auto at = [](int h, int m) {
            return QDateTime(QDate(2024, 3, 1), QTime(h, m), QTimeZone::utc()).toSecsSinceEpoch();
        };
        // The hour of the 12-hour clock without an AM/PM mark, as the inbox has always shown.
        QTest::newRow("half past three pm") << at(15, 30) << "2024-03-01 03:30";
        QTest::newRow("morning") << at(9, 5) << "2024-03-01 09:05";
        QTest::newRow("noon") << at(12, 0) << "2024-03-01 12:00";
        QTest::newRow("midnight") << at(0, 7) << "2024-03-01 12:07";
        QTest::newRow("no start time") << qint64(0) << "";
    }
    void inboxTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(rules::inboxTime(seconds), text);
    }

    // The machine's zone taken once for a whole list gives the local time the C library gives,
    // summer time and its changes included.
    void inboxTimeInMachineZone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("seconds");
        const auto at = [](int month, int day, int h, int m) {
            return QDateTime(QDate(2024, month, day), QTime(h, m), QTimeZone::utc())
                .toSecsSinceEpoch();
        };
        for (const QByteArray& zone : {QByteArray("Europe/Berlin"), QByteArray("EST5EDT"),
                                       QByteArray("Australia/Lord_Howe"), QByteArray("JST-9")}) {
            for (const qint64 seconds :
                 {at(3, 31, 0, 59), at(3, 31, 1, 0), at(3, 31, 1, 30), at(10, 27, 0, 59),
                  at(10, 27, 1, 0), at(7, 1, 23, 45), at(11, 3, 6, 30), at(4, 6, 15, 0)}) {
                QTest::addRow("%s %lld", zone.constData(), seconds) << zone << seconds;
            }
        }
    }
    void inboxTimeInMachineZone() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, seconds);
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const QString listed = rules::inboxTime(seconds, QTimeZone::systemTimeZone());
        const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
        qputenv("TZ", before);
        tzset();
        const int hour = local.time().hour() % 12;
        QCOMPARE(listed,
                 local.toString(QStringLiteral("yyyy-MM-dd ")) +
                     QStringLiteral("%1").arg(hour == 0 ? 12 : hour, 2, 10, QLatin1Char('0')) +
                     local.toString(QStringLiteral(":mm")));
    }
};

ZENT_TEST_MAIN(NotifyRulesTest)
#include "test_notify_rules.moc"
