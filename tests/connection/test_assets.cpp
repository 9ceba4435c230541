// The assets controller against the fixture service: the preferences it mirrors and writes
// (byte for byte), a refused write, node quality with its 600000 ms cache, asset and flag paths,
// the lookups over the node configuration and the backing-off retries.
#include "app/l10n/app_locale.h"
#include "app/shared/detach.h"
#include "tests/connection/connection_scene.h"

#include "l10n.h"

using namespace connection_test;
using testing_support::runTask;
using testing_support::waitUntil;
namespace config = vuraze::services::app_local::config;

namespace {
// Builds a full preferences message for the fixture service. An empty zone still makes
// zone_selected present, with an empty value, so the service state never lacks the field.
config::Prefs prefs(config::RoutingRule rule, const QString& zone, bool captcha = false) {
    config::Prefs p;
    p.mutable_user()->set_routing_rule(rule);
    p.mutable_user()->mutable_zone_selected()->set_value(zone.toStdString());
    p.mutable_internal()->set_captcha(captcha);
    return p;
}

// Initialises the controller: first asset version and preferences, both watches.
void start(Scene& scene) {
    // The tests compare mirrored values straight after start returns, so init has to have run to
    // its end here.
    runTask(scene.assets.init());
}
}  // namespace

using namespace std::chrono_literals;

