// The stand-in local service over real TLS with the raw generated stub: its certificates, the
// fixture's hooks and the demo behaviour the client relies on.
#include "tests/devservice/grpc_test_client.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"
#include "tools/devservice/checkout_page.h"
#include "tools/devservice/demo_data.h"
#include "tools/devservice/dev_server.h"
#include "tools/devservice/pki.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <set>
#include <thread>

using namespace test_client;
using testing_support::ServiceFixture;
using testing_support::waitUntil;
namespace api = vuraze::services::app_local;
namespace config = vuraze::services::app_local::config;
namespace types = vuraze::types;
using Empty = google::protobuf::Empty;

namespace {

// Both sides of a sign-in go through this digest: addMember hands it to the state and the requests
// carry the same 40 lower-case hex digits, so the two can be compared without the plain password
// being sent.
QString sha1(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The fixed word of a refusal.
QString refusal(const grpc::Status& status) {
    return QString::fromStdString(status.error_message());
}

// `out` is overwritten even when the call fails, so check the status before reading it.
grpc::Status getPrefs(Stub& stub, config::Prefs* out = nullptr) {
    config::Prefs prefs;
    // The temporary context lives until the end of the full expression, which is long enough
    // because the call is synchronous and has returned by then.
    grpc::Status status = stub.GetPrefs(context().get(), Empty(), &prefs);
    if (out) {
        *out = prefs;
    }
    return status;
}

// The demo's tunnel and download steps a few milliseconds apart, for the cases that check their
// order and outcome, not their length.
void briskSteps(ServiceFixture& service) {
    // Read, change, write back: the delays not named here keep the values they had.
    devservice::Timing timing = service.state().timing();
    timing.tunnelStartMs = 5;
    timing.tunnelStopMs = 5;
    timing.downloadStepMs = 2;
    service.state().setTiming(timing);
}

// A signed-up account with an e-mail address and a password.
QString addMember(ServiceFixture& service, const QString& email, const QString& password,
                  int maxDevices = 3, std::vector<types::AppInfo::Dev> devices = {}) {
    types::User user;
    user.set_email(email.toStdString());
    user.set_state(types::ENABLE);
    user.set_max_online_devices(maxDevices);
    // Adding an account does not sign it in. The guest stays the current user until a test calls
    // setCurrentUser() or sends a Login; the returned id is what setCurrentUser() and account()
    // take.
    return service.state().addAccount(user, sha1(password), std::move(devices));
}

}  // namespace

// QTest runs the private slots in declaration order. A slot ending in _data is no test of its own
// but supplies the rows for the slot it is named after, which then runs once per row. The service,
// program or folder a test works on is a local of its body, so tests share no service state.
class DevServiceTest : public QObject {
    Q_OBJECT

private slots:
    void bundlesFormAChainForLocalhost();
    void storedPkiIsReused();
    void tlsHandshake_data();
    void tlsHandshake();
    void programServesWithoutPrintingSecrets();
    void programOffersAnUpdateOnlyWhenAsked_data();
    void programOffersAnUpdateOnlyWhenAsked();
    void programServesTheZonesAskedFor_data();
    void programServesTheZonesAskedFor();

    void recordsEveryRequest();
    void failsAsInjected_data();
    void failsAsInjected();
    void holdsRepliesUntilReleased();
    void drivesStreams();
    void restartsOnANewPort();
    void stopRefusesCalls();

