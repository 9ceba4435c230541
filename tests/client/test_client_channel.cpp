// The channel to the local service: the port file, the read loop, TLS and the folder watch, over
// real gRPC and real TLS against the fixture service.

#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/certificates.h"
#include "app/shared/channel.h"
#include "app/shared/consts.h"
#include "app/shared/grpc_error.h"
#include "app/shared/misc_util.h"
#include "app/shared/port_text.h"
#include "tests/client/client_test_util.h"
#include "tests/support/busy_threads.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"
#include "tools/devservice/call_control.h"
#include "tools/devservice/dev_server.h"
#include "tools/devservice/pki.h"
#include "tools/devservice/state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using client_test::channelReady;
using google::protobuf::Empty;
using testing_support::BusyThreads;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::ServiceFixture;
using testing_support::waitUntil;

namespace {

std::shared_ptr<ApiClient> cachedClient() {
    return runTask(MiscUtil::getApiClient());
}

// On a clock that drives the app's pauses: lets the port file's read loop wait out its pause of
// one second and waits until it has read the file again and is pausing for the next read.
bool readAgain(ManualClock& clock) {
    return testing_support::passPause(clock, 1s) &&
           waitUntil([&] { return clock.pausesWaiting() > 0; });
}

// On such a clock, with a port in the file: the read loop takes it once its pause of one second
// is over, not before.
void takesThePortAtItsNextRead(ManualClock& clock, const ApiClient& client) {
    QVERIFY(testing_support::passPause(clock, 999ms));
    QCoreApplication::processEvents();
    QVERIFY(client.channel()->stub() == nullptr);
    clock.advance(1);
    QVERIFY(channelReady(client, 3000));
}

// Answers the error of a call that must fail.
GrpcError failureOf(QCoro::Task<Empty> call) {
    try {
        runTask(std::move(call));
    } catch (const GrpcError& e) {
        return e;
    }
    throw std::runtime_error("the call succeeded");
}

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    QVERIFY(file.commit());
}

bool answers(ApiClient& client) {
    try {
        runTask(client.checkAppInit(Empty()));
        return true;
    } catch (const GrpcError&) {
        return false;
    }
}

// A client replaced by the folder watch.
bool replaced(const std::shared_ptr<ApiClient>& before, int timeoutMs = 5000) {
    return waitUntil([&] { return MiscUtil::instance().apiClient != before; }, timeoutMs);
}

// Collects the tunnel statuses of one stream for as long as it runs.
struct StatusCollector {
    QList<vuraze::services::app_local::TunnelStatus> items;
    std::optional<GrpcError> error;
    bool ended = false;

    QCoro::Task<> run(std::shared_ptr<ApiClient> client) {
        try {
            auto stream = client->watchTunnelStatus(Empty());
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                items.append(*it);
            }
        } catch (const GrpcError& e) {
            error = e;
        }
        ended = true;
    }
};

vuraze::services::app_local::TunnelStatus status(const char* node) {
    vuraze::services::app_local::TunnelStatus s;
    s.set_state(vuraze::services::app_local::RUNNING);
    s.mutable_node_active()->set_value(node);
    return s;
}

// A consumer that lags behind its stream: one message per turn of the event loop, so the client's
// read-ahead fills up and reads are restarted from the consumer's side. With stopAfter it drops
// the stream after that many messages (the call is cancelled while messages wait unread).
struct LaggingConsumer {
    int stopAfter = -1;
    int items = 0;
    bool ended = false;

    QCoro::Task<> run(std::shared_ptr<ApiClient> client) {
        try {
            auto stream = client->watchTunnelStatus(Empty());
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                if (++items == stopAfter) {
                    break;
                }
                co_await QCoro::sleepFor(3ms);
            }
        } catch (const GrpcError&) {
        }
        ended = true;
    }
};

}  // namespace

