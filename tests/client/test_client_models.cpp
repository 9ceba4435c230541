// The models over the local service, against the fixture service: the tunnel with its network
// tests, readiness and zones, preferences, assets and the application.

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/app_model.h"
#include "app/pages/model/assets_model.h"
#include "app/pages/model/node_model.h"
#include "app/pages/model/prefs_model.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/pages/model/state_model.h"
#include "app/shared/app_context.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/misc_util.h"
#include "tests/client/client_test_util.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <google/protobuf/util/message_differencer.h>

using client_test::channelReady;
using client_test::ResolverScope;
using google::protobuf::Empty;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::ServiceFixture;
using testing_support::waitUntil;
using namespace vuraze::services::app_local;
using namespace std::chrono_literals;

namespace {

// A context whose cached client has read the port file, with the controllers the models reach.
struct Scene {
    // Held by reference, so each test declares its fixture before the scene and the scene is
    // destroyed first.
    ServiceFixture& service;
    // Members are initialised in declaration order, so the context exists before the first
    // registry() call below. Moving it under the controllers would break that.
    AppContext context;
    // In the app's registry order: the user controller looks up the ones before it.
    MiscUtil& misc = registry().emplace<MiscUtil>(QStringLiteral("MiscUtil"));
    HomeController& home = registry().emplace<HomeController>(QStringLiteral("HomeController"));
    AssetsController& assets =
        registry().emplace<AssetsController>(QStringLiteral("AssetsController"));
    SystemController& system =
        registry().emplace<SystemController>(QStringLiteral("SystemController"));
    ScrollsController& scrolls =
        registry().emplace<ScrollsController>(QStringLiteral("ScrollsController"));
    EmailController& email = registry().emplace<EmailController>(QStringLiteral("EmailController"));
    PasswordController& password =
        registry().emplace<PasswordController>(QStringLiteral("PasswordController"));
    UserController& user = registry().emplace<UserController>(QStringLiteral("UserController"));

    // The body runs after every controller is registered. It drives getApiClient to its end and
    // throws when the channel isn't ready, so a test body starts with a working channel and a
    // failure it then sees comes from the call it makes.
    explicit Scene(ServiceFixture& s) : service(s) {
        if (!channelReady(*runTask(MiscUtil::getApiClient()))) {
            throw std::runtime_error("the channel did not read the port file");
        }
    }
};

// Counts the captured lines that begin with the prefix. A line that has it further in adds
// nothing, since startsWith yields false and counts as 0.
int count(const ConsoleCapture& console, const QString& prefix) {
    int n = 0;
    for (const QString& line : console.lines()) {
        n += line.startsWith(prefix);
    }
    return n;
}

vuraze::types::Zone zone(const char* id, const char* flag) {
    vuraze::types::Zone z;
    z.set_id(id);
    z.set_flag(flag);
    return z;
}

// What the download needs of the update dialog.
struct FakeUpdateDialog {
    // Keeps every fraction in order of arrival, so a test can check the sequence as well as the
    // last value.
    struct Body {
        QList<double> progress;
        void update(double p) { progress << p; }
    };
    // A test sets this to false to play the user closing the dialog. The download sees it when the
    // next item arrives.
    bool showing = true;
    // Kept apart from the body's list, so a test can tell which of the two update methods received
    // a value.
    QList<double> dialogProgress;
    Body body;
    bool isShowing() const { return showing; }
    void update(double p) { dialogProgress << p; }
    // Points into this object, so it is valid only while the dialog lives. The download test holds
    // the dialog in a shared_ptr until its last check.
    Body* widget() { return &body; }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. Tests that need the service build a ServiceFixture of their own,
// so call counts start at zero in each test and in each row.
class ClientModelsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every data row, so a root level changed by one test
    // does not decide which log lines the next one can capture.
    void init() { Logger::setRootLevel(Logger::INFO); }

    // ---- the system's resolver, on names that need no network

