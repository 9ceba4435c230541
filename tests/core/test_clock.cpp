#include "app/shared/app_context.h"
#include "app/shared/clock_timer.h"
#include "tests/support/test_env.h"

#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

using testing_support::turn;

// The app's timers on a test's driving clock: a single shot of the clock, and the repeating
// ClockTimer built on it.
class ClockTest : public QObject {
    Q_OBJECT
private slots:
    // A script of steps on one timer of 1000 ms, started at the clock's start:
    // "+N" moves the clock by N ms, "=N" the timer has fired N times by now, "stop" stops it,
    // "start" starts it again, "drop" destroys the context it fires into.
    void timerFiresAtItsEndsOnly_data() {
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<QStringList>("script");
        QTest::newRow("single: not before the end, then at it")
            << false << QStringList{"+999", "=0", "+1", "=1"};
        QTest::newRow("single: once only") << false << QStringList{"+1000", "=1", "+5000", "=1"};
        QTest::newRow("single: late clock fires it once")
            << false << QStringList{"+7000", "=1", "+1000", "=1"};
        QTest::newRow("single: context gone before the end")
            << false << QStringList{"+500", "drop", "+500", "=0", "+1000", "=0"};
        QTest::newRow("repeating: every interval")
            << true
            << QStringList{"+999", "=0", "+1", "=1", "+999", "=1", "+1", "=2", "+1000", "=3"};
        QTest::newRow("repeating: the cadence holds after a late step")
            << true << QStringList{"+1500", "=1", "+499", "=1", "+1", "=2"};
        QTest::newRow("repeating: missed ticks are skipped, not made up")
            << true << QStringList{"+3500", "=1", "+999", "=1", "+1", "=2"};
        QTest::newRow("repeating: stop")
            << true << QStringList{"+1000", "=1", "stop", "+5000", "=1"};
        QTest::newRow("repeating: start again counts from now")
            << true << QStringList{"+600", "start", "+999", "=0", "+1", "=1", "+1000", "=2"};
        QTest::newRow("repeating: stopped, then started again")
            << true
            << QStringList{"+1000", "=1", "stop", "+300", "start", "+999", "=1", "+1", "=2"};
        QTest::newRow("repeating: timer gone")
            << true << QStringList{"+1000", "=1", "drop", "+3000", "=1"};
    }
    void timerFiresAtItsEndsOnly() {
        QFETCH(bool, repeating);
        QFETCH(QStringList, script);
        AppContext context;
        ManualClock& clock = testing_support::driveClock(context);
        int fired = 0;
        auto owner = std::make_unique<QObject>();
        ClockTimer* timer = nullptr;
        const auto start = [&] {
            if (repeating) {
                timer->start();
            } else {
                appSingleShot(1000ms, owner.get(), [&fired] { ++fired; });
            }
        };
        if (repeating) {
            timer = new ClockTimer(1000ms, owner.get());
            connect(timer, &ClockTimer::timeout, this, [&fired] { ++fired; });
        }
        start();
        for (const QString& step : script) {
            if (step.startsWith(u'+')) {
                clock.advance(step.mid(1).toLongLong());
                QVERIFY(turn());
            } else if (step.startsWith(u'=')) {
                QVERIFY2(fired == step.mid(1).toInt(),
                         qPrintable(QStringLiteral("fired %1 times at %2").arg(fired).arg(step)));
            } else if (step == QLatin1String("stop")) {
                timer->stop();
                QVERIFY(!timer->isActive());
            } else if (step == QLatin1String("start")) {
                start();
                QVERIFY(timer->isActive());
            } else if (step == QLatin1String("drop")) {
                owner.reset();
                QCOMPARE(clock.timersWaiting(), 0);
            }
        }
    }

    // Timers that come due together fire in the order of their ends; pauses and timers share
    // the clock's waiting list but are counted apart.
    void dueTimersFireInTheOrderOfTheirEnds() {
        AppContext context;
        ManualClock& clock = testing_support::driveClock(context);
        QObject owner;
        QStringList fired;
        appSingleShot(3000ms, &owner, [&] { fired << QStringLiteral("3 s"); });
        appSingleShot(1000ms, &owner, [&] { fired << QStringLiteral("1 s"); });
        appSingleShot(2000ms, &owner, [&] { fired << QStringLiteral("2 s"); });
        appSingleShot(0ms, &owner, [&] { fired << QStringLiteral("now"); });
        bool paused = false;
        auto pause = [&]() -> QCoro::Task<> {
            co_await appPause(500ms);
            paused = true;
        };
        detach(pause(), QStringLiteral("pause"));
        QCOMPARE(clock.timersWaiting(), 3);
        QCOMPARE(clock.pausesWaiting(), 1);
        QCOMPARE(clock.nextDueMs(), std::optional<qint64>(clock.monotonicMs() + 500));
        QVERIFY(turn());
        QCOMPARE(fired, QStringList{QStringLiteral("now")});
        clock.advance(5000);
        QCOMPARE(clock.timersWaiting(), 0);
        QCOMPARE(clock.nextDueMs(), std::nullopt);
        QVERIFY(turn());
        QCOMPARE(fired, QStringList({"now", "1 s", "2 s", "3 s"}));
        QTRY_VERIFY(paused);
    }

    // Before drivePauses() a test's clock runs timers in real time, as the program's clock does;
    // a timer still waiting when the driving clock goes never fires.
    void timersOfAnUndrivenOrAGoneClock() {
        auto* clock = new ManualClock();
        auto context = std::make_unique<AppContext>(std::unique_ptr<Clock>(clock));
        QObject owner;
        int fired = 0;
        appSingleShot(10ms, &owner, [&] { ++fired; });
        ClockTimer timer(10ms);
        connect(&timer, &ClockTimer::timeout, this, [&] { ++fired; });
        timer.start();
        QCOMPARE(clock->timersWaiting(), 0);
        QTRY_VERIFY(fired >= 3);
        timer.stop();

        clock->drivePauses();
        fired = 0;
        appSingleShot(10ms, &owner, [&] { ++fired; });
        QCOMPARE(clock->timersWaiting(), 1);
        context.reset();
        QTest::qWait(50);  // checks that nothing more happens
        QCOMPARE(fired, 0);
    }
};

ZENT_TEST_MAIN(ClockTest)
#include "test_clock.moc"