class ClientChannelTest : public QObject {
    Q_OBJECT
private slots:
    void portText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("port");  // 0: not a port
        QTest::newRow("digits") << QByteArray("50051") << 50051;
        QTest::newRow("trailing line end") << QByteArray("50051\n") << 50051;
        QTest::newRow("white space around") << QByteArray(" \t50051 \r\n") << 50051;
        QTest::newRow("lowest") << QByteArray("1") << 1;
        QTest::newRow("highest") << QByteArray("65535") << 65535;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("words") << QByteArray("not a port") << 0;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("above the range") << QByteArray("65536") << 0;
        QTest::newRow("huge") << QByteArray("99999999999999999999999") << 0;
        QTest::newRow("negative") << QByteArray("-80") << 0;
        QTest::newRow("sign") << QByteArray("+80") << 0;
        QTest::newRow("hexadecimal") << QByteArray("0x1F90") << 0;
        QTest::newRow("two numbers") << QByteArray("80 81") << 0;
        QTest::newRow("fraction") << QByteArray("80.5") << 0;
        QTest::newRow("longer than a port file") << QByteArray(60, ' ') + "50051" << 0;
        QTest::newRow("longest port file") << QByteArray(59, ' ') + "50051" << 50051;
    }
    void portText() {
        QFETCH(QByteArray, text);
        QFETCH(int, port);
        QCOMPARE(parsePortText(text).value_or(0), port);
    }

    // With the port file in place the channel reads it before the client is handed out: the
    // very first call of the process reaches the service, no retry needed.
    void firstCallSucceedsWithoutRetry() {
        ServiceFixture service;
        AppContext context;
        const auto client = cachedClient();
        QVERIFY(client->channel()->stub() != nullptr);
        runTask(client->checkAppInit(Empty()));
        QCOMPARE(service.callCount(QStringLiteral("CheckAppInit")), 1);
        // The same client is handed out again.
        QCOMPARE(cachedClient(), client);
    }

    // Before the port file is there, calls fail at once; the same client reaches the service
    // once its read loop has found the file.
    void callsBeforeAndAfterThePortFile() {
        ServiceFixture service(false);
        AppContext context;
        ManualClock& clock = testing_support::driveClock(context);
        const auto client = cachedClient();

        const GrpcError early = failureOf(client->checkAppInit(Empty()));
        QCOMPARE(early.code(), int(GrpcError::unavailable));
        QVERIFY(early.message().startsWith(QLatin1String("Error connecting: ")));
        QVERIFY(early.message().contains(QLatin1String("Channel is not initialized")));

        service.writePortFile();
        takesThePortAtItsNextRead(clock, *client);
        runTask(client->checkAppInit(Empty()));
        QCOMPARE(service.callCount(QStringLiteral("CheckAppInit")), 1);
    }

    // A call's failure is thrown in app_body.so (the client) and told apart in app.so (the guard
    // of a task nobody awaits): the line names it as the service's error, not an unknown one.
    void failedCallEscapingATaskIsPrintedAsTheServicesError() {
        ServiceFixture service;
        AppContext context;
        const auto client = cachedClient();
        service.failNext(QStringLiteral("CheckAppInit"), GrpcError::notFound,
                         QStringLiteral("no set-up"));
        testing_support::ConsoleCapture console;
        auto call = [&]() -> QCoro::Task<> { co_await client->checkAppInit(Empty()); };
        detach(call(), QStringLiteral("initApp"));
        const auto escaped = [&] {
            return console.lines().filter(QStringLiteral("Unhandled error in"));
        };
        QVERIFY(waitUntil([&] { return !escaped().isEmpty(); }));
        QCOMPARE(escaped(), QStringList{QStringLiteral(
                                "Unhandled error in initApp: gRPC Error (code: 5, codeName: "
                                "NOT_FOUND, message: no set-up)")});
    }

    void streamBeforeThePortFileEndsAtOnce() {
        ServiceFixture service(false);
        AppContext context;
        StatusCollector collector;
        auto running = collector.run(cachedClient());
        QVERIFY(waitUntil([&] { return collector.ended; }));
        QVERIFY(collector.error);
        QCOMPARE(collector.error->code(), int(GrpcError::unavailable));
        QVERIFY(collector.error->message().contains(QLatin1String("Channel is not initialized")));
    }

    // A port file without a port leaves the channel without port; the file is read again every
    // second, so the same channel reaches the service once the port is there.
    void portFileWithoutPortIsReadAgain() {
        ServiceFixture service(false);
        writeText(service.portFilePath(), "starting...\n");
        AppContext context;
        ManualClock& clock = testing_support::driveClock(context);
        const auto first = cachedClient();
        QVERIFY(readAgain(clock));
        QVERIFY(first->channel()->stub() == nullptr);
        QVERIFY(failureOf(first->checkAppInit(Empty()))
                    .message()
                    .contains(QLatin1String("Channel is not initialized")));

        service.writePortFile();
        takesThePortAtItsNextRead(clock, *first);
        runTask(first->checkAppInit(Empty()));
    }

    // Something other than a regular file where the port file should be: read like a missing
    // file, without stalling the event loop (a FIFO has no writer) or reading without end
    // (/dev/zero), and tried again until a real port file takes its place.
    void portFileThatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("directory") << "directory";
    }
    void portFileThatIsNoRegularFile() {
        QFETCH(QString, kind);
        ServiceFixture service(false);
        const QString path = service.portFilePath();
        QVERIFY(testing_support::makeSpecialFile(kind, path));
        AppContext context;
        ManualClock& clock = testing_support::driveClock(context);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        const auto client = cachedClient();
        QVERIFY(readAgain(clock));  // the first read and one more
        // The event loop still turns after both.
        QVERIFY2(waitUntil([&] { return ticks >= 5; }, 2000), qPrintable(QString::number(ticks)));
        QVERIFY(client->channel()->stub() == nullptr);
        QVERIFY(failureOf(client->checkAppInit(Empty()))
                    .message()
                    .contains(QLatin1String("Channel is not initialized")));

        QVERIFY(testing_support::removeSpecialFile(path));
        service.writePortFile();
        takesThePortAtItsNextRead(clock, *client);
        runTask(client->checkAppInit(Empty()));
    }

    void serviceCertificateForAnotherName() {
        ServiceFixture::Options options;
        options.serverCertName = QStringLiteral("service.example.org");
        ServiceFixture service(options);
        AppContext context;
        const auto client = cachedClient();
        QVERIFY(channelReady(*client));
        const GrpcError error = failureOf(client->checkAppInit(Empty()));
        QCOMPARE(error.code(), int(GrpcError::unavailable));
        QCOMPARE(service.callCount(QStringLiteral("CheckAppInit")), 0);
    }

    // A service showing a certificate for "localhost" from an authority that the system trusts
    // but that is not the service's root: refused. Only the root bundle counts, whatever the
    // system's lists hold (here the authority is put where OpenSSL and gRPC look for them).
    void serverCertificateOfASystemAuthority() {
        ServiceFixture service(false);
        const devservice::pki::Pki system = devservice::pki::generate();
        const QString systemRoots = QDir(service.dataDir()).filePath("system-roots.pem");
        writeText(systemRoots, system.root.certPem);
        QFile clientRoot(QDir(service.dataDir()).filePath("certs/root.crt"));
        QVERIFY(clientRoot.open(QIODevice::ReadOnly));
        auto state =
            std::make_shared<devservice::DevServiceState>(devservice::DevServiceState::Options{});
        devservice::DevServer server(
            devservice::DevServer::Options{state, std::make_shared<devservice::CallControl>(),
                                           system.server, clientRoot.readAll(), 0});
        QVERIFY(server.start());
        QVERIFY(devservice::writePortFile(service.dataDir(), server.port()));
        // Where OpenSSL and gRPC look for the system's roots, for as long as the client lives.
        const char* const systemRootSettings[] = {"SSL_CERT_FILE",
                                                  "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"};
        QList<std::optional<QByteArray>> saved;
        for (const char* name : systemRootSettings) {
            saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                      : std::nullopt);
            qputenv(name, systemRoots.toUtf8());
        }
        {
            // Restored when the client is gone, whatever the checks find.
            auto restore = qScopeGuard([&] {
                for (int i = 0; i < saved.size(); ++i) {
                    if (saved[i]) {
                        qputenv(systemRootSettings[i], *saved[i]);
                    } else {
                        qunsetenv(systemRootSettings[i]);
                    }
                }
            });
            AppContext context;
            const auto client = cachedClient();
            QVERIFY(channelReady(*client));
            const GrpcError error = failureOf(client->checkAppInit(Empty()));
            QCOMPARE(error.code(), int(GrpcError::unavailable));
            QVERIFY2(!error.message().contains(QLatin1String("Channel is not initialized")),
                     qPrintable(error.message()));
        }
        // The same service with a certificate from the service's root is reached.
        service.writePortFile();
        AppContext context;
        runTask(cachedClient()->checkAppInit(Empty()));
    }

    // A client bundle of another authority: the service refuses it in the TLS handshake, which
    // gRPC reports only as a closed socket; the client says why. A service that is not there at
    // all is still reported as such.
    void clientCertificateOfAnotherAuthority() {
        ServiceFixture service;
        const QString bundle = QDir(service.dataDir()).filePath("foreign-client.p12");
        {
            QFile file(bundle);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(devservice::pki::generate().clientP12);
        }
        const QByteArray saved = qgetenv("ZENT_CLIENT_P12");
        qputenv("ZENT_CLIENT_P12", bundle.toUtf8());
        {
            AppContext context;
            ConsoleCapture console;
            const auto client = cachedClient();
            QVERIFY(channelReady(*client));
            QVERIFY(console.contains(QStringLiteral("the service will refuse it: ")));
            const GrpcError error = failureOf(client->checkAppInit(Empty()));
            QCOMPARE(error.code(), int(GrpcError::unavailable));
            QVERIFY2(error.message().startsWith(
                         QLatin1String("the local service refused the client certificate (")),
                     qPrintable(error.message()));
            QCOMPARE(service.callCount(QStringLiteral("CheckAppInit")), 0);

            StatusCollector collector;
            auto running = collector.run(client);
            QVERIFY(waitUntil([&] { return collector.ended; }));
            QVERIFY(collector.error);
            QVERIFY(collector.error->message().contains(QLatin1String("refused the client")));

            // A port where nothing listens.
            int freePort = 0;
            {
                QTcpServer probe;
                QVERIFY(probe.listen(QHostAddress::LocalHost));
                freePort = probe.serverPort();
            }
            writeText(service.portFilePath(), QByteArray::number(freePort));
            QVERIFY(replaced(client));
            const auto nowhere = MiscUtil::instance().apiClient;
            QVERIFY(channelReady(*nowhere));
            const GrpcError down = failureOf(nowhere->checkAppInit(Empty()));
            QCOMPARE(down.code(), int(GrpcError::unavailable));
            QVERIFY2(!down.message().contains(QLatin1String("refused the client")),
                     qPrintable(down.message()));
        }
        qputenv("ZENT_CLIENT_P12", saved);
    }

    // The client's own check of its certificate against the service's root.
    void clientCertificateCheck() {
        const auto pem = [](const QByteArray& p12) { return cert::pkcs12ToPem(p12).certificates; };
        const devservice::pki::Pki own = devservice::pki::generate();
        const devservice::pki::Pki other = devservice::pki::generate();
        QCOMPARE(clientCertificateRefusal(pem(own.rootP12), pem(own.clientP12)), QString());
        QVERIFY(!clientCertificateRefusal(pem(own.rootP12), pem(other.clientP12)).isEmpty());
        QVERIFY(!clientCertificateRefusal(QByteArray(), pem(own.clientP12)).isEmpty());
        QVERIFY(!clientCertificateRefusal(pem(own.rootP12), QByteArray()).isEmpty());
        // The server's certificate is no client certificate.
        QVERIFY(!clientCertificateRefusal(pem(own.rootP12), own.server.certPem).isEmpty());
    }

    // The bundles are outside files too: a FIFO, /dev/zero or a folder in their place is refused
    // at once (no wait for a writer, no endless read), as any unreadable bundle is.
    void bundleThatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("directory") << "directory";
    }
    void bundleThatIsNoRegularFile() {
        QFETCH(QString, kind);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("client.p12"));
        QVERIFY(testing_support::makeSpecialFile(kind, path));
        const QByteArray saved = qgetenv("ZENT_CLIENT_P12");
        qputenv("ZENT_CLIENT_P12", path.toUtf8());
        bool refused = false;
        try {
            cert::getUICert();
        } catch (const cert::CertificateError&) {
            refused = true;
        }
        qputenv("ZENT_CLIENT_P12", saved);
        QVERIFY(testing_support::removeSpecialFile(path));
        QVERIFY(refused);
    }

    void unusableClientBundle() {
        ServiceFixture service;
        const QByteArray saved = qgetenv("ZENT_CLIENT_P12");
        qputenv("ZENT_CLIENT_P12", QDir(service.dataDir()).filePath("missing.p12").toUtf8());
        {
            AppContext context;
            ManualClock& clock = testing_support::driveClock(context);
            ConsoleCapture console;
            const auto client = cachedClient();
            QVERIFY(readAgain(clock));  // the first try and two more
            QVERIFY(readAgain(clock));
            QVERIFY(client->channel()->stub() == nullptr);
            QCOMPARE(failureOf(client->checkAppInit(Empty())).code(), int(GrpcError::unavailable));
            int problems = 0;
            for (const QString& line : console.lines()) {
                problems += line.startsWith(QLatin1String("local service certificates unusable: "));
            }
            QCOMPARE(problems, 1);  // said once, not once a second
        }
        qputenv("ZENT_CLIENT_P12", saved);
    }

    // A new port in the file: the folder event caches a new client that goes to the new port,
    // while a stream opened before stays on the old channel. A second event (another file in the
    // folder) caches yet another client; the stream on the second keeps running too.
    void portChangeAndStreamsOnOldChannels() {
        ServiceFixture oldService;
        oldService.setQuiet(QStringLiteral("WatchTunnelStatus"));
        AppContext context;
        ConsoleCapture console;
        const auto first = cachedClient();
        QVERIFY(channelReady(*first));
        StatusCollector onFirst;
        auto firstRunning = onFirst.run(first);
        QVERIFY(waitUntil([&] { return oldService.openStreams("WatchTunnelStatus") == 1; }));

        ServiceFixture newService(false);
        newService.setQuiet(QStringLiteral("WatchTunnelStatus"));
        // The second service's data folder is only a place to run from: the port file that
        // counts stays the first one's.
        qputenv("ZENT_SERVICE_DATA", oldService.dataDir().toUtf8());
        writeText(oldService.portFilePath(), QByteArray::number(newService.port()) + "\n");
        QVERIFY(replaced(first));
        const auto second = MiscUtil::instance().apiClient;
        QVERIFY(console.contains(QStringLiteral("watchClientChange is running: ")));
        QVERIFY(channelReady(*second));
        runTask(second->checkAppInit(Empty()));
        QCOMPARE(newService.callCount(QStringLiteral("CheckAppInit")), 1);
        QCOMPARE(oldService.callCount(QStringLiteral("CheckAppInit")), 0);

        StatusCollector onSecond;
        auto secondRunning = onSecond.run(second);
        QVERIFY(waitUntil([&] { return newService.openStreams("WatchTunnelStatus") == 1; }));

        writeText(QFileInfo(oldService.portFilePath()).dir().filePath("other"), "x");
        QVERIFY(replaced(second));
        const auto third = MiscUtil::instance().apiClient;
        QVERIFY(channelReady(*third));
        runTask(third->checkAppInit(Empty()));
        QCOMPARE(newService.callCount(QStringLiteral("CheckAppInit")), 2);

        oldService.push(QStringLiteral("WatchTunnelStatus"), status("old"));
        newService.push(QStringLiteral("WatchTunnelStatus"), status("new"));
        QVERIFY(waitUntil([&] { return onFirst.items.size() == 1 && onSecond.items.size() == 1; }));
        QCOMPARE(onFirst.items[0].node_active().value(), std::string("old"));
        QCOMPARE(onSecond.items[0].node_active().value(), std::string("new"));
        QVERIFY(!onFirst.ended && !onSecond.ended);

        oldService.endStreams(QStringLiteral("WatchTunnelStatus"));
        newService.endStreams(QStringLiteral("WatchTunnelStatus"));
        QVERIFY(waitUntil([&] { return onFirst.ended && onSecond.ended; }));
    }

    // The port file rewritten and the service restarted on a new port, cycle after cycle, while
    // streams run with full read-ahead buffers and busy threads load the CPU. Each stream ends
    // (with the service's error, or dropped by its consumer) and the process stays up: a read
    // restarted by a consumer just as the call ended used to end the call twice in gRPC.
    void restartsUnderLiveStreams() {
        ServiceFixture service;
        service.setQuiet(QStringLiteral("WatchTunnelStatus"));
        AppContext context;
        BusyThreads load(3);
        QElapsedTimer elapsed;
        elapsed.start();
        int cycles = 0;
        std::vector<std::weak_ptr<grpc::Channel>> channels;
        for (; cycles < 30 && elapsed.elapsed() < 60000; ++cycles) {
            // The watch may have cached a client that read the file before the new port was in
            // it; the next event replaces it, so the cycle takes the first client that answers.
            std::shared_ptr<ApiClient> client;
            QVERIFY(waitUntil([&] {
                client = cachedClient();
                return client->channel()->stub() != nullptr && answers(*client);
            }));
            channels.push_back(client->channel()->channel());
            std::vector<std::unique_ptr<LaggingConsumer>> consumers;
            std::vector<QCoro::Task<>> running;
            for (int i = 0; i < 4; ++i) {
                consumers.push_back(std::make_unique<LaggingConsumer>());
                consumers.back()->stopAfter = i % 2 == 0 ? -1 : 3 + cycles % 5;
                running.push_back(consumers.back()->run(client));
            }
            QVERIFY(waitUntil([&] { return service.openStreams("WatchTunnelStatus") == 4; }));
            for (int i = 0; i < 60; ++i) {
                service.push(QStringLiteral("WatchTunnelStatus"), status("n"));
            }
            QVERIFY(waitUntil([&] { return consumers.front()->items > cycles % 7; }));
            // Restarted from another thread, as a service process would: the event loop goes on
            // turning meanwhile, so consumers take messages while their calls end.
            std::atomic<bool> restarted{false};
            std::thread restart([&] {
                service.restartOnNewPort();
                restarted = true;
            });
            const bool restartedInTime = waitUntil([&] { return restarted.load(); }, 20000);
            restart.join();
            QVERIFY(restartedInTime);
            QVERIFY(waitUntil([&] {
                return std::all_of(consumers.begin(), consumers.end(),
                                   [](const auto& c) { return c->ended; });
            }));
            QVERIFY(replaced(client));
        }
        QVERIFY(cycles >= 10);
        // Every call let go of its channel: a call whose end gRPC never reported would keep its
        // channel alive.
        const bool released = waitUntil(
            [&] {
                return std::all_of(channels.begin(), channels.end(),
                                   [](const auto& channel) { return channel.expired(); });
            },
            30000);
        int held = 0;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            if (!channels[i].expired()) {
                qWarning("channel %d of %d still held", int(i), int(channels.size()));
                ++held;
            }
        }
        QVERIFY2(released, qPrintable(QString::number(held)));
    }

    // The port file rewritten in place (no event of the folder) counts too, also after the file
    // was replaced by a new one.
    void portFileRewrittenInPlace() {
        ServiceFixture service;
        AppContext context;
        const auto first = cachedClient();
        QVERIFY(channelReady(*first));
        QTest::qWait(100);  // let the events of the start settle
        // Replaced by a new file first: the watch must follow the new file.
        const auto original = MiscUtil::instance().apiClient;
        service.writePortFile();
        QVERIFY(replaced(original));
        QTest::qWait(100);
        const auto before = MiscUtil::instance().apiClient;
        QFile file(service.portFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(service.port()));
        file.close();
        QVERIFY(replaced(before));
        const auto after = MiscUtil::instance().apiClient;
        QVERIFY(channelReady(*after));
        runTask(after->checkAppInit(Empty()));
    }

    void portFileRemovedChangesNothing() {
        ServiceFixture service;
        AppContext context;
        const auto client = cachedClient();
        QVERIFY(channelReady(*client));
        QTest::qWait(100);
        const auto before = MiscUtil::instance().apiClient;
        QVERIFY(QFile::remove(service.portFilePath()));
        QTest::qWait(300);
        QCOMPARE(MiscUtil::instance().apiClient, before);
        runTask(before->checkAppInit(Empty()));
    }

    void folderCreatedAfterStartUp() {
        ServiceFixture service(false);
        const QString folder = QFileInfo(service.portFilePath()).absolutePath();
        QDir(QFileInfo(folder).absolutePath()).removeRecursively();
        QVERIFY(!QFileInfo::exists(folder));
        AppContext context;
        const auto first = cachedClient();
        QTest::qWait(100);

        service.writePortFile();
        QVERIFY(replaced(first));
        const auto client = MiscUtil::instance().apiClient;
        QVERIFY(channelReady(*client));
        runTask(client->checkAppInit(Empty()));

        // From now on the folder itself is watched.
        const auto before = MiscUtil::instance().apiClient;
        writeText(QDir(folder).filePath("other"), "x");
        QVERIFY(replaced(before));
    }
};

ZENT_TEST_MAIN(ClientChannelTest)
#include "test_client_channel.moc"