    void tunnelGoesThroughItsStates();
    void prefsFollowTheFieldMask();
    void signInRefusals_data();
    void signInRefusals();
    void signInDeliversTheUser();
    void registrationAndBinding();
    void orderCompletesAndUpgradesTheUser();
    void checkoutPagePaysOnlyAnOpenedCheckout();
    void voucherRules();
    void assetsStayInsideTheBundle();
    void downloadReportsProgress();
    void offeredPackageIsDownloaded();
};

// ---- certificates

void DevServiceTest::bundlesFormAChainForLocalhost() {
    ServiceFixture service;
    auto read = [](const char* variable) {
        QFile file(qEnvironmentVariable(variable));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto root = devservice::pki::pkcs12ToPem(read("ZENT_ROOT_P12"));
    const auto client = devservice::pki::pkcs12ToPem(read("ZENT_CLIENT_P12"));
    QVERIFY(root && client);
    QVERIFY(root->keyPem.isEmpty());  // the root bundle holds no key
    QVERIFY(!client->keyPem.isEmpty());

    // The caller owns the returned X509, which is null when the text holds no certificate.
    // BIO_new_mem_buf refers to the bytes without copying them, so `pem` must live until the parse
    // is over. Just the first certificate of the text is read, which for the client's chain has to
    // be the client's own.
    auto cert = [](const QByteArray& pem) {
        BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        return x;
    };
    X509* rootCert = cert(root->caPem);
    X509* clientCert = cert(client->certChainPem);
    QFile serverFile(QDir(service.dataDir()).filePath(QStringLiteral("certs/server.crt")));
    QVERIFY(serverFile.open(QIODevice::ReadOnly));
    X509* serverCert = cert(serverFile.readAll());
    QVERIFY(rootCert && clientCert && serverCert);
    // X509_verify checks the signature alone; 1 is a match, 0 a mismatch and -1 an error. Both
    // certificates must therefore be signed directly by the root's key, with no intermediate
    // between them.
    QCOMPARE(X509_verify(clientCert, X509_get0_pubkey(rootCert)), 1);
    QCOMPARE(X509_verify(serverCert, X509_get0_pubkey(rootCert)), 1);
    QCOMPARE(X509_check_host(serverCert, "localhost", 0, 0, nullptr), 1);
    // The certificate has to cover the address as well as the name, so a client that checks what
    // it dials is content too, not just one that overrides the name as connectTo does.
    QCOMPARE(X509_check_ip_asc(serverCert, "127.0.0.1", 0), 1);
    // The client certificate must not pass for the server. The expected 0 means "no match"; a
    // negative result would be an error and fails the comparison as well.
    QCOMPARE(X509_check_host(clientCert, "localhost", 0, 0, nullptr), 0);
    X509_free(rootCert);
    X509_free(clientCert);
    X509_free(serverCert);
}

void DevServiceTest::storedPkiIsReused() {
    QTemporaryDir dir;
    const QString certs = dir.filePath(QStringLiteral("certs"));
    const auto first = devservice::pki::loadOrCreate(certs);
    const auto again = devservice::pki::loadOrCreate(certs);
    // A regenerated PKCS#12 bundle would differ through its new key and salt, so equal bytes prove
    // that the second call read the store. Clients that hold the earlier bundle depend on this
    // across restarts.
    QCOMPARE(again.clientP12, first.clientP12);
    QCOMPARE(again.server.certPem, first.server.certPem);
    // The mask leaves just the bit for other users: the server's private key must not be readable
    // by them.
    QVERIFY((QFile::permissions(certs + QStringLiteral("/server.key")) & QFile::ReadOther) == 0);

    // A damaged store is replaced by a fresh one.
    QFile damaged(certs + QStringLiteral("/server.crt"));
    // WriteOnly truncates the file. The certificate is lost while its key and the other files
    // stay, so the store is inconsistent rather than missing.
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a certificate");
    damaged.close();
    const auto fresh = devservice::pki::loadOrCreate(certs);
    QVERIFY(fresh.clientP12 != first.clientP12);
    // A value from load() shows that the replacement reached the disk and is not just held in the
    // returned object.
    QVERIFY(devservice::pki::load(certs).has_value());
}

// Each failing row breaks one side of the mutual check and leaves the other intact. Both end as
// UNAVAILABLE, since a failed handshake leaves the channel without a connection and the call
// reports that rather than a certificate error.
void DevServiceTest::tlsHandshake_data() {
    QTest::addColumn<bool>("clientCertificate");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<int>("code");
    QTest::newRow("client certificate, server for localhost")
        << true << QStringLiteral("localhost") << int(grpc::StatusCode::OK);
    QTest::newRow("no client certificate")
        << false << QStringLiteral("localhost") << int(grpc::StatusCode::UNAVAILABLE);
    QTest::newRow("server certificate for another name")
        << true << QStringLiteral("otherhost") << int(grpc::StatusCode::UNAVAILABLE);
}

void DevServiceTest::tlsHandshake() {
    QFETCH(bool, clientCertificate);
    QFETCH(QString, serverName);
    QFETCH(int, code);
    // serverName goes into the server's certificate, while connectTo still expects "localhost".
    // With "otherhost" the chain is good and the name check alone fails.
    ServiceFixture service(ServiceFixture::Options{true, serverName});
    Connection c = connectTo(service.port(), clientCertificate);
    QCOMPARE(int(getPrefs(*c.stub).error_code()), code);
}

namespace {
// Starts zent-devservice on the data folder and answers the port it announced (0 when it did
// not); the client's bundles of that folder are the process's while the test runs. A test's
// channels end before it stops the program: nothing in this process polls an idle channel while
// the test waits for the exit, so the program's shutdown would wait out its grace period for the
// client to take its goodbye.
int startProgram(QProcess& program, const QString& data, const QStringList& arguments) {
    program.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zent-devservice"));
    program.setArguments(QStringList{QStringLiteral("--data"), data} + arguments);
    program.start();
    const QString portFile = devservice::portFilePath(data);
    // The port file's content is the sign that the program is up. Its size is polled rather than
    // its existence, because a file can exist before anything has been written to it.
    if (!program.waitForStarted() ||
        !waitUntil([&] { return QFile(portFile).size() > 0; }, 10000)) {
        return 0;
    }
    QFile file(portFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // connectTo reads both variables at each connection, so they must be set before the port is
    // returned. A start that failed above has left them untouched.
    qputenv("ZENT_CLIENT_P12", QDir(data).filePath(QStringLiteral("certs/client.p12")).toUtf8());
    qputenv("ZENT_ROOT_P12", QDir(data).filePath(QStringLiteral("certs/root.p12")).toUtf8());
    // toInt() answers 0 for text that is no number, which callers take as a failed start like the
    // other zeros.
    return file.readAll().trimmed().toInt();
}
}  // namespace

void DevServiceTest::programServesWithoutPrintingSecrets() {
    // Declared before the process and so destroyed after it: when a check fails early, the
    // QProcess destructor kills the program first and its folder is removed afterwards.
    QTemporaryDir data;
    QProcess program;
    // Both output channels are merged, so the search for leaked text below covers standard error
    // too.
    program.setProcessChannelMode(QProcess::MergedChannels);
    const int port = startProgram(program, data.path(), {});
    QVERIFY(port > 0);
    const QString digest = sha1(QStringLiteral("secret-password"));
    {
        Connection c = connectTo(port);
        api::Login::Request login;
        login.set_name("nobody@example.com");
        login.set_password(digest.toStdString());
        Empty none;
        // The login is refused, but it has carried a name and a digest to the program, and these
        // are what the output is searched for after the stop.
        QCOMPARE(int(c.stub->Login(context().get(), login, &none).error_code()),
                 int(grpc::StatusCode::NOT_FOUND));
        api::CreateOrder::Request order;  // no user yet: refused, but seen
        types::Order created;
        c.stub->Logout(context().get(), Empty(), &none);
        c.stub->CreateOrder(context().get(), order, &created);
    }  // hung up before the stop (see startProgram)

    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    qunsetenv("ZENT_CLIENT_P12");
    qunsetenv("ZENT_ROOT_P12");
    // Read after the exit, so the output is complete. The program ran without --quiet, and the
    // first check proves that calls are logged at all; without it the two absences below would
    // prove nothing.
    const QByteArray output = program.readAll();
    QVERIFY2(output.contains("call Login"), output.constData());
    QVERIFY(!output.contains(digest.toLatin1()));
    QVERIFY(!output.contains("nobody@example.com"));
}

// The program publishes a newer version only with --offer-update (else a demo would start with
// the update card over its welcome notification); a finished download of the offered package
// leaves it in the data folder under its hash, with the bytes that hash names.
void DevServiceTest::programOffersAnUpdateOnlyWhenAsked_data() {
    QTest::addColumn<bool>("offer");
    QTest::newRow("plain start") << false;
    QTest::newRow("--offer-update") << true;
}

// --zones lists that many zones (never fewer than the demo's own), every one with a node of its
// own and a flag of the bundle; a count that is no count is refused.
void DevServiceTest::programServesTheZonesAskedFor_data() {
    // An empty `zones` leaves the option out, and a `listed` of -1 marks a value the program must
    // refuse. The demo's own number is the floor: "3" still lists 7 zones, while "1000" lists
    // 1000.
    QTest::addColumn<QString>("zones");
    QTest::addColumn<int>("listed");
    QTest::newRow("default") << QString() << 7;
    QTest::newRow("fewer than the demo's") << QStringLiteral("3") << 7;
    QTest::newRow("a thousand") << QStringLiteral("1000") << 1000;
    QTest::newRow("not a count") << QStringLiteral("many") << -1;
    QTest::newRow("negative") << QStringLiteral("-5") << -1;
}

void DevServiceTest::programServesTheZonesAskedFor() {
    QFETCH(QString, zones);
    QFETCH(int, listed);
    QTemporaryDir data;
    QStringList arguments{QStringLiteral("--quiet")};
    if (!zones.isEmpty()) {
        arguments << QStringLiteral("--zones") << zones;
    }
    QProcess program;
    // A refused value should end the program before it announces a port. This branch therefore
    // starts it directly: startProgram would spend its 10 seconds waiting for a port file.
    if (listed < 0) {
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zent-devservice"),
                      arguments << QStringLiteral("--data") << data.path());
        QVERIFY(program.waitForFinished(10000));
        // The exit code is checked together with the option's name on standard error, so a program
        // that ended for another cause does not pass as a refusal.
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("--zones"));
        return;
    }
    const int port = startProgram(program, data.path(), arguments);
    QVERIFY(port > 0);
    // Kept outside the block, because the message is examined after the channel has ended.
    api::NodeConf conf;
    {
        Connection c = connectTo(port);
        // The reader's thread uses the stub through the captured reference. Being declared after
        // the connection, the reader is destroyed first: its destructor cancels the call and joins
        // the thread while the stub still exists. Keep this order wherever a StreamReader is used.
        StreamReader<api::NodeConf> confs(
            [&](grpc::ClientContext* ctx) { return c.stub->WatchNodeConf(ctx, Empty()); });
        QVERIFY(waitUntil([&] { return confs.count() >= 1; }));
        conf = confs.items().front();
    }  // hung up before the stop (see startProgram)
    QCOMPARE(conf.zones_size(), listed);
    const auto bundle = devservice::demo::assetFiles();
    // Sets drop duplicates, so comparing their size with `listed` also proves that the zone ids
    // are unique. Equal sets then mean that each zone has at least one node and that no node names
    // an unlisted zone.
    std::set<std::string> ids;
    std::set<std::string> withNodes;
    for (const types::Zone& zone : conf.zones()) {
        ids.insert(zone.id());
        // The flag field is a file name relative to img/flag/. A zone added by --zones must use
        // one the bundle has as well, or the client would ask for a picture that does not exist.
        QVERIFY(bundle.count(QStringLiteral("img/flag/") + QString::fromStdString(zone.flag())));
    }
    for (const types::Node& node : conf.nodes()) {
        withNodes.insert(node.zone());
    }
    QCOMPARE(int(ids.size()), listed);
    QVERIFY(withNodes == ids);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

void DevServiceTest::programOffersAnUpdateOnlyWhenAsked() {
    QFETCH(bool, offer);
    QTemporaryDir data;
    QProcess program;
    // The download's progress comes quickly: what counts here is the package it leaves.
    QStringList arguments{QStringLiteral("--quiet"), QStringLiteral("--download-step"),
                          QStringLiteral("2")};
    if (offer) {
        arguments << QStringLiteral("--offer-update");
    }
    const int port = startProgram(program, data.path(), arguments);
    QVERIFY(port > 0);
    {
        Connection c = connectTo(port);
        types::AppInfo info;
        QVERIFY(c.stub->GetAppInfo(context().get(), Empty(), &info).ok());
        StreamReader<types::AppVersion> versions(
            [&](grpc::ClientContext* ctx) { return c.stub->WatchAppVersion(ctx, Empty()); });
        QVERIFY(waitUntil([&] { return versions.count() >= 1; }));
        const types::AppVersion published = versions.items().front();
        // GetAppInfo tells the installed version and WatchAppVersion the published one. The option
        // moves just the second: 1.0.0 against 1.1.0 with it, 1.0.0 on both sides without it.
        QCOMPARE(info.app().version().main(), std::string("1.0.0"));
        QCOMPARE(published.windows().version(), std::string(offer ? "1.1.0" : "1.0.0"));

        types::AppVersion::Package package;
        package.set_hash(published.windows().package().hash());
        // The request names the package by its hash alone. The plain start has a package to
        // download too, so the rest of the test holds for both rows.
        StreamReader<api::DownloadApp::Response> download(
            [&](grpc::ClientContext* ctx) { return c.stub->DownloadApp(ctx, package); });
        // The service ends this stream itself after the last step. Wait for done() before looking
        // at status(), which answers a default-constructed OK until the call has finished.
        QVERIFY(waitUntil([&] { return download.done(); }, 10000));
        QVERIFY(download.status().ok());
        QFile kept(data.filePath(
            QStringLiteral("update/%1.deb").arg(QString::fromStdString(package.hash()))));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The file's name merely claims a hash, so the content is hashed again: a file with the
        // right name and other bytes fails here.
        QCOMPARE(QCryptographicHash::hash(kept.readAll(), QCryptographicHash::Sha256).toHex(),
                 QByteArray::fromStdString(package.hash()));
    }
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    qunsetenv("ZENT_CLIENT_P12");
    qunsetenv("ZENT_ROOT_P12");
}

// ---- the fixture's hooks

void DevServiceTest::recordsEveryRequest() {
    ServiceFixture service;
    Connection c = connectTo(service.port());
    Empty none;
    api::Login::Request login;
    login.set_name("first");
    // The replies are ignored, since the test is about what the service records and not about how
    // it answers.
    c.stub->Login(context().get(), login, &none);
    getPrefs(*c.stub);
    login.set_name("second");
    c.stub->Login(context().get(), login, &none);

    // The record keeps the order of arrival across methods and keeps repeats. The calls are
    // synchronous, one after the other, so this order is fixed.
    QCOMPARE(service.calls(), (QStringList{QStringLiteral("Login"), QStringLiteral("GetPrefs"),
                                           QStringLiteral("Login")}));
    QCOMPARE(service.callCount(QStringLiteral("Login")), 2);
    // Just the Login requests come back, typed and in call order, so index 1 is the third call of
    // the test.
    const auto requests = service.requests<api::Login::Request>(QStringLiteral("Login"));
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).name(), std::string("first"));
    QCOMPARE(requests.at(1).name(), std::string("second"));
    service.clearCalls();
    QVERIFY(service.calls().isEmpty());
}

