// The real zent program on the offscreen platform, with the process service manager, a stand-in
// service program and a stand-in application library that takes commands on standard input.
// Each copy gets the test's own runtime folder, so the single-instance lock is the test's own:
// a zent that runs elsewhere on the machine (the user's own, or another user's) never counts.
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {
bool copyExecutable(const QString& from, const QString& to) {
    if (!QFile::copy(from, to)) {
        return false;
    }
    return QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner);
}

// Reads the process's standard output until a line holds the text.
bool waitForLine(QProcess& process, QByteArray& seen, const QByteArray& line) {
    return testing_support::waitUntil(
        [&] {
            seen += process.readAllStandardOutput();
            return seen.split('\n').contains(line);
        },
        10000);
}
}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid() && runtime_.isValid());
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("data/assets")));
        QVERIFY(copyExecutable(QStringLiteral(ZENT_PROGRAM), folder_.filePath("zent")));
        QVERIFY(QFile::copy(QStringLiteral(TEST_APP_LIBRARY), folder_.filePath("data/app.so")));
        QVERIFY(copyExecutable(QStringLiteral("/bin/sleep"), folder_.filePath("zent-e2e-svc")));
        service_.start(folder_.filePath("zent-e2e-svc"), {QStringLiteral("120")});
        QVERIFY(service_.waitForStarted(5000));
        // A process named zent of this very user that is no copy of this test's: the copies
        // under test must not see it.
        QVERIFY(QDir(elsewhere_.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(copyExecutable(QStringLiteral("/bin/sleep"), elsewhere_.filePath("bin/zent")));
        unrelatedZent_.start(elsewhere_.filePath("bin/zent"), {QStringLiteral("120")});
        QVERIFY(unrelatedZent_.waitForStarted(5000));
    }

    void cleanupTestCase() {
        for (QProcess* process : {&service_, &unrelatedZent_}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Copies started at the same moment: exactly one runs, every other one refuses with the
    // fixed line and 1. Several rounds, since a race shows only now and then.
    void copiesStartedTogetherRunOnce() {
        constexpr int kRounds = 3;
        constexpr int kCopies = 4;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> copies;
            for (int i = 0; i < kCopies; ++i) {
                copies.push_back(std::make_unique<QProcess>());
                prepare(*copies.back());
            }
            for (auto& copy : copies) {
                copy->start(folder_.filePath("zent"), {QStringLiteral("--commands-on-stdin")});
            }
            const auto ended = [&] {
                int count = 0;
                for (auto& copy : copies) {
                    count += copy->state() == QProcess::NotRunning ? 1 : 0;
                }
                return count;
            };
            QVERIFY(testing_support::waitUntil([&] { return ended() >= kCopies - 1; }, 30000));
            QProcess* running = nullptr;
            for (auto& copy : copies) {
                if (copy->state() != QProcess::NotRunning) {
                    QVERIFY2(running == nullptr, "two copies run");
                    running = copy.get();
                    continue;
                }
                QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
                QCOMPARE(copy->exitCode(), 1);
                QCOMPARE(copy->readAllStandardOutput(), QByteArray("zent is alreay running\n"));
            }
            QVERIFY2(running != nullptr, "no copy runs");
            QByteArray seen;
            QVERIFY2(waitForLine(*running, seen, "ready"), seen.constData());
            running->write("close\n");
            QVERIFY(running->waitForFinished(10000));
            QCOMPARE(running->exitCode(), 0);
        }
    }

    // A second copy refuses to run while the first one runs; closing the first copy's window
    // ends it with 0, after a close that the application intercepted left it open.
    void secondCopyRefusedFirstEndsWithItsWindow() {
        QProcess first;
        prepare(first);
        first.start(folder_.filePath("zent"),
                    {QStringLiteral("--commands-on-stdin"), QStringLiteral("wörd")});
        QVERIFY(first.waitForStarted(5000));
        QByteArray seen;
        QVERIFY2(waitForLine(first, seen, "ready"), seen.constData());
        QVERIFY(
            seen.contains("plugins: window_frame_kit,analytics_core,permission_handler,"
                          "screen_info,system_tray,url_launcher,web_view,window_manager\n"));
        QVERIFY(seen.contains("arguments: --commands-on-stdin wörd\n"));

        const Ended second = runToEnd(folder_.filePath("zent"));
        QVERIFY(second.normally);
        QCOMPARE(second.code, 1);
        QCOMPARE(second.out, QByteArray("zent is alreay running\n"));
        QCOMPARE(second.err, QByteArray());

        first.write("intercept\n");
        QVERIFY2(waitForLine(first, seen, "visible 1"), seen.constData());
        QVERIFY(seen.contains("onWindowClose\n"));
        QCOMPARE(first.state(), QProcess::Running);

        first.write("close\n");
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(first.readAllStandardError(), QByteArray());
    }

    // Copies that refuse to run end cleanly, while their connection to the session bus may still
    // be under way on its own thread: the process's end waits for it instead of tearing D-Bus
    // down under it (a crash at the end, "QMutex: destroying locked mutex", now and then on a
    // busy machine). Many copies, since the race shows only now and then.
    void refusedCopiesEndCleanly() {
        QProcess first;
        prepare(first);
        first.start(folder_.filePath("zent"), {QStringLiteral("--commands-on-stdin")});
        QVERIFY(first.waitForStarted(5000));
        QByteArray seen;
        QVERIFY2(waitForLine(first, seen, "ready"), seen.constData());
        constexpr int kCopies = 20;
        for (int i = 0; i < kCopies; ++i) {
            const Ended refused = runToEnd(folder_.filePath("zent"));
            QVERIFY2(refused.normally, refused.err.constData());
            QCOMPARE(refused.code, 1);
            QCOMPARE(refused.out, QByteArray("zent is alreay running\n"));
            QCOMPARE(refused.err, QByteArray());
        }
        first.write("close\n");
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
    }

    // Without the service program the repair question would be asked; a missing application
    // library is a window that cannot be created.
    void missingApplicationLibraryEndsWithOne() {
        QTemporaryDir bare;
        QVERIFY(copyExecutable(QStringLiteral(ZENT_PROGRAM), bare.filePath("zent")));
        const Ended zent = runToEnd(bare.filePath("zent"));
        QCOMPARE(zent.code, 1);
        QCOMPARE(zent.out, QByteArray());
    }

    // The application's body missing beside app.so: app.so starts and shows its first frame, then
    // says why it cannot go on and ends the run with 1, instead of leaving the window empty.
    void missingApplicationBodyEndsWithOne() {
        QTemporaryDir bare;
        QVERIFY(QDir(bare.path()).mkpath(QStringLiteral("data/assets")));
        QVERIFY(copyExecutable(QStringLiteral(ZENT_PROGRAM), bare.filePath("zent")));
        QVERIFY(QFile::copy(QStringLiteral(ZENT_APP_LIBRARY), bare.filePath("data/app.so")));
        const Ended zent = runToEnd(bare.filePath("zent"));
        QVERIFY(zent.normally);
        QCOMPARE(zent.code, 1);
        QVERIFY2(zent.out.contains("Cannot start the application: ") &&
                     zent.out.contains(bare.filePath("data/app_body.so").toUtf8()) &&
                     zent.out.contains("No such file or directory"),
                 zent.out.constData());
    }

private:
    // How a copy of zent that ends by itself ended (not normally: a crash, or still running after
    // 20 s, then killed).
    struct Ended {
        bool normally = false;
        int code = -1;
        QByteArray out;
        QByteArray err;
    };
    Ended runToEnd(const QString& program) {
        QProcess zent;
        prepare(zent);
        zent.start(program);
        Ended ended;
        ended.normally = zent.waitForFinished(20000) && zent.exitStatus() == QProcess::NormalExit;
        ended.code = zent.exitCode();
        ended.out = zent.readAllStandardOutput();
        ended.err = zent.readAllStandardError();
        return ended;
    }

    void prepare(QProcess& process) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZENT_SERVICE_MANAGER"), QStringLiteral("process"));
        env.insert(QStringLiteral("ZENT_SERVICE_PROGRAM"), folder_.filePath("zent-e2e-svc"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), runtime_.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(env);
    }

    QTemporaryDir folder_;
    QTemporaryDir runtime_;
    QTemporaryDir elsewhere_;
    QProcess service_;
    QProcess unrelatedZent_;
};

ZENT_TEST_MAIN(EndToEndTest)
#include "test_end_to_end.moc"