// Tests that touch the controller build their own Scene and rely on nothing an earlier test left
// in one. The usual order is to set the service state, start the controller, clear the recorded
// calls, act, and then wait for a value or a call count.
class AssetsTest : public QObject {
    Q_OBJECT
private slots:
    // The lookups compare translated text such as "Fastest Server", so the language is fixed
    // before the first test.
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }

    void initMirrorsTheServicePreferences() {
        Scene scene;
        scene.service.state().setPrefs(prefs(config::AUTO, QStringLiteral("jp"), true));
        scene.service.state().setAssetsVersion(7);
        // Set to the opposite of what the service holds, so that true after the start can only
        // have come from the preferences.
        scene.assets.prefsModel.captcha.set(false);
        start(scene);
        QCOMPARE(scene.assets.assetsVersion, quint64(7));
        QCOMPARE(scene.assets.routingRule.get(), config::AUTO);
        QCOMPARE(scene.assets.zoneSelected.get(), QStringLiteral("jp"));
        QCOMPARE(scene.assets.prefsModel.captcha.get(), true);
        // The watches follow.
        scene.service.state().setPrefs(prefs(config::FULL, QStringLiteral("sg")));
        // Only the zone is waited for. The rule is compared without a further wait, so one
        // delivery has to have updated both by the time the new zone is seen.
        QVERIFY(waitUntil([&] { return scene.assets.zoneSelected.get() == "sg"; }));
        QCOMPARE(scene.assets.routingRule.get(), config::FULL);
        scene.service.state().setAssetsVersion(8);
        QVERIFY(waitUntil([&] { return scene.assets.assetsVersion == 8; }));
    }

    void aFalseCaptchaLeavesTheFlag() {
        Scene scene;
        scene.service.state().setPrefs(prefs(config::AUTO, QString(), false));
        // Raised against the service's false. If the flag were already down, the wait below would
        // pass without any watch running.
        scene.assets.prefsModel.captcha.set(true);
        start(scene);
        // The first value leaves it; the watch then mirrors the service.
        QVERIFY(waitUntil([&] { return !scene.assets.prefsModel.captcha.get(); }));
    }

    // Each write sends exactly these bytes: the value, and a mask naming only what is written.
    void writesAsSent_data() {
        QTest::addColumn<int>(
            "write");  // 0 zone "jp", 1 zone "", 2 rule AUTO, 3 rule FULL, 4 captcha
        QTest::addColumn<QByteArray>("expected");
        // Whole serialised messages are compared rather than single fields, so a field that should
        // not have been sent fails the row too.
        const auto bytes = [](const api::SetPrefs_Request& r) {
            return QByteArray::fromStdString(r.SerializeAsString());
        };
        // The empty zone is a case of its own: mutable_zone_selected makes the submessage present
        // even when its value is empty, which gives other bytes than leaving the zone out.
        for (const QString& zone : {QStringLiteral("jp"), QString()}) {
            api::SetPrefs_Request r;
            r.mutable_prefs()->mutable_user()->mutable_zone_selected()->set_value(
                zone.toStdString());
            // The rule travels in the body although the mask does not name it. It has to match the
            // rule writesAsSent gives the service, or the zone rows no longer compare equal.
            r.mutable_prefs()->mutable_user()->set_routing_rule(config::AUTO);  // the current rule
            r.mutable_update_mask()->add_paths("user.zone_selected");
            QTest::addRow("zone \"%s\"", qPrintable(zone)) << (zone.isEmpty() ? 1 : 0) << bytes(r);
        }
        // For a rule the body carries no zone at all, even though the service holds "sg" at that
        // point.
        for (const auto rule : {config::AUTO, config::FULL}) {
            api::SetPrefs_Request r;
            r.mutable_prefs()->mutable_user()->set_routing_rule(rule);
            r.mutable_update_mask()->add_paths("user.routing_rule");
            QTest::addRow("rule %d", int(rule)) << (rule == config::AUTO ? 2 : 3) << bytes(r);
        }
        api::SetPrefs_Request r;
        r.mutable_prefs()->mutable_internal()->set_captcha(true);
        r.mutable_update_mask()->add_paths("internal.captcha");
        QTest::newRow("captcha") << 4 << bytes(r);
    }
    // Runs one kind of write on a started controller and compares the single request that reaches
    // the service. The numbers in the switch are those of the "write" column.
    void writesAsSent() {
        QFETCH(int, write);
        QFETCH(QByteArray, expected);
        Scene scene;
        // With AUTO and "sg" in force, both zone rows change something, while the AUTO row writes
        // the rule that already holds and still has to send a request.
        scene.service.state().setPrefs(prefs(config::AUTO, QStringLiteral("sg")));
        start(scene);
        scene.service.clearCalls();
        switch (write) {
            case 0:
            case 1: {
                const QString zone = write == 0 ? QStringLiteral("jp") : QString();
                // This call gives nothing to wait on, so the zone is compared while the request
                // may still be on its way.
                scene.assets.setSelecedZone(zone);
                QCOMPARE(scene.assets.zoneSelected.get(), zone);  // at once
                break;
            }
            case 2:
            case 3:
                QVERIFY(
                    runTask(scene.assets.setRoutingMode(write == 2 ? config::AUTO : config::FULL)));
                break;
            default:
                // setCaptcha takes no value. The flag is raised beforehand, the request has to
                // carry true, and the flag has to be down again once the task is done.
                scene.assets.prefsModel.captcha.set(true);
                runTask(scene.assets.setCaptcha());
                QCOMPARE(scene.assets.prefsModel.captcha.get(), false);
                break;
        }
        // Needed for the zone rows, whose write may not have arrived yet. Waiting for exactly one
        // call also makes it certain that first() below has a request to return.
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("SetPrefs")) == 1; }));
        const auto sent = scene.service.requests<api::SetPrefs_Request>(QStringLiteral("SetPrefs"));
        QCOMPARE(QByteArray::fromStdString(sent.first().SerializeAsString()), expected);
    }

    // The rule follows only the service's preferences, never the request.
    void routingRuleWaitsForTheService() {
        Scene scene;
        scene.service.state().setPrefs(prefs(config::AUTO, QString()));
        start(scene);
        // From here the pause before a new subscription follows the scene's clock, so the watch
        // cannot come back merely because real time passes.
        scene.clock.drivePauses();
        // Held before the streams are ended; the other way round, a new subscription could slip in
        // and deliver the rule early.
        scene.service.hold(QStringLiteral("WatchPrefs"));
        scene.service.endStreams(QStringLiteral("WatchPrefs"));
        // The write itself succeeds, yet the rule stays AUTO. Only the reopened watch may change
        // it.
        QVERIFY(runTask(scene.assets.setRoutingMode(config::FULL)));
        QCOMPARE(scene.assets.routingRule.get(), config::AUTO);
        scene.service.release(QStringLiteral("WatchPrefs"));
        // The watch subscribes again after its pause and brings the rule.
        QVERIFY(client_test::runClockUntil(
            scene.clock, [&] { return scene.assets.routingRule.get() == config::FULL; }, 4000));
    }

    // A write the service refuses is not left on screen as if it had been taken.
    void aRefusedWriteGoesBack() {
        Scene scene;
        scene.service.state().setPrefs(prefs(config::AUTO, QStringLiteral("kr")));
        start(scene);
        // The watch is past its first value once it delivers a later one: nothing the stream
        // brings can then pass for the refusal's undoing.
        scene.service.state().setPrefs(prefs(config::AUTO, QStringLiteral("sg")));
        QVERIFY(waitUntil([&] { return scene.assets.deliveredZone() == "sg"; }));
        scene.service.failNext(QStringLiteral("SetPrefs"), 13, QStringLiteral("disk full"));
        // True during the call and false right after it. Undoing the refused zone must not bring
        // back the value seen at the time of the call, which would show as true in the check
        // below.
        scene.nodes.smartSelected.set(true);
        scene.assets.setSelecedZone(QStringLiteral("jp"));
        scene.nodes.smartSelected.set(false);  // as the zone row does
        QCOMPARE(scene.assets.zoneSelected.get(), QStringLiteral("jp"));
        QVERIFY(waitUntil([&] { return scene.assets.zoneSelected.get() == "sg"; }));
        // Going back is a local step: the count stays at one because no second write is sent to
        // restore the zone.
        QCOMPARE(scene.service.callCount(QStringLiteral("SetPrefs")), 1);
        QCOMPARE(scene.nodes.smartSelected.get(), false);

        // The refusal is armed anew for this write. setRoutingMode reports it by returning false,
        // and there is no rule to take back because none was shown early.
        scene.service.failNext(QStringLiteral("SetPrefs"), 13, QStringLiteral("disk full"));
        QCOMPARE(runTask(scene.assets.setRoutingMode(config::FULL)), false);
        QCOMPARE(scene.assets.routingRule.get(), config::AUTO);

        // A later selection still on its way is not undone by an earlier refusal.
        scene.service.failNext(QStringLiteral("SetPrefs"), 13, QStringLiteral("disk full"));
        // Both answers are held so that the refusal of "jp" is handled when "kr" is already
        // selected. Without the hold it could be finished before the second selection, and the
        // overlap would not be tested.
        scene.service.hold(QStringLiteral("SetPrefs"));
        // The calls are not cleared in this test, so the waits count from here: two refused writes
        // so far, then a third for "jp" and a fourth for "kr".
        const int writes = scene.service.callCount(QStringLiteral("SetPrefs"));
        scene.assets.setSelecedZone(QStringLiteral("jp"));
        // The refused write must reach the service first.
        QVERIFY(waitUntil(
            [&] { return scene.service.callCount(QStringLiteral("SetPrefs")) == writes + 1; }));
        scene.assets.setSelecedZone(QStringLiteral("kr"));
        QVERIFY(waitUntil(
            [&] { return scene.service.callCount(QStringLiteral("SetPrefs")) == writes + 2; }));
        scene.service.release(QStringLiteral("SetPrefs"));
        // zoneSelected reads "kr" from the moment of the selection, so waiting on it would show
        // nothing. The delivered zone changes only after the service has taken the write.
        QVERIFY(waitUntil([&] { return scene.assets.deliveredZone() == "kr"; }));
        QCOMPARE(scene.assets.zoneSelected.get(), QStringLiteral("kr"));
    }

    // One query per node per 600000 ms of the monotonic clock, counted from the query's start.
    // (The service's measurements vary by a tenth around the node's delay.)
    void qualityCache() {
        Scene scene;
        const QString node = QStringLiteral("jp-tyo-01");
        // A delay of 1000 ms gives 1 - 1000/4000 = 0.75. With a tenth either way the delay is 900
        // to 1100 ms, hence the accepted range of 0.775 down to 0.725.
        scene.service.state().setNodeDelay(node, 1000);
        // getQuality answers twice: cached can be read at once and is 0.0 for a node not yet
        // measured, while fresh is a task that yields the up-to-date value.
        auto first = scene.assets.getQuality(node);
        QCOMPARE(first.cached, 0.0);
        const double measured = runTask(std::move(first.fresh));
        QVERIFY(measured >= 0.725 && measured <= 0.775);
        QCOMPARE(measured, connection_rules::nodeQuality(scene.assets.nodeDelays.value(node)));
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNodeQuality")), 1);

        // Exactly 600000 ms after the query the entry still counts; the single millisecond added
        // further down makes it expire.
        scene.clock.advance(600000);
        // The new delay would give about 0.25, so an unwanted query would show in the value as
        // well as in the call count.
        scene.service.state().setNodeDelay(node, 3000);
        auto cached = scene.assets.getQuality(node);
        QCOMPARE(cached.cached, measured);
        QCOMPARE(runTask(std::move(cached.fresh)), measured);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNodeQuality")), 1);

        scene.clock.setWallMs(0);  // the wall clock does not count
        scene.clock.advance(1);
        auto again = scene.assets.getQuality(node);
        // An expired value is still handed out as cached while the new query runs.
        QCOMPARE(again.cached, measured);
        const double remeasured = runTask(std::move(again.fresh));
        // 3000 ms with a tenth either way is 2700 to 3300 ms, which gives 0.325 down to 0.175.
        QVERIFY(remeasured >= 0.175 && remeasured <= 0.325);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNodeQuality")), 2);
    }

    void qualityWhileAQueryIsPending() {
        Scene scene;
        const QString node = QStringLiteral("kr-sel-01");
        scene.service.state().setNodeDelay(node, 2000);
        scene.service.hold(QStringLiteral("GetNodeQuality"));
        auto first = scene.assets.getQuality(node);
        // The time is noted before the answer arrives, which lets the second call below see that a
        // query was already made.
        QVERIFY(scene.assets.delayQueryTimes.contains(node));  // recorded at once
        auto second = scene.assets.getQuality(node);
        // The second caller does not join the pending query: its task ends with 0.0 while the
        // service is still holding the answer.
        QCOMPARE(runTask(std::move(second.fresh)), 0.0);
        // Gives a mistaken second query time to reach the service, so that the count below would
        // catch it.
        QTest::qWait(50);
        scene.service.release(QStringLiteral("GetNodeQuality"));
        const double measured = runTask(std::move(first.fresh));
        QVERIFY(measured >= 0.45 && measured <= 0.55);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNodeQuality")), 1);
        QCOMPARE(scene.assets.getQuality(node).cached, measured);
    }

    void aFailedQueryIsNotRepeatedEarly() {
        Scene scene;
        scene.service.failNext(QStringLiteral("GetNodeQuality"), 14, QStringLiteral("away"));
        QCOMPARE(runTask(scene.assets.getQuality(QStringLiteral("sg-sin-01")).fresh), 0.0);
        // A failure is stored as -1, which nodeQuality turns into 0.0.
        QCOMPARE(scene.assets.nodeDelays.value(QStringLiteral("sg-sin-01")), qint64(-1));
        // One millisecond inside the cache time. A failed query uses up the interval like a
        // successful one, so the count has to stay at one.
        scene.clock.advance(599999);
        QCOMPARE(runTask(scene.assets.getQuality(QStringLiteral("sg-sin-01")).fresh), 0.0);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNodeQuality")), 1);
    }

    void assetPaths() {
        Scene scene;
        start(scene);
        scene.service.clearCalls();
        runTask(scene.assets.getImagePath(QStringLiteral("/img/flag/jp.svg")));
        // Only one leading slash is taken off, so "//twice" is asked for as "/twice".
        runTask(scene.assets.getImagePath(QStringLiteral("//twice")));
        const std::optional<QString> flag =
            runTask(scene.assets.getFlagPath(QStringLiteral("jp.svg")));
        const auto asked =
            scene.service.requests<api::GetAssetsFile_Request>(QStringLiteral("GetAssetsFile"));
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[0].path(), std::string("img/flag/jp.svg"));
        QCOMPARE(asked[1].path(), std::string("/twice"));
        // The literal holds single backslashes: a flag's path is joined with them, while the image
        // path above keeps its forward slashes.
        QCOMPARE(asked[2].path(), std::string("img\\flag\\jp.svg"));
        QCOMPARE(asked[2].version(), scene.assets.assetsVersion);
        QVERIFY(flag.has_value());
        // The result names a file on the local disk that has been written by the time the task
        // ends.
        QVERIFY(QFile::exists(*flag));
    }

    // A flag name that is not a plain file name never becomes part of a path.
    void flagNamesThatAreNotFileNames_data() {
        QTest::addColumn<QString>("flag");
        QTest::newRow("parent") << QStringLiteral("../../certs/client.p12");
        QTest::newRow("dots") << QStringLiteral("..");
        QTest::newRow("slash") << QStringLiteral("a/b.png");
        // A backslash has to be refused as well as a slash, because flag paths are joined with
        // backslashes.
        QTest::newRow("backslash") << QStringLiteral("a\\b.png");
    }
    void flagNamesThatAreNotFileNames() {
        QFETCH(QString, flag);
        Scene scene;
        QCOMPARE(runTask(scene.assets.getFlagPath(flag)), std::nullopt);
        // The name is turned down before anything is asked for, not after an answer from the
        // service.
        QCOMPARE(scene.service.callCount(QStringLiteral("GetAssetsFile")), 0);
    }

    void lookups() {
        Scene scene;
        scene.followNodeConf();
        // "-1" is not handled as an unknown zone: it gives ten nodes, while the empty id gives
        // none.
        QCOMPARE(scene.assets.getCities(QStringLiteral("-1")).size(), 10);
        QCOMPARE(scene.assets.getCities(QString()).size(), 0);
        QCOMPARE(scene.assets.getCities(QStringLiteral("jp")).size(), 3);
        QCOMPARE(scene.assets.getCities(QStringLiteral("jp")).at(2).id(), std::string("jp-osa-01"));
        // The empty id has a display name although getZoneById returns a zone without an id for
        // it. An id that is not in the configuration gives an empty name instead.
        QCOMPARE(scene.assets.getZoneNameById(QString()), QStringLiteral("Fastest Server"));
        QCOMPARE(scene.assets.getZoneNameById(QStringLiteral("kr")), QStringLiteral("South Korea"));
        QCOMPARE(scene.assets.getZoneNameById(QStringLiteral("xx")), QString());
        QCOMPARE(scene.assets.getZidByNodeId(QStringLiteral("us-nyc-01")), QStringLiteral("us"));
        QCOMPARE(scene.assets.getZidByNodeId(QStringLiteral("nope")), QString());
        // Cities are looked up by their own id, "osa", and not by a node id such as "jp-osa-01".
        QCOMPARE(scene.assets.getCityNameById(QStringLiteral("osa")), QStringLiteral("Osaka"));
        QCOMPARE(scene.assets.getZoneById(QString()).id(), std::string());
        QCOMPARE(scene.assets.getZoneById(QStringLiteral("sg")).id(), std::string("sg"));
    }

    // The tag line: a paid user sees the tags of the zone's nodes, a free user the zone's own.
    void tagLines() {
        Scene scene;
        api::NodeConf conf;
        // Adds a tag to the configuration with its name under key 0. An id that is never added
        // here, such as "unknown" below, has no name and drops out of the line.
        auto tag = [&](const char* id, const char* name) {
            auto* t = conf.add_tags();
            t->set_id(id);
            (*t->mutable_name()->mutable_names())[0] = name;
        };
        tag("a", "Alpha");
        tag("b", "Beta");
        tag("hdunlimitedspeed1", "HD1");
        tag("hdunlimitedspeed2", "HD2");
        auto* zone = conf.add_zones();
        zone->set_id("z");
        // Listed as b, a so that the expected "Alpha  Beta" shows the zone's tags being sorted
        // too.
        zone->add_tags("b");
        zone->add_tags("a");
        // Together the nodes give b, hdunlimitedspeed2, a, hdunlimitedspeed1, a, unknown. Ordered,
        // with the repeat and the unnamed tag gone, that is HD1, HD2, Alpha, Beta.
        for (const auto& tags : {QStringList{"b", "hdunlimitedspeed2"},
                                 QStringList{"a", "hdunlimitedspeed1", "a", "unknown"}}) {
            auto* node = conf.add_nodes();
            node->set_zone("z");
            for (const QString& t : tags) {
                node->add_tags(t.toStdString());
            }
        }
        scene.service.state().setNodeConf(conf);
        scene.followNodeConf();
        const auto nodes = scene.assets.getCities(QStringLiteral("z"));
        scene.startMirrors();
        scene.signIn(user(types::COMBO_B, scene.clock.wallSeconds() + 86400));
        // The paid line ends in two spaces after its last tag, whereas the free line has them only
        // between tags.
        QCOMPARE(scene.assets.tagLine(*zone, nodes), QStringLiteral("HD1  HD2  Alpha  Beta  "));
        scene.signIn(user(types::COMBO_A, 0));
        QCOMPARE(scene.assets.tagLine(*zone, nodes), QStringLiteral("Alpha  Beta"));
    }

    // The first preferences are asked for again after 20 ms, then after ever longer pauses up
    // to 2 s while the service keeps refusing, and at once again once it answers.
    void firstPreferencesBackOff() {
        Scene scene;
        // The -1 keeps the refusal in force for attempt after attempt, until clearFailures.
        scene.service.failNext(QStringLiteral("WatchPrefs"), 14, QStringLiteral("down"), -1);
        bool done = false;
        // A coroutine lambda reaches its captures through the lambda object, so init has to
        // outlive the running task. Both are locals of this test.
        auto init = [&]() -> QCoro::Task<> {
            co_await scene.assets.init();
            done = true;
        };
        scene.clock.drivePauses();
        // Started without being waited for, since it cannot finish while the service refuses.
        auto running = init();
        QVERIFY(testing_support::runClockFor(scene.clock, 1500ms));
        const int attempts = scene.service.callCount(QStringLiteral("WatchPrefs"));
        // Pauses fixed at 20 ms would give about 75 attempts and pauses of 2 s only one. Doubling
        // from 20 ms, for example, would try at 0, 20, 60, 140, 300, 620 and 1260 ms, which is
        // seven.
        QVERIFY2(attempts >= 4 && attempts <= 9, qPrintable(QString::number(attempts)));
        scene.service.clearFailures();
        // Each pause passes at once now: the next attempt succeeds.
        QVERIFY(waitUntil([&] { return done || (scene.clock.advance(3000), false); }, 3000));
    }

    void assetWatchBacksOff() {
        Scene scene;
        start(scene);
        // Armed before the open stream is broken below, so that the first new subscription is
        // already refused.
        scene.service.failNext(QStringLiteral("WatchAssetsVersion"), 14, QStringLiteral("down"),
                               -1);
        scene.service.clearCalls();
        scene.clock.drivePauses();
        // failNext touches only new calls; the stream opened by start has to be failed separately
        // before the watch begins to retry.
        scene.service.failStreams(QStringLiteral("WatchAssetsVersion"), 14, QStringLiteral("down"));
        QVERIFY(testing_support::runClockFor(scene.clock, 1500ms));
        const int attempts = scene.service.callCount(QStringLiteral("WatchAssetsVersion"));
        QVERIFY2(attempts >= 4 && attempts <= 9, qPrintable(QString::number(attempts)));
        scene.service.clearFailures();
        scene.service.state().setAssetsVersion(42);
        // Each unsuccessful poll moves the clock by 3000 ms, and the comma expression then yields
        // false, so the polling goes on until the new version arrives.
        QVERIFY(waitUntil(
            [&] { return scene.assets.assetsVersion == 42 || (scene.clock.advance(3000), false); },
            3000));
    }
};

// The class is declared in a source file with Q_OBJECT, so the generated moc code has to be
// included after it.
ZENT_TEST_MAIN(AssetsTest)
#include "test_assets.moc"