void DevServiceTest::failsAsInjected_data() {
    // `times` goes to failNext unchanged. With 2, calls 0 and 1 of the loop fail and calls 2 to 4
    // succeed; with -1 the failure does not wear off, so all five fail.
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("failing");  // how many of five calls fail
    QTest::newRow("next call") << 1 << 1;
    QTest::newRow("next two calls") << 2 << 2;
    QTest::newRow("until cleared") << -1 << 5;
}

void DevServiceTest::failsAsInjected() {
    QFETCH(int, times);
    QFETCH(int, failing);
    ServiceFixture service;
    Connection c = connectTo(service.port());
    service.failNext(QStringLiteral("GetPrefs"), 9, QStringLiteral("any text at all"), times);
    for (int i = 0; i < 5; ++i) {
        const grpc::Status status = getPrefs(*c.stub);
        if (i < failing) {
            QCOMPARE(int(status.error_code()), 9);
            QCOMPARE(status.error_message(), std::string("any text at all"));
        } else {
            QVERIFY(status.ok());
        }
    }
    // Ends the failure of the "until cleared" row. In the counted rows it is used up already, and
    // clearing must do no harm there.
    service.clearFailures();
    QVERIFY(getPrefs(*c.stub).ok());

    // A stream fails when it opens.
    service.failNext(QStringLiteral("WatchUser"), 14, QStringLiteral("stream refused"));
    StreamReader<types::User> user(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchUser(ctx, Empty()); });
    // On a refused stream the first Read() answers false, so the reader goes straight to Finish():
    // the count stays 0 and the status carries the injected code and text.
    QVERIFY(waitUntil([&] { return user.done(); }));
    QCOMPARE(int(user.status().error_code()), 14);
    QCOMPARE(user.status().error_message(), std::string("stream refused"));
    QCOMPARE(user.count(), size_t(0));
}

void DevServiceTest::holdsRepliesUntilReleased() {
    ServiceFixture service;
    Connection c = connectTo(service.port());
    service.hold(QStringLiteral("GetPrefs"));
    // Atomic, because the call's thread writes it while this one polls it. `status` is a plain
    // object and is read after the join alone.
    std::atomic<bool> answered = false;
    grpc::Status status;
    // The stub blocks until the release, or until its deadline of 5 seconds, so the call needs a
    // thread of its own. A jthread joins when it is destroyed, which covers the early returns of
    // QVERIFY; it is declared after the variables it writes, so they outlive it.
    std::jthread call([&] {
        status = getPrefs(*c.stub);
        answered = true;
    });
    // A call is recorded on arrival, before it is held. Waiting for the record makes sure that the
    // pause below measures the hold and not the time to connect.
    QVERIFY(waitUntil([&] { return service.callCount(QStringLiteral("GetPrefs")) == 1; }));
    // The request is already with the service, so one that ignored the hold would have answered by
    // the end of this pause. The pause stays far below the call's deadline of 5 seconds.
    QTest::qWait(150);
    QVERIFY(!answered);
    service.release(QStringLiteral("GetPrefs"));
    QVERIFY(waitUntil([&] { return answered.load(); }));
    call.join();
    QVERIFY(status.ok());

    // A held failure arrives at release; a held stream opens then.
    service.hold(QStringLiteral("GetPrefs"));
    service.hold(QStringLiteral("WatchPrefs"));
    service.failNext(QStringLiteral("GetPrefs"), 5, QStringLiteral("gone"));
    // `status` is written again by another thread, which is fine because the first one was joined
    // above.
    std::jthread failing([&] { status = getPrefs(*c.stub); });
    StreamReader<config::Prefs> prefs(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchPrefs(ctx, Empty()); });
    QVERIFY(waitUntil([&] { return service.callCount(QStringLiteral("WatchPrefs")) == 1; }));
    // The call is recorded but the stream is not open: openStreams() leaves out a stream that is
    // still held. After the release below it counts 1.
    QCOMPARE(service.openStreams(QStringLiteral("WatchPrefs")), 0);
    service.release(QStringLiteral("GetPrefs"));
    failing.join();
    QCOMPARE(int(status.error_code()), 5);
    service.release(QStringLiteral("WatchPrefs"));
    // The stream opens with the current prefs as its first message, so one item shows that it
    // really runs.
    QVERIFY(waitUntil([&] { return prefs.count() == 1; }));
    QCOMPARE(service.openStreams(QStringLiteral("WatchPrefs")), 1);
}

