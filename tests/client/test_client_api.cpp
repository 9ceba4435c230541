// ApiClient over real gRPC and real TLS against the fixture service: every call's method, request
// and response, errors, the GUI-thread delivery, and how server streams start, end and cancel.

#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/gui_relay.h"
#include "app/shared/misc_util.h"
#include "tests/client/client_test_util.h"
#include "tests/support/busy_threads.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <google/protobuf/unknown_field_set.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using client_test::channelReady;
using google::protobuf::Empty;
using testing_support::BusyThreads;
using testing_support::runTask;
using testing_support::ServiceFixture;
using testing_support::waitUntil;
using namespace vuraze::services::app_local;

namespace {

// One row of the call table. `method` is the name the fixture counts the call under, `stream`
// tells the test that it has to end the call from the service's side, and `make` starts a fresh
// call with an empty request on the client it is given.
struct Call {
    const char* method;
    bool stream;
    std::function<QCoro::Task<>(ApiClient&)> make;
};

// Takes the stream by value, so the coroutine's frame owns it while it waits. `begin()` resumes at
// the first item or at the end of the stream, and returning destroys the stream.
template <class T>
QCoro::Task<> firstOf(ApiClient::Stream<T> stream) {
    co_await stream.begin();
}

// `#Name` turns the method name into text, and `c.fn({})` builds a default request of whatever
// type the call takes. The lambda captures nothing, so its coroutine depends only on the client,
// which must outlive the call.
#define UNARY(Name, fn)                                                           \
    Call {                                                                        \
#Name, false, [](ApiClient & c) -> QCoro::Task < > { co_await c.fn({}); } \
    }
// Not a coroutine itself: it opens the stream at once and hands it to `firstOf`, which keeps it
// alive.
#define STREAM(Name, fn)                                             \
    Call {                                                           \
#Name, true, [](ApiClient & c) { return firstOf(c.fn({})); } \
    }

// The order of the rows matters, because the test compares the service's own call log with it as a
// list. A new row also needs the expected count in the test raised.
const std::vector<Call>& allCalls() {
    static const std::vector<Call> calls{
        UNARY(StartTunnel, startTunnel),
        UNARY(StopTunnel, stopTunnel),
        STREAM(WatchTunnelStatus, watchTunnelStatus),
        UNARY(CheckAppInit, checkAppInit),
        UNARY(WaitAppInit, waitAppInit),
        STREAM(WatchNodeConf, watchNodeConf),
        UNARY(GetVipZones, getVipZones),
        UNARY(RefreshNode, refreshNode),
        UNARY(GetNodeQuality, getNodeQuality),
        STREAM(WatchAssetsVersion, watchAssetsVersion),
        UNARY(GetAssetsFile, getAssetsFile),
        UNARY(GetPrefs, getPrefs),
        UNARY(SetPrefs, setPrefs),
        STREAM(WatchPrefs, watchPrefs),
        UNARY(GetAppInfo, getAppInfo),
        UNARY(GetAppState, getAppState),
        UNARY(GetDebugInfo, getDebugInfo),
        UNARY(GetUrl, getUrl),
        STREAM(WatchAppVersion, watchAppVersion),
        STREAM(DownloadApp, downloadApp),
        STREAM(WatchUser, watchUser),
        UNARY(GetUser, getUser),
        UNARY(Login, login),
        UNARY(Logout, logout),
        UNARY(CreateUser, createUser),
        UNARY(UserBind, userBind),
        UNARY(CreateVerifylink, createVerifylink),
        UNARY(ResetPassword, resetPassword),
        UNARY(UpdatePassword, updatePassword),
        UNARY(DeleteUser, deleteUser),
        UNARY(GetUserDevices, getUserDevices),
        UNARY(UnbindDevice, unbindDevice),
        UNARY(GetOrders, getOrders),
        UNARY(GetProducts, getProducts),
        UNARY(GetPaymentMethods, getPaymentMethods),
        UNARY(CreateOrder, createOrder),
        UNARY(GetOrder, getOrder),
        UNARY(VerifyOrder, verifyOrder),
        UNARY(GetPromotions, getPromotions),
        UNARY(GetUserPromotions, getUserPromotions),
        UNARY(ClaimPromotion, claimPromotion),
        UNARY(GetPromotionOverview, getPromotionOverview),
        UNARY(GetNotify, getNotify),
    };
    return calls;
}

// The cached client once its channel has read the port file.
std::shared_ptr<ApiClient> readyClient() {
    // Needs a running fixture and a current context, so callers create both first. Getting the
    // client and having a usable channel are two steps: the stub stays null until a port was read,
    // which is waited for up to 5 seconds.
    auto client = runTask(MiscUtil::getApiClient());
    if (!channelReady(*client)) {
        // Thrown rather than checked with QVERIFY, which returns without a value and so cannot be
        // used in a function that returns a client.
        throw std::runtime_error("the channel did not read the port file");
    }
    return client;
}

// `mutable_node_active()` creates the nested message as a side effect, so it is called only when
// there is a node. With a null `node` the field stays unset, which is different from a node with
// an empty name.
TunnelStatus status(State state, const char* node = nullptr) {
    TunnelStatus s;
    s.set_state(state);
    if (node != nullptr) {
        s.mutable_node_active()->set_value(node);
    }
    return s;
}

}  // namespace

