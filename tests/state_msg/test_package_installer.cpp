// The project's installer library (libqiv_manager.so beside the program) and the update step
// over it: a package is handed to the system's package installer only when it matches the hash
// its offer named; without an installer the user is told where the checked package lies; the
// dialog closes in every ending. The system's installers are recording stand-ins on PATH.
#include "app/shared/detach.h"
#include "app/shared/qiv_manager.h"
#include "installer/install_protocol.h"
#include "tests/state_msg/upgrade_scene.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using testing_support::ConsoleCapture;
using testing_support::waitUntil;
using upgrade_test::Scene;
using Status = install_protocol::Status;

namespace {

QByteArray sha256Hex(const QByteArray& content) {
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder that stands for the system's programs: each stand-in writes its arguments, one a
// line, to <record folder>/<name>.args. PATH holds only this folder while the object lives.
class StandInInstallers {
public:
    explicit StandInInstallers(const QStringList& names) : previousPath_(qgetenv("PATH")) {
        for (const QString& name : names) {
            const QString script = bin_.filePath(name);
            const QString record = records_.filePath(name + QStringLiteral(".args"));
            writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n");
            QFile::setPermissions(
                script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", bin_.path().toUtf8());
    }
    ~StandInInstallers() { qputenv("PATH", previousPath_); }

    QString program(const QString& name) const { return bin_.filePath(name); }
    // The arguments the stand-in was started with; empty while it has not run.
    QStringList arguments(const QString& name) const {
        const QByteArray text = readFile(records_.filePath(name + QStringLiteral(".args")));
        return text.isEmpty() ? QStringList() : QString::fromUtf8(text).trimmed().split('\n');
    }
    bool ran(const QString& name) const {
        return QFile::exists(records_.filePath(name + QStringLiteral(".args")));
    }
    // Whether a stand-in is still running. A program is started detached only once it has been
    // executed, so once none runs, each one that was started has written its record.
    bool anyRunning() const {
        const QByteArray folder = bin_.path().toUtf8() + '/';
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.front().isDigit() &&
                readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(folder)) {
                return true;
            }
        }
        return false;
    }

private:
    QByteArray previousPath_;
    QTemporaryDir bin_;
    QTemporaryDir records_;
};

const QByteArray kPackage = "zent-package:a test package";

}  // namespace

class PackageInstallerTest : public QObject {
    Q_OBJECT

    QTemporaryDir cache;

private slots:
    void initTestCase() {
        // The checked copies of the update step go to the user's cache folder: here a
        // temporary one.
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        QVERIFY(QFile::exists(qiv_manager::libraryPath()));
    }

    // The library alone: what it hands to which installer, and what it refuses.
    void libraryHandsOverOnlyAMatchingPackage_data() {
        QTest::addColumn<QStringList>("installers");  // stand-ins on PATH
        QTest::addColumn<QString>("package");         // "ok", "other", "missing"
        QTest::addColumn<QString>("hash");            // "ok", "bad"
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("ran");  // the stand-in that was started, or ""
        const QStringList all = {"pkexec", "apt-get", "xdg-open"};
        QTest::newRow("pkexec and apt-get") << all << "ok"
                                            << "ok" << int(Status::handedOver) << "pkexec";
        QTest::newRow("only xdg-open") << QStringList{"xdg-open"} << "ok"
                                       << "ok" << int(Status::handedOver) << "xdg-open";
        QTest::newRow("pkexec without apt-get") << QStringList{"pkexec", "xdg-open"} << "ok"
                                                << "ok" << int(Status::handedOver) << "xdg-open";
        QTest::newRow("no installer") << QStringList() << "ok"
                                      << "ok" << int(Status::noInstaller) << "";
        QTest::newRow("another package") << all << "other"
                                         << "ok" << int(Status::hashMismatch) << "";
        QTest::newRow("no package") << all << "missing"
                                    << "ok" << int(Status::packageMissing) << "";
        QTest::newRow("not a hash") << all << "ok"
                                    << "bad" << int(Status::badRequest) << "";
    }
    void libraryHandsOverOnlyAMatchingPackage() {
        QFETCH(QStringList, installers);
        QFETCH(QString, package);
        QFETCH(QString, hash);
        QFETCH(int, status);
        QFETCH(QString, ran);
        StandInInstallers system(installers);
        QTemporaryDir work;
        const QString packagePath = work.filePath(QStringLiteral("update.deb"));
        if (package != QLatin1String("missing")) {
            QVERIFY(
                writeFile(packagePath, package == QLatin1String("ok") ? kPackage : kPackage + "!"));
        }
        const QString saveDir = work.filePath(QStringLiteral("saved"));
        const QString offered = hash == QLatin1String("ok")
                                    ? QString::fromLatin1(sha256Hex(kPackage))
                                    : QStringLiteral("../elsewhere");
        const qiv_manager::InstallOutcome outcome =
            qiv_manager::runInstall({packagePath, offered, saveDir});
        QCOMPARE(outcome.result, qiv_manager::InstallResult::ran);
        QCOMPARE(outcome.status.value_or(-1), status);
        QCOMPARE(outcome.answer, status == Status::handedOver);

        const QString copy = outcome.savedPackage;
        if (status == Status::handedOver || status == Status::noInstaller) {
            // The checked copy lies in the given folder and is the package itself.
            QCOMPARE(QFileInfo(copy).absolutePath(), QDir(saveDir).absolutePath());
            QCOMPARE(readFile(copy), kPackage);
        } else {
            QVERIFY(copy.isEmpty());
            // Nothing of a refused package is kept.
            QVERIFY(QDir(saveDir).entryList(QDir::Files).isEmpty());
        }
        if (ran == QLatin1String("pkexec")) {
            // The record appears before the stand-in has written it: awaited whole.
            QTRY_COMPARE(system.arguments(ran),
                         (QStringList{system.program(QStringLiteral("apt-get")),
                                      QStringLiteral("install"), copy}));
        } else if (ran == QLatin1String("xdg-open")) {
            QTRY_COMPARE(system.arguments(ran), QStringList{copy});
        }
        QVERIFY(waitUntil([&] { return !system.anyRunning(); }));
        for (const QString& name : installers) {
            QCOMPARE(system.ran(name), name == ran);
        }
    }

