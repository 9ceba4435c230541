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
// line, to <record folder>/<name>.args, then does what the test asks of it (`actions`, shell
// text). PATH holds only this folder while the object lives, so the scripts name the tools they
// use by their full paths. The stand-in pkexec then runs its program as pkexec would (with
// PKEXEC_UID, here as the same user); the stand-in apt-get also keeps what it was handed to
// install (<name>.content) and the mode of the folder it lay in (<name>.folder-mode), since the
// helper removes its copy afterwards.
class StandInInstallers {
public:
    explicit StandInInstallers(const QStringList& names,
                               const QHash<QString, QByteArray>& actions = {})
        : previousPath_(qgetenv("PATH")) {
        for (const QString& name : names) {
            const QString script = bin_.filePath(name);
            const QByteArray record = records_.filePath(name).toUtf8();
            QByteArray text = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".args'\n";
            if (name == QLatin1String("apt-get")) {
                text +=
                    "for last; do :; done\n/usr/bin/cat -- \"$last\" > '" + record +
                    ".content'\n/usr/bin/stat -c %a -- \"$(/usr/bin/dirname -- \"$last\")\" > '" +
                    record + ".folder-mode'\n";
            }
            text += actions.value(name) + "\n";
            if (name == QLatin1String("pkexec")) {
                text += "PKEXEC_UID=$(/usr/bin/id -u) exec \"$@\"\n";
            }
            writeFile(script, text);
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
    QByteArray record(const QString& name, const QString& what) const {
        return readFile(records_.filePath(name + QLatin1Char('.') + what));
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

// The privileged helper pkexec is asked to run: beside the library.
QString helperProgram() {
    return QFileInfo(qiv_manager::libraryPath())
        .dir()
        .filePath(QStringLiteral("zent-update-install"));
}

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
            // pkexec runs our helper on the checked copy and its hash, and the helper hands
            // apt-get a copy of its own, in a folder only it may enter, after "--".
            QCOMPARE(system.arguments(ran), (QStringList{helperProgram(), copy, offered}));
            const QStringList apt = system.arguments(QStringLiteral("apt-get"));
            QCOMPARE(apt.size(), 3);
            QCOMPARE(apt.mid(0, 2), (QStringList{QStringLiteral("install"), QStringLiteral("--")}));
            QVERIFY2(QDir::isAbsolutePath(apt[2]) && apt[2] != copy, qPrintable(apt[2]));
            QCOMPARE(system.record(QStringLiteral("apt-get"), QStringLiteral("content")), kPackage);
            QCOMPARE(system.record(QStringLiteral("apt-get"), QStringLiteral("folder-mode")),
                     QByteArray("700\n"));
            QVERIFY(!QFileInfo::exists(apt[2]));  // removed once installed
        } else if (ran == QLatin1String("xdg-open")) {
            QTRY_COMPARE(system.arguments(ran), QStringList{copy});
        }
        QVERIFY(waitUntil([&] { return !system.anyRunning(); }));
        for (const QString& name : installers) {
            // apt-get runs under pkexec, never on its own.
            QCOMPARE(system.ran(name), name == ran || (ran == QLatin1String("pkexec") &&
                                                       name == QLatin1String("apt-get")));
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

    // What root installs is what was checked, and a refusal is a refusal: the package may be
    // replaced, or a link planted at its name, while the administrator's prompt waits; the
    // prompt may be dismissed or refused; apt-get may fail. The library waits for the answer.
    void rootInstallsOnlyWhatWasChecked_data() {
        QTest::addColumn<QString>("pkexecDoes");  // "" nothing more, "swap", "link", "exit N"
        QTest::addColumn<QByteArray>("aptGetDoes");
        QTest::addColumn<int>("status");
        QTest::newRow("installed") << "" << QByteArray() << int(Status::handedOver);
        QTest::newRow("copy swapped while the prompt waits")
            << "swap" << QByteArray() << int(Status::hashMismatch);
        QTest::newRow("link planted while the prompt waits")
            << "link" << QByteArray() << int(Status::packageMissing);
        QTest::newRow("prompt dismissed")
            << "exit 126" << QByteArray() << int(Status::installRefused);
        QTest::newRow("not authorised")
            << "exit 127" << QByteArray() << int(Status::installRefused);
        QTest::newRow("apt-get fails")
            << "" << QByteArray("exit 100") << int(Status::installFailed);
    }
    void rootInstallsOnlyWhatWasChecked() {
        QFETCH(QString, pkexecDoes);
        QFETCH(QByteArray, aptGetDoes);
        QFETCH(int, status);
        QTemporaryDir work;
        // A file with the very bytes offered: even a link to it is not followed.
        const QString decoy = work.filePath(QStringLiteral("decoy.deb"));
        QVERIFY(writeFile(decoy, kPackage));
        QByteArray pkexecAction = pkexecDoes.toUtf8();
        if (pkexecDoes == QLatin1String("swap")) {
            pkexecAction =
                "for a; do case \"$a\" in *.deb) printf 'zent-package:another' > \"$a\";; "
                "esac; done";
        } else if (pkexecDoes == QLatin1String("link")) {
            pkexecAction =
                "for a; do case \"$a\" in *.deb) /usr/bin/rm -f -- \"$a\"; "
                "/usr/bin/ln -s -- '" +
                decoy.toUtf8() + "' \"$a\";; esac; done";
        }
        StandInInstallers system(
            {QStringLiteral("pkexec"), QStringLiteral("apt-get")},
            {{QStringLiteral("pkexec"), pkexecAction}, {QStringLiteral("apt-get"), aptGetDoes}});
        const QString packagePath = work.filePath(QStringLiteral("update.deb"));
        QVERIFY(writeFile(packagePath, kPackage));
        const QString hash = QString::fromLatin1(sha256Hex(kPackage));
        const qiv_manager::InstallOutcome outcome =
            qiv_manager::runInstall({packagePath, hash, work.filePath(QStringLiteral("saved"))});
        QCOMPARE(outcome.status.value_or(-1), status);
        QCOMPARE(outcome.answer, status == Status::handedOver);
        // The answer is there when RunInstall returns: nothing runs on afterwards.
        QVERIFY(!system.anyRunning());
        QVERIFY(system.ran(QStringLiteral("pkexec")));
        const bool aptRan = pkexecDoes.isEmpty();
        QCOMPARE(system.ran(QStringLiteral("apt-get")), aptRan);
        if (aptRan) {
            QCOMPARE(system.record(QStringLiteral("apt-get"), QStringLiteral("content")), kPackage);
        }
        // The checked copy is kept for the user either way.
        QVERIFY(!outcome.savedPackage.isEmpty());
        QVERIFY(QFileInfo::exists(decoy));
    }

    // A link planted at the checked copy's name is replaced, never written through.
    void aLinkAtTheCopysNameIsReplaced() {
        StandInInstallers system({});
        QTemporaryDir work;
        const QString packagePath = work.filePath(QStringLiteral("update.deb"));
        QVERIFY(writeFile(packagePath, kPackage));
        const QByteArray hash = sha256Hex(kPackage);
        const QString saveDir = work.filePath(QStringLiteral("saved"));
        QVERIFY(QDir().mkpath(saveDir));
        const QString victim = work.filePath(QStringLiteral("victim"));
        QVERIFY(writeFile(victim, "the user's own file"));
        const QString copy =
            QDir(saveDir).filePath(QStringLiteral("zent-update-") +
                                   QString::fromLatin1(hash.left(16)) + QStringLiteral(".deb"));
        QVERIFY(QFile::link(victim, copy));
        const qiv_manager::InstallOutcome outcome =
            qiv_manager::runInstall({packagePath, QString::fromLatin1(hash), saveDir});
        QCOMPARE(outcome.status.value_or(-1), int(Status::noInstaller));
        QCOMPARE(outcome.savedPackage, copy);
        QCOMPARE(readFile(victim), QByteArray("the user's own file"));
        QVERIFY(!QFileInfo(copy).isSymLink());
        QCOMPARE(readFile(copy), kPackage);
        // Only the copy lies there: no half-written file is left behind.
        QCOMPARE(QDir(saveDir).entryList(QDir::Files | QDir::System),
                 QStringList{QFileInfo(copy).fileName()});
    }

    // Only absolute paths reach the installers: the library refuses relative ones, and a
    // relative XDG_CACHE_HOME (which Qt hands back as it is) does not make the save folder one.
    void relativePathsGoNowhere_data() {
        QTest::addColumn<bool>("relativePackage");
        QTest::addColumn<bool>("relativeSaveDir");
        QTest::newRow("relative package") << true << false;
        QTest::newRow("relative save folder") << false << true;
    }
    void relativePathsGoNowhere() {
        QFETCH(bool, relativePackage);
        QFETCH(bool, relativeSaveDir);
        const QStringList all = {QStringLiteral("pkexec"), QStringLiteral("apt-get"),
                                 QStringLiteral("xdg-open")};
        StandInInstallers system(all);
        QTemporaryDir work;
        const QString packagePath = work.filePath(QStringLiteral("update.deb"));
        QVERIFY(writeFile(packagePath, kPackage));
        const QString saveDir = work.filePath(QStringLiteral("saved"));
        const qiv_manager::InstallOutcome outcome = qiv_manager::runInstall(
            {relativePackage ? QDir::current().relativeFilePath(packagePath) : packagePath,
             QString::fromLatin1(sha256Hex(kPackage)),
             relativeSaveDir ? QDir::current().relativeFilePath(saveDir) : saveDir});
        QCOMPARE(outcome.status.value_or(-1), int(Status::badRequest));
        QVERIFY(outcome.savedPackage.isEmpty());
        QVERIFY(!QFileInfo::exists(saveDir));
        QVERIFY(waitUntil([&] { return !system.anyRunning(); }));
        for (const QString& name : all) {
            QVERIFY(!system.ran(name));
        }
    }
    void saveFolderIsAbsoluteUnderARelativeCache() {
        const QByteArray previous = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", "relative-cache");
        const QString folder = qiv_manager::saveDir();
        qputenv("XDG_CACHE_HOME", previous);
        QVERIFY2(QDir::isAbsolutePath(folder), qPrintable(folder));
        QCOMPARE(folder, QDir::home().filePath(QStringLiteral(".cache/diz.irozari/Zent/update")));
    }

    // The update step over the library, against the service that keeps its downloads: every
    // ending closes the dialog; only a matching package reaches an installer; without one the
    // user reads where the package lies.
    void updateStepEndings_data() {
        QTest::addColumn<QStringList>("installers");
        QTest::addColumn<bool>("corrupt");   // the service delivers other bytes than offered
        QTest::addColumn<QString>("toast");  // "" none, "failed", "saved", "not installed"
        QTest::addColumn<QByteArray>("pkexecDoes");
        QTest::newRow("handed over")
            << QStringList{"pkexec", "apt-get"} << false << "" << QByteArray();
        QTest::newRow("no installer") << QStringList() << false << "saved" << QByteArray();
        QTest::newRow("package does not match")
            << QStringList{"pkexec", "apt-get", "xdg-open"} << true << "failed" << QByteArray();
        QTest::newRow("prompt dismissed") << QStringList{"pkexec", "apt-get"} << false
                                          << "not installed" << QByteArray("exit 126");
        QTest::newRow("not authorised") << QStringList{"pkexec", "apt-get"} << false
                                        << "not installed" << QByteArray("exit 127");
    }
    void updateStepEndings() {
        QFETCH(QStringList, installers);
        QFETCH(bool, corrupt);
        QFETCH(QString, toast);
        QFETCH(QByteArray, pkexecDoes);
        ConsoleCapture console;
        testing_support::ServiceFixture::Options options;
        options.keepPackages = true;
        Scene scene(options);
        const std::string hash = sha256Hex(kPackage).toStdString();
        scene.service.state().setPackageContent(hash, corrupt ? kPackage + "!" : kPackage);
        scene.publish(upgrade_test::windowsVersion("1.1.0", hash.c_str()));
        StandInInstallers system(installers, {{QStringLiteral("pkexec"), pkexecDoes}});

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
            QCOMPARE(system.arguments(QStringLiteral("pkexec")),
                     (QStringList{helperProgram(), saved, QString::fromStdString(hash)}));
            QCOMPARE(system.record(QStringLiteral("apt-get"), QStringLiteral("content")), kPackage);
        } else if (toast == QLatin1String("not installed")) {
            // The prompt's refusal is told, and nothing was installed.
            QCOMPARE(shown, QStringLiteral("Installation failed"));
            QVERIFY(system.ran(QStringLiteral("pkexec")));
            QVERIFY(!system.ran(QStringLiteral("apt-get")));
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