void DevServiceTest::drivesStreams() {
    ServiceFixture service;
    Connection c = connectTo(service.port());
    StreamReader<api::TunnelStatus> first(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchTunnelStatus(ctx, Empty()); });
    StreamReader<api::TunnelStatus> second(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchTunnelStatus(ctx, Empty()); });
    // Both streams must be open before anything is pushed. One that opened later would miss the
    // push, and its count would not reach 2.
    QVERIFY(
        waitUntil([&] { return service.openStreams(QStringLiteral("WatchTunnelStatus")) == 2; }));
    QVERIFY(waitUntil([&] { return first.count() == 1 && second.count() == 1; }));  // current

    api::TunnelStatus pushed;
    pushed.set_state(api::RUNNING);
    pushed.set_select_reason(api::Failure);
    service.push(QStringLiteral("WatchTunnelStatus"), pushed);
    service.push(QStringLiteral("WatchTunnelStatus"), Empty());  // another type: not sent
    QVERIFY(waitUntil([&] { return first.count() == 2 && second.count() == 2; }));
    QCOMPARE(first.items().back().select_reason(), api::Failure);

    service.endStreams(QStringLiteral("WatchTunnelStatus"));
    QVERIFY(waitUntil([&] { return first.done() && second.done(); }));
    QVERIFY(first.status().ok());
    // Counted again after the end of the stream, when nothing more can arrive: had the Empty been
    // sent as a message, this would be 3.
    QCOMPARE(first.count(), size_t(2));
    QVERIFY(
        waitUntil([&] { return service.openStreams(QStringLiteral("WatchTunnelStatus")) == 0; }));

    // Failing with any status; a quiet stream sends only what is pushed.
    service.setQuiet(QStringLiteral("WatchUser"));
    StreamReader<types::User> user(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchUser(ctx, Empty()); });
    QVERIFY(waitUntil([&] { return service.openStreams(QStringLiteral("WatchUser")) == 1; }));
    types::User someone;
    someone.set_user_id("77");
    service.push(QStringLiteral("WatchUser"), someone);
    // The failure follows the push at once and must not overtake it: the reader has to receive
    // user 77 and then the status.
    service.failStreams(QStringLiteral("WatchUser"), 13, QStringLiteral("broken pipe"));
    QVERIFY(waitUntil([&] { return user.done(); }));
    QCOMPARE(user.count(), size_t(1));
    QCOMPARE(user.items().front().user_id(), std::string("77"));
    QCOMPARE(int(user.status().error_code()), 13);
    QCOMPARE(user.status().error_message(), std::string("broken pipe"));
}

void DevServiceTest::restartsOnANewPort() {
    ServiceFixture service;
    const int oldPort = service.port();
    Connection old = connectTo(oldPort);
    // A watch left open across the restart shows what a connected client sees: UNAVAILABLE, and
    // not the OK of a stream that endStreams() closed.
    StreamReader<config::Prefs> prefs(
        [&](grpc::ClientContext* ctx) { return old.stub->WatchPrefs(ctx, Empty()); });
    QVERIFY(waitUntil([&] { return prefs.count() == 1; }));
    service.state().setNetworkUp(false);  // the state outlives the server

    service.restartOnNewPort();
    QVERIFY(service.port() != oldPort);
    QFile file(service.portFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The port file has to follow the restart, since a client that reads it would otherwise dial
    // the old port.
    QCOMPARE(file.readAll().toInt(), service.port());
    QVERIFY(waitUntil([&] { return prefs.done(); }));
    QCOMPARE(int(prefs.status().error_code()), int(grpc::StatusCode::UNAVAILABLE));

    // A channel stays bound to the address it was made for, where nothing listens any more.
    // Reaching the service again takes a new channel, as `fresh` shows.
    QCOMPARE(int(getPrefs(*old.stub).error_code()), int(grpc::StatusCode::UNAVAILABLE));
    Connection fresh = connectTo(service.port());
    Empty none;
    // The network was taken down before the restart. That WaitAppInit is refused by the new server
    // proves that it works on the same state.
    QCOMPARE(int(fresh.stub->WaitAppInit(context().get(), Empty(), &none).error_code()),
             int(grpc::StatusCode::FAILED_PRECONDITION));
}

void DevServiceTest::stopRefusesCalls() {
    // Built with false, the service answers on its port but writes no port file, although the
    // folder for it exists.
    ServiceFixture service(false);
    QVERIFY(!QFile::exists(service.portFilePath()));
    QVERIFY(QFileInfo(service.portFilePath()).dir().exists());
    Connection c = connectTo(service.port());
    QVERIFY(getPrefs(*c.stub).ok());
    service.hold(QStringLiteral("GetPrefs"));
    grpc::Status held;
    std::jthread call([&] { held = getPrefs(*c.stub); });
    // Two, because the call made before the hold was recorded as well.
    QVERIFY(waitUntil([&] { return service.callCount(QStringLiteral("GetPrefs")) == 2; }));
    service.stop();  // a held call does not keep the server alive
    // `held` is written by the other thread, so it may be read after the join and not before.
    call.join();
    QCOMPARE(int(held.error_code()), int(grpc::StatusCode::UNAVAILABLE));
    // The connection object remains usable after the stop; with no server to reach, the channel
    // itself answers the call.
    QCOMPARE(int(getPrefs(*c.stub).error_code()), int(grpc::StatusCode::UNAVAILABLE));
}

// ---- demo behaviour

void DevServiceTest::tunnelGoesThroughItsStates() {
    ServiceFixture service;
    briskSteps(service);
    Connection c = connectTo(service.port());
    StreamReader<api::TunnelStatus> status(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchTunnelStatus(ctx, Empty()); });
    QVERIFY(waitUntil([&] { return status.count() == 1; }));
    Empty none;
    QVERIFY(c.stub->StartTunnel(context().get(), Empty(), &none).ok());
    // A command adds two states: the initial STOPPED makes 1, STARTING and RUNNING make 3,
    // STOPPING and STOPPED make 5. The stop is sent after RUNNING has arrived, as a stop during
    // STARTING could give another sequence.
    QVERIFY(waitUntil([&] { return status.count() == 3; }));
    QVERIFY(c.stub->StopTunnel(context().get(), Empty(), &none).ok());
    QVERIFY(waitUntil([&] { return status.count() == 5; }));

    // items() copies the list under the reader's lock, so one copy is taken and the indexes below
    // refer to the same snapshot.
    const auto items = status.items();
    const std::vector<api::State> states = {api::STOPPED, api::STARTING, api::RUNNING,
                                            api::STOPPING, api::STOPPED};
    for (size_t i = 0; i < states.size(); ++i) {
        QCOMPARE(items[i].state(), states[i]);
    }
    // The node is present with RUNNING and gone again in the final STOPPED. A client cannot learn
    // it from STARTING, which comes without one.
    QVERIFY(!items[1].has_node_active());
    // The fastest node a non-SVIP user may use.
    QCOMPARE(items[2].node_active().value(), std::string("jp-tyo-01"));
    QVERIFY(!items[4].has_node_active());
}

