#include "app/shared/app_context.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/logger.h"
#include "tests/support/test_env.h"

#include <qcoro/qcorotimer.h>

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

using testing_support::ConsoleCapture;
using namespace std::chrono_literals;

namespace {
QCoro::Task<int> failsAfterAWait(std::exception_ptr error) {
    co_await QCoro::sleepFor(5ms);
    std::rethrow_exception(error);
    co_return 0;
}
}  // namespace

class RuntimeTest : public QObject {
    Q_OBJECT
private slots:
    void detachedFailureIsPrintedAndTheLoopGoesOn_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("service error")
            << std::make_exception_ptr(GrpcError(14, QStringLiteral("Channel is not initialized")))
            << QStringLiteral(
                   "Unhandled error in initApp: gRPC Error (code: 14, codeName: UNAVAILABLE, "
                   "message: Channel is not initialized)");
        QTest::newRow("standard error") << std::make_exception_ptr(std::runtime_error("boom"))
                                        << QStringLiteral("Unhandled error in initApp: boom");
        QTest::newRow("anything else")
            << std::make_exception_ptr(42)
            << QStringLiteral("Unhandled error in initApp: unknown error");
    }
    void detachedFailureIsPrintedAndTheLoopGoesOn() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, line);
        ConsoleCapture console;
        detach(failsAfterAWait(error), QStringLiteral("initApp"));
        bool timerRan = false;
        QTimer::singleShot(30, [&] { timerRan = true; });
        QVERIFY(testing_support::waitUntil([&] { return timerRan; }));
        QCOMPARE(console.lines(), QStringList{line});
    }

    void detachedSuccessPrintsNothing() {
        ConsoleCapture console;
        bool finished = false;
        // The lambda must outlive its coroutine: its captures live in the lambda object.
        auto work = [&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            finished = true;
        };
        detach(work(), QStringLiteral("quiet"));
        QVERIFY(testing_support::waitUntil([&] { return finished; }));
        QVERIFY(console.lines().isEmpty());
    }

    // A test's clock ends pauses when it is moved past their ends, in the order of their ends,
    // and never before; pauses still waiting when the clock goes end all the same.
    void drivenPausesEndWhenTheClockMoves() {
        auto* clock = new ManualClock();
        auto context = std::make_unique<AppContext>(std::unique_ptr<Clock>(clock));
        clock->drivePauses();
        QStringList ended;
        auto waitFor = [&](int ms, QString name) -> QCoro::Task<> {
            co_await appPause(std::chrono::milliseconds(ms));
            ended << name;
        };
        detach(waitFor(2000, QStringLiteral("long")), QStringLiteral("long"));
        detach(waitFor(500, QStringLiteral("short")), QStringLiteral("short"));
        detach(waitFor(0, QStringLiteral("none")), QStringLiteral("none"));
        QCOMPARE(ended, QStringList{QStringLiteral("none")});
        QCOMPARE(clock->pausesWaiting(), 2);
        clock->advance(499);
        QCoreApplication::processEvents();
        QCOMPARE(ended, QStringList{QStringLiteral("none")});
        clock->advance(1600);
        QTRY_COMPARE(ended, QStringList({"none", "short", "long"}));

        detach(waitFor(1000, QStringLiteral("orphan")), QStringLiteral("orphan"));
        context.reset();
        QTRY_COMPARE(ended.size(), 4);
    }

    // A pause belongs to the scope of the context current when it began. When that scope ends
    // (its owners are gone) a pause still under way ends on the next turn instead of running
    // out, on the program's clock and on a driving one alike, and so does a real wait; a pause
    // of a scope that lives on keeps waiting for its time.
    void aPauseEndsWithItsScope_data() {
        QTest::addColumn<bool>("driving");  // the contexts' clocks drive the app's pauses
        QTest::addColumn<bool>("real");     // realPause instead of appPause
        QTest::newRow("program's clock") << false << false;
        QTest::newRow("driving clock") << true << false;
        QTest::newRow("real wait") << false << true;
        QTest::newRow("real wait on a driving clock") << true << true;
    }
    void aPauseEndsWithItsScope() {
        QFETCH(bool, driving);
        QFETCH(bool, real);
        const auto makeContext = [driving](ManualClock** clock) {
            auto context = std::make_unique<AppContext>();
            if (driving) {
                *clock = &testing_support::driveClock(*context);
            }
            return context;
        };
        const auto waiting = [&](ManualClock* clock) {
            return clock != nullptr ? clock->pausesWaiting() : -1;
        };
        const int driven = !driving ? -1 : real ? 0 : 1;  // pauses waiting on a driving clock
        QStringList ended;
        auto pauseFor = [&](QString name) -> QCoro::Task<> {
            if (real) {
                co_await realPause(60s);
            } else {
                co_await appPause(60s);
            }
            ended << name;
        };
        ManualClock* outerClock = nullptr;
        auto outer = makeContext(&outerClock);
        detach(pauseFor(QStringLiteral("outer")), QStringLiteral("outer"));
        ManualClock* innerClock = nullptr;
        auto inner = makeContext(&innerClock);
        detach(pauseFor(QStringLiteral("inner")), QStringLiteral("inner"));
        QVERIFY(testing_support::turn());
        QVERIFY(ended.isEmpty());
        QCOMPARE(waiting(innerClock), driven);

        inner->tasks().end();
        QTRY_COMPARE_WITH_TIMEOUT(ended, QStringList{QStringLiteral("inner")}, 2000);
        QCOMPARE(inner->tasks().running(), 0);
        QCOMPARE(waiting(innerClock), driving ? 0 : -1);
        inner.reset();
        QVERIFY(testing_support::turn());
        QVERIFY(testing_support::turn());
        QCOMPARE(ended, QStringList{QStringLiteral("inner")});
        QCOMPARE(outer->tasks().running(), 1);
        QCOMPARE(waiting(outerClock), driven);

        outer->tasks().end();
        QTRY_COMPARE_WITH_TIMEOUT(ended, QStringList({"inner", "outer"}), 2000);
        outer.reset();
        QCOMPARE(TaskScope::runningEverywhere(), 0);
    }

    // A pause begun where no scope lives on, in a scope that has already ended or with no
    // context at all (the application's lives until exit), ends on the next turn; one of a living
    // scope on the program's clock takes its whole time.
    void aPauseOfNoLivingScopeEndsAtOnce_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("endsAtOnce");
        QTest::newRow("scope ended") << QStringLiteral("ended") << true;
        QTest::newRow("no context") << QStringLiteral("none") << true;
        QTest::newRow("living scope") << QStringLiteral("living") << false;
    }
    void aPauseOfNoLivingScopeEndsAtOnce() {
        QFETCH(QString, where);
        QFETCH(bool, endsAtOnce);
        std::unique_ptr<AppContext> context;
        if (where != QLatin1String("none")) {
            context = std::make_unique<AppContext>();
        }
        if (where == QLatin1String("ended")) {
            context->tasks().end();
        }
        const std::chrono::milliseconds length = endsAtOnce ? 60s : 40ms;
        bool ended = false;
        auto pause = [&]() -> QCoro::Task<> {
            co_await appPause(length);
            ended = true;
        };
        QElapsedTimer took;
        took.start();
        detach(pause(), QStringLiteral("pause"));
        QVERIFY(!ended);  // never inside the call
        QVERIFY(testing_support::waitUntil([&] { return ended; }, 2000));
        if (!endsAtOnce) {
            // The program's pause is a coarse Qt timer, which may fire up to 5 % early.
            QVERIFY2(took.elapsed() >= length.count() * 95 / 100,
                     qPrintable(QString::number(took.elapsed())));
        }
        QCOMPARE(TaskScope::runningEverywhere(), 0);
    }

    void loggerHonoursRootLevel_data() {
        QTest::addColumn<int>("root");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("INFO drops FINE")
            << Logger::INFO.value
            << QStringList{"INFO: HomeController: up", "SEVERE: HomeController: down"};
        QTest::newRow("ALL keeps everything")
            << Logger::ALL.value
            << QStringList{"FINE: HomeController: detail", "INFO: HomeController: up",
                           "SEVERE: HomeController: down"};
    }
    void loggerHonoursRootLevel() {
        QFETCH(int, root);
        QFETCH(QStringList, printed);
        Logger::setRootLevel(root == 0 ? Logger::ALL : Logger::INFO);
        ConsoleCapture console;
        Logger log(QStringLiteral("HomeController"));
        log.fine(QStringLiteral("detail"));
        log.info(QStringLiteral("up"));
        log.severe(QStringLiteral("down"));
        Logger::setRootLevel(Logger::INFO);
        QCOMPARE(console.lines(), printed);
    }

    void settingsComeFromTheEnvironment() {
        qputenv("ZENT_SERVICE_DATA", "/tmp/zent-data");
        QCOMPARE(settings::portFilePath(), QStringLiteral("/tmp/zent-data/assets/rt/socks/f"));
        qunsetenv("ZENT_SERVICE_DATA");
        QCOMPARE(settings::portFilePath(), QStringLiteral("/var/lib/zent/data/assets/rt/socks/f"));
        QCOMPARE(settings::clientBundlePath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/data/certs/client.p12"));
    }
};

ZENT_TEST_MAIN(RuntimeTest)
#include "test_runtime.moc"
