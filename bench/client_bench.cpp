// The cost of the client's machinery over gRPC against the fixture service on real TLS: a unary
// call through ApiClient (the hop to the GUI thread and the coroutine included) against the raw
// generated stub on the same channel, and the delivery of a stream's messages to a coroutine.
// Targets: ApiClient / raw stub <= 1.3; <= 20 us per stream message (median wall time; the CPU
// per message is reported beside it, as the wall time follows the machine's load).

#include "app/pages/model/api_client.h"
#include "app/pages/model/call_queue.h"
#include "app/shared/app_context.h"
#include "app/shared/channel.h"
#include "app/shared/misc_util.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <grpcpp/client_context.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include <sys/resource.h>

using google::protobuf::Empty;
using vuraze::services::app_local::TunnelStatus;

namespace {

// One service and one ready client for the whole run.
struct Setup {
    testing_support::ServiceFixture service;
    AppContext context;
    std::shared_ptr<ApiClient> client;

    Setup() {
        client = testing_support::runTask(MiscUtil::getApiClient());
        if (!testing_support::waitUntil([&] { return client->channel()->stub() != nullptr; })) {
            throw std::runtime_error("the channel did not read the port file");
        }
        service.setQuiet(QStringLiteral("WatchTunnelStatus"));
    }
};

Setup* g_setup = nullptr;

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time (ns) the threads named `name` have run, from the scheduler's own account (finer
// than the clock ticks of getrusage).
qint64 threadsCpuNs(const char* name) {
    qint64 total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != name) {
            continue;
        }
        std::ifstream schedstat(task.path() / "schedstat");
        qint64 ran = 0;
        if (schedstat >> ran) {
            total += ran;
        }
    }
    return total;
}

// Runs the event loop until done, sleeping while there is nothing to do.
void spinUntil(const bool& done) {
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_UnaryRawStub(benchmark::State& state) {
    FileClientChannel::Stub* stub = g_setup->client->channel()->stub();
    for (auto _ : state) {
        grpc::ClientContext context;
        vuraze::types::AppInfo response;
        const grpc::Status status = stub->GetAppInfo(&context, Empty(), &response);
        if (!status.ok()) {
            state.SkipWithError("GetAppInfo failed");
            break;
        }
        benchmark::DoNotOptimize(response);
    }
}
BENCHMARK(BM_UnaryRawStub)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_UnaryApiClient(benchmark::State& state) {
    ApiClient& client = *g_setup->client;
    for (auto _ : state) {
        bool done = false;
        auto call = [&]() -> QCoro::Task<> {
            benchmark::DoNotOptimize(co_await client.getAppInfo(Empty()));
            done = true;
        };
        auto running = call();
        spinUntil(done);
    }
}
BENCHMARK(BM_UnaryApiClient)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 10,000 tunnel statuses from the service to a coroutine consumer; the time per message.
void BM_StreamDelivery(benchmark::State& state) {
    constexpr int kMessages = 10000;
    ApiClient& client = *g_setup->client;
    auto& service = g_setup->service;
    for (auto _ : state) {
        state.PauseTiming();
        int received = 0;
        bool done = false;
        auto consume = [&]() -> QCoro::Task<> {
            auto stream = client.watchTunnelStatus(Empty());
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                benchmark::DoNotOptimize((*it).state());
                if (++received == kMessages) {
                    break;  // leaving the loop cancels the call
                }
            }
            done = true;
        };
        auto running = consume();
        if (!testing_support::waitUntil(
                [&] { return service.openStreams(QStringLiteral("WatchTunnelStatus")) == 1; })) {
            state.SkipWithError("the stream did not open");
        }
        TunnelStatus status;
        status.set_state(vuraze::services::app_local::RUNNING);
        status.mutable_node_active()->set_value("node-1");
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        const double processCpu0 = cpuSeconds(RUSAGE_SELF);
        const double guiCpu0 = cpuSeconds(RUSAGE_THREAD);
        const qint64 callsCpu0 = threadsCpuNs(call_queue::kThreadName);
        std::thread producer([&] {
            for (int i = 0; i < kMessages; ++i) {
                service.push(QStringLiteral("WatchTunnelStatus"), status);
            }
        });
        spinUntil(done);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        producer.join();
        state.counters["us_per_message"] =
            std::chrono::duration<double, std::micro>(elapsed).count() / kMessages;
        // CPU rather than wall time: on a loaded machine the wall time is mostly waiting for a
        // core. The process includes the service's side (same process); the GUI thread is the
        // client's consumer alone.
        state.counters["process_cpu_us_per_message"] =
            (cpuSeconds(RUSAGE_SELF) - processCpu0) * 1e6 / kMessages;
        const double guiCpu = cpuSeconds(RUSAGE_THREAD) - guiCpu0;
        state.counters["gui_cpu_us_per_message"] = guiCpu * 1e6 / kMessages;
        // The client's side alone: its calls' thread (reading the connection, decrypting,
        // unframing, parsing) and the consumer on the GUI thread. The rest of the process's CPU
        // is the service's side and gRPC's threads the two share.
        state.counters["client_cpu_us_per_message"] =
            (double(threadsCpuNs(call_queue::kThreadName) - callsCpu0) / 1e3 + guiCpu * 1e6) /
            kMessages;

        state.PauseTiming();
        if (!testing_support::waitUntil(
                [&] { return service.openStreams(QStringLiteral("WatchTunnelStatus")) == 0; })) {
            state.SkipWithError("the stream did not end");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StreamDelivery)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Prints the results and then the ratio of the two unary costs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        const auto raw = times_.find("BM_UnaryRawStub/real_time");
        const auto api = times_.find("BM_UnaryApiClient/real_time");
        if (raw != times_.end() && api != times_.end() && raw->second > 0) {
            std::printf(
                "unary call: raw stub %.1f us, ApiClient %.1f us, ratio %.2f (target <= 1.3)\n",
                raw->second, api->second, api->second / raw->second);
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    testing_support::prepareTestProcess();
    testing_support::TempDataHome dataHome;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_setup = nullptr;
    return 0;
}