    // A second install without a new request installs nothing: one request, one install.
    void aRequestIsUsedOnce() {
        StandInInstallers system({QStringLiteral("xdg-open")});
        QTemporaryDir work;
        const QString packagePath = work.filePath(QStringLiteral("update.deb"));
        QVERIFY(writeFile(packagePath, kPackage));
        const QString hash = QString::fromLatin1(sha256Hex(kPackage));
        QCOMPARE(qiv_manager::runInstall({packagePath, hash, work.path()}).status.value_or(-1),
                 int(Status::handedOver));
        QTRY_VERIFY(system.ran(QStringLiteral("xdg-open")));
        QCOMPARE(qiv_manager::runInstall().status.value_or(-1), int(Status::noRequest));
    }

    // The update step over the library, against the service that keeps its downloads: every
    // ending closes the dialog; only a matching package reaches an installer; without one the
    // user reads where the package lies.
    void updateStepEndings_data() {
        QTest::addColumn<QStringList>("installers");
        QTest::addColumn<bool>("corrupt");   // the service delivers other bytes than offered
        QTest::addColumn<QString>("toast");  // "" none, "failed", "saved"
        QTest::newRow("handed over") << QStringList{"pkexec", "apt-get"} << false << "";
        QTest::newRow("no installer") << QStringList() << false << "saved";
        QTest::newRow("package does not match")
            << QStringList{"pkexec", "apt-get", "xdg-open"} << true << "failed";
    }
    void updateStepEndings() {
        QFETCH(QStringList, installers);
        QFETCH(bool, corrupt);
        QFETCH(QString, toast);
        ConsoleCapture console;
        testing_support::ServiceFixture::Options options;
        options.keepPackages = true;
        Scene scene(options);
        const std::string hash = sha256Hex(kPackage).toStdString();
        scene.service.state().setPackageContent(hash, corrupt ? kPackage + "!" : kPackage);
        scene.publish(upgrade_test::windowsVersion("1.1.0", hash.c_str()));
        StandInInstallers system(installers);

        scene.upgrade->localVersion.set(QStringLiteral("1.0.0"));
        detach(scene.upgrade->watchAppVersion(scene.page.get()), QStringLiteral("watch"));
        QVERIFY(waitUntil([&] { return scene.dialogShowing(); }));
        QTest::mouseClick(scene.updateButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !scene.upgrade->updating; }, 5000));
        QVERIFY(waitUntil([&] { return !scene.dialogShowing(); }));
        QVERIFY(console.contains(QStringLiteral("update instating")));

        auto* label = qobject_cast<QLabel*>(toast::ToastOverlay::current()->textToast());
        const QString shown = label != nullptr ? label->text() : QString();
        const QString saved =
            QDir(cache.path())
                .filePath(QStringLiteral("diz.irozari/Zent/update/zent-update-") +
                          QString::fromStdString(hash).left(16) + QStringLiteral(".deb"));
        if (toast.isEmpty()) {
            QCOMPARE(shown, QString());
            QTRY_VERIFY(!system.arguments(QStringLiteral("pkexec")).isEmpty());
            QTRY_COMPARE(system.arguments(QStringLiteral("pkexec")).last(), saved);
        } else if (toast == QLatin1String("saved")) {
            QVERIFY(shown.endsWith(QStringLiteral("saved at: ") + saved));
            QCOMPARE(readFile(saved), kPackage);
        } else {
            QCOMPARE(shown, QStringLiteral("Download failed. Please try again."));
            QVERIFY(console.contains(QStringLiteral("does not match its offer")));
            QVERIFY(waitUntil([&] { return !system.anyRunning(); }));
            for (const QString& name : installers) {
                QVERIFY(!system.ran(name));
            }
        }
        QFile::remove(saved);
    }
};

ZENT_TEST_MAIN(PackageInstallerTest)
#include "test_package_installer.moc"
