// The tunnel as the UI drives it (HomeController), against the fixture service: start and stop
// requests by tunnel state, and the status mirror.
#include "app/l10n/app_locale.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "tests/connection/connection_scene.h"

#include "l10n.h"

using namespace connection_test;
using testing_support::runTask;
using testing_support::waitUntil;

Q_DECLARE_METATYPE(api::State)

namespace {
// Counts how often a flag was raised while it lives.
struct RaiseCounter {
    int raised = 0;
    QMetaObject::Connection connection;
    explicit RaiseCounter(Observable<bool>& flag) {
        connection = QObject::connect(&flag, &ObservableBase::changed,
                                      [this, &flag] { raised += flag.get(); });
    }
    ~RaiseCounter() { QObject::disconnect(connection); }
};

}  // namespace

class TunnelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }
    void cleanup() { closeCards(); }

    // The toggle by the state it finds: a request only where one follows, the busy flag raised
    // only with it, and the mirrored state unchanged until the service reports.
    void changeConnectByState_data() {
        QTest::addColumn<api::State>("state");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("request");  // "" for none
        QTest::newRow("stopped") << api::STOPPED << ""
                                 << "StartTunnel";
        QTest::newRow("running with node") << api::RUNNING << "jp-tyo-01"
                                           << "StopTunnel";
        QTest::newRow("running without node") << api::RUNNING << ""
                                              << "StopTunnel";
        QTest::newRow("starting") << api::STARTING << ""
                                  << "";
        QTest::newRow("stopping") << api::STOPPING << ""
                                  << "";
    }
    void changeConnectByState() {
        QFETCH(api::State, state);
        QFETCH(QString, node);
        QFETCH(QString, request);
        Scene scene;
        scene.startMirrors();
        scene.setTunnel(status(state, node));
        scene.home.reconnectPending.set(true);
        scene.service.clearCalls();
        RaiseCounter busy(scene.users.connectBusy);

        QCOMPARE(runTask(scene.home.changeConnect()), false);
        QCOMPARE(scene.home.vpnState.get(), state);  // only the service changes it
        if (request.isEmpty()) {
            QTest::qWait(100);
            QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
            QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), 0);
            QCOMPARE(busy.raised, 0);
            QCOMPARE(scene.home.reconnectPending.get(), true);
        } else {
            QCOMPARE(busy.raised, 1);
            QVERIFY(waitUntil([&] { return scene.service.callCount(request) == 1; }));
            QVERIFY(waitUntil([&] { return !scene.users.connectBusy.get(); }));
            QCOMPARE(scene.home.reconnectPending.get(), request == QLatin1String("StartTunnel"));
        }
        QCOMPARE(scene.users.connectBusy.get(), false);
        if (request == QLatin1String("StartTunnel")) {
            QCOMPARE(scene.dns.table->asked.count(settings::nettestStartHost()), 1);
            QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == api::RUNNING; }));
        }
    }

    void changeConnectWithoutNetwork() {
        Scene scene;
        scene.startMirrors();
        scene.setNetwork(false);
        runTask(scene.home.changeConnect());
        QVERIFY(waitUntil([&] { return !scene.users.connectBusy.get(); }));
        QTest::qWait(50);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
    }

    // The restart after a zone change touches neither the busy flag nor the reconnect flag.
    void changeConnectFromSelector_data() {
        QTest::addColumn<api::State>("state");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("starts");
        QTest::newRow("stopped") << api::STOPPED << "" << true;
        QTest::newRow("running without node") << api::RUNNING << "" << true;
        QTest::newRow("running with node") << api::RUNNING << "jp-tyo-01" << false;
        QTest::newRow("starting") << api::STARTING << "" << false;
        QTest::newRow("stopping") << api::STOPPING << "" << false;
    }
    void changeConnectFromSelector() {
        QFETCH(api::State, state);
        QFETCH(QString, node);
        QFETCH(bool, starts);
        Scene scene;
        scene.startMirrors();
        scene.setTunnel(status(state, node));
        scene.home.reconnectPending.set(true);
        scene.service.clearCalls();
        RaiseCounter busy(scene.users.connectBusy);
        QCOMPARE(runTask(scene.home.changeConnectFromSelector()), false);
        if (starts) {
            QVERIFY(waitUntil(
                [&] { return scene.service.callCount(QStringLiteral("StartTunnel")) == 1; }));
        } else {
            QTest::qWait(100);
            QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
        }
        QCOMPARE(busy.raised, 0);
        QCOMPARE(scene.home.reconnectPending.get(), true);
    }

    void disconnectStopsAndClearsTheReconnect() {
        Scene scene;
        scene.startMirrors();
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        scene.home.reconnectPending.set(true);
        runTask(scene.home.disconnect());
        QCOMPARE(scene.home.reconnectPending.get(), false);
        QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == api::STOPPED; }));
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), 1);
    }

    // Whoever hears of a status change finds all three values of that status in place.
    void aStatusIsAppliedAsAWhole() {
        Scene scene;
        scene.startMirrors();
        QList<api::TunnelStatus> seen;
        const auto record = [&] {
            seen << status(scene.home.vpnState.get(), scene.home.nodeActive.get(),
                           scene.home.selectReason.get());
        };
        QObject::connect(&scene.home.vpnState, &ObservableBase::changed, record);
        QObject::connect(&scene.home.nodeActive, &ObservableBase::changed, record);
        QObject::connect(&scene.home.selectReason, &ObservableBase::changed, record);
        const auto running = status(api::RUNNING, QStringLiteral("jp-osa-01"), api::Better);
        scene.setTunnel(running);
        QVERIFY(!seen.isEmpty());
        for (const api::TunnelStatus& s : seen) {
            QVERIFY2(s.SerializeAsString() == running.SerializeAsString(),
                     qPrintable(QString::fromStdString(s.ShortDebugString())));
        }
    }

    // The first status fetched by init arrives late, after the watch has delivered a newer one:
    // it is dropped.
    void theFirstStatusNeverOverwritesTheWatch() {
        Scene scene;
        // init's first subscription fails, so it asks again a second later.
        scene.service.failNext(QStringLiteral("WatchTunnelStatus"), 14, QStringLiteral("down"));
        detach(scene.home.init(), QStringLiteral("HomeController.init"));
        QVERIFY(waitUntil(
            [&] { return scene.service.callCount(QStringLiteral("WatchTunnelStatus")) == 1; }));
        runTask(scene.home.startWatch());
        const auto newest = status(api::RUNNING, QStringLiteral("jp-tyo-01"));
        scene.setTunnel(newest);
        // The watch's stream ends (it waits 2 s); init's retry meets an older status alone.
        scene.service.setQuiet(QStringLiteral("WatchTunnelStatus"));
        scene.service.endStreams(QStringLiteral("WatchTunnelStatus"));
        QVERIFY(waitUntil(
            [&] { return scene.service.openStreams(QStringLiteral("WatchTunnelStatus")) == 1; },
            3000));
        const quint64 before = scene.home.statusCount();
        scene.service.push(QStringLiteral("WatchTunnelStatus"), status(api::STOPPED));
        QTest::qWait(200);
        QVERIFY(scene.mirrors(newest));
        QCOMPARE(scene.home.statusCount(), before);
    }

    // No network after a failed node selection: the watch stops the tunnel itself, and a
    // pending zone change does not bring it back.
    void failureProbeStopClearsTheReconnect() {
        Scene scene;
        scene.startMirrors();
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        scene.home.reconnectPending.set(true);
        scene.users.connectBusy.set(true);
        scene.dns.table->failing << settings::nettestFailureHost();
        scene.service.state().setTunnelStatus(status(api::RUNNING, {}, api::Failure));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StopTunnel")) == 1; }));
        QCOMPARE(scene.home.reconnectPending.get(), false);
        QCOMPARE(scene.users.connectBusy.get(), false);
        QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == api::STOPPED; }));
        QTest::qWait(100);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
    }
};

ZENT_TEST_MAIN(TunnelTest)
#include "test_tunnel.moc"
