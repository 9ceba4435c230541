// The host's start-up: every branch of the service check, the repair question and the single
// instance check, with the console lines and the exit code each one ends in.
#include "host/instance_lock.h"
#include "host/process_table.h"
#include "host/startup.h"
#include "host/system_language.h"
#include "tests/host/host_fixtures.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using host::RepairPrompt;
using host_testing::FakeProcTree;
using host_testing::FakeServiceControl;
using host_testing::RecordingOutput;
using host_testing::ScriptedPrompt;

// Makes the answer usable as a column type: QTest::addColumn and QFETCH pass values through Qt's
// meta-type system. The macro has to stand at global scope, ahead of the class that uses it.
Q_DECLARE_METATYPE(RepairPrompt::Answer)

namespace {
// What the single-instance check finds besides this copy.
enum class OtherCopy {
    none,              // nothing
    running,           // another copy holds the lock
    // The process table lists such a copy while the lock is free, so this case shows which of the
    // two decides.
    startingBeside,    // a copy of this user that holds no lock: it is starting or refusing
    noLockRunning,     // no usable lock; a copy of this user in the process table
    noLockOtherUser,   // no usable lock; another user's copy in the process table
    noLockUnreadable,  // no usable lock; the process table cannot be read
};
// Among the lookup results used below, only this one leads to an attempt to create the service.
// Error 5 prints the same "not found" line, but nothing is created after it.
constexpr int kMissing = host::syserr::serviceDoesNotExist;
// Each expected line keeps its newline, so a row can join several with + in the order they are
// printed. kNotFound is the one expected on stderr; the others belong to stdout.
const QString kNotRunning = QStringLiteral("Service exists but is not running: zent service\n");
const QString kNotFound = QStringLiteral("Service is not found.\n");
const QString kCreating = QStringLiteral("Service does not exist. Creating service...\n");
const QString kCreated = QStringLiteral("Service created successfully.\n");
const QString kStarted = QStringLiteral("Service started successfully.\n");
const QString kRefused = QStringLiteral("service is not running\n");
// The start-up on a machine where no other copy runs and the window always opens.
int runWithoutOtherCopies(FakeServiceControl& services, ScriptedPrompt& prompt,
                          const QString& program, std::uint16_t languageId) {
    // An empty process tree and a lock file in a fresh temporary folder keep a real copy on the
    // test machine from changing the result.
    FakeProcTree proc;
    host::ProcessTable processes(proc.root());
    QTemporaryDir runtime;
    host::InstanceLock instance(runtime.filePath(QStringLiteral("zent.lock")));
    RecordingOutput output;
    host::Startup startup{services,   program, processes,           instance,        prompt,
                          languageId, output,  [] { return true; }, [] { return 0; }};
    return startup.run();
}
}  // namespace
// OtherCopy lives in the unnamed namespace, so its declaration has to wait until that namespace is
// closed.
Q_DECLARE_METATYPE(OtherCopy)

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void branches_data() {
        // The first eight columns script the fakes, then comes whether the window opens, and the
        // last five hold what is expected. The values of a row are streamed in exactly this column
        // order. An int column for a service call holds its error code, with 0 for success.
        QTest::addColumn<int>("openConnect");
        QTest::addColumn<int>("openCreate");
        QTest::addColumn<int>("lookup");
        QTest::addColumn<int>("queryError");
        QTest::addColumn<bool>("running");
        QTest::addColumn<RepairPrompt::Answer>("answer");
        QTest::addColumn<bool>("startAccepted");
        QTest::addColumn<int>("createResult");
        QTest::addColumn<OtherCopy>("otherCopy");
        QTest::addColumn<bool>("windowOk");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("loopRan");

        using A = RepairPrompt::Answer;
        const auto none = OtherCopy::none;
        // clang-format off
        QTest::newRow("service running: window, loop, 0")
            << 0 << 0 << 0 << 0 << true << A::no << true << 0 << none << true
            << "" << "" << 0 << false << true;
        // Declining prints nothing beyond the status line: kRefused is missing from the expected
        // output although the exit code is 1.
        QTest::newRow("stopped, No: 1 without a message")
            << 0 << 0 << 0 << 0 << false << A::no << true << 0 << none << true
            << kNotRunning << "" << 1 << true << false;
        QTest::newRow("stopped, Yes, start accepted")
            << 0 << 0 << 0 << 0 << false << A::yes << true << 0 << none << true
            << kNotRunning + kStarted << "" << 0 << true << true;
        QTest::newRow("stopped, Yes, start refused")
            << 0 << 0 << 0 << 0 << false << A::yes << false << 0 << none << true
            << kNotRunning + kRefused << "" << 1 << true << false;
        // startAccepted is false on purpose: had a start been tried, kRefused and exit code 1
        // would follow as in the row above. Exit code 0 therefore shows that this answer skips the
        // start and goes on.
        QTest::newRow("stopped, another answer goes on")
            << 0 << 0 << 0 << 0 << false << A::other << false << 0 << none << true
            << kNotRunning << "" << 0 << true << true;
        // The error line is expected twice because the manager is opened once for the check and
        // again after Yes. The status is never reached, so its value true does not matter.
        QTest::newRow("manager cannot be opened at all")
            << 5 << 0 << 0 << 0 << true << A::yes << true << 0 << none << true
            << kRefused
            << "Failed to open Service Control Manager: 5\nFailed to open Service Control Manager: 5\n"
            << 1 << true << false;
        // An unreadable status leads to the question just as a stopped service does, but the error
        // goes to stderr and stdout stays empty.
        QTest::newRow("status cannot be read, No")
            << 0 << 0 << 0 << 1722 << false << A::no << true << 0 << none << true
            << "" << "Failed to query service status: 1722\n" << 1 << true << false;
        QTest::newRow("missing, No")
            << 0 << 0 << kMissing << 0 << false << A::no << true << 0 << none << true
            << "" << kNotFound << 1 << true << false;
        // Opening the manager to connect works (0) while opening it to create fails (5). That is
        // why kCreating is already printed when the error appears.
        QTest::newRow("missing, Yes, not allowed to create")
            << 0 << 5 << kMissing << 0 << false << A::yes << true << 0 << none << true
            << kCreating + kRefused
            << kNotFound + "Failed to open Service Control Manager: 5\n" << 1 << true << false;
        // Here the manager opens for creation and the create call itself returns 2, so the message
        // carries that number and no start follows.
        QTest::newRow("missing, Yes, creation fails")
            << 0 << 0 << kMissing << 0 << false << A::yes << true << 2 << none << true
            << kCreating + kRefused << kNotFound + "Failed to create service: 2\n"
            << 1 << true << false;
        QTest::newRow("missing, Yes, created and started")
            << 0 << 0 << kMissing << 0 << false << A::yes << true << 0 << none << true
            << kCreating + kCreated + kStarted << kNotFound << 0 << true << true;
        QTest::newRow("missing, Yes, created, start refused")
            << 0 << 0 << kMissing << 0 << false << A::yes << false << 0 << none << true
            << kCreating + kCreated + kRefused << kNotFound << 1 << true << false;
        // Lookup error 5 is not kMissing: kNotFound is still printed, but kCreating is absent, so
        // Yes creates nothing.
        QTest::newRow("service cannot be looked up, Yes: refused without a message")
            << 0 << 0 << 5 << 0 << false << A::yes << true << 0 << none << true
            << kRefused << kNotFound << 1 << true << false;
        QTest::newRow("another copy runs")
            << 0 << 0 << 0 << 0 << true << A::no << true << 0 << OtherCopy::running << true
            << "zent is alreay running\n" << "" << 1 << false << false;
        // The service check comes before the instance check. With the service stopped and the
        // answer No, the run ends there and the other copy is never mentioned.
        QTest::newRow("another copy refused by the service check")
            << 0 << 0 << 0 << 0 << false << A::no << true << 0 << OtherCopy::running << true
            << kNotRunning << "" << 1 << true << false;
        // Process 4243 is in the table, yet this copy can take the lock and goes on. The table
        // counts only when the lock is unusable.
        QTest::newRow("a copy started at the same moment holds no lock: this one runs")
            << 0 << 0 << 0 << 0 << true << A::no << true << 0 << OtherCopy::startingBeside << true
            << "" << "" << 0 << false << true;
        QTest::newRow("no lock: this user's copy in the process table")
            << 0 << 0 << 0 << 0 << true << A::no << true << 0 << OtherCopy::noLockRunning << true
            << "zent is alreay running\n" << "" << 1 << false << false;
        QTest::newRow("no lock: another user's copy does not count")
            << 0 << 0 << 0 << 0 << true << A::no << true << 0 << OtherCopy::noLockOtherUser << true
            << "" << "" << 0 << false << true;
        // Neither source can tell whether another copy runs. That is reported on stderr but does
        // not stop the start-up.
        QTest::newRow("no lock, process table unreadable: goes on")
            << 0 << 0 << 0 << 0 << true << A::no << true << 0 << OtherCopy::noLockUnreadable << true
            << "" << "EnumProcesses failed.\n" << 0 << false << true;
        // Both checks pass, so nothing is printed; the failed window alone turns the exit code
        // into 1 and keeps the loop from running.
        QTest::newRow("window cannot be created")
            << 0 << 0 << 0 << 0 << true << A::no << true << 0 << none << false
            << "" << "" << 1 << false << false;
        // clang-format on
    }

    // Builds one machine from the row, runs the whole start-up on it and compares both output
    // streams, the exit code and the calls that were made.
    void branches() {
        QFETCH(int, openConnect);
        QFETCH(int, openCreate);
        QFETCH(int, lookup);
        QFETCH(int, queryError);
        QFETCH(bool, running);
        QFETCH(RepairPrompt::Answer, answer);
        QFETCH(bool, startAccepted);
        QFETCH(int, createResult);
        QFETCH(OtherCopy, otherCopy);
        QFETCH(bool, windowOk);

        FakeServiceControl services;
        services.openConnect = openConnect;
        services.openCreate = openCreate;
        services.lookup = lookup;
        services.status = {queryError, running};
        services.startAccepted = startAccepted;
        services.createResult = createResult;
        ScriptedPrompt prompt;
        prompt.answer = answer;
        FakeProcTree proc;
        // An unrelated process is present in every row, so a match has to come from the program
        // name and not from the table merely having an entry.
        proc.add(4242, QStringLiteral("/usr/bin/bash"));
        switch (otherCopy) {
            case OtherCopy::running:
            case OtherCopy::startingBeside:
            case OtherCopy::noLockRunning:
                // Added without an owner, the entry stands for a process of this user, as the
                // noLockRunning row needs.
                proc.add(4243, QStringLiteral("/opt/zent/zent"));
                break;
            case OtherCopy::noLockOtherUser:
                // The next user id is certain to differ from ours, so the entry matches by name
                // but not by owner.
                proc.add(4243, QStringLiteral("/opt/zent/zent"), ::getuid() + 1);
                break;
            default:
                break;
        }
        // A folder that does not exist makes the process table unreadable, which is a different
        // result from a table without a match.
        const QString procRoot =
            otherCopy == OtherCopy::noLockUnreadable ? proc.root() + "/missing" : proc.root();
        host::ProcessTable processes(procRoot);
        QTemporaryDir runtime;
        const bool noLock = otherCopy == OtherCopy::noLockRunning ||
                            otherCopy == OtherCopy::noLockOtherUser ||
                            otherCopy == OtherCopy::noLockUnreadable;
        // Without a runtime folder there is no lock to take.
        const QString lockPath = runtime.filePath(noLock ? "missing/zent.lock" : "zent.lock");
        // The holder exists in every row but asks for the lock only in the running case; until
        // then it does not stand in the way of the instance below.
        host::InstanceLock holder(lockPath);
        if (otherCopy == OtherCopy::running) {
            QCOMPARE(holder.acquire(), host::InstanceLock::State::held);
        }
        // A second lock object on the same path plays this copy. Two objects within one process
        // exclude each other, so no second program is needed.
        host::InstanceLock instance(lockPath);
        RecordingOutput output;
        // Set even when the window then fails. In the last row the exit code is 1 and windowOk is
        // false, so a call is expected; in "stopped, No" the exit code is 1 with windowOk true, so
        // none is.
        bool windowCreated = false;
        bool loopRan = false;
        // Stays empty unless the loop runs, and is compared only in that case.
        std::optional<host::InstanceLock::State> probeInLoop;

        host::Startup startup{services,
                              QStringLiteral("/opt/zent/zent-service"),
                              processes,
                              instance,
                              prompt,
                              host::langid::englishUnitedStates,
                              output,
                              [&] {
                                  windowCreated = true;
                                  return windowOk;
                              },
                              [&] {
                                  loopRan = true;
                                  // Asked from inside the loop because the lock must be held while
                                  // the copy is running. The temporary lock object is gone again
                                  // at the end of the statement.
                                  probeInLoop = host::InstanceLock(lockPath).acquire();
                                  return 0;
                              }};
        const int exitCode = startup.run();

        // QTEST reads the expected value from the named column itself, which is why the last five
        // columns are not fetched above.
        QTEST(output.stdoutText, "out");
        QTEST(output.stderrText, "err");
        QTEST(exitCode, "exitCode");
        QTEST(prompt.asked > 0, "asked");
        QTEST(loopRan, "loopRan");
        QVERIFY(output.flushedLast);
        // The window is created only once both checks have let the start-up go on.
        QCOMPARE(windowCreated, exitCode == 0 || !windowOk);
        // A running copy holds the lock for the whole run, so a copy started then refuses.
        if (loopRan && !noLock) {
            // Rows without a usable lock are left out: their loop may run, but there is no lock
            // that the probe could find taken.
            QCOMPARE(probeInLoop, std::optional(host::InstanceLock::State::taken));
        }
    }

    // The manager is told the program's absolute path, whatever form the setting had.
    void createdWithAbsoluteProgramPath() {
        FakeServiceControl services;
        services.lookup = kMissing;
        services.status = {0, false};
        ScriptedPrompt prompt;
        prompt.answer = RepairPrompt::Answer::yes;
        // A relative path goes in, and the answer Yes takes the run through creation and start to
        // exit code 0.
        QCOMPARE(runWithoutOtherCopies(services, prompt, QStringLiteral("zent-service"),
                                       host::langid::englishUnitedStates),
                 0);
        QCOMPARE(services.createdProgram, QDir::current().absoluteFilePath("zent-service"));
        // The first open and lookup belong to the check, the second pair to the repair after Yes.
        // Only when the service is missing again is the manager opened with the right to create.
        QCOMPARE(services.calls,
                 QStringList({"openManager", "openService", "openManager", "openService",
                              "openManager create", "create", "start"}));
    }

    void questionByLanguage_data() {
        QTest::addColumn<int>("languageId");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        const QString en = QStringLiteral("The file is damaged, should you repair the file?");
        QTest::newRow("neutral Traditional") << 0x7C04 << "確認"
                                             << "文件被損壞，是否修復文件?";
        QTest::newRow("neutral Simplified") << 0x0004 << "确认"
                                            << "文件被损坏，是否修复文件?";
        // The whole identifier decides, not the language part alone: 0x0804 ends in 04 like
        // 0x0004, yet the question is in English.
        QTest::newRow("China is English") << 0x0804 << "confirmation" << en;
        QTest::newRow("Taiwan is English") << 0x0404 << "confirmation" << en;
        QTest::newRow("Hong Kong is English") << 0x0C04 << "confirmation" << en;
        QTest::newRow("US English") << 0x0409 << "confirmation" << en;
    }

    void questionByLanguage() {
        QFETCH(int, languageId);
        FakeServiceControl services;
        // A stopped service is the shortest way to the question. The prompt keeps its default
        // answer, which ends the run with 1.
        services.status = {0, false};
        ScriptedPrompt prompt;
        QCOMPARE(runWithoutOtherCopies(services, prompt, QStringLiteral("/opt/zent/zent-service"),
                                       static_cast<std::uint16_t>(languageId)),
                 1);
        QTEST(prompt.question.caption, "caption");
        QTEST(prompt.question.text, "text");
    }

    void languageTable_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("languageId");
        QTest::newRow("zh_Hant") << "zh_Hant" << 0x7C04;
        // The encoding after the dot does not change the result.
        QTest::newRow("zh_Hant.UTF-8") << "zh_Hant.UTF-8" << 0x7C04;
        QTest::newRow("zh") << "zh" << 0x0004;
        QTest::newRow("zh.UTF-8") << "zh.UTF-8" << 0x0004;
        QTest::newRow("zh_Hans") << "zh_Hans" << 0x0004;
        // A hyphen counts the same as an underscore.
        QTest::newRow("zh-Hans") << "zh-Hans" << 0x0004;
        QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << 0x0804;
        QTest::newRow("zh_TW") << "zh_TW" << 0x0404;
        // Encoding and modifier are both ignored, which leaves zh_HK.
        QTest::newRow("zh_HK.UTF-8@stroke") << "zh_HK.UTF-8@stroke" << 0x0C04;
        // A region without an entry of its own gets US English; it does not fall back to the plain
        // zh entry.
        QTest::newRow("zh_SG") << "zh_SG" << 0x0409;
        // Script and region together match neither zh_Hant nor zh_TW, so this too ends in US
        // English.
        QTest::newRow("zh_Hant_TW") << "zh_Hant_TW" << 0x0409;
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << 0x0409;
        QTest::newRow("C") << "C" << 0x0409;
        QTest::newRow("empty") << "" << 0x0409;
    }

    void languageTable() {
        QFETCH(QString, locale);
        // The cast matches the int column, since QTEST compares two values of the same type.
        QTEST(static_cast<int>(host::languageIdForLocale(locale)), "languageId");
    }
};

ZENT_TEST_MAIN(StartupTest)
#include "test_startup.moc"
