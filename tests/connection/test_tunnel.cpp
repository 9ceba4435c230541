// The tunnel as the UI drives it (HomeController) and the node side (NodeController): start and
// stop requests by tunnel state, the status mirror, the connect watchdog with its cards, and the
// throttled node refresh, against the fixture service.
#include "app/l10n/app_locale.h"
#include "app/main/init_controller.h"
#include "app/main/my_app.h"
#include "app/pages/views/page_table.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "tests/connection/connection_scene.h"

#include "l10n.h"

#include <QLabel>
#include <QTimer>

using namespace connection_test;
using testing_support::runTask;
using testing_support::waitUntil;

Q_DECLARE_METATYPE(api::State)

namespace {
// Counts how often a flag was raised while it lives.
// A paid account (secondsLeft of its time left) whose tunnel runs without a node in zone "jp",
// and the watchdog's smart-connect card on screen.
bool showSmartConnectCard(Scene& scene, types::ProductLevel level, qint64 secondsLeft) {
    scene.nodes.watchdogIntervalMs = 20;
    scene.startMirrors();
    scene.signIn(user(level, scene.clock.wallSeconds() + secondsLeft));
    scene.setTunnel(status(api::RUNNING));
    scene.assets.zoneSelected.set(QStringLiteral("jp"));
    detach(scene.nodes.watchmartSelectNote(), QStringLiteral("watchdog"));
    return waitUntil([] { return topCard() != nullptr; });
}

bool cardSays(const QString& text) {
    QDialog* card = topCard();
    if (card == nullptr) {
        return false;
    }
    for (QLabel* label : card->findChildren<QLabel*>()) {
        if (label->text() == text) {
            return true;
        }
    }
    return false;
}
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
        scene.clock.drivePauses();
        detach(scene.users.init(), QStringLiteral("UserController.init"));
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
        QVERIFY(testing_support::passPause(scene.clock, std::chrono::seconds(1)));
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
    // pending zone change does not bring it back. Every status that reports the failure sends
    // its own stop, and the STOPPING status that the first stop brings still reports it.
    void failureProbeStopClearsTheReconnect() {
        Scene scene;
        scene.startMirrors();
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        scene.home.reconnectPending.set(true);
        scene.users.connectBusy.set(true);
        scene.dns.table->failing << settings::nettestFailureHost();
        const auto stops = [&] { return scene.service.callCount(QStringLiteral("StopTunnel")); };
        // Unanswered, the first stop leaves the tunnel where it is: no second status yet.
        scene.service.hold(QStringLiteral("StopTunnel"));
        scene.service.state().setTunnelStatus(status(api::RUNNING, {}, api::Failure));
        QVERIFY(waitUntil([&] { return stops() >= 1; }));
        QCOMPARE(stops(), 1);
        QCOMPARE(scene.home.reconnectPending.get(), false);
        QCOMPARE(scene.users.connectBusy.get(), false);
        scene.service.release(QStringLiteral("StopTunnel"));
        QVERIFY(waitUntil([&] { return stops() == 2; }));  // the STOPPING status's own stop
        QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == api::STOPPED; }));
        QTest::qWait(100);
        QCOMPARE(stops(), 2);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
    }

    // Six checks one interval apart (at 0 to 5 intervals), then the verdict at 6.
    void watchdog_data() {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("changeAt");  // in tenths of an interval; -1: no change
        QTest::addColumn<api::State>("changeTo");
        QTest::addColumn<QString>("changeNode");
        QTest::addColumn<QString>("card");  // "smart", "purchase" or ""
        QTest::newRow("node at the sixth check") << true << 45 << api::RUNNING << "jp-tyo-01"
                                                 << "";
        QTest::newRow("node in the last interval") << true << 55 << api::RUNNING << "jp-tyo-01"
                                                   << "";
        QTest::newRow("no node, paid") << true << -1 << api::RUNNING << ""
                                       << "smart";
        QTest::newRow("no node, free") << false << -1 << api::RUNNING << ""
                                       << "purchase";
        QTest::newRow("stopped meanwhile") << true << 30 << api::STOPPED << ""
                                           << "";
        QTest::newRow("still starting") << true << 30 << api::STARTING << ""
                                        << "";
    }
    void watchdog() {
        QFETCH(bool, paid);
        QFETCH(int, changeAt);
        QFETCH(api::State, changeTo);
        QFETCH(QString, changeNode);
        QFETCH(QString, card);
        Scene scene;
        const int interval = scene.nodes.watchdogIntervalMs;  // the program's own: 1 s
        scene.startMirrors();
        scene.signIn(
            user(paid ? types::COMBO_B : types::COMBO_A, scene.clock.wallSeconds() + 86400 * 30));
        scene.setTunnel(status(api::RUNNING, {}, api::Better));
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await scene.nodes.watchmartSelectNote();
            done = true;
        };
        // The checks' pauses run on the scene's clock, moved a tenth of an interval at a time;
        // the status changes at its tenth, and the mirror follows before the clock moves on.
        scene.clock.drivePauses();
        auto running = run();
        const auto over = [&] { return done || topCard() != nullptr; };
        for (int tenth = 1; tenth <= 70; ++tenth) {
            QVERIFY(waitUntil([&] { return over() || scene.clock.pausesWaiting() > 0; }));
            if (over()) {
                break;
            }
            scene.clock.advance(interval / 10);
            if (tenth == changeAt) {
                scene.service.state().setTunnelStatus(status(changeTo, changeNode));
                QVERIFY(waitUntil([&] {
                    return scene.home.vpnState.get() == changeTo &&
                           scene.home.nodeActive.get() == changeNode;
                }));
            }
        }
        QVERIFY(waitUntil(over));
        QTest::qWait(50);
        if (card.isEmpty()) {
            QVERIFY(topCard() == nullptr);
        } else if (card == QLatin1String("smart")) {
            QVERIFY(
                cardSays(QStringLiteral("Unable to connect? Switch to the fastest server now! ")));
            QVERIFY(cardSays(QStringLiteral("Important Reminder")));
        } else {
            QVERIFY(topCard() != nullptr);
            QVERIFY(
                !cardSays(QStringLiteral("Unable to connect? Switch to the fastest server now! ")));
        }
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), 0);
    }

    // Confirm: Smart Connect is stored and marked, the tunnel is stopped, and started again
    // only once the stop has been answered.
    void smartConnectConfirm() {
        Scene scene;
        QVERIFY(showSmartConnectCard(scene, types::COMBO_C, 86400));
        scene.service.clearCalls();
        scene.service.hold(QStringLiteral("StopTunnel"));
        QVERIFY(pressCardButton(QStringLiteral("positiveButton")));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StopTunnel")) == 1; }));
        QCOMPARE(scene.users.connectBusy.get(), true);
        QCOMPARE(scene.nodes.smartSelected.get(), true);
        QCOMPARE(scene.assets.zoneSelected.get(), QString());
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("SetPrefs")) == 1; }));
        const auto write =
            scene.service.requests<api::SetPrefs_Request>(QStringLiteral("SetPrefs"));
        QCOMPARE(write.first().prefs().user().zone_selected().value(), std::string());
        QCOMPARE(write.first().update_mask().paths_size(), 1);
        QCOMPARE(write.first().update_mask().paths(0), std::string("user.zone_selected"));
        QTest::qWait(150);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
        scene.service.release(QStringLiteral("StopTunnel"));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StartTunnel")) == 1; }));
        const QStringList calls = scene.service.calls();
        QVERIFY(calls.indexOf(QStringLiteral("StopTunnel")) <
                calls.indexOf(QStringLiteral("StartTunnel")));
        QVERIFY(waitUntil([&] { return !scene.users.connectBusy.get(); }));
    }

    // The card was offered to a paid account whose time then ran out: Confirm passes the account
    // gate of every start and takes the user to the plans page; nothing is stopped, stored or
    // started, and the busy flag stays down.
    void smartConnectConfirmExpired() {
        Scene scene;
        QVERIFY(showSmartConnectCard(scene, types::COMBO_B, 60));
        scene.clock.advance(61 * 1000);
        scene.service.clearCalls();
        RaiseCounter busy(scene.users.connectBusy);
        QVERIFY(pressCardButton(QStringLiteral("positiveButton")));
        QVERIFY(waitUntil([&] { return scene.home.pageIndex.get() == int(PageIndex::vip); }));
        QTest::qWait(150);
        for (const char* call : {"StopTunnel", "StartTunnel", "SetPrefs"}) {
            QCOMPARE(scene.service.callCount(QLatin1String(call)), 0);
        }
        QCOMPARE(busy.raised, 0);
        QCOMPARE(scene.nodes.smartSelected.get(), false);
        QCOMPARE(scene.assets.zoneSelected.get(), QStringLiteral("jp"));
    }

    // The tray item starts nothing for an expired paid account either: the plans page opens.
    void trayItemExpired() {
        Scene scene;
        init_controller::appInitialized().set(false);  // the root's splash page just waits
        scene.startMirrors();
        scene.signIn(user(types::COMBO_B, scene.clock.wallSeconds() - 1));
        MyApp app;
        app.resize(800, 600);
        app.show();
        QVERIFY(waitUntil([&] { return !scene.plugins.tray.menu.isEmpty(); }));
        scene.service.clearCalls();
        QVERIFY(scene.plugins.tray.click(QStringLiteral("Connect / Disconnect")));
        QVERIFY(waitUntil([&] { return scene.home.pageIndex.get() == int(PageIndex::vip); }));
        QTest::qWait(100);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
        QCOMPARE(scene.users.connectBusy.get(), false);
    }

    // The tray's start-or-stop item for a paid user, without the start button's user refresh:
    // a stopped tunnel is started (busy flag, network probe, StartTunnel) and the window shown;
    // a running one is stopped and a pending zone change is dropped.
    void trayItem() {
        Scene scene;
        scene.nodes.watchdogIntervalMs = 20;
        init_controller::appInitialized().set(false);  // the root's splash page just waits
        scene.startMirrors();
        scene.signIn(user(types::COMBO_B, scene.clock.wallSeconds() + 86400));
        MyApp app;
        app.resize(800, 600);
        app.show();
        QVERIFY(waitUntil([&] { return !scene.plugins.tray.menu.isEmpty(); }));
        scene.service.clearCalls();
        scene.service.hold(QStringLiteral("StartTunnel"));
        const int shows = scene.plugins.windowManager.calls.count(QStringLiteral("show"));
        RaiseCounter busy(scene.users.connectBusy);
        QVERIFY(scene.plugins.tray.click(QStringLiteral("Connect / Disconnect")));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StartTunnel")) == 1; }));
        QCOMPARE(busy.raised, 1);
        QCOMPARE(scene.users.connectBusy.get(), true);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetUser")), 0);
        QCOMPARE(scene.dns.table->asked.count(settings::nettestStartHost()), 1);
        QVERIFY(waitUntil([&] {
            return scene.plugins.windowManager.calls.count(QStringLiteral("show")) == shows + 1;
        }));
        scene.service.release(QStringLiteral("StartTunnel"));
        QVERIFY(waitUntil([&] {
            return scene.home.vpnState.get() == api::RUNNING &&
                   !scene.home.nodeActive.get().isEmpty();
        }));
        QVERIFY(waitUntil([&] { return !scene.users.connectBusy.get(); }));

        scene.home.reconnectPending.set(true);
        QVERIFY(scene.plugins.tray.click(QStringLiteral("Connect / Disconnect")));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StopTunnel")) == 1; }));
        QCOMPARE(scene.home.reconnectPending.get(), false);
        QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == api::STOPPED; }));
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 1);
    }

    // The refresh: one at a time, and a new one only more than 5000 ms (monotonic) after the
    // last allowed start.
    void refreshThrottle() {
        Scene scene;
        QCOMPARE(runTask(scene.nodes.refreshNodes()), true);
        const auto sent =
            scene.service.requests<api::RefreshNode_Request>(QStringLiteral("RefreshNode"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().no_cache(), true);
        QCOMPARE(runTask(scene.nodes.refreshNodes()), false);
        scene.clock.advance(5000);
        QCOMPARE(runTask(scene.nodes.refreshNodes()), false);
        scene.clock.setWallMs(0);  // a wall clock stepped back changes nothing
        scene.clock.advance(1);
        QCOMPARE(runTask(scene.nodes.refreshNodes()), true);
        QCOMPARE(scene.service.callCount(QStringLiteral("RefreshNode")), 2);

        // While one waits for the service, the next is refused, however late.
        scene.clock.advance(6000);
        scene.service.hold(QStringLiteral("RefreshNode"));
        bool first = false;
        bool firstDone = false;
        auto refresh = [&]() -> QCoro::Task<> {  // outlives its coroutine
            first = co_await scene.nodes.refreshNodes();
            firstDone = true;
        };
        auto pending = refresh();
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("RefreshNode")) == 3; }));
        scene.clock.advance(6000);
        QCOMPARE(runTask(scene.nodes.refreshNodes()), false);
        scene.service.release(QStringLiteral("RefreshNode"));
        QVERIFY(waitUntil([&] { return firstDone; }));
        QCOMPARE(first, true);

        // A failed refresh answers false and lets the next one through after the interval.
        scene.clock.advance(5001);
        scene.service.failNext(QStringLiteral("RefreshNode"), 13, QStringLiteral("boom"));
        QCOMPARE(runTask(scene.nodes.refreshNodes()), false);
        QCOMPARE(runTask(scene.nodes.refreshNodes()), false);
        scene.clock.advance(5001);
        QCOMPARE(runTask(scene.nodes.refreshNodes()), true);
    }

    // After the service moved to a new port, the refresh reaches it there.
    void refreshFollowsThePortFile() {
        Scene scene;
        QCOMPARE(runTask(scene.nodes.refreshNodes()), true);
        const auto before = MiscUtil::instance().apiClient;
        scene.service.restartOnNewPort();
        QVERIFY(waitUntil([&] { return MiscUtil::instance().apiClient != before; }));
        QVERIFY(client_test::channelReady(*MiscUtil::instance().apiClient));
        scene.clock.advance(5001);
        scene.service.clearCalls();
        QCOMPARE(runTask(scene.nodes.refreshNodes()), true);
        QCOMPARE(scene.service.callCount(QStringLiteral("RefreshNode")), 1);
    }

    void waitAppInit() {
        Scene scene;
        scene.service.state().setNetworkUp(false);
        QCOMPARE(runTask(scene.nodes.waitAppInit()), 1);
        QCOMPARE(scene.nodes.appInitDone.get(), false);
        scene.service.failNext(QStringLiteral("WaitAppInit"), 14, QStringLiteral("away"));
        QCOMPARE(runTask(scene.nodes.waitAppInit()), 2);
        QCOMPARE(scene.nodes.appInitDone.get(), false);
        scene.service.state().setNetworkUp(true);
        QCOMPARE(runTask(scene.nodes.waitAppInit()), 0);
        QCOMPARE(scene.nodes.appInitDone.get(), true);
    }
};

ZENT_TEST_MAIN(TunnelTest)
#include "test_tunnel.moc"
