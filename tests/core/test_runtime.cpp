#include "app/shared/app_context.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/logger.h"
#include "tests/support/test_env.h"

#include <qcoro/qcorotimer.h>

#include <QTimer>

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