// The tests that talk to the service create the fixture first, then the context, then take the
// client. Locals are destroyed in reverse, so the client reference and the context are gone before
// the service stops.
class ClientApiTest : public QObject {
    Q_OBJECT
private slots:
    // Every one of the 43 calls reaches the service under its own method path (the capitals of
    // CreateVerifylink and GetUrl included), with the right kind.
    void everyCallReachesItsMethod() {
        ServiceFixture service;
        AppContext context;
        const auto client = readyClient();
        // Guards the table itself: a row lost by accident would otherwise shorten both lists
        // compared at the end and go unnoticed.
        QCOMPARE(int(allCalls().size()), 43);
        QStringList expected;
        for (const Call& call : allCalls()) {
            const QString method = QString::fromLatin1(call.method);
            expected << method;
            bool done = false;
            // What the coroutine uses comes in as reference parameters, not captures, because
            // `wrapper` is a new closure in each round. The referenced locals stay valid since the
            // round waits for `done` before it ends.
            auto wrapper = [](const Call& c, ApiClient& api, bool& flag) -> QCoro::Task<> {
                try {
                    co_await c.make(api);
                } catch (const GrpcError&) {
                    // Business refusals of empty requests do not matter here.
                }
                // Reached after an answer and after a GrpcError alike. Any other exception skips
                // it, so the wait below runs out and fails with the method's name.
                flag = true;
            };
            auto running = wrapper(call, *client, done);
            // The call has to be at the service before its streams are ended; ending them earlier
            // could find nothing to end and leave the consumer waiting.
            QVERIFY2(waitUntil([&] { return service.callCount(method) == 1; }), call.method);
            // A unary call finishes by itself, but a stream may stay open without sending an item.
            // Ending it lets `begin()` resume in that case too.
            if (call.stream) {
                service.endStreams(method);
            }
            QVERIFY2(waitUntil([&] { return done; }), call.method);
        }
        // Compares order and number as well as names: a call sent twice or under another name
        // makes the lists differ. The order is fixed because a call is finished before the next
        // one starts.
        QCOMPARE(service.calls(), expected);
    }

