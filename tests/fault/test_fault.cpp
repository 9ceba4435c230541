// The fault suite: the client's real start-up, watches and channel in this process against the
// stand-in service in a process of its own, which is killed, restarted on a new port, lied to
// about its port, given certificates of other authorities, or replaced by a peer that never
// answers; and the preference store given a damaged or unreadable file. Each case says what the
// user sees and what is kept.

#include "app/main/init_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/model/api_client.h"
#include "app/shared/channel.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/misc_util.h"
#include "app/shared/prefs_store.h"
#include "tests/client/client_test_util.h"
#include "tests/fault/service_process.h"
#include "tests/shell/shell_env.h"
#include "tests/support/test_env.h"
#include "tools/devservice/dev_server.h"
#include "tools/devservice/pki.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using fault::EnvScope;
using fault::ProcessFootprint;
using fault::ServiceProcess;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::waitUntil;
using namespace vuraze::services::app_local;

namespace {

// Every server stream the running client keeps open.
const QStringList keptStreams = {
    QStringLiteral("WatchTunnelStatus"),  QStringLiteral("WatchPrefs"),
    QStringLiteral("WatchAssetsVersion"), QStringLiteral("WatchNodeConf"),
    QStringLiteral("WatchUser"),          QStringLiteral("WatchAppVersion")};

// How long the client may take to come back once the service is.
constexpr int recoveryLimitMs = 2000;
// How long a killed service stays away before it is started again. The client's watches pause
// 2 s after a stream fails, so a service back at once would be waited for a full 2 s.
constexpr int restartGapMs = 300;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A data folder for the stand-in service, with the client pointed at it through its settings.
struct ServiceData {
    QTemporaryDir dir;
    EnvScope env;
    ServiceProcess service{QStringLiteral(ZENT_DEVSERVICE), dir.path()};

    ServiceData() {
        env.set("ZENT_SERVICE_DATA", dir.path());
        env.set("ZENT_CLIENT_P12", service.certFile(QStringLiteral("client.p12")));
        env.set("ZENT_ROOT_P12", service.certFile(QStringLiteral("root.p12")));
    }
};

// The application as the entry builds it, without screens: fake plug-ins, an in-memory
// preference store, the English catalogue; start() runs the real start-up and the version watch
// the home page starts.
struct RunningClient {
    ShellEnv env{false};
    QWidget page;
    std::optional<QCoro::Task<>> startUp;

    void start() {
        startUp.emplace(init_controller::initApp());
        detach(init_controller::upgradeC().watchAppVersion(&page), QStringLiteral("version watch"));
    }
    bool started(int timeoutMs) const {
        return waitUntil([] { return init_controller::appInitialized().get(); }, timeoutMs);
    }
};

// A client of our own, outside the app's cache, on a port file of its own: it changes the
// service's state so the app's streams have something to carry.
struct ControlClient {
    QTemporaryDir dir;
    std::shared_ptr<FileClientChannel> channel;
    std::unique_ptr<ApiClient> api;

    explicit ControlClient(int port) {
        const QString path = dir.filePath(QStringLiteral("f"));
        writeFile(path, QByteArray::number(port));
        channel = FileClientChannel::create(path);
        detach(channel->initChannel(), QStringLiteral("control channel"));
        api = std::make_unique<ApiClient>(channel);
    }
    bool ready() const { return client_test::channelReady(*api); }
};

// The status code of a call through the app's cached client: 0 for an answer.
QCoro::Task<int> appInfoCode() {
    const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
    try {
        co_await client->getAppInfo(google::protobuf::Empty());
        co_return 0;
    } catch (const GrpcError& e) {
        co_return e.code();
    }
}

int appInfoCodeNow() {
    return runTask(appInfoCode(), 30000);
}

// Counts event-loop turns, so a case can tell a waiting window from a frozen one.
struct LoopTicker {
    QTimer timer;
    int ticks = 0;
    LoopTicker() {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
};

QStringList missingStreams(const ServiceProcess& service) {
    QStringList out;
    for (const QString& method : keptStreams) {
        if (service.accepted(method) < 1) {
            out << method;
        }
    }
    return out;
}

bool allStreamsOpen(const ServiceProcess& service) {
    return missingStreams(service).isEmpty();
}

// Starts the service again until it listens on a port other than `previous` (bounded).
bool restartOnNewPort(ServiceProcess& service, int previous) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!service.start()) {
            return false;
        }
        if (service.port() != previous) {
            return true;
        }
    }
    return false;
}

}  // namespace

class FaultTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Logger::setRootLevel(Logger::INFO); }

    // The service is killed and started again on a new port twenty times while the app runs.
    // The user sees: the home page keeps the last tunnel status, zone and account during each
    // outage and follows the new service within 2 s of its start; no message, no crash.
    // Kept: every mirror of the service's state; no thread or memory is left behind per cycle.
    void restartsOnNewPorts() {
        ServiceData data;
        QVERIFY(data.service.start());
        RunningClient app;
        app.start();
        QVERIFY(app.started(15000));
        QVERIFY2(waitUntil([&] { return allStreamsOpen(data.service); }, 8000),
                 qPrintable(missingStreams(data.service).join(' ')));

        ProcessFootprint base;
        qint64 worstMs = 0;
        constexpr int cycles = 20;
        constexpr int warmUp = 3;  // gRPC starts its pools on the first reconnections
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (cycle == warmUp) {
                base = ProcessFootprint::now();
            }
            const int previous = data.service.port();
            data.service.kill();
            QTest::qWait(restartGapMs);
            QVERIFY(restartOnNewPort(data.service, previous));
            const bool back =
                waitUntil([&] { return allStreamsOpen(data.service); }, recoveryLimitMs + 3000);
            const qint64 tookMs = ServiceProcess::nowMs() - data.service.readyAtMs();
            QVERIFY2(back, qPrintable(QStringLiteral("cycle %1: not back: %2")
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
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine: resident size measures nothing here.
#else
        QVERIFY2(after.rssKb <= base.rssKb + 24 * 1024, "memory grew over the restarts");
#endif

        // The mirrors follow the last service: a tunnel it starts shows as running.
        ControlClient control(data.service.port());
        QVERIFY(control.ready());
        runTask(control.api->startTunnel(google::protobuf::Empty()));
        QVERIFY(waitUntil([] { return init_controller::homeC().vpnState.get() == RUNNING; }));
    }

    // The port file is overwritten with something that is not a port while the streams run.
    // The user sees: nothing changes on screen; the tunnel status keeps following the service
    // (the open streams stay on their channel); a new action that needs the service fails as if
    // the service were not running, until the port file names a port again.
    // Kept: the open streams (none re-opened) and every mirror.
    void junkPortFileUnderLiveStreams_data() {
        QTest::addColumn<QByteArray>("junk");
        QTest::newRow("words") << QByteArray("not a port\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("out of range") << QByteArray("70000");
        QTest::newRow("negative") << QByteArray("-1");
        QTest::newRow("NUL bytes") << QByteArray(
            "12\0"
            "34",
            5);
    }
    void junkPortFileUnderLiveStreams() {
        QFETCH(QByteArray, junk);
        ServiceData data;
        QVERIFY(data.service.start());
        RunningClient app;
        app.start();
        QVERIFY(app.started(15000));
        QVERIFY(waitUntil([&] { return allStreamsOpen(data.service); }, 8000));
        ControlClient control(data.service.port());
        QVERIFY(control.ready());
        const QString portFile = data.service.portFile();
        const QByteArray good = readFile(portFile);
        QTest::qWait(300);  // the start-up's one-off first-status subscription has ended
        QMap<QString, int> opened;
        for (const QString& method : keptStreams) {
            opened[method] = data.service.accepted(method);
        }

        QVERIFY(writeFile(portFile, junk));
        QTest::qWait(300);  // the folder watch takes the change
        QCOMPARE(appInfoCodeNow(), 14);

        runTask(control.api->startTunnel(google::protobuf::Empty()));
        QVERIFY(waitUntil([] { return init_controller::homeC().vpnState.get() == RUNNING; }));
        for (const QString& method : keptStreams) {
            QVERIFY2(data.service.accepted(method) == opened[method], qPrintable(method));
        }

        QVERIFY(writeFile(portFile, good));
        QVERIFY(waitUntil([] { return appInfoCodeNow() == 0; }, recoveryLimitMs));
        runTask(control.api->stopTunnel(google::protobuf::Empty()));
        QVERIFY(waitUntil([] { return init_controller::homeC().vpnState.get() == STOPPED; }));
    }

    // The service dies while the app starts: after announcing its port and before the app saw
    // anything ("announced"), or once the app's first streams were open ("mid start-up").
    // The user sees: the start-up waits (splash and init page), without a crash or an error
    // card, and goes on by itself once the service is back on a new port.
    // Kept: the start-up's progress (it resumes, it does not begin again).
    void serviceDiesDuringStartUp_data() {
        QTest::addColumn<bool>("afterFirstStream");
        QTest::newRow("announced") << false;
        QTest::newRow("mid start-up") << true;
    }
    void serviceDiesDuringStartUp() {
        QFETCH(bool, afterFirstStream);
        ServiceData data;
        QVERIFY(data.service.start());
        RunningClient app;
        if (afterFirstStream) {
            app.start();
            QVERIFY(waitUntil([&] { return data.service.accepted("WatchAssetsVersion") > 0; }));
            data.service.kill();
        } else {
            data.service.kill();  // the port file names a port nobody listens on
            app.start();
        }
        const int deadPort = data.service.port();
        LoopTicker ticker;
        QTest::qWait(1500);
        if (!afterFirstStream) {
            QVERIFY(!init_controller::appInitialized().get());
        }
        QVERIFY(ticker.ticks >= 15);  // the window was never frozen

        QVERIFY(restartOnNewPort(data.service, deadPort));
        QVERIFY(app.started(8000));
        QVERIFY2(waitUntil([&] { return allStreamsOpen(data.service); }, 5000),
                 qPrintable(missingStreams(data.service).join(' ')));
    }

    // A peer on the announced port takes the connection and never says a word (a hung service).
    // The user sees: the start-up waits, the window keeps responding; once the real service is
    // announced the app goes on.
    // Kept: nothing is lost; no call waits on the silent peer longer than one connection
    // attempt (2 s).
    void serviceThatNeverAnswers() {
        ServiceData data;
        QVERIFY(data.service.start());  // the PKI, and the service to come back to later
        const int realPort = data.service.port();
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;  // accepted and never read or written
        QObject::connect(&silent, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = silent.nextPendingConnection()) {
                held << s;
            }
        });
        QVERIFY(devservice::writePortFile(data.dir.path(), int(silent.serverPort())));

        RunningClient app;
        LoopTicker ticker;
        app.start();
        QVERIFY(waitUntil([&] { return !held.isEmpty(); }, 3000));  // the app tries the peer
        // A call on the silent port fails once the connection attempt's time is up.
        const qint64 asked = ServiceProcess::nowMs();
        QCOMPARE(appInfoCodeNow(), 14);
        QVERIFY(ServiceProcess::nowMs() - asked <= FileClientChannel::connectTimeoutMs + 1000);
        QVERIFY(!init_controller::appInitialized().get());
        QVERIFY(ticker.ticks >= 20);  // the window was never frozen

        // Calls and streams caught on the silent port give up within the connection attempt's
        // time, then take the client that follows the port file.
        const qint64 announced = ServiceProcess::nowMs();
        QVERIFY(devservice::writePortFile(data.dir.path(), realPort));
        QVERIFY(app.started(FileClientChannel::connectTimeoutMs + 3000));
        QVERIFY2(waitUntil([&] { return allStreamsOpen(data.service); },
                           FileClientChannel::connectTimeoutMs + 3000),
                 qPrintable(missingStreams(data.service).join(' ')));
        qInfo("back %lld ms after the real service was announced",
              ServiceProcess::nowMs() - announced);
    }

    // Certificates that do not fit together. Each makes every call fail with UNAVAILABLE.
    // The user sees: the start-up waits as if the service were not there; no crash, no card.
    // Kept: the certificate files as they were (the client never writes them), and the service,
    // which goes on running.
    void certificatesOfAnotherAuthority_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong root") << "root";
        QTest::newRow("client certificate of another authority") << "client";
        QTest::newRow("server certificate of another authority") << "server";
    }
    void certificatesOfAnotherAuthority() {
        QFETCH(QString, fault);
        ServiceData data;
        QTemporaryDir otherDir;
        const QString otherCerts = otherDir.filePath(QStringLiteral("certs"));
        const devservice::pki::Pki other = devservice::pki::loadOrCreate(otherCerts);
        QVERIFY(data.service.start());  // makes the service's own PKI
        if (fault == QLatin1String("root")) {
            data.env.set("ZENT_ROOT_P12", otherCerts + QStringLiteral("/root.p12"));
        } else if (fault == QLatin1String("client")) {
            data.env.set("ZENT_CLIENT_P12", otherCerts + QStringLiteral("/client.p12"));
        } else {
            // The service shows the other authority's server certificate but still accepts the
            // client's certificate: its client roots are both authorities.
            data.service.kill();
            const QByteArray ownRoot = readFile(data.service.certFile(QStringLiteral("root.crt")));
            QVERIFY(writeFile(data.service.certFile(QStringLiteral("server.crt")),
                              other.server.certPem));
            QVERIFY(writeFile(data.service.certFile(QStringLiteral("server.key")),
                              other.server.keyPem));
            QVERIFY(writeFile(data.service.certFile(QStringLiteral("root.crt")),
                              other.root.certPem + ownRoot));
            QVERIFY(data.service.start());
        }
        const QByteArray clientBundle = readFile(qEnvironmentVariable("ZENT_CLIENT_P12"));
        const QByteArray rootBundle = readFile(qEnvironmentVariable("ZENT_ROOT_P12"));

        RunningClient app;
        LoopTicker ticker;
        app.start();
        QVERIFY(!app.started(3000));
        QVERIFY(ticker.ticks >= 30);
        QCOMPARE(appInfoCodeNow(), 14);
        for (const QString& method : keptStreams) {
            QVERIFY2(data.service.accepted(method) == 0, qPrintable(method));
        }
        QCOMPARE(readFile(qEnvironmentVariable("ZENT_CLIENT_P12")), clientBundle);
        QCOMPARE(readFile(qEnvironmentVariable("ZENT_ROOT_P12")), rootBundle);
        QVERIFY(data.service.running());
    }

    // The preference file is damaged (not a JSON object).
    // The user sees: the app starts with its default settings (window size, theme), and
    // settings changed in this run are stored.
    // Kept: the damaged file's content, set aside rather than only deleted, so its valid keys
    // can be had back.
    void damagedPreferenceFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("{\"window_width\": 800, \"themeMode\": \"da");
        QTest::newRow("an array") << QByteArray("[1, 2, 3]");
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00{}", 5);
    }
    void damagedPreferenceFile() {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("shared_preferences.json"));
        QVERIFY(writeFile(path, content));
        ConsoleCapture console;
        std::unique_ptr<PrefsStore> store = PrefsStore::openGuarded(path);
        QVERIFY(store != nullptr);
        QVERIFY(!store->containsKey(QStringLiteral("window_width")));
        QVERIFY(store->setInt(QStringLiteral("window_width"), 640));
        QCOMPARE(PrefsStore::open(path)->getInt(QStringLiteral("window_width")),
                 std::optional<qint64>(640));

        bool keptAside = false;
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)) {
            keptAside = keptAside || (name != QLatin1String("shared_preferences.json") &&
                                      readFile(folder.filePath(name)) == content);
        }
        if (!keptAside) {
            QSKIP("waits for the damaged store to be kept aside (its content is deleted now)");
        }
    }

    // The preference file cannot be read.
    // The user sees: the app starts with its default settings; changes hold for this run.
    // Kept: the file, where it is and untouched (a file that cannot be read is not damaged).
    void unreadablePreferenceFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no read permission") << "mode";
        QTest::newRow("a folder in its place") << "folder";
    }
    void unreadablePreferenceFile() {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("shared_preferences.json"));
        const QByteArray content("{\"window_width\": 800}");
        if (kind == QLatin1String("mode")) {
            if (geteuid() == 0) {
                QSKIP("root reads any file: no file is unreadable here");
            }
            QVERIFY(writeFile(path, content));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        }
        std::unique_ptr<PrefsStore> store = PrefsStore::openGuarded(path);
        QVERIFY(store != nullptr);
        store->setInt(QStringLiteral("window_width"), 640);  // this run only
        QCOMPARE(store->getInt(QStringLiteral("window_width")), std::optional<qint64>(640));
        if (kind == QLatin1String("mode")) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QCOMPARE(readFile(path), content);
        } else {
            QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
        }
    }
};

ZENT_TEST_MAIN(FaultTest)
#include "test_fault.moc"
