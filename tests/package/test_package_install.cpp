// The package a user installs: CPack's .deb of this build, its control data, and its files
// unpacked into a scratch root (dpkg-deb -x, as dpkg lays them out below /), where the installed
// program is started on the offscreen platform against the stand-in service and has to come up:
// its application library loaded from the installed folder, the service reached over TLS, the
// home page's version watch answered.
#include "tests/support/sanitized.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a program to its end; its standard output, or a failure with what it said.
bool run(const QString& program, const QStringList& arguments, QByteArray* output,
         const QString& folder = QString(), int timeoutMs = 300000) {
    QProcess process;
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, arguments);
    if (!process.waitForStarted(30000) || !process.waitForFinished(timeoutMs)) {
        *output = program.toUtf8() + ": " + process.errorString().toUtf8();
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *output += process.readAllStandardError();
        return false;
    }
    return true;
}

bool stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return true;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return true;
}

}  // namespace

class PackageInstallTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    QString deb;
    QString root;  // where the package's files were unpacked, as below /

private slots:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        const QString out = scratch.filePath(QStringLiteral("out"));
        QByteArray said;
        QVERIFY2(
            run(QStringLiteral(ZENT_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                 QStringLiteral("--config"), QStringLiteral(ZENT_BUILD_DIR "/CPackConfig.cmake")},
                &said, QStringLiteral(ZENT_BUILD_DIR), 300000 * testing_support::kSlowdown),
            said.constData());
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb = QDir(out).filePath(debs.first());
        root = scratch.filePath(QStringLiteral("root"));
        QVERIFY2(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root}, &said),
                 said.constData());
    }

    // The control data: our name and version, and the Debian packages it needs by name.
    void controlNamesItsDependencies() {
        QByteArray fields;
        QVERIFY2(run(QStringLiteral("dpkg-deb"),
                     {QStringLiteral("-f"), deb, QStringLiteral("Package"),
                      QStringLiteral("Version"), QStringLiteral("Depends")},
                     &fields),
                 fields.constData());
        QVERIFY2(fields.contains("Package: zent\n"), fields.constData());
        QVERIFY2(fields.contains("Version: 1.0.0\n"), fields.constData());
        for (const char* needed : {"libqt6widgets6", "libgrpc++1.51", "libprotobuf32",
                                   "libqcoro6core0", "libssl3", "qt6-image-formats-plugins"}) {
            QVERIFY2(fields.contains(needed),
                     qPrintable(QString::fromUtf8(fields) + QStringLiteral(" lacks ") + needed));
        }
    }

    // The layout: one program folder, the command on PATH as a link into it, the desktop entry
    // and the icon where desktop environments look.
    void filesLieWhereDesktopsLook() {
        const QDir usr(QDir(root).filePath(QStringLiteral("usr")));
        const QFileInfo command(usr.filePath(QStringLiteral("bin/zent")));
        QVERIFY(command.isSymLink());
        QCOMPARE(command.symLinkTarget(), usr.filePath(QStringLiteral("lib/zent/zent")));
        for (const char* file :
             {"lib/zent/zent", "lib/zent/libqiv_manager.so", "lib/zent/zent-update-install",
              "lib/zent/data/app.so", "lib/zent/data/app_body.so", "lib/zent/data/libzent_api.so",
              "lib/zent/data/assets/icon.png", "lib/zent/data/assets/vipzone.json",
              "share/applications/zent.desktop", "share/icons/hicolor/scalable/apps/zent.svg",
              "share/icons/hicolor/128x128/apps/zent.png"}) {
            QVERIFY2(QFileInfo(usr.filePath(QString::fromLatin1(file))).isFile(), file);
        }
        for (const char* program : {"lib/zent/zent", "lib/zent/zent-update-install"}) {
            QVERIFY2(QFileInfo(usr.filePath(QString::fromLatin1(program))).isExecutable(), program);
        }
        QFile entry(usr.filePath(QStringLiteral("share/applications/zent.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        for (const char* line : {"[Desktop Entry]\n", "Type=Application\n", "Exec=zent\n",
                                 "Icon=zent\n", "Name=Zent\n"}) {
            QVERIFY2(text.contains(line), line);
        }
    }

    // The installed program, started by its command, comes up against the stand-in service.
    void installedProgramComesUp() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString data = home.filePath(QStringLiteral("service"));
        QVERIFY(QDir().mkpath(data));
        QProcess service;
        service.start(
            QStringLiteral(ZENT_DEVSERVICE),
            {QStringLiteral("--data"), data, QStringLiteral("--paid"), QStringLiteral("--quiet")});
        QVERIFY(service.waitForStarted(10000));
        const QString portFile = QDir(data).filePath(QStringLiteral("assets/rt/socks/f"));
        QVERIFY(testing_support::waitUntil([&] { return QFileInfo(portFile).size() > 0; }, 60000));

        QProcess zent;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZENT_SERVICE_DATA"), data);
        env.insert(QStringLiteral("ZENT_SERVICE_MANAGER"), QStringLiteral("process"));
        env.insert(QStringLiteral("ZENT_SERVICE_PROGRAM"), QStringLiteral(ZENT_DEVSERVICE));
        env.insert(QStringLiteral("ZENT_CLIENT_P12"),
                   QDir(data).filePath(QStringLiteral("certs/client.p12")));
        env.insert(QStringLiteral("ZENT_ROOT_P12"),
                   QDir(data).filePath(QStringLiteral("certs/root.p12")));
        env.insert(QStringLiteral("ZENT_NETTEST_START_HOST"), QStringLiteral("localhost"));
        env.insert(QStringLiteral("ZENT_NETTEST_FAILURE_HOST"), QStringLiteral("localhost"));
        // The test's own user folders: a zent of the machine's user never counts.
        for (const char* name :
             {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            env.insert(QString::fromLatin1(name), home.path());
        }
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent"));
        zent.setProcessEnvironment(env);
        zent.start(QDir(root).filePath(QStringLiteral("usr/bin/zent")), QStringList());
        QVERIFY2(zent.waitForStarted(10000), qPrintable(zent.errorString()));
        // The home page's version watch prints each version the service sends: the library was
        // loaded, the service answered over TLS and the main window's pages are up.
        QByteArray seen;
        const bool up = testing_support::waitUntil(
            [&] {
                seen += zent.readAllStandardOutput();
                return seen.contains("==========watch app version====") ||
                       zent.state() == QProcess::NotRunning;
            },
            120000);
        const bool running = zent.state() == QProcess::Running;
        QVERIFY(stop(zent));
        stop(service);
        const QByteArray errors = zent.readAllStandardError();
        QVERIFY2(up && running, (seen + errors).constData());
    }
};

ZENT_TEST_MAIN(PackageInstallTest)
#include "test_package_install.moc"