void DevServiceTest::prefsFollowTheFieldMask() {
    ServiceFixture service;
    briskSteps(service);
    Connection c = connectTo(service.port());
    StreamReader<config::Prefs> prefs(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchPrefs(ctx, Empty()); });
    QVERIFY(waitUntil([&] { return prefs.count() == 1; }));

    // The zone write carries the routing rule too, but only the zone is named.
    api::SetPrefs::Request write;
    write.mutable_prefs()->mutable_user()->mutable_zone_selected()->set_value("sg");
    write.mutable_prefs()->mutable_user()->set_routing_rule(config::FULL);
    write.mutable_prefs()->mutable_internal()->set_captcha(true);
    // The mask alone decides what is stored. FULL and the captcha flag travel in the message but
    // are not named, so the echo must still show AUTO and false.
    write.mutable_update_mask()->add_paths("user.zone_selected");
    Empty none;
    QVERIFY(c.stub->SetPrefs(context().get(), write, &none).ok());
    QVERIFY(waitUntil([&] { return prefs.count() == 2; }));
    config::Prefs echoed = prefs.items().back();
    QCOMPARE(echoed.user().zone_selected().value(), std::string("sg"));
    QCOMPARE(echoed.user().routing_rule(), config::AUTO);
    QVERIFY(!echoed.internal().captcha());

    api::SetPrefs::Request debug;
    debug.mutable_prefs()->mutable_internal()->set_debug_ui(true);
    debug.mutable_prefs()->mutable_internal()->set_request_model(config::ONLY_DNS);
    debug.mutable_update_mask()->add_paths("internal.debug_ui");
    debug.mutable_update_mask()->add_paths("internal.request_model");
    QVERIFY(c.stub->SetPrefs(context().get(), debug, &none).ok());
    // A write is echoed once, however many fields it names: this one has two paths and the count
    // goes from 2 to 3.
    QVERIFY(waitUntil([&] { return prefs.count() == 3; }));
    echoed = prefs.items().back();
    QVERIFY(echoed.internal().debug_ui());
    QCOMPARE(echoed.internal().request_model(), config::ONLY_DNS);
    // The zone of the first write survives a later write that does not name it.
    QCOMPARE(echoed.user().zone_selected().value(), std::string("sg"));

    api::SetPrefs::Request bad;
    bad.mutable_update_mask()->add_paths("user.no_such_field");
    QCOMPARE(int(c.stub->SetPrefs(context().get(), bad, &none).error_code()),
             int(grpc::StatusCode::INVALID_ARGUMENT));
    config::Prefs stored;
    QVERIFY(getPrefs(*c.stub, &stored).ok());
    // Comparing the serialised messages covers all fields at once, so a refused write that had
    // been applied in part would show.
    QCOMPARE(stored.SerializeAsString(), echoed.SerializeAsString());

    // The tunnel comes up in the chosen zone.
    QVERIFY(c.stub->StartTunnel(context().get(), Empty(), &none).ok());
    // No status stream is open in this test, so the state is polled directly through the fixture.
    QVERIFY(waitUntil([&] { return service.state().tunnelStatus().state() == api::RUNNING; }));
    QCOMPARE(service.state().tunnelStatus().node_active().value(), std::string("sg-sin-01"));
}

void DevServiceTest::signInRefusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // `attempts` is how often the same login is sent, and `word` is the refusal expected for the
    // last one. The count changes the answer: one wrong password for the member gives
    // password_incorrect, five give login_password_max_try.
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("word");
    QTest::newRow("wrong password") << "member@example.com"
                                    << "wrong-pass" << 1 << "password_incorrect";
    QTest::newRow("unknown account") << "nobody@example.com"
                                     << "right-pass" << 1 << "user_not_found";
    QTest::newRow("five wrong passwords") << "member@example.com"
                                          << "wrong-pass" << 5 << "login_password_max_try";
    QTest::newRow("device limit") << "full@example.com"
                                  << "right-pass" << 1 << "user_device_binding_max_num";
    QTest::newRow("deleted account") << "gone@example.com"
                                     << "right-pass" << 1 << "user_deleted";
    QTest::newRow("guest without password") << "20250001"
                                            << "right-pass" << 1 << "password_incorrect";
}

void DevServiceTest::signInRefusals() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, attempts);
    QFETCH(QString, word);
    ServiceFixture service;
    addMember(service, QStringLiteral("member@example.com"), QStringLiteral("right-pass"));
    types::AppInfo::Dev phone;
    phone.set_id("phone-1");
    phone.mutable_android()->set_model("Pixel");
    // This account allows one device and already has the phone bound. The device the test signs in
    // from would be the second, so even the right password is refused.
    addMember(service, QStringLiteral("full@example.com"), QStringLiteral("right-pass"), 1,
              {phone});
    const QString gone =
        addMember(service, QStringLiteral("gone@example.com"), QStringLiteral("right-pass"));
    // The id was returned by addMember just above, so the lookup has a result. The account is
    // changed as a copy and takes effect with updateAccount().
    types::User deleted = *service.state().account(gone);
    deleted.set_state(types::DELETED);
    service.state().updateAccount(deleted);
    const types::User guest = service.state().currentUser();

    if (name == QLatin1String("<guest>")) {
        name = QString::fromStdString(guest.user_id());
    }
    Connection c = connectTo(service.port());
    api::Login::Request login;
    login.set_name(name.toStdString());
    login.set_password(sha1(password).toStdString());
    Empty none;
    grpc::Status status;
    for (int i = 0; i < attempts; ++i) {
        // Just the last status survives the loop, so in the row of five the word checked is that
        // of the fifth reply. The earlier refusals are not compared.
        status = c.stub->Login(context().get(), login, &none);
    }
    QVERIFY(!status.ok());
    QCOMPARE(refusal(status), word);
    // A refused login must not sign the current user out: it is still the guest that was there
    // before the attempts.
    QCOMPARE(service.state().currentUser().user_id(), guest.user_id());
}

void DevServiceTest::signInDeliversTheUser() {
    ServiceFixture service;
    // Stored with capitals and signed in below in lower case, so the lookup of the address has to
    // ignore case.
    const QString id =
        addMember(service, QStringLiteral("Member@Example.com"), QStringLiteral("right-pass"));
    Connection c = connectTo(service.port());
    StreamReader<types::User> user(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchUser(ctx, Empty()); });
    QVERIFY(waitUntil([&] { return user.count() == 1; }));
    QCOMPARE(user.items().front().state(), types::INITED);  // the guest of a first start

    api::Login::Request login;
    login.set_name("member@example.com");
    login.set_password(sha1(QStringLiteral("right-pass")).toStdString());
    Empty none;
    QVERIFY(c.stub->Login(context().get(), login, &none).ok());
    QVERIFY(waitUntil([&] { return user.count() == 2; }));
    // The Login reply is Empty. The user arrives on the watch stream, which is where a client has
    // to take it from.
    QCOMPARE(QString::fromStdString(user.items().back().user_id()), id);
    api::GetUserDevices::Response devices;
    QVERIFY(c.stub->GetUserDevices(context().get(), Empty(), &devices).ok());
    QCOMPARE(devices.devs_size(), 1);  // this device is bound now

    api::GetUser::Request refresh;
    // A forced refresh also answers with Empty and sends the user on the stream again, although
    // nothing about it has changed: that is the third message.
    refresh.set_force(true);
    QVERIFY(c.stub->GetUser(context().get(), refresh, &none).ok());
    QVERIFY(waitUntil([&] { return user.count() == 3; }));

    QVERIFY(c.stub->Logout(context().get(), Empty(), &none).ok());
    QVERIFY(waitUntil([&] { return user.count() == 4; }));
    // Signing out does not end the stream. It sends a user without an id, which a client has to
    // read as nobody being signed in.
    QVERIFY(user.items().back().user_id().empty());
}