    void requestsAndResponsesTravelWhole() {
        ServiceFixture service;
        AppContext context;
        const auto client = readyClient();

        Login_Request login;
        login.set_name("alice@example.com");
        login.set_password("5bc321d213e91c51bdc9f308e3206873acf1293f");
        // Whether the login is accepted is irrelevant here; the request is recorded either way and
        // is read back from the service below.
        try {
            runTask(client->login(login));
        } catch (const GrpcError&) {
        }
        const auto logins = service.requests<Login_Request>(QStringLiteral("Login"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].name(), login.name());
        QCOMPARE(logins[0].password(), login.password());

        vuraze::types::AppInfo info;
        info.mutable_dev()->set_id("dev-1");
        info.mutable_app()->mutable_version()->set_main("1.2.3");
        // Set before the call, since the answer is built from this state. The two values sit in
        // different nested messages, so losing either branch on the way shows.
        service.state().setAppInfo(info);
        const vuraze::types::AppInfo answer = runTask(client->getAppInfo(Empty()));
        QCOMPARE(answer.dev().id(), std::string("dev-1"));
        QCOMPARE(answer.app().version().main(), std::string("1.2.3"));
    }

    void errorsCarryTheServiceCodeAndMessage_data() {
        // The numbers are gRPC status codes: 3 is INVALID_ARGUMENT, 9 FAILED_PRECONDITION and 16
        // UNAUTHENTICATED. The last row has no message, so a client that filled in a text of its
        // own would fail it.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("business refusal") << 3 << QStringLiteral("password_incorrect");
        QTest::newRow("no network") << 9 << QStringLiteral("Internet is not connected");
        QTest::newRow("unauthenticated") << 16 << QString();
    }
    void errorsCarryTheServiceCodeAndMessage() {
        QFETCH(int, code);
        QFETCH(QString, message);
        ServiceFixture service;
        AppContext context;
        const auto client = readyClient();
        // Must come before the call, as it decides the outcome of the next Login only.
        service.failNext(QStringLiteral("Login"), code, message);
        try {
            runTask(client->login(Login_Request()));
            QFAIL("the call succeeded");
        } catch (const GrpcError& e) {
            QCOMPARE(e.code(), code);
            QCOMPARE(e.message(), message);
        }
    }

    void completionsArriveOnTheGuiThread() {
        ServiceFixture service;
        AppContext context;
        const auto client = readyClient();
        QThread* unaryThread = nullptr;
        QThread* streamThread = nullptr;
        // A lambda coroutine reaches its captures through the closure object, not through its own
        // frame. The closure therefore has a name and outlives the task; a temporary called in
        // place would leave the captures dangling after the first suspension. The other capturing
        // coroutines in these tests are kept the same way.
        auto work = [&]() -> QCoro::Task<> {
            co_await client->getPrefs(Empty());
            // Code after a `co_await` runs on whichever thread resumed the coroutine, so this
            // records where the completion was delivered. The pointers start as null, so a step
            // that did not run fails the comparison too.
            unaryThread = QThread::currentThread();
            auto stream = client->watchPrefs(Empty());
            co_await stream.begin();
            streamThread = QThread::currentThread();
        };
        runTask(work());
        QCOMPARE(unaryThread, qApp->thread());
        QCOMPARE(streamThread, qApp->thread());
    }

