// The fixed rules of the connection screens, without widgets or a service.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/connection_rules.h"
#include "app/shared/app_context.h"
#include "app/shared/throttler.h"
#include "l10n.h"
#include "tests/support/test_env.h"

using namespace connection_rules;
namespace api = vuraze::services::app_local;

// Lets SpeedGrade be stored in a QVariant, which test data columns need. It stands at global scope
// and before the first use of the type as a column.
Q_DECLARE_METATYPE(connection_rules::SpeedGrade)

class ConnectionRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Status texts and routing names are compared in English, so the language is loaded first.
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }

    // Between 0 and 4000 ms, both excluded, the quality is 1 - delay/4000: 1000 ms gives 0.75 and
    // 3999 ms gives 0.00025. Outside that range it is 0.
    void qualityOfADelay_data() {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<double>("quality");
        QTest::newRow("1 ms") << qint64(1) << 0.99975;
        QTest::newRow("1000 ms") << qint64(1000) << 0.75;
        QTest::newRow("2000 ms") << qint64(2000) << 0.5;
        QTest::newRow("3000 ms") << qint64(3000) << 0.25;
        QTest::newRow("3999 ms") << qint64(3999) << 0.00025;
        QTest::newRow("4000 ms is no usable delay") << qint64(4000) << 0.0;
        // The formula alone would give a perfect 1.0 here and slightly more for the -1 of a failed
        // query, so these have to be sorted out before it is applied.
        QTest::newRow("0 ms") << qint64(0) << 0.0;
        QTest::newRow("failed query") << qint64(-1) << 0.0;
        // Without the upper limit this would come out as -0.00025.
        QTest::newRow("4001 ms") << qint64(4001) << 0.0;
    }
    void qualityOfADelay() {
        QFETCH(qint64, delay);
        QFETCH(double, quality);
        // The comparison of doubles allows a tiny relative difference, which leaves no room around
        // 0.0: unusable delays have to give exactly zero.
        QCOMPARE(nodeQuality(delay), quality);
    }

    // A paid user's best quality below 0.5 is raised by 0.5, which makes 2500 ms Very Fast
    // while 1500 ms stays Fast; a free user's qualities count a quarter.
    void zoneGrades_data() {
        QTest::addColumn<QList<qint64>>("delays");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<SpeedGrade>("grade");
        // For a paid user, 1500 ms is 0.625 and 2000 ms is exactly 0.5, so neither is raised. 2500
        // ms is 0.375 and becomes 0.875; 3000 ms becomes 0.75, level with 1000 ms; 3500 ms becomes
        // 0.625, level with 1500 ms.
        const QList<std::pair<qint64, SpeedGrade>> paidTable{
            {1000, SpeedGrade::veryFast}, {1500, SpeedGrade::fast},     {2000, SpeedGrade::fast},
            {2500, SpeedGrade::veryFast}, {3000, SpeedGrade::veryFast}, {3500, SpeedGrade::fast}};
        // The delay under test stands between 3900 ms, which is 0.025, and a failed query, so a
        // grade taken from the first or last node instead of the best one would fail.
        for (const auto& [delay, grade] : paidTable) {
            QTest::addRow("paid, best %lld ms", delay)
                << QList<qint64>{3900, delay, -1} << true << grade;
            QTest::addRow("free, best %lld ms", delay)
                << QList<qint64>{3900, delay, -1} << false << SpeedGrade::low;
        }
        // Measured as nothing, the best quality is 0, which is raised to 0.5 and so reads as fast.
        // An empty list, in the next row, is not raised and stays low.
        QTest::newRow("paid, nothing measured") << QList<qint64>{-1, 0} << true << SpeedGrade::fast;
        QTest::newRow("paid, no nodes") << QList<qint64>{} << true << SpeedGrade::low;
        // Even the best possible delay gives only 0.99975 / 4, just under 0.25, which is still
        // low.
        QTest::newRow("free, 1 ms") << QList<qint64>{1} << false << SpeedGrade::low;
    }
    void zoneGrades() {
        QFETCH(QList<qint64>, delays);
        QFETCH(bool, paid);
        QFETCH(SpeedGrade, grade);
        QList<double> qualities;
        // zoneGrade takes qualities, not delays, so the rows are converted the same way as in the
        // table above.
        for (qint64 d : delays) {
            qualities.append(nodeQuality(d));
        }
        QCOMPARE(zoneGrade(qualities, paid), grade);
    }

    void gradePictures() {
        // The file names do not follow the names of the grades: fast is shown by "notsofastspeed"
        // and moderate by "okspeed".
        QCOMPARE(speedPicture(SpeedGrade::veryFast), QStringLiteral("assets/fastspeed.webp"));
        QCOMPARE(speedPicture(SpeedGrade::fast), QStringLiteral("assets/notsofastspeed.webp"));
        QCOMPARE(speedPicture(SpeedGrade::moderate), QStringLiteral("assets/okspeed.webp"));
        QCOMPARE(speedPicture(SpeedGrade::low), QStringLiteral("assets/lowspeed.webp"));
    }

    void tagLineOrder_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("unlimited first, repeats dropped")
            << QStringList{"b", "hdunlimitedspeed2", "a", "hdunlimitedspeed1", "a"}
            << QStringList{"hdunlimitedspeed1", "hdunlimitedspeed2", "a", "b"};
        // Plain code order gives B (66), _ (95), a (97), b (98); an order that follows a language
        // would place them differently.
        QTest::newRow("character codes, upper case first")
            << QStringList{"b", "B", "a", "_"} << QStringList{"B", "_", "a", "b"};
        // Both ids contain the same text, but only the one that begins with it moves to the front.
        // By code order alone they would also stand this way round.
        QTest::newRow("prefix only counts at the start")
            << QStringList{"xhdunlimitedspeed", "hdunlimitedspeed"}
            << QStringList{"hdunlimitedspeed", "xhdunlimitedspeed"};
        // An empty id is sorted like any other and not removed; only the second "b" goes.
        QTest::newRow("empty ids keep their place")
            << QStringList{"b", "", "b"} << QStringList{"", "b"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void tagLineOrder() {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, ordered);
        QCOMPARE(orderTags(ids), ordered);
    }

    void statusDisplay_data() {
        // A plain number rather than the enum, so that a row can pass a state that is not listed.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("node");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("picture");  // the light one; the dark one is checked below
        QTest::addColumn<QColor>("ring");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fading");
        const QColor red(0xED, 0x6C, 0x62), amber(0xFF, 0xAC, 0x47), green(0xBB, 0xF1, 0x63);
        const QString stop = "assets/connect_stop_light.webp";
        const QString connecting = "assets/connect_connecting_light.webp";
        const QString connected = "assets/connect_connected_light.webp";
        QTest::newRow("stopped") << int(api::STOPPED) << false << int(api::None) << stop << red
                                 << "Tap to Connect" << false;
        QTest::newRow("starting") << int(api::STARTING) << false << int(api::None) << connecting
                                  << amber << "Starting" << true;
        // A reason other than Network leaves the ordinary "Connecting" text.
        QTest::newRow("running, no node") << int(api::RUNNING) << false << int(api::Better)
                                          << connecting << amber << "Connecting" << true;
        QTest::newRow("running, no node, no network")
            << int(api::RUNNING) << false << int(api::Network) << connecting << amber
            << "No Internet, retrying..." << true;
        // Once a node is in use the reason no longer counts, even when it is Network.
        QTest::newRow("running, node") << int(api::RUNNING) << true << int(api::Network)
                                       << connected << green << "Connected" << false;
        QTest::newRow("stopping") << int(api::STOPPING) << true << int(api::None) << connecting
                                  << red << "Stopping" << true;
        // A number outside the listed states gets an empty text and the red ring.
        QTest::newRow("unlisted number")
            << 7 << true << int(api::None) << "assets/icon-tap_to_connect_light.svg" << red << ""
            << false;
    }
    void statusDisplay() {
        QFETCH(int, state);
        QFETCH(bool, node);
        QFETCH(int, reason);
        QFETCH(QString, picture);
        QFETCH(QColor, ring);
        QFETCH(QString, text);
        QFETCH(bool, fading);
        // The look depends on state and node alone; the reason goes only into the status line.
        const ButtonLook look = buttonLook(state, node);
        QCOMPARE(look.picture(false), picture);
        // The SVG name also contains "_light", but it does not end in "_light.webp", so it falls
        // to the other branch, where both themes share one picture.
        if (picture.endsWith(QLatin1String("_light.webp"))) {
            QCOMPARE(look.picture(true), QString(picture).replace("_light.", "_dark."));
        } else {
            QCOMPARE(look.picture(true), picture);
        }
        QCOMPARE(look.ring, ring);
        const StatusLine line = statusLine(state, node, reason);
        // The line holds a text still to be resolved, and the language is applied only here.
        QCOMPARE(statusTextOf(line.text, S::current()), text);
        QCOMPARE(line.fading, fading);
    }

    void remainingDays_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QList<int>>("digits");
        QTest::addColumn<bool>("urgent");
        // Three digits cannot show more than 999, so larger numbers stop there; negative ones, in
        // the last row, are shown as 0.
        QTest::newRow("1000") << 1000 << QList<int>{9, 9, 9} << false;
        QTest::newRow("999") << 999 << QList<int>{9, 9, 9} << false;
        QTest::newRow("998") << 998 << QList<int>{9, 9, 8} << false;
        QTest::newRow("105") << 105 << QList<int>{1, 0, 5} << false;
        QTest::newRow("100") << 100 << QList<int>{1, 0, 0} << false;
        QTest::newRow("57") << 57 << QList<int>{0, 5, 7} << false;
        QTest::newRow("10") << 10 << QList<int>{0, 1, 0} << false;
        QTest::newRow("5") << 5 << QList<int>{0, 0, 5} << false;
        // Days become urgent below 5: 5 is not yet urgent and 4 is.
        QTest::newRow("4") << 4 << QList<int>{0, 0, 4} << true;
        QTest::newRow("0") << 0 << QList<int>{0, 0, 0} << true;
        QTest::newRow("-3") << -3 << QList<int>{0, 0, 0} << true;
    }
    void remainingDays() {
        QFETCH(int, days);
        QFETCH(QList<int>, digits);
        QFETCH(bool, urgent);
        const auto d = daysDigits(days);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE((QList<int>{d[0], d[1], d[2]}), digits);
        QCOMPARE(daysUrgent(days), urgent);
    }

    // Each bar covers 800 ms, and its lower end belongs to the shorter bar count: 799 ms is a
    // quality of 0.80025 and fills five, 800 ms is exactly 0.8 and fills four.
    void qualityCell_data() {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bars");
        QTest::newRow("1 ms") << qint64(1) << "1ms" << 5;
        QTest::newRow("799 ms") << qint64(799) << "799ms" << 5;
        QTest::newRow("800 ms") << qint64(800) << "800ms" << 4;
        QTest::newRow("1599 ms") << qint64(1599) << "1599ms" << 4;
        QTest::newRow("1600 ms") << qint64(1600) << "1600ms" << 3;
        QTest::newRow("2400 ms") << qint64(2400) << "2400ms" << 2;
        QTest::newRow("3200 ms") << qint64(3200) << "3200ms" << 1;
        QTest::newRow("3999 ms") << qint64(3999) << "3999ms" << 1;
        QTest::newRow("4000 ms") << qint64(4000) << "-" << 0;
        QTest::newRow("0 ms") << qint64(0) << "-" << 0;
        QTest::newRow("failed") << qint64(-1) << "-" << 0;
    }
    void qualityCell() {
        QFETCH(qint64, delay);
        QFETCH(QString, text);
        QFETCH(int, bars);
        // The text is worked out from the quality and not from the delay, so the way back has to
        // be exact: 0.80025 must read as 799ms again, without a millisecond lost to rounding.
        QCOMPARE(delayText(nodeQuality(delay)), text);
        QCOMPARE(filledBars(nodeQuality(delay)), bars);
    }

    void routingNames() {
        const S& s = S::current();
        QCOMPARE(routingRuleName(vuraze::services::app_local::config::AUTO, s),
                 QStringLiteral("Smart Dispatch"));
        QCOMPARE(routingRuleName(vuraze::services::app_local::config::FULL, s),
                 QStringLiteral("Global Proxy"));
        // A rule number without a name gives an empty string rather than one of the two names.
        QCOMPARE(routingRuleName(5, s), QString());
    }

    // The node refresh's throttle: one run at a time, and a new start only more than the
    // interval after the last allowed one, on the monotonic clock.
    void throttle() {
        // The context takes over the clock, starting at monotonic time 0, and the reference below
        // stays valid only while the context lives. The throttler is given nothing but its
        // interval, so the context has to exist before it is used.
        AppContext context(std::make_unique<ManualClock>(1'700'000'000'000, 0));
        auto& clock = static_cast<ManualClock&>(context.clock());
        Throttler t(5000);
        QVERIFY(t.canStart());   // the first start, even at monotonic time 0
        QVERIFY(!t.canStart());  // still running
        clock.advance(6000);
        QVERIFY(!t.canStart());  // no end recorded: still running
        t.recordEnd();
        // Still 0, because the attempt at 6000 was refused while the first run was going on.
        QCOMPARE(*t.lastStart(), qint64(0));
        // The clock stands at 6000, which is more than 5000 after the start at 0, so this one
        // becomes the new last start.
        QVERIFY(t.canStart());
        t.recordEnd();
        clock.advance(5000);
        QVERIFY(!t.canStart());                  // exactly 5000 ms after the last allowed start
        QCOMPARE(*t.lastStart(), qint64(6000));  // a refusal moves nothing
        QVERIFY(!t.running());
        // Now at 11001, which is 5001 after the start at 6000 and so just past the interval.
        clock.advance(1);
        QVERIFY(t.canStart());
        // A wall clock stepped back does not matter.
        t.recordEnd();
        // Judged by the wall clock, time would now lie far before the last start and the throttle
        // would refuse; on the monotonic clock 5001 ms have passed.
        clock.setWallMs(0);
        clock.advance(5001);
        QVERIFY(t.canStart());
    }
};

// As the test class sits in a source file, its generated moc code is included right after this.
ZENT_TEST_MAIN(ConnectionRulesTest)
#include "test_connection_rules.moc"