void DevServiceTest::registrationAndBinding() {
    ServiceFixture service;
    addMember(service, QStringLiteral("taken@example.com"), QStringLiteral("right-pass"));
    Connection c = connectTo(service.port());
    Empty none;
    const types::User guest = service.state().currentUser();

    // The refusals are tried first, with one wrong field at a time: an address that is taken, then
    // a free address with an unknown referrer. The request succeeds once the code is cleared, so
    // neither refusal may have bound the guest halfway.
    api::UserBind::Request bind;
    bind.set_user_id(guest.user_id());
    bind.set_password(sha1(QStringLiteral("new-password")).toStdString());
    bind.set_email("taken@example.com");
    grpc::Status status = c.stub->UserBind(context().get(), bind, &none);
    QCOMPARE(refusal(status), QStringLiteral("already_registered"));
    bind.set_email("guest@example.com");
    bind.set_refer_code("999");
    status = c.stub->UserBind(context().get(), bind, &none);
    QCOMPARE(refusal(status), QStringLiteral("invalid_ref_userId"));
    bind.clear_refer_code();
    QVERIFY(c.stub->UserBind(context().get(), bind, &none).ok());
    const types::User bound = service.state().currentUser();
    QCOMPARE(bound.user_id(), guest.user_id());  // the guest keeps its id
    QCOMPARE(bound.state(), types::ENABLE);

    // The new password signs in; a registration makes a new current account.
    QVERIFY(c.stub->Logout(context().get(), Empty(), &none).ok());
    api::CreateUser::Request create;
    create.set_email("taken@example.com");
    create.set_password(sha1(QStringLiteral("another-pass")).toStdString());
    status = c.stub->CreateUser(context().get(), create, &none);
    QCOMPARE(refusal(status), QStringLiteral("already_registered"));
    create.set_email("");
    QVERIFY(c.stub->CreateUser(context().get(), create, &none).ok());
    const types::User created = service.state().currentUser();
    // Registering makes a new account with an id of its own, whereas UserBind above turned the
    // guest into a full account under its old id.
    QVERIFY(!created.user_id().empty() && created.user_id() != guest.user_id());

    api::Login::Request login;
    login.set_name("guest@example.com");
    login.set_password(sha1(QStringLiteral("new-password")).toStdString());
    // The bound guest signs in with the password given to UserBind while the newly registered
    // account is still the current one, so Login also switches between accounts.
    QVERIFY(c.stub->Login(context().get(), login, &none).ok());

    // A reset by mail replaces the password.
    api::ResetPassword::Request reset;
    reset.set_email("guest@example.com");
    QVERIFY(c.stub->ResetPassword(context().get(), reset, &none).ok());
    // The reply to ResetPassword is Empty and does not give the code away. The test takes it from
    // the state and then checks that the mail holds the same one.
    const QString code = service.state().lastResetCode(QStringLiteral("guest@example.com"));
    QCOMPARE(code.size(), 8);
    QFile outbox(QDir(service.dataDir()).filePath(QStringLiteral("mail/outbox.txt")));
    QVERIFY(outbox.open(QIODevice::ReadOnly));
    QVERIFY(outbox.readAll().contains(code.toLatin1()));  // the "mail", readable by its owner only
    QCOMPARE(outbox.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    api::UpdatePassword::Request update;
    update.set_new_password(sha1(QStringLiteral("third-pass")).toStdString());
    // Picks a code that is certain to be wrong: should the real one happen to be eight zeros,
    // eight ones are sent instead.
    update.set_reset_id("00000000" == code ? "11111111" : "00000000");
    QCOMPARE(refusal(c.stub->UpdatePassword(context().get(), update, &none)),
             QStringLiteral("invalid_reset_id"));
    // A wrong guess must not use the code up. The same request is sent again with the reset id
    // alone changed, and it has to succeed.
    update.set_reset_id(code.toStdString());
    QVERIFY(c.stub->UpdatePassword(context().get(), update, &none).ok());
    // An accepted update proves little by itself; signing in with the third password shows that it
    // was really stored.
    login.set_password(sha1(QStringLiteral("third-pass")).toStdString());
    QVERIFY(c.stub->Login(context().get(), login, &none).ok());
    reset.set_email("not an address");
    QCOMPARE(refusal(c.stub->ResetPassword(context().get(), reset, &none)),
             QStringLiteral("invalid_email"));
}

void DevServiceTest::orderCompletesAndUpgradesTheUser() {
    ServiceFixture service;
    const QString id =
        addMember(service, QStringLiteral("buyer@example.com"), QStringLiteral("right-pass"));
    // Must precede the stream, so that its first message is the buyer and not the guest.
    service.state().setCurrentUser(id);
    Connection c = connectTo(service.port());
    StreamReader<types::User> user(
        [&](grpc::ClientContext* ctx) { return c.stub->WatchUser(ctx, Empty()); });
    QVERIFY(waitUntil([&] { return user.count() == 1; }));
    QCOMPARE(user.items().front().product_level(), types::COMBO_A);

    api::GetProducts::Request ask;
    ask.set_language("ZHS");
    ask.set_product_unit(api::All);
    api::GetProducts::Response products;
    QVERIFY(c.stub->GetProducts(context().get(), ask, &products).ok());
    // A lower bound, so the demo may gain plans without breaking the test. The ids 2 and 5 ordered
    // below have to stay, though.
    QVERIFY(products.products_size() >= 4);
    api::GetPaymentMethods::Request methodsAsk;
    methodsAsk.set_maxmethodnumber(9);
    api::GetPaymentMethods::Response methods;
    QVERIFY(c.stub->GetPaymentMethods(context().get(), methodsAsk, &methods).ok());
    // The position matters: the vendor used for the card order below has to come first.
    QCOMPARE(methods.pay_gathers(0).order_vendor(), types::STRIPE);

    // The monthly plan by card: a secret for the checkout page, no pay URL.
    api::CreateOrder::Request create;
    create.set_product_id(2);
    create.set_pay_method(types::CARD);
    create.set_order_vendor(types::STRIPE);
    // The request's currency field holds a code and a word after a comma; the order that comes
    // back names the code alone.
    create.set_currency("USD,discount");
    types::Order order;
    QVERIFY(c.stub->CreateOrder(context().get(), create, &order).ok());
    QCOMPARE(order.state(), types::PAYING);
    QCOMPARE(order.price().amount(), 9.99);
    QCOMPARE(order.price().currency(), std::string("USD"));
    QVERIFY(!order.payment_secret().empty());
    QVERIFY(order.pay_url().empty());

    // The service completes the order by itself after its delay, and the raised user on the stream
    // is the sign of it. GetOrder must answer COMPLETED from then on, so it is asked after this
    // wait.
    QVERIFY(waitUntil([&] { return user.count() == 2; }));
    const types::User paid = user.items().back();
    QCOMPARE(paid.product_level(), types::COMBO_B);
    // 29 * 86400 is 2,505,600 seconds. The bound lies one day under a 30-day month, so the time
    // that has passed since the payment does not matter.
    QVERIFY(paid.expire_time() > QDateTime::currentSecsSinceEpoch() + 29 * 86400);
    api::GetOrder::Request lookup;
    lookup.set_order_id(order.id());
    types::Order completed;
    QVERIFY(c.stub->GetOrder(context().get(), lookup, &completed).ok());
    QCOMPARE(completed.state(), types::COMPLETED);
    api::GetOrders::Request history;
    history.set_state(types::COMPLETED);
    api::GetOrders::Response orders;
    QVERIFY(c.stub->GetOrders(context().get(), history, &orders).ok());
    QCOMPARE(orders.orders_size(), 1);

    // Another account never sees the order (it carries the payment's secret).
    Empty none;
    QVERIFY(c.stub->Logout(context().get(), Empty(), &none).ok());
    // The same lookup succeeded a moment ago, so the refusal depends on who asks and not on the
    // id. Here nobody is signed in.
    QCOMPARE(int(c.stub->GetOrder(context().get(), lookup, &completed).error_code()),
             int(grpc::StatusCode::NOT_FOUND));

    // The yearly plan is on discount (20 %) in its window: 79.99 -> 63.99, in RMB too.
    service.state().setCurrentUser(id);
    create.set_product_id(5);
    create.set_pay_method(types::ALI);
    create.set_order_vendor(types::DALIZF);
    create.set_currency("RMB,discount");
    QVERIFY(c.stub->CreateOrder(context().get(), create, &order).ok());
    QCOMPARE(order.price().amount(), 438.4);
    // The reverse of the card order: this vendor is paid at a URL, so the order has one and
    // carries no secret.
    QVERIFY(order.payment_secret().empty());
    QVERIFY(!order.pay_url().empty());
}

namespace {

// One HTTP/1.1 exchange with the checkout page: the status line's code and the body.
std::pair<int, QByteArray> http(quint16 port, const QByteArray& method, const QByteArray& target,
                                const QByteArray& body = {}) {
    // The socket is driven by blocking waits, which run no event loop on the test's thread. The
    // page lives in the same process, so it has to answer from another thread or these waits would
    // time out.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000)) {
        // 0 is no HTTP status, so a failed connection cannot match a code that a test expects.
        return {0, {}};
    }
    // The blank line that ends the headers is sent with or without a body. The type and the length
    // are added for a body alone; without the length the server could not tell where the form data
    // ends.
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                 (body.isEmpty() ? QByteArray()
                                 : "Content-Type: application/x-www-form-urlencoded\r\n"
                                   "Content-Length: " +
                                       QByteArray::number(body.size()) + "\r\n") +
                 "\r\n" + body);
    QByteArray reply;
    // The server closing the connection marks the end of the reply, as its headers are not parsed
    // for a length. A connection kept open would cost the 5 seconds of the last wait.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) {
        reply += socket.readAll();
    }
    // Bytes that came in together with the disconnect are still buffered when the loop ends.
    reply += socket.readAll();
    // The code follows the nine characters "HTTP/1.1 ": for "HTTP/1.1 200 OK", mid(9, 3) is "200".
    // An empty reply gives 0.
    const int code = reply.mid(9, 3).toInt();
    return {code, reply.mid(reply.indexOf("\r\n\r\n") + 4)};
}

}  // namespace