    // What a thread hands to the GUI thread ends there, however soon the GUI thread has run it:
    // the thread that posted never ends up destroying it (for a call, that would be its
    // ClientContext and perhaps its channel). Posters on several threads beside busy ones.
    void handedOverWorkEndsOnTheGuiThread() {
        // Called here on the GUI thread before a poster starts, as this test creates no context or
        // client.
        gui_relay::ensure();
        // Counts its own destruction when that happens off the GUI thread. Copying is deleted, so
        // one Mark means one destructor run and the count cannot be blurred by temporaries.
        struct Mark {
            explicit Mark(std::atomic<int>* counter) : elsewhere(counter) {}
            Mark(const Mark&) = delete;
            Mark& operator=(const Mark&) = delete;
            ~Mark() {
                if (QThread::currentThread() != qApp->thread()) {
                    ++*elsewhere;
                }
            }
            // Atomic in the test because several posters could destroy a Mark at the same time.
            std::atomic<int>* elsewhere;
        };
        std::atomic<int> elsewhere{0};
        // A plain int is enough: the posted work changes it on the GUI thread, and the wait reads
        // it there.
        int ran = 0;
        constexpr int posters = 4;
        constexpr int perPoster = 20000;
        {
            // Competes for the CPU, so a poster can be interrupted between handing its work over
            // and returning from `post`, while the GUI thread already runs that work.
            BusyThreads load(3);
            std::vector<std::jthread> threads;
            for (int t = 0; t < posters; ++t) {
                threads.emplace_back([&] {
                    for (int i = 0; i < perPoster; ++i) {
                        auto mark = std::make_shared<Mark>(&elsewhere);
                        // The pointer is moved, not copied. With a copy, the poster's own `mark`
                        // could be the last reference when the GUI thread is quick, and the Mark
                        // would then end on the poster's thread because of the test rather than
                        // the relay.
                        gui_relay::post([mark = std::move(mark), &ran] { ++ran; });
                    }
                });
            }
            QVERIFY(waitUntil([&] { return ran == posters * perPoster; }, 60000));
            // `ran` can reach 4 * 20000 = 80000 while a poster is still inside its last `post`.
            // Only after the join can no poster destroy anything more, which makes the count below
            // final.
            for (std::jthread& thread : threads) {
                thread.join();
            }
        }
        QCOMPARE(elsewhere.load(), 0);
    }

    // Work posted in a burst runs in the order each thread posted it, also when a piece of it
    // runs an event loop of its own (a dialog's): the pieces after it run inside that loop
    // instead of waiting for it to end, so the loop's own quit gets through.
    void relayedWorkKeepsItsOrderAcrossNestedLoops() {
        gui_relay::ensure();
        constexpr int posters = 3;
        constexpr int perPoster = 3000;
        // One slot per poster, since order is promised only within a thread. Starting at -1 lets
        // the first piece, number 0, pass the check.
        std::vector<int> last(posters, -1);
        int outOfOrder = 0;
        int ran = 0;
        bool ranInsideTheLoop = false;
        bool inLoop = false;
        {
            BusyThreads load(2);
            std::vector<std::jthread> threads;
            for (int t = 0; t < posters; ++t) {
                // `t` is copied because the loop goes on changing it while the thread runs. The
                // posted piece copies `t` and `i` for the same reason: it may run after the thread
                // has moved on or ended.
                threads.emplace_back([&, t] {
                    for (int i = 0; i < perPoster; ++i) {
                        gui_relay::post([&, t, i] {
                            // Catches repeated and late pieces: if 7 runs before 6, then 6 <= 7
                            // counts as one. A gap alone passes here, but a lost piece keeps `ran`
                            // below its total.
                            if (i <= last[t]) {
                                ++outOfOrder;
                            }
                            // Updated before the nested loop starts, because later pieces run
                            // inside that loop. If piece 1500 stored its number only afterwards,
                            // it would overwrite the 1501 and later ones already recorded, and the
                            // bookkeeping would be wrong.
                            last[t] = i;
                            ++ran;
                            // True once, for piece 1500 of the first poster, so a single nested
                            // loop opens in the middle of the burst with work likely to be queued
                            // behind it.
                            if (t == 0 && i == perPoster / 2) {
                                QEventLoop loop;
                                inLoop = true;
                                // Capturing the local `loop` by reference works because `exec()`
                                // returns only after this piece has called `quit()`. A relay that
                                // held later work back until the current piece returned would
                                // leave `exec()` waiting forever, and the wait for the total would
                                // not get to finish.
                                gui_relay::post([&] {
                                    ranInsideTheLoop = inLoop;
                                    loop.quit();
                                });
                                loop.exec();
                                // Cleared right after the loop, so `ranInsideTheLoop` is true only
                                // if the quitting piece ran while the loop was turning.
                                inLoop = false;
                            }
                        });
                    }
                });
            }
            QVERIFY(waitUntil([&] { return ran == posters * perPoster; }, 60000));
        }
        QCOMPARE(outOfOrder, 0);
        QVERIFY(ranInsideTheLoop);
    }

