// Who lets go of a channel last: the stand-in service, in a process of its own, ended (TERM or
// KILL) and started again on a new port, cycle after cycle, while streams and unary calls run on
// a client that nothing but those calls holds any more, and busy threads load the CPU. The calls
// end on gRPC's threads; the channel must still end on the GUI thread. A gRPC thread that dropped
// the last reference destroyed the channel under its own feet: gRPC shut down the completion
// queue that very thread was serving, and the process aborted.

#include "app/pages/model/api_call.h"
#include "app/shared/gui_relay.h"
#include "tests/fault/fault_scene.h"
#include "tests/support/busy_threads.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace vuraze::services::app_local;
using namespace fault;
using google::protobuf::Empty;
using testing_support::BusyThreads;

namespace {

// On the gRPC thread that has just handed a completion over: waits (briefly, bounded) until the
// GUI thread has dealt with it, so the GUI side is done with the call before this thread goes
// on. That is the order in which a gRPC thread still holding the call would be its last owner;
// left to chance, it comes only now and then.
void waitForTheGui() {
    auto dealt = std::make_shared<std::atomic<bool>>(false);
    if (!gui_relay::post([dealt] { *dealt = true; })) {
        return;
    }
    const auto until = std::chrono::steady_clock::now() + 100ms;
    while (!*dealt && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(100us);
    }
}

struct HandOverHookScope {
    HandOverHookScope() { api_call::setHandOverHook(&waitForTheGui); }
    ~HandOverHookScope() { api_call::setHandOverHook(nullptr); }
};

// Follows one stream to its end the way the app's watches do: the client is taken for the
// subscription only, so once the stream is open its call alone holds the channel.
template <class Open>
QCoro::Task<> followToTheEnd(std::shared_ptr<ApiClient> client, Open open,
                             std::shared_ptr<int> ended) {
    {
        auto stream = open(*client);
        client.reset();
        try {
            auto it = co_await stream.begin();
            while (it != stream.end()) {
                co_await ++it;
            }
        } catch (const GrpcError&) {
        }
    }
    ++*ended;
}

// Calls the service again and again until a call fails, then lets go of the client.
QCoro::Task<> callUntilFailure(std::shared_ptr<ApiClient> client, std::shared_ptr<int> ended) {
    try {
        for (;;) {
            co_await client->getAppInfo(Empty());
        }
    } catch (const GrpcError&) {
    }
    client.reset();
    ++*ended;
}

std::vector<QCoro::Task<>> startCalls(std::shared_ptr<ApiClient> client,
                                      const std::shared_ptr<int>& ended) {
    std::vector<QCoro::Task<>> running;
    running.push_back(followToTheEnd(
        client, [](ApiClient& c) { return c.watchTunnelStatus(Empty()); }, ended));
    running.push_back(followToTheEnd(
        client, [](ApiClient& c) { return c.watchPrefs(Empty()); }, ended));
    running.push_back(followToTheEnd(
        client, [](ApiClient& c) { return c.watchNodeConf(Empty()); }, ended));
    running.push_back(followToTheEnd(
        client, [](ApiClient& c) { return c.watchAppVersion(Empty()); }, ended));
    running.push_back(followToTheEnd(
        client, [](ApiClient& c) { return c.watchUser(Empty()); }, ended));
    running.push_back(followToTheEnd(
        client, [](ApiClient& c) { return c.watchAssetsVersion(Empty()); }, ended));
    for (int i = 0; i < 3; ++i) {
        running.push_back(callUntilFailure(client, ended));
    }
    return running;
}

}  // namespace

class FaultReleaseTest : public QObject {
    Q_OBJECT
private slots:
    // Each cycle: a fresh channel and client on the port file (as the folder watch builds one
    // for every change), six streams and three loops of unary calls on it, the client dropped
    // (as a replaced client is), the service ended by TERM or KILL and started again on a new
    // port. Every call ends with the service, the channel is gone once they have, and the
    // process lives through every cycle.
    void restartsUnderLiveCalls() {
        ServiceData data;
        QVERIFY(data.service.start());
        AppContext context;
        BusyThreads load(3);
        const HandOverHookScope hook;
        QElapsedTimer elapsed;
        elapsed.start();
        int cycles = 0;
        for (; cycles < 8 && elapsed.elapsed() < 12000 * kSlowdown; ++cycles) {
            std::shared_ptr<FileClientChannel> channel =
                FileClientChannel::create(data.service.portFile());
            detach(channel->initChannel(), QStringLiteral("channel of cycle %1").arg(cycles));
            auto client = std::make_shared<ApiClient>(channel);
            QVERIFY(client_test::channelReady(*client));
            const std::weak_ptr<grpc::Channel> grpcChannel = channel->channel();
            channel.reset();

            const auto ended = std::make_shared<int>(0);
            std::vector<QCoro::Task<>> running = startCalls(std::move(client), ended);
            const int calls = int(running.size());
            QVERIFY2(waitUntil([&] { return allStreamsOpen(data.service); }, 10000),
                     qPrintable(missingStreams(data.service).join(' ')));
            QVERIFY(waitUntil([&] { return data.service.accepted("GetAppInfo") > 3; }));

            const int previous = data.service.port();
            data.service.kill(cycles % 2 == 0 ? SIGKILL : SIGTERM);
            QVERIFY2(waitUntil([&] { return *ended == calls; }, 10000),
                     qPrintable(QStringLiteral("cycle %1: %2 of %3 calls ended")
                                    .arg(cycles)
                                    .arg(*ended)
                                    .arg(calls)));
            // Nothing but the calls held the channel: with them it is gone.
            QVERIFY2(waitUntil([&] { return grpcChannel.expired(); }),
                     qPrintable(QStringLiteral("cycle %1: the channel is still held").arg(cycles)));
            QVERIFY(restartOnNewPort(data.service, previous));
        }
        qInfo("%d cycles in %lld ms", cycles, elapsed.elapsed());
        QVERIFY(cycles >= 4);
    }
};

ZENT_TEST_MAIN(FaultReleaseTest)
#include "test_fault_release.moc"
