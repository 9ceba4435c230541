// The fault suite: the client's real start-up, watches and channel in this process against the
// stand-in service in a process of its own, lied to about its port, dying during the start-up,
// given certificates of other authorities, or replaced by a peer that never answers; and the
// preference store given a damaged or unreadable file. Each case says what the user sees and
// what is kept. The restart cycles are test_fault_restarts.cpp.

#include "tests/fault/fault_scene.h"

using namespace vuraze::services::app_local;
using namespace fault;
using namespace std::chrono_literals;

class FaultTest : public QObject {
    Q_OBJECT
private slots:
    void init() { Logger::setRootLevel(Logger::INFO); }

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
        QTest::newRow("NUL bytes") << QByteArray::fromHex("3132003334");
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
        // Every subscription of the start-up is in: its one-off first values (tunnel status,
        // asset version, preferences, node configuration) and the watches that follow them.
        const QStringList subscribedTwice = {
            QStringLiteral("WatchTunnelStatus"), QStringLiteral("WatchAssetsVersion"),
            QStringLiteral("WatchPrefs"), QStringLiteral("WatchNodeConf")};
        QVERIFY(waitUntil([&] {
            return std::all_of(subscribedTwice.cbegin(), subscribedTwice.cend(),
                               [&](const QString& m) { return data.service.accepted(m) >= 2; });
        }));
        QMap<QString, int> opened;
        for (const QString& method : keptStreams) {
            opened[method] = data.service.accepted(method);
        }

        QVERIFY(writeFile(portFile, junk));
        // Once the folder watch has taken the change, a new call finds no port.
        QTRY_COMPARE(appInfoCodeNow(), 14);

        runTask(control.api->startTunnel(google::protobuf::Empty()));
        QVERIFY(waitUntil([] { return init_controller::homeC().vpnState.get() == RUNNING; }));
        for (const QString& method : keptStreams) {
            QVERIFY2(data.service.accepted(method) == opened[method], qPrintable(method));
        }

        QVERIFY(writeFile(portFile, good));
        QVERIFY(waitUntil([] { return appInfoCodeNow() == 0; }, recoveryLimitMs));
        // The status stream still follows the service: its first step of the stop shows at once
        // (the service settles the stop only after a pause of its own).
        runTask(control.api->stopTunnel(google::protobuf::Empty()));
        QVERIFY(waitUntil([] { return init_controller::homeC().vpnState.get() == STOPPING; }));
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
        // 1.5 s of the app's time pass with the service away: the app's retries and
        // resubscriptions each try the dead port.
        if (afterFirstStream) {
            QVERIFY(testing_support::runClockFor(app.clock, 1500ms, 100ms));
        } else {
            QVERIFY(app.stillStartingAfter(1500ms));
        }
        QVERIFY(ticker.longestStallMs() <= stallLimitMs);  // the window was never frozen

        QVERIFY(restartOnNewPort(data.service, deadPort));
        QVERIFY(app.started(8000));
        QVERIFY2(app.runUntil([&] { return allStreamsOpen(data.service); }, 5000),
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
        QVERIFY(ticker.longestStallMs() <= stallLimitMs);  // the window was never frozen

        // Calls and streams caught on the silent port give up within the connection attempt's
        // time, then take the client that follows the port file.
        const qint64 announced = ServiceProcess::nowMs();
        QVERIFY(devservice::writePortFile(data.dir.path(), realPort));
        QVERIFY(app.started(FileClientChannel::connectTimeoutMs + 3000));
        QVERIFY2(app.runUntil([&] { return allStreamsOpen(data.service); },
                              FileClientChannel::connectTimeoutMs + 3000),
                 qPrintable(missingStreams(data.service).join(' ')));
        qInfo("back %lld ms after the real service was announced",
              ServiceProcess::nowMs() - announced);
    }