    // Overlapping calls on one client: a held call does not hold up the others.
    void overlappingCalls() {
        ServiceFixture service;
        AppContext context;
        const auto client = readyClient();
        service.hold(QStringLiteral("GetAppInfo"));
        int infos = 0;
        auto info = [&]() -> QCoro::Task<> {
            co_await client->getAppInfo(Empty());
            ++infos;
        };
        // A QCoro task starts running when it is called, so both requests are under way before
        // anything is awaited. The task objects are kept until the test ends.
        auto first = info();
        auto second = info();
        QVERIFY(waitUntil([&] { return service.callCount(QStringLiteral("GetAppInfo")) == 2; }));
        // Runs the event loop until the third call is answered. An answer to a held call that
        // slipped through would have had the chance to raise `infos` before the check that
        // follows.
        runTask(client->getPrefs(Empty()));
        QCOMPARE(infos, 0);
        service.release(QStringLiteral("GetAppInfo"));
        QVERIFY(waitUntil([&] { return infos == 2; }));
    }

    // A stream sends its one request and then waits for the service; the items come in order
    // and the stream ends with the call.
    void streamSendsOneRequestAndEndsWithTheCall() {
        ServiceFixture service;
        // Keeps the service from sending items of its own accord, so the progress list holds just
        // what this test pushes.
        service.setQuiet(QStringLiteral("DownloadApp"));
        AppContext context;
        const auto client = readyClient();
        vuraze::types::AppVersion_Package package;
        package.set_hash(service.state().appVersion().windows().package().hash());
        // Without this check an empty hash would equal an empty request field, and the comparison
        // of the request below would prove nothing.
        QVERIFY(!package.hash().empty());
        QList<int> progress;
        bool ended = false;
        auto consume = [&]() -> QCoro::Task<> {
            auto stream = client->downloadApp(package);
            // `begin()` and `++it` both suspend until the next item, the end or an error. The
            // iterator equals `end()` only once the service has finished the stream.
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                progress << int((*it).percentage());
            }
            ended = true;
        };
        auto running = consume();
        // An item is pushed to streams that are open, so the stream has to be known to the service
        // first.
        QVERIFY(waitUntil([&] { return service.openStreams(QStringLiteral("DownloadApp")) == 1; }));
        const auto requests =
            service.requests<vuraze::types::AppVersion_Package>(QStringLiteral("DownloadApp"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].hash(), package.hash());
        // Starts at 0 on purpose of the check: an item holding only a zero must arrive as an item
        // and not be taken for the end.
        for (int p : {0, 50, 100}) {
            DownloadApp_Response item;
            item.set_percentage(p);
            service.push(QStringLiteral("DownloadApp"), item);
        }
        QVERIFY(waitUntil([&] { return progress.size() == 3; }));
        // Even 100 percent does not finish the loop; the consumer ends only when the service
        // closes the stream.
        QVERIFY(!ended);
        service.endStreams(QStringLiteral("DownloadApp"));
        QVERIFY(waitUntil([&] { return ended; }));
        QCOMPARE(progress, (QList<int>{0, 50, 100}));
    }

    // A consumer that takes the first message and stops cancels the call.
    void firstMessageThenCancel() {
        ServiceFixture service;
        AppContext context;
        const auto client = readyClient();
        NodeConf conf;
        conf.add_zones()->set_id("jp");
        service.state().setNodeConf(conf);
        auto first = [&]() -> QCoro::Task<NodeConf> {
            auto stream = client->watchNodeConf(Empty());
            auto it = co_await stream.begin();
            // The message is copied into the task's result before `it` and `stream` are destroyed.
            // Destroying the stream is what cancels the call.
            co_return *it;
        };
        const NodeConf got = runTask(first());
        QCOMPARE(got.zones(0).id(), std::string("jp"));
        // Waited for, not checked at once, because the cancellation has to travel to the service.
        // The stream was certainly open before, since an item came through it.
        QVERIFY(
            waitUntil([&] { return service.openStreams(QStringLiteral("WatchNodeConf")) == 0; }));
    }

    // A detached endless watch belongs to the context it started in: when the context ends, its
    // stream is cancelled, the watch sees its owner gone and ends, and nothing of it is left.
    // A watch of a context that is still current goes on.
    void aWatchEndsWithItsContext() {
        ServiceFixture service;
        service.setQuiet(QStringLiteral("WatchTunnelStatus"));
        const auto open = [&] { return service.openStreams(QStringLiteral("WatchTunnelStatus")); };
        // Held by pointer so that the test can end this context itself and look at what remains
        // afterwards.
        auto outer = std::make_unique<AppContext>();
        const auto client = readyClient();
        auto owner = std::make_unique<QObject>();
        // The coroutine uses `client` through this closure, so the closure has to outlive both
        // watches. `alive` turns null when the owner is destroyed, while the raw `ownerObject` is
        // not used again after the first line.
        const auto watch = [&](QObject* ownerObject, int* seen) -> QCoro::Task<> {
            const QPointer<QObject> alive(ownerObject);
            // A stream that ends or fails is opened again for as long as the owner lives.
            // Cancelling the stream alone would therefore not stop the watch; the owner must be
            // gone as well.
            while (alive) {
                try {
                    auto stream = client->watchTunnelStatus(Empty());
                    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                        // A message can arrive after the owner's end. Leaving here keeps the watch
                        // from writing through `seen`, whose target may be gone by then.
                        if (!alive) {
                            co_return;
                        }
                        ++*seen;
                    }
                } catch (const GrpcError&) {
                }
            }
        };
        int outerSeen = 0;
        detach(watch(owner.get(), &outerSeen), QStringLiteral("outer watch"));
        QVERIFY(waitUntil([&] { return open() == 1; }));
        QCOMPARE(outer->tasks().running(), 1);
        {
            // Becomes the current context, so the watch detached below is counted here while the
            // outer context's count stays at 1.
            AppContext inner;
            auto innerOwner = std::make_unique<QObject>();
            int innerSeen = 0;
            detach(watch(innerOwner.get(), &innerSeen), QStringLiteral("inner watch"));
            QVERIFY(waitUntil([&] { return open() == 2; }));
            QCOMPARE(inner.tasks().running(), 1);
            QCOMPARE(outer->tasks().running(), 1);
            // The owner goes first, with the context still alive. When the context then cancels
            // the stream at the end of the block, the watch finds `alive` null and ends instead of
            // opening another stream.
            innerOwner.reset();
        }
        // Only the inner watch's stream ends, without any message to wake it.
        QVERIFY(waitUntil([&] { return open() == 1; }));
        // Counts tasks across contexts, so the 1 left is the outer watch. The closed stream alone
        // would not show that the inner coroutine has finished too.
        QVERIFY(waitUntil([] { return TaskScope::runningEverywhere() == 1; }));
        // Shows that the outer watch still receives, not merely that its stream is still open.
        service.push(QStringLiteral("WatchTunnelStatus"), status(RUNNING, "n1"));
        QVERIFY(waitUntil([&] { return outerSeen == 1; }));
        // Same order as for the inner watch: owner, then context.
        owner.reset();
        outer.reset();
        QVERIFY(waitUntil([&] { return open() == 0; }));
        // Also needed for what follows the test: the watch uses locals of this function, so it has
        // to be finished before they are destroyed.
        QVERIFY(waitUntil([] { return TaskScope::runningEverywhere() == 0; }));
    }

    void streamFailureReachesTheConsumer() {
        ServiceFixture service;
        service.setQuiet(QStringLiteral("WatchTunnelStatus"));
        AppContext context;
        const auto client = readyClient();
        QList<TunnelStatus> items;
        std::optional<GrpcError> error;
        auto consume = [&]() -> QCoro::Task<> {
            try {
                auto stream = client->watchTunnelStatus(Empty());
                for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                    items << *it;
                }
            } catch (const GrpcError& e) {
                error = e;
            }
        };
        auto running = consume();
        QVERIFY(waitUntil(
            [&] { return service.openStreams(QStringLiteral("WatchTunnelStatus")) == 1; }));
        // Pushed and failed with no wait in between, so the failure can reach the client while the
        // item is still unread. The item must not be dropped in favour of the error.
        service.push(QStringLiteral("WatchTunnelStatus"), status(RUNNING, "n1"));
        service.failStreams(QStringLiteral("WatchTunnelStatus"), 13,
                            QStringLiteral("tunnel broke"));
        QVERIFY(waitUntil([&] { return error.has_value(); }));
        QCOMPARE(items.size(), 1);  // what came before the failure is delivered first
        QCOMPARE(error->code(), 13);
        QCOMPARE(error->message(), QStringLiteral("tunnel broke"));
    }

    void streamFailingAtOpen() {
        ServiceFixture service;
        AppContext context;
        const auto client = readyClient();
        service.failNext(QStringLiteral("WatchUser"), 7, QStringLiteral("denied"));
        auto first = [&]() -> QCoro::Task<> {
            auto stream = client->watchUser(Empty());
            // The refusal comes before any item, so `begin()` itself throws. A consumer needs its
            // `try` around the opening as well as around the loop.
            co_await stream.begin();
        };
        try {
            runTask(first());
            QFAIL("the stream opened");
        } catch (const GrpcError& e) {
            QCOMPARE(e.code(), 7);
            QCOMPARE(e.message(), QStringLiteral("denied"));
        }
    }

    // What a later service sends: enum numbers this schema does not list read as 0, fields it
    // does not define are skipped.
    void unknownEnumNumbersAndFieldsFromTheService() {
        ServiceFixture service;
        service.setQuiet(QStringLiteral("WatchTunnelStatus"));
        AppContext context;
        const auto client = readyClient();
        std::optional<TunnelStatus> got;
        auto first = [&]() -> QCoro::Task<> {
            auto stream = client->watchTunnelStatus(Empty());
            auto it = co_await stream.begin();
            got = *it;
        };
        auto running = first();
        QVERIFY(waitUntil(
            [&] { return service.openStreams(QStringLiteral("WatchTunnelStatus")) == 1; }));
        TunnelStatus future = status(RUNNING, "n7");
        // Fields added to the unknown set are serialized along with the known ones, which lets
        // this build send bytes its own setters would not produce.
        auto* unknown = future.GetReflection()->MutableUnknownFields(&future);
        // Field 3 bypasses the typed setter, and the receiving side decides how to read the number
        // 9. The checks expect `None`, the same as if no reason had been sent.
        unknown->AddVarint(3, 9);  // a selection reason this schema does not know
        unknown->AddLengthDelimited(42, "added later");
        // The cast puts a number outside the listed states on the wire; the client has to show it
        // as `STOPPED`.
        future.set_state(static_cast<State>(11));
        service.push(QStringLiteral("WatchTunnelStatus"), future);
        QVERIFY(waitUntil([&] { return got.has_value(); }));
        QCOMPARE(got->state(), STOPPED);
        QCOMPARE(got->select_reason(), None);
        // The known field beside the unknown ones must survive, so skipping field 42 may not cost
        // the rest of the message.
        QCOMPARE(got->node_active().value(), std::string("n7"));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included at the end of this same file.
ZENT_TEST_MAIN(ClientApiTest)
#include "test_client_api.moc"
