// The fault suite's restart cycles: the stand-in service, in a process of its own, killed and
// started again on a new port twenty times under the running app.

#include "tests/fault/fault_scene.h"

using namespace vuraze::services::app_local;
using namespace fault;

class FaultRestartsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Logger::setRootLevel(Logger::INFO); }

    // The service is killed and started again on a new port twenty times while the app runs.
    // The user sees: the home page keeps the last tunnel status, zone and account during each
    // outage and follows the new service within 2 s of its start; no message, no crash.
    // Kept: every mirror of the service's state; no thread or memory is left behind per cycle.
    // The service's deaths and starts are real; the 2 s are the app's time, whose pauses the
    // test's clock drives.
    void restartsOnNewPorts() {
        ServiceData data;
        QVERIFY(data.service.start());
        RunningClient app;
        app.start();
        QVERIFY(app.started(15000));
        QVERIFY2(waitUntil([&] { return allStreamsOpen(data.service); }, 8000),
                 qPrintable(missingStreams(data.service).join(' ')));

        {
            // Into the cycles with the tunnel up, so what is shown while away is not the default.
            ControlClient control(data.service.port());
            QVERIFY(control.ready());
            runTask(control.api->startTunnel(google::protobuf::Empty()));
            QVERIFY(waitUntil([] { return init_controller::homeC().vpnState.get() == RUNNING; }));
        }

        // The client's resubscription pauses of seconds take no real time.
        ManualClock& clock = app.clock;
        ProcessFootprint base;
        qint64 worstMs = 0;
        constexpr int cycles = 20;
        constexpr int warmUp = 3;  // gRPC starts its pools on the first reconnections
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (cycle == warmUp) {
                base = ProcessFootprint::now();
            }
            const int previous = data.service.port();
            const State shown = init_controller::homeC().vpnState.get();
            const int pausing = clock.pausesWaiting();
            data.service.kill();
            // Every kept watch sees its stream end and goes into its resubscription pause; the
            // service stays away for restartGapMs of the app's time.
            QVERIFY2(waitUntil([&] {
                         return clock.pausesWaiting() >= pausing + int(keptStreams.size());
                     }),
                     qPrintable(QStringLiteral("cycle %1: %2 pauses, %3 before the kill")
                                    .arg(cycle)
                                    .arg(clock.pausesWaiting())
                                    .arg(pausing)));
            QVERIFY(testing_support::runClockFor(clock, std::chrono::milliseconds(restartGapMs),
                                                 std::chrono::milliseconds(50)));
            QCOMPARE(init_controller::homeC().vpnState.get(), shown);  // kept while away
            const std::shared_ptr<ApiClient> before = MiscUtil::instance().apiClient;
            QVERIFY(restartOnNewPort(data.service, previous));
            // The app has taken the port file's change: the folder watch made a client for the
            // new port (the service writes the file before it says it listens).
            QVERIFY(waitUntil([&] { return MiscUtil::instance().apiClient != before; }));
            // Back: the new service has every stream open, and the tunnel mirror shows its
            // status (a fresh service's tunnel is stopped).
            const auto isBack = [&] {
                return allStreamsOpen(data.service) &&
                       init_controller::homeC().vpnState.get() == STOPPED;
            };
            const qint64 tookMs = appTimeUntil(clock, data.service, isBack, recoveryLimitMs + 3000);
            QVERIFY2(isBack(), qPrintable(QStringLiteral("cycle %1: not back: %2")
                                              .arg(cycle)
                                              .arg(missingStreams(data.service).join(' '))));
            QVERIFY2(
                tookMs <= recoveryLimitMs,
                qPrintable(
                    QStringLiteral("cycle %1: streams back after %2 ms").arg(cycle).arg(tookMs)));
            worstMs = std::max(worstMs, tookMs);
        }
        const ProcessFootprint after = ProcessFootprint::now();
        qInfo("slowest return %lld ms; threads %d -> %d; rss %lld -> %lld kB", worstMs,
              base.threads, after.threads, base.rssKb, after.rssKb);
        QVERIFY2(after.threads <= base.threads + 2, "threads grew over the restarts");
        // AddressSanitizer keeps freed memory in quarantine: resident size measures nothing there.
        if (!kSanitized) {
            QVERIFY2(after.rssKb <= base.rssKb + 24 * 1024, "memory grew over the restarts");
        }

        // The mirrors follow the last service: a tunnel it starts shows as running.
        ControlClient control(data.service.port());
        QVERIFY(control.ready());
        runTask(control.api->startTunnel(google::protobuf::Empty()));
        QVERIFY(waitUntil([] { return init_controller::homeC().vpnState.get() == RUNNING; }));
    }
};

ZENT_TEST_MAIN(FaultRestartsTest)
#include "test_fault_restarts.moc"