    void systemResolverAnswersOnTheGuiThread() {
        SystemHostResolver resolver;
        const QStringList literal = runTask(resolver.lookup(QStringLiteral("127.0.0.1")));
        QCOMPARE(literal, QStringList{QStringLiteral("127.0.0.1")});
        const QStringList v6 = runTask(resolver.lookup(QStringLiteral("::1")));
        QCOMPARE(v6, QStringList{QStringLiteral("::1")});
        // The answer is handed back on the thread that asked.
        bool onGuiThread = false;
        auto check = [&]() -> QCoro::Task<> {
            co_await resolver.lookup(QStringLiteral("127.0.0.1"));
            onGuiThread = QThread::currentThread() == qApp->thread();
        };
        runTask(check());
        QVERIFY(onGuiThread);
        try {
            // The exception leaves the coroutine through runTask. If the look-up returned instead,
            // QFAIL would end the test.
            runTask(resolver.lookup(QString()));
            QFAIL("an empty name was resolved");
        } catch (const HostResolver::SocketError& e) {
            QVERIFY2(QString::fromStdString(e.what()).startsWith("Failed host lookup: ''"),
                     e.what());
        }
    }

    // A look-up blocks for as long as the name server takes: it must not share a thread with
    // Qt's painting, which the program keeps at one thread of Qt's global pool.
    void systemResolverAnswersWhileQtsPoolIsBusy() {
        // Declared before the resolver and in scope to the end, so the pool is occupied for the
        // whole life of the resolver.
        testing_support::BusyQtPool busy;
        SystemHostResolver resolver;
        QCOMPARE(runTask(resolver.lookup(QStringLiteral("127.0.0.1")), 5000),
                 QStringList{QStringLiteral("127.0.0.1")});
    }

    // ---- StateModel

    void startNeedsAResolvableTestHost_data() {
        QTest::addColumn<QString>("dns");  // "address", "none", "null address", "failure"
        // Whether StartTunnel is expected to reach the service.
        QTest::addColumn<bool>("sent");
        QTest::newRow("resolvable") << "address" << true;
        QTest::newRow("no address") << "none" << false;
        QTest::newRow("empty raw address") << "null address" << false;
        QTest::newRow("no network") << "failure" << false;
    }
    // startThenIdle looks up the test host first and sends StartTunnel only when a usable address
    // comes back. The busy flag is lowered in every row, but only the look-up that throws is
    // logged as an error: an empty answer stops the start without that line.
    void startNeedsAResolvableTestHost() {
        QFETCH(QString, dns);
        QFETCH(bool, sent);
        ServiceFixture service;
        Scene scene(service);
        ResolverScope resolver;
        // Taken from the settings, so the key in the table is the very name that the start asks
        // for.
        const QString host = settings::nettestStartHost();
        if (dns == QLatin1String("address")) {
            resolver.table->answers[host] = {QStringLiteral("192.0.2.1")};
        } else if (dns == QLatin1String("null address")) {
            // One entry that holds no address. This differs from the "none" row, where the table
            // has no answer for the host, and it catches a check that looks only at the length of
            // the list.
            resolver.table->answers[host] = {QString()};
        } else if (dns == QLatin1String("failure")) {
            resolver.table->failing << host;
        }
        ConsoleCapture console;
        // Raised by hand, since the check below that the flag is down would prove nothing if it
        // had never been up.
        scene.user.connectBusy.set(true);
        runTask(scene.home.startThenIdle());
        // The list must match exactly: one look-up, for this host and no other.
        QCOMPARE(resolver.table->asked, QStringList{host});
        QCOMPARE(service.callCount(QStringLiteral("StartTunnel")), sent ? 1 : 0);
        QCOMPARE(scene.user.connectBusy.get(), false);
        QCOMPARE(count(console, QStringLiteral("start vpn error. Failed host lookup")),
                 dns == QLatin1String("failure") ? 1 : 0);
    }

    void startWithTheServiceUnreachable() {
        ServiceFixture service;
        Scene scene(service);
        ResolverScope resolver;
        // The host has to resolve, or the start would end at the look-up and never reach the
        // stopped service.
        resolver.table->answers[settings::nettestStartHost()] = {QStringLiteral("127.0.0.1")};
        // Stopped only now because the scene's constructor needs a channel that is ready.
        service.stop();
        ConsoleCapture console;
        scene.user.connectBusy.set(true);
        runTask(scene.home.startThenIdle());
        QVERIFY(console.contains(QStringLiteral("start vpn error. gRPC Error (code: 14")));
        QCOMPARE(scene.user.connectBusy.get(), false);
    }