// The demo's checkout page: an order is paid only by the button of a checkout that was opened;
// an order whose checkout never opened stays PAYING, whatever the completion delay says.
void DevServiceTest::checkoutPagePaysOnlyAnOpenedCheckout() {
    QTemporaryDir dir;
    devservice::Timing timing;
    // With no delay, an order the page did not control would be COMPLETED at once. The PAYING
    // checks below therefore prove that payOnCheckout overrides the delay.
    timing.orderCompleteMs = 0;  // without the page, paid at once
    devservice::DevServiceState::Options options{dir.path(), timing};
    options.payOnCheckout = true;
    // No gRPC server runs here. The test creates orders on the state directly, and the page works
    // on the same object through the shared pointer.
    auto state = std::make_shared<devservice::DevServiceState>(options);
    types::User buyer;
    buyer.set_email("buyer@example.com");
    buyer.set_state(types::ENABLE);
    state->setCurrentUser(state->addAccount(buyer, sha1(QStringLiteral("right-pass"))));
    devservice::CheckoutPage page(state);
    QString error;
    // Port 0 lets the system choose a free port, which port() and base() tell afterwards.
    QVERIFY2(page.start(0, &error), qPrintable(error));
    QCOMPARE(page.base(), QStringLiteral("http://127.0.0.1:%1").arg(page.port()));

    // Looks the order up again at each call, because `card` and `other` are filled when the order
    // is created and do not follow the payment. NONE stands for an id that is not in the list.
    const auto stateOf = [&](int64_t id) {
        for (const types::Order& order : state->orders()) {
            if (order.id() == id) {
                return order.state();
            }
        }
        return types::NONE;
    };
    api::CreateOrder::Request create;
    create.set_product_id(2);
    create.set_pay_method(types::CARD);
    create.set_order_vendor(types::STRIPE);
    create.set_currency("USD,discount");
    types::Order card;
    QVERIFY(state->createOrder(create, &card).ok());
    const QByteArray secret = QByteArray::fromStdString(card.payment_secret());
    QVERIFY(!secret.isEmpty());

    // Not opened yet: the button's request pays nothing.
    QCOMPARE(http(page.port(), "POST", "/pay", "clientsecret=" + secret).first, 409);
    QCOMPARE(stateOf(card.id()), types::PAYING);
    QCOMPARE(http(page.port(), "GET", "/vipcheckout.html?clientsecret=nothing").first, 404);

    // The client's card checkout opens the page: the amount and the button.
    const auto [shown, html] = http(page.port(), "GET",
                                    "/vipcheckout.html?amount=9.99&currency=USD&lang=en"
                                    "&clientsecret=" +
                                        secret + "&url=orlim:windows");
    QCOMPARE(shown, 200);
    QVERIFY2(html.contains("Pay 9.99 USD") && html.contains("action=\"/pay\""), html.constData());
    // Opening the page pays nothing; it merely allows the POST that follows, and that moves the
    // order to COMPLETED.
    QCOMPARE(stateOf(card.id()), types::PAYING);
    const auto [paid, thanks] = http(page.port(), "POST", "/pay", "clientsecret=" + secret);
    QCOMPARE(paid, 200);
    QCOMPARE(stateOf(card.id()), types::COMPLETED);
    // Pressing the button again is refused like a checkout that was not opened, so an order is
    // paid once.
    QCOMPARE(http(page.port(), "POST", "/pay", "clientsecret=" + secret).first, 409);

    // Another vendor's pay URL is the same page.
    create.set_pay_method(types::ALI);
    create.set_order_vendor(types::DALIZF);
    types::Order other;
    QVERIFY(state->createOrder(create, &other).ok());
    const QUrl payUrl(QString::fromStdString(other.pay_url()));
    // The port is chosen at run time, so the pay URL has to be built from the page's base and
    // cannot be a fixed text.
    QCOMPARE(payUrl.scheme() + QStringLiteral("://") + payUrl.authority(), page.base());
    // A request line takes the path and query alone. Scheme and authority are dropped, and the
    // query stays in its encoded form.
    QCOMPARE(http(page.port(), "GET", payUrl.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority))
                 .first,
             200);
    // The secret is taken out of the query and percent-encoded again for the form body, where
    // characters such as + and & have a meaning of their own.
    const QByteArray otherSecret =
        QUrl::toPercentEncoding(QUrlQuery(payUrl).queryItemValue(QStringLiteral("clientsecret")));
    QCOMPARE(http(page.port(), "POST", "/pay", "clientsecret=" + otherSecret).first, 200);
    QCOMPARE(stateOf(other.id()), types::COMPLETED);
}