    // Certificates that do not fit together. Each makes every call fail with UNAVAILABLE.
    // The user sees: the start-up waits as if the service were not there; no crash, no card.
    // Kept: the certificate files as they were (the client never writes them), and the service,
    // which goes on running. Once the certificates fit and the service announces itself again,
    // the start-up goes on by itself.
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
        const QString ownClient = qEnvironmentVariable("ZENT_CLIENT_P12");
        const QString ownRootBundle = qEnvironmentVariable("ZENT_ROOT_P12");
        QMap<QString, QByteArray> ownCerts;
        if (fault == QLatin1String("root")) {
            data.env.set("ZENT_ROOT_P12", otherCerts + QStringLiteral("/root.p12"));
        } else if (fault == QLatin1String("client")) {
            data.env.set("ZENT_CLIENT_P12", otherCerts + QStringLiteral("/client.p12"));
        } else {
            // The service shows the other authority's server certificate but still accepts the
            // client's certificate: its client roots are both authorities.
            data.service.kill();
            for (const QString name : {"server.crt", "server.key", "root.crt"}) {
                ownCerts[name] = readFile(data.service.certFile(name));
            }
            const QByteArray ownRoot = ownCerts.value(QStringLiteral("root.crt"));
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
        // 3 s of the app's time, its retries failing each on the certificates.
        QVERIFY2(app.stillStartingAfter(3000ms),
                 qPrintable(data.service.lines().join(QLatin1Char('|'))));
        QVERIFY(ticker.longestStallMs() <= stallLimitMs);  // the window was never frozen
        QCOMPARE(appInfoCodeNow(), 14);
        for (const QString& method : keptStreams) {
            QVERIFY2(data.service.accepted(method) == 0, qPrintable(method));
        }
        QCOMPARE(readFile(qEnvironmentVariable("ZENT_CLIENT_P12")), clientBundle);
        QCOMPARE(readFile(qEnvironmentVariable("ZENT_ROOT_P12")), rootBundle);
        QVERIFY(data.service.running());

        // Put right, and the service announced again: the app goes on without a restart.
        if (fault == QLatin1String("server")) {
            data.service.kill();
            for (auto it = ownCerts.cbegin(); it != ownCerts.cend(); ++it) {
                QVERIFY(writeFile(data.service.certFile(it.key()), it.value()));
            }
            QVERIFY(data.service.start());
        } else {
            data.env.set("ZENT_CLIENT_P12", ownClient);
            data.env.set("ZENT_ROOT_P12", ownRootBundle);
            QVERIFY(writeFile(data.service.portFile(), readFile(data.service.portFile())));
        }
        QVERIFY(app.started(8000));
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
        QVERIFY(keptAside);
    }

    // The preference file cannot be read.
    // The user sees: the app starts with its default settings; settings changed in this run are
    // stored in a new preference file.
    // Kept: the file that could not be read, set aside beside it with its content and mode (a
    // folder in its place is left where it is, and the changes hold for this run only).
    // Root reads a file whatever its mode: CTest runs this case once more as
    // fault_unreadable_preferences with the capabilities that allow that dropped.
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
            if (readsAnyFile(folder.path())) {
                QSKIP(
                    "this process reads files whatever their mode (root with CAP_DAC_OVERRIDE "
                    "or CAP_DAC_READ_SEARCH): fault_unreadable_preferences runs this case "
                    "without them");
            }
            QVERIFY(writeFile(path, content));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        }
        std::unique_ptr<PrefsStore> store = PrefsStore::openGuarded(path);
        QVERIFY(store != nullptr);
        QVERIFY(!store->containsKey(QStringLiteral("window_width")));
        store->setInt(QStringLiteral("window_width"), 640);
        QCOMPARE(store->getInt(QStringLiteral("window_width")), std::optional<qint64>(640));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
            return;
        }
        QCOMPARE(PrefsStore::open(path)->getInt(QStringLiteral("window_width")),
                 std::optional<qint64>(640));
        QStringList aside;
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name != QLatin1String("shared_preferences.json")) {
                aside << folder.filePath(name);
            }
        }
        QCOMPARE(aside.size(), 1);
        QCOMPARE(
            QFileInfo(aside[0]).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
            QFileDevice::WriteOwner);
        QVERIFY(QFile::setPermissions(aside[0], QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(aside[0]), content);
    }
};

ZENT_TEST_MAIN(FaultTest)
#include "test_fault.moc"