    // stopThenIdle returns whether the stop succeeded and lowers the flag only then. This is
    // unlike startThenIdle, which lowers it after a failure too: a tunnel that would not stop is
    // still there, so the client must not look idle.
    void failedStopLeavesTheBusyFlagRaised() {
        ServiceFixture service;
        Scene scene(service);
        ConsoleCapture console;
        scene.user.connectBusy.set(true);
        // Applies to the next StopTunnel call alone, so the second stop below goes through without
        // further set-up.
        service.failNext(QStringLiteral("StopTunnel"), 13, QStringLiteral("stuck"));
        QVERIFY(!runTask(scene.home.stopThenIdle()));
        QCOMPARE(scene.user.connectBusy.get(), true);
        QVERIFY(console.contains(QStringLiteral(
            "stop vpn error. gRPC Error (code: 13, codeName: INTERNAL, message: stuck)")));
        QVERIFY(runTask(scene.home.stopThenIdle()));
        QCOMPARE(scene.user.connectBusy.get(), false);
    }

    void watchMirrorsTheTunnelStatus() {
        ServiceFixture service;
        // Set before the watch opens, so the statuses in this test are those it pushes itself.
        service.setQuiet(QStringLiteral("WatchTunnelStatus"));
        Scene scene(service);
        ResolverScope resolver;
        // Failing from the start, although only a status with the reason Failure should look this
        // host up. The check for an empty asked list further down relies on that.
        resolver.table->failing << settings::nettestFailureHost();
        ConsoleCapture console;
        int stoppedForFailure = 0;
        StateModel::WatchHooks hooks;
        hooks.stoppedForFailure = [&] { ++stoppedForFailure; };
        // The StateModel is a temporary that is gone after this statement, so the running watch
        // must not depend on the object. It works through the observables and hooks passed in,
        // which are declared earlier and outlive it.
        auto watch = StateModel().startWatch(scene.home.vpnState, scene.home.nodeActive,
                                             scene.home.selectReason, hooks);
        // A pushed status needs an open stream to travel on, so the subscription is awaited first.
        QVERIFY(waitUntil([&] { return service.openStreams("WatchTunnelStatus") == 1; }));

        TunnelStatus running;
        running.set_state(RUNNING);
        running.mutable_node_active()->set_value("node-7");
        running.set_select_reason(Better);
        service.push(QStringLiteral("WatchTunnelStatus"), running);
        // Only the node is waited for. The state and the reason are then compared at once, so one
        // status has to set all three values in one go.
        QVERIFY(waitUntil([&] { return scene.home.nodeActive.get() == QLatin1String("node-7"); }));
        QCOMPARE(scene.home.vpnState.get(), RUNNING);
        QCOMPARE(scene.home.selectReason.get(), Better);
        QVERIFY(console.contains(QStringLiteral(
            "===========watch vpn state===state: RUNNING====select_node: node-7=====,recReason: "
            "Better=====")));

        TunnelStatus noNode;  // without nodeActive: no node in use
        noNode.set_state(STARTING);
        service.push(QStringLiteral("WatchTunnelStatus"), noNode);
        // STARTING differs from the RUNNING of the status before, so this wait cannot end on the
        // old value.
        QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == STARTING; }));
        // A missing node must clear the observable: node-7 from the previous status may not stay
        // behind.
        QCOMPARE(scene.home.nodeActive.get(), QString());
        // Neither status so far had the reason Failure, so no network test was made.
        QVERIFY(resolver.table->asked.isEmpty());

        // A failed node selection while the network is down: toast, one stop, and the caller
        // told (the home controller lowers the busy flag then).
        TunnelStatus failure;
        failure.set_state(RUNNING);
        failure.set_select_reason(Failure);
        service.push(QStringLiteral("WatchTunnelStatus"), failure);
        // StopTunnel is the last visible effect of the failure path, so the look-up and its log
        // line can be checked without waiting again.
        QVERIFY(waitUntil([&] { return service.callCount(QStringLiteral("StopTunnel")) == 1; }));
        QCOMPARE(resolver.table->asked, QStringList{settings::nettestFailureHost()});
        QVERIFY(console.contains(QStringLiteral("connecting vpn error. Failed host lookup")));
        QCOMPARE(stoppedForFailure, 1);

        // The same with the network up changes only the observables. The next status waits
        // until the test is over: once it is applied, the test has found the network up.
        resolver.table->failing.clear();
        // State and reason are the same as in the last push. The new node is the only sign that
        // this status was applied.
        failure.mutable_node_active()->set_value("node-8");
        service.push(QStringLiteral("WatchTunnelStatus"), failure);
        QVERIFY(waitUntil([&] { return scene.home.nodeActive.get() == QLatin1String("node-8"); }));
        TunnelStatus after = running;
        after.mutable_node_active()->set_value("node-8");
        service.push(QStringLiteral("WatchTunnelStatus"), after);
        QVERIFY(waitUntil([&] { return scene.home.selectReason.get() == Better; }));
        // One look-up for each of the two Failure statuses and none for the one with Better. The
        // error line and the stop still stand at one, both from the first failure.
        QCOMPARE(resolver.table->asked.size(), 2);
        QCOMPARE(count(console, QStringLiteral("connecting vpn error. ")), 1);
        QCOMPARE(service.callCount(QStringLiteral("StopTunnel")), 1);

        // The service ends the stream: the values stay, and 2 s later a new subscription's
        // first item overwrites them.
        ManualClock& clock = testing_support::driveClock(scene.context);
        service.endStreams(QStringLiteral("WatchTunnelStatus"));
        QVERIFY(waitUntil([&] { return service.openStreams("WatchTunnelStatus") == 0; }));
        QCOMPARE(scene.home.nodeActive.get(), QStringLiteral("node-8"));
        // 1999 ms leave the pause of 2000 ms one short. Running the events then gives a
        // subscription that comes too early the chance to show up in the call count, which must
        // still be 1. The further millisecond opens the second stream.
        QVERIFY(testing_support::passPause(clock, 1999ms));
        QCoreApplication::processEvents();
        QCOMPARE(service.callCount(QStringLiteral("WatchTunnelStatus")), 1);
        clock.advance(1);
        QVERIFY(waitUntil([&] { return service.openStreams("WatchTunnelStatus") == 1; }));
        service.push(QStringLiteral("WatchTunnelStatus"), running);
        // The node was node-8 up to here, so node-7 can only come from the new stream.
        QVERIFY(waitUntil([&] { return scene.home.nodeActive.get() == QLatin1String("node-7"); }));
    }

    // ---- NodeModel

    void readiness_data() {
        QTest::addColumn<int>("failCode");  // 0: no failure
        QTest::addColumn<bool>("checked");
        // The result of WaitAppInit: 0 when the service is ready, 1 for gRPC code 9 and 2 for the
        // codes 14 and 13. CheckAppInit answers false to all three codes.
        QTest::addColumn<int>("waited");
        QTest::newRow("ready") << 0 << true << 0;
        QTest::newRow("no network") << 9 << false << 1;
        QTest::newRow("unreachable") << 14 << false << 2;
        QTest::newRow("other") << 13 << false << 2;
    }
    void readiness() {
        QFETCH(int, failCode);
        QFETCH(bool, checked);
        QFETCH(int, waited);
        ServiceFixture service;
        Scene scene(service);
        // The two methods make different calls, so each call gets its own failure. Row 0 sets none
        // and takes the normal path.
        if (failCode != 0) {
            service.failNext(QStringLiteral("CheckAppInit"), failCode, QStringLiteral("x"));
            service.failNext(QStringLiteral("WaitAppInit"), failCode, QStringLiteral("x"));
        }
        NodeModel model;
        QCOMPARE(runTask(model.CheckAppInit()), checked);
        QCOMPARE(runTask(model.WaitAppInit()), waited);
    }

    void waitAppInitWithoutPortFile() {
        ServiceFixture service(false);
        // A bare context rather than a Scene, whose constructor would throw here because the
        // channel cannot become ready. The result 2 is the same as for a service that cannot be
        // reached.
        AppContext context;
        // The channel looks for the port file again after a pause on this clock, which stays put:
        // the pause ends with the context rather than a second later.
        testing_support::driveClock(context);
        QCOMPARE(runTask(NodeModel().WaitAppInit()), 2);
    }

    void firstConfigurationThenTheWatch() {
        ServiceFixture service;
        Scene scene(service);
        NodeConf conf;
        conf.add_zones()->set_id("jp");
        // Set before the call, so the stream has a configuration to deliver at once.
        service.state().setNodeConf(conf);
        NodeModel model;
        // The first configuration is taken at once; the call ends a second later.
        ManualClock& clock = testing_support::driveClock(scene.context);
        bool done = false;
        // A coroutine reaches its captures through the closure object, so the lambda must be a
        // named local that lives as long as the coroutine it starts. A temporary would leave it
        // with dangling references after the first suspension.
        auto first = [&]() -> QCoro::Task<> {
            co_await model.getWatchNodeConf();
            done = true;
        };
        auto running = first();
        // At 999 ms the configuration is already there while the call is still pending. One more
        // millisecond completes the pause of 1000 ms and ends it.
        QVERIFY(testing_support::passPause(clock, 999ms));
        QCOMPARE(model.getNodeConf().zones(0).id(), std::string("jp"));
        QVERIFY(testing_support::turn());
        QVERIFY(!done);
        clock.advance(1);
        QVERIFY(waitUntil([&] { return done; }));
        // The first call's stream must be gone, or the wait for one open stream below could be met
        // by the old one.
        QVERIFY(waitUntil([&] { return service.openStreams("WatchNodeConf") == 0; }));

        // Capturing starts here, so the lines counted later come from the endless watch and not
        // from the first fetch.
        ConsoleCapture console;
        auto watch = model.startWatchNodeConf();
        QVERIFY(waitUntil([&] { return service.openStreams("WatchNodeConf") == 1; }));
        NodeConf empty;  // an empty configuration is valid and becomes current
        service.state().setNodeConf(empty);
        QVERIFY(waitUntil([&] { return model.getNodeConf().zones_size() == 0; }));
        // conf still holds jp from the start of the test, so this makes two zones.
        conf.add_zones()->set_id("us");
        service.state().setNodeConf(conf);
        QVERIFY(waitUntil([&] { return model.getNodeConf().zones_size() == 2; }));
        // One line per configuration, each with that configuration's counts alone: the
        // subscription's earlier ones are not printed again, and no zone list is.
        QStringList lines;
        for (const QString& line : console.lines()) {
            if (line.startsWith(QStringLiteral("watch one node conf result "))) {
                lines << line.mid(QStringLiteral("watch one node conf result ").size());
            }
        }
        // The three lines are the configuration with jp that the subscription begins with, the
        // empty one, and the one with two zones.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[2], ProtobufUtils::toLogText(conf));
        QVERIFY2(lines[2].contains(QStringLiteral("zones: [2]")), qPrintable(lines[2]));
        QVERIFY(!lines[2].contains(QStringLiteral("\"us\"")));
        QCOMPARE(lines[1], ProtobufUtils::toLogText(empty));
    }

    // The packaged list first, then the service's, with flags resolved through the assets; once
    // filled, the service is not asked again.
    void vipZonesFromThePackageThenTheService() {
        ServiceFixture service;
        Scene scene(service);
        service.state().setVipZones({zone("jp", "jp.svg"), zone("us", "us.svg")});
        // Holds back the service's answer, so the test can look at the model while only the
        // packaged list is in it.
        service.hold(QStringLiteral("GetVipZones"));
        NodeModel model;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await model.initVipZone();
            done = true;
        };
        auto running = run();
        QVERIFY(waitUntil([&] { return service.callCount(QStringLiteral("GetVipZones")) == 1; }));
        QVERIFY(!model.defaultVipZones.isEmpty());
        // The call has reached the service but has no answer yet, so what is shown now comes from
        // the package. This proves that the packaged list is published before the service is
        // asked.
        QCOMPARE(model.vipZones.get().size(), model.defaultVipZones.size());
        QVERIFY(QFileInfo::exists(QString::fromStdString(model.defaultVipZones[0].flag())));
        service.release(QStringLiteral("GetVipZones"));
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(model.vipZones.get().size(), 2);
        // The service's zones are kept in a list of their own, and the shown list now holds these
        // two in place of the packaged ones.
        QCOMPARE(model.fetchedVipZones.size(), 2);
        QCOMPARE(model.vipZones.get()[0].id(), std::string("jp"));
        QVERIFY(QFileInfo::exists(QString::fromStdString(model.vipZones.get()[0].flag())));
        QCOMPARE(service.callCount(QStringLiteral("GetVipZones")), 1);

        runTask(model.initVipZone());
        QCOMPARE(service.callCount(QStringLiteral("GetVipZones")), 1);
    }

    void vipZonesWithABrokenPackagedList_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        // The outer key is a number; the one that is not is "id" inside the zone. The text is
        // valid JSON, yet the list is refused as a whole and no zone of it is kept.
        QTest::newRow("key that is not a number") << QByteArray(R"({"1":[{"id":"jp"}]})");
        // Cut off inside the array, so parsing itself fails.
        QTest::newRow("not JSON") << QByteArray("{\"1\": [");
    }
    void vipZonesWithABrokenPackagedList() {
        QFETCH(QByteArray, content);
        ServiceFixture service;
        Scene scene(service);
        service.state().setVipZones({zone("sg", "sg.svg")});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vipzone.json"));
        if (!content.isEmpty()) {
            // The file object ends with this block, which closes it and writes the content out
            // before the model reads the path. In the "missing" row no file is made and the path
            // leads nowhere.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ConsoleCapture console;
        NodeModel model(path);
        runTask(model.initVipZone());
        QVERIFY(console.contains(
            QStringLiteral("loadDefaultVipZone: the packaged zone list is unusable: ")));
        // An unusable package leaves its list empty but does not stop initVipZone, which goes on
        // to the service and shows the one zone from there.
        QVERIFY(model.defaultVipZones.isEmpty());
        QCOMPARE(model.vipZones.get().size(), 1);
        QCOMPARE(model.vipZones.get()[0].id(), std::string("sg"));
    }

    // An attempt that fails is followed by a 5 s pause; the second attempt fills the list.
    void vipZonesSecondAttempt() {
        ServiceFixture service;
        Scene scene(service);
        service.state().setVipZones({zone("de", "de.svg")});
        // Fails one call only, so the second attempt gets the list with de.
        service.failNext(QStringLiteral("GetVipZones"), 14, QStringLiteral("busy"));
        ConsoleCapture console;
        NodeModel model;
        // Driven before the first attempt starts, so the pause that follows it is measured on this
        // clock.
        ManualClock& clock = testing_support::driveClock(scene.context);
        bool done = false;
        auto init = [&]() -> QCoro::Task<> {
            co_await model.initVipZone();
            done = true;
        };
        detach(init(), QStringLiteral("initVipZone"));
        // The second attempt comes 5 s after the failed one.
        QVERIFY(testing_support::passPause(clock, 4999ms));
        // 4999 of the 5000 ms have passed. An attempt that came too early would run here and raise
        // the count to 2.
        QCoreApplication::processEvents();
        QCOMPARE(service.callCount(QStringLiteral("GetVipZones")), 1);
        clock.advance(1);
        // Keeps the event loop running while it waits, which the second attempt needs to receive
        // its answer.
        QTRY_VERIFY(done);
        QCOMPARE(service.callCount(QStringLiteral("GetVipZones")), 2);
        QCOMPARE(model.vipZones.get().size(), 1);
        QCOMPARE(model.vipZones.get()[0].id(), std::string("de"));
        QVERIFY(console.contains(QStringLiteral(
            "getVipZone: exception: gRPC Error (code: 14, codeName: UNAVAILABLE, message: busy), "
            "stack: ")));
    }

    // ---- PrefsModel and AssetsModel

    void prefsWatch() {
        ServiceFixture service;
        service.setQuiet(QStringLiteral("WatchPrefs"));
        Scene scene(service);
        // The rule, the zone and the two flags start with values other than the defaults, so a
        // status that leaves them out has a visible effect when it resets them.
        Observable<config::RoutingRule> rule{config::FULL};
        Observable<QString> zoneSelected{QStringLiteral("jp")};
        PrefsModel& prefs = PrefsModel::instance();
        prefs.captcha.set(true);
        prefs.debugUi.set(true);
        auto watch = prefs.startWatch(rule, zoneSelected);
        QVERIFY(waitUntil([&] { return service.openStreams("WatchPrefs") == 1; }));

        config::Prefs bare;  // no user, no internal: all defaults
        service.push(QStringLiteral("WatchPrefs"), bare);
        // The change from FULL to AUTO shows that the message was applied. The other three values
        // are set from the same message and are compared at once.
        QVERIFY(waitUntil([&] { return rule.get() == config::AUTO; }));
        QCOMPARE(zoneSelected.get(), QString());
        QCOMPARE(prefs.captcha.get(), false);
        QCOMPARE(prefs.debugUi.get(), false);

        config::Prefs set;
        set.mutable_user()->mutable_zone_selected()->set_value("us");
        set.mutable_internal()->set_captcha(true);
        // Only the zone and the captcha flag are set in this message, and the zone is the one
        // waited for.
        service.push(QStringLiteral("WatchPrefs"), set);
        QVERIFY(waitUntil([&] { return zoneSelected.get() == QLatin1String("us"); }));
        QCOMPARE(prefs.captcha.get(), true);
    }

    void failedPrefsWriteIsReported() {
        ServiceFixture service;
        Scene scene(service);
        ConsoleCapture console;
        // INVALID_ARGUMENT refuses the write itself, so the channel stays usable.
        service.failNext(QStringLiteral("SetPrefs"), 3, QStringLiteral("bad mask"));
        SetPrefs_Request request;
        request.mutable_prefs()->mutable_internal()->set_captcha(true);
        request.mutable_update_mask()->add_paths("internal.captcha");
        // setPrefs does not pass the error on: runTask returns normally, and the log line with the
        // request is the only trace of the failure.
        runTask(PrefsModel::instance().setPrefs(request));
        QVERIFY(console.contains(QStringLiteral(
            "set prefs error. gRPC Error (code: 3, codeName: INVALID_ARGUMENT, message: bad "
            "mask),  req: ")));
    }

    void assetFailures() {
        ServiceFixture service;
        Scene scene(service);
        ConsoleCapture console;
        service.failNext(QStringLiteral("GetNodeQuality"), 14, QStringLiteral("down"));
        service.failNext(QStringLiteral("GetAssetsFile"), 5, QStringLiteral("no such file"));
        AssetsModel model;
        // A failed measurement gives -1, which no real delay can be, and a failed file look-up
        // gives an empty optional. Neither throws.
        QCOMPARE(runTask(model.getNewDelay(QStringLiteral("n1"))), qint64(-1));
        QCOMPARE(runTask(model.getAssetsFileByPath(QStringLiteral("img/x.png"), 7)),
                 std::optional<QString>());
        // Each of the two failures also sends an analytics event, which fails in turn and logs a
        // line. Those sends are not part of the awaited calls, so their lines may come later and
        // are waited for.
        QVERIFY(waitUntil([&] {
            return count(console, QStringLiteral("google analytics send error : qiv_ad_error")) ==
                   2;
        }));
        QVERIFY(console.contains(QStringLiteral("getAssetsFileByPath Exception: ")));
        QVERIFY(console.contains(QStringLiteral("delay request error: ")));

        const auto a = AssetsModel::getDefaultGroup();
        const auto b = AssetsModel::getDefaultGroup();
        QVERIFY(&a != &b);
        QVERIFY(google::protobuf::util::MessageDifferencer::Equals(a, b));
        QCOMPARE(a.id(), std::string());
        QCOMPARE(a.name().names().at(0), std::string("Fastest Server"));
    }

    // ---- AppModel

    void appInfoKeepsTheFirstAnswer() {
        ServiceFixture service;
        Scene scene(service);
        AppModel& model = AppModel::instance();
        QCOMPARE(&model, &AppModel::instance());
        vuraze::types::AppInfo info;
        info.mutable_app()->mutable_version()->set_main("1.0.0");
        service.state().setAppInfo(info);
        QCOMPARE(runTask(model.getAppInfo())->app().version().main(), std::string("1.0.0"));
        info.mutable_app()->mutable_version()->set_main("1.0.1");
        service.state().setAppInfo(info);
        // The service is asked every time, so the call returns the new 1.0.1, while the stored
        // appInfo keeps the 1.0.0 of the first answer.
        QCOMPARE(runTask(model.getAppInfo())->app().version().main(), std::string("1.0.1"));
        QCOMPARE(model.appInfo->app().version().main(), std::string("1.0.0"));

        service.failNext(QStringLiteral("GetAppInfo"), 14, QStringLiteral("gone"));
        ConsoleCapture console;
        // A failed call gives an empty optional and a log line instead of an exception.
        QVERIFY(!runTask(model.getAppInfo()).has_value());
        QVERIFY(console.contains(QStringLiteral("get app version error. ")));
    }

    // Progress reaches the dialog's body as a fraction. Only a stream that the service ends
    // normally is a success: a dialog closed while it runs (the next item cancels the call) and
    // a failure half-way are not.
    void download_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QList<double>>("progress");
        QTest::newRow("ends normally") << "end" << true << QList<double>{0.0, 0.5, 1.0};
        QTest::newRow("dialog closed") << "close" << false << QList<double>{0.0, 0.5};
        QTest::newRow("failure half-way") << "fail" << false << QList<double>{0.0, 0.5};
    }
    void download() {
        QFETCH(QString, ending);
        QFETCH(bool, success);
        QFETCH(QList<double>, progress);
        ServiceFixture service;
        service.setQuiet(QStringLiteral("DownloadApp"));
        Scene scene(service);
        ConsoleCapture console;
        auto dialog = std::make_shared<FakeUpdateDialog>();
        // The hash of the package the service itself offers, so the request matches its version
        // data.
        const QString hash =
            QString::fromStdString(service.state().appVersion().windows().package().hash());
        // Empty until the coroutine has finished, which lets the test tell "still running" from an
        // answer of false.
        std::optional<bool> answer;
        auto run = [&]() -> QCoro::Task<> {
            answer = co_await AppModel::instance().startDownloadApp(hash, dialog);
        };
        auto running = run();
        QVERIFY(waitUntil([&] { return service.openStreams("DownloadApp") == 1; }));
        const auto push = [&](int percentage) {
            DownloadApp_Response item;
            item.set_percentage(percentage);
            service.push(QStringLiteral("DownloadApp"), item);
        };
        push(0);
        push(50);
        // Both items must be applied before the ending is chosen. Otherwise the close or the
        // failure could overtake them and the progress would vary.
        QVERIFY(waitUntil([&] { return dialog->body.progress.size() == 2; }));
        if (ending == QLatin1String("end")) {
            push(100);
            QVERIFY(waitUntil([&] { return dialog->body.progress.size() == 3; }));
            service.endStreams(QStringLiteral("DownloadApp"));
        } else if (ending == QLatin1String("close")) {
            // Closing alone changes nothing yet. The item with 100 makes the download look at the
            // dialog, drop the value and cancel the call, so the body's list ends at 0.5 and the
            // stream count falls to 0.
            dialog->showing = false;
            push(100);
            QVERIFY(waitUntil([&] { return service.openStreams("DownloadApp") == 0; }));
        } else {
            // Ends the stream with an error status after 50 percent, in contrast to endStreams,
            // which ends it normally.
            service.failStreams(QStringLiteral("DownloadApp"), 10, QStringLiteral("aborted"));
        }
        QVERIFY(waitUntil([&] { return answer.has_value(); }));
        QCOMPARE(*answer, success);
        // The dialog's own update is called once, with 0.0, however the download ends. The
        // fractions go to the body: 50 percent arrives as 0.5.
        QCOMPARE(dialog->dialogProgress, QList<double>{0.0});
        QCOMPARE(dialog->body.progress, progress);
        // Only the failed stream is logged. A closed dialog also answers false, but it is no
        // error.
        QCOMPARE(console.contains(QStringLiteral("print prefs error ")),
                 ending == QLatin1String("fail"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// here, after the class.
ZENT_TEST_MAIN(ClientModelsTest)
#include "test_client_models.moc"