void DevServiceTest::voucherRules() {
    ServiceFixture service;
    const QString id =
        addMember(service, QStringLiteral("saver@example.com"), QStringLiteral("right-pass"));
    service.state().setCurrentUser(id);
    // Replaces the whole timing, where briskSteps changes single delays. The first yearly order
    // must still be unpaid when the second one asks for the same voucher at the end of the test.
    service.state().setTiming({100, 50, 60000, 100, 20});  // orders stay unpaid
    Connection c = connectTo(service.port());
    Empty none;

    api::GetPromotions::Request ask;
    ask.set_language("zht");
    api::GetPromotions::Response promotions;
    QVERIFY(c.stub->GetPromotions(context().get(), ask, &promotions).ok());
    // The title follows the language of the request; this is the traditional Chinese text.
    QCOMPARE(promotions.promotions(0).title(), std::string("新人優惠券"));

    api::ClaimPromotion::Request claim;
    claim.set_promote_id(102);  // for the yearly plan only
    QVERIFY(c.stub->ClaimPromotion(context().get(), claim, &none).ok());
    // A promotion can be claimed once. The identical second request is refused, and the list below
    // holds one voucher and not two.
    QCOMPARE(refusal(c.stub->ClaimPromotion(context().get(), claim, &none)),
             QStringLiteral("already_claimed"));
    api::GetUserPromotions::Response mine;
    QVERIFY(c.stub->GetUserPromotions(context().get(), Empty(), &mine).ok());
    QCOMPARE(mine.promotions_size(), 1);
    // An order refers to the voucher by the voucher's own id and not by the promotion's 102, so
    // the id has to be taken from the user's list.
    const types::UserPromotion voucher = mine.promotions(0);
    QCOMPARE(voucher.extends().at("promotion_code"), std::string("P102"));
    QCOMPARE(voucher.extends().at("products"), std::string("12mf2m"));

    api::CreateOrder::Request create;
    create.set_pay_method(types::CARD);
    create.set_order_vendor(types::STRIPE);
    create.set_currency("USD,discount");
    create.set_voucher_id(voucher.id());
    create.set_product_id(2);  // monthly: the voucher does not apply
    types::Order order;
    // The refused order must leave the voucher free, because the yearly order right after it uses
    // the same one.
    QCOMPARE(refusal(c.stub->CreateOrder(context().get(), create, &order)),
             QStringLiteral("invalid_voucher"));
    create.set_product_id(5);
    QVERIFY(c.stub->CreateOrder(context().get(), create, &order).ok());
    // The order of the two reductions matters: 79.99 less 20 % is 63.99, and less 8 that is 55.99.
    // Taking the 8 off first would give 57.59.
    QCOMPARE(order.price().amount(), 55.99);  // 79.99 - 20 % - 8
    // The same request once more: the voucher is bound to the order just made, so a second order
    // cannot use it.
    QCOMPARE(refusal(c.stub->CreateOrder(context().get(), create, &order)),
             QStringLiteral("inused_voucher_time_out"));

    QVERIFY(c.stub->Logout(context().get(), Empty(), &none).ok());
    // With nobody signed in, the claim fails with a status code of its own instead of the word for
    // a promotion claimed before.
    QCOMPARE(int(c.stub->ClaimPromotion(context().get(), claim, &none).error_code()),
             int(grpc::StatusCode::UNAUTHENTICATED));
}

void DevServiceTest::assetsStayInsideTheBundle() {
    ServiceFixture service;
    Connection c = connectTo(service.port());
    api::GetAssetsFile::Request ask;
    // Asking for the state's current version leaves the path as the one thing that varies between
    // the requests.
    ask.set_version(service.state().assetsVersion());
    api::GetAssetsFile::Response file;
    // The same file is asked for with either separator, and both spellings must find it.
    for (const char* path : {"img\\flag\\jp.svg", "img/flag/jp.svg"}) {
        ask.set_path(path);
        QVERIFY(c.stub->GetAssetsFile(context().get(), ask, &file).ok());
        const QString local = QDir::fromNativeSeparators(QString::fromStdString(file.path()));
        // Two prefixes are accepted because the data folder may be reached through a symbolic
        // link: the reply may hold the resolved path or the path as the fixture gives it.
        QVERIFY(local.startsWith(QDir(service.dataDir()).canonicalPath()) ||
                local.startsWith(service.dataDir()));
        QFile svg(local);
        // The reply carries a path and not the bytes, so the file must really be there for a
        // client on the same machine to open.
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().startsWith("<svg"));
    }
    // Paths that climb out, an absolute path, an unknown flag and an empty path all get the same
    // code, so the reply does not tell a forbidden path from a missing one.
    for (const char* path :
         {"../../certs/server.key", "/etc/passwd", "img/flag/../../x", "img/flag/xx.svg", ""}) {
        ask.set_path(path);
        QCOMPARE(int(c.stub->GetAssetsFile(context().get(), ask, &file).error_code()),
                 int(grpc::StatusCode::NOT_FOUND));
    }
}

void DevServiceTest::downloadReportsProgress() {
    ServiceFixture service;
    briskSteps(service);
    Connection c = connectTo(service.port());
    types::AppVersion::Package package;
    package.set_hash(service.state().appVersion().windows().package().hash());
    StreamReader<api::DownloadApp::Response> download(
        [&](grpc::ClientContext* ctx) { return c.stub->DownloadApp(ctx, package); });
    QVERIFY(waitUntil([&] { return download.done(); }));
    QVERIFY(download.status().ok());
    const auto items = download.items();
    // Eleven messages from 0 to 100 fit steps of ten with both ends included: 100 / 10 + 1 = 11.
    QCOMPARE(items.size(), size_t(11));
    QCOMPARE(items.front().percentage(), 0u);
    QCOMPARE(items.back().percentage(), 100u);

    package.set_hash("unknown");
    // The lambdas read `package` by reference on the reader's thread. Its hash may be changed here
    // because the first download has finished by now.
    StreamReader<api::DownloadApp::Response> unknown(
        [&](grpc::ClientContext* ctx) { return c.stub->DownloadApp(ctx, package); });
    QVERIFY(waitUntil([&] { return unknown.done(); }));
    QCOMPARE(int(unknown.status().error_code()), int(grpc::StatusCode::NOT_FOUND));
}

// A package of the demo's own (--update-package): published as 1.1.0 under its SHA-256, and a
// finished download leaves exactly its bytes where the client's installer takes them from.
void DevServiceTest::offeredPackageIsDownloaded() {
    ServiceFixture::Options options;
    // The test reads the package back from the data folder at its end, so the finished download
    // has to be kept.
    options.keepPackages = true;
    ServiceFixture service(options);
    briskSteps(service);
    // This merely starts like a package: "!<arch>" and a newline open an ar archive, the container
    // format of a .deb, and plain text follows. The service has to pass the bytes on without
    // looking into them.
    const QByteArray content = "!<arch>\na package of the demo's own";
    service.state().offerPackage(content);
    const types::AppVersion offered = service.state().appVersion();
    // Computed here and not taken from the service, so it checks the published hash and also gives
    // the file name expected below.
    const std::string hash =
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString();
    QCOMPARE(offered.windows().version(), std::string("1.1.0"));
    QCOMPARE(offered.windows().package().hash(), hash);
    Connection c = connectTo(service.port());
    types::AppVersion::Package package;
    package.set_hash(hash);
    StreamReader<api::DownloadApp::Response> download(
        [&](grpc::ClientContext* ctx) { return c.stub->DownloadApp(ctx, package); });
    QVERIFY(waitUntil([&] { return download.done(); }));
    QVERIFY(download.status().ok());
    QFile kept(QDir(service.dataDir())
                   .filePath(QStringLiteral("update/%1.deb").arg(QString::fromStdString(hash))));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class.
ZENT_TEST_MAIN(DevServiceTest)
#include "test_devservice.moc"
