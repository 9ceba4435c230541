/*
 * Tests the JSON preference store on real files: typed values across a reopening, numbers read
 * from JSON, damaged or special files at the store's path, and a writer killed while it works. A
 * test creates a TempDataHome first and then asks PrefsStore::defaultPath() for its file. Where
 * trouble at the path is under test, openGuarded does the opening and ConsoleCapture collects what
 * it prints. The executable has two roles: main runs the tests, unless ZENT_PREFS_WRITER names a
 * file, which it then rewrites without end. The last test starts that second role as a child
 * process, kills it and parses what is left.
 */
#include "app/shared/prefs_store.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <sys/stat.h>
#include <csignal>
#include <limits>
#include <optional>

using testing_support::ConsoleCapture;
using testing_support::TempDataHome;

namespace {
// Gives an empty array both for an empty file and for one that cannot be opened; a caller that
// must tell them apart has to ask whether the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, as QFile makes none. A failed QVERIFY here marks the test as
// failed but returns only from this helper, so the caller goes on. The bytes are on their way to
// the file once f closes at the end.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Child mode: rewrite the store as fast as possible until killed.
int runWriter(const QString& path) {
    auto store = PrefsStore::open(path);
    // Some 20 kB in each write makes the write last longer, so a kill is likelier to land inside
    // one.
    const QString big(20000, QLatin1Char('x'));
    for (qint64 i = 0;; ++i) {
        // The number at the end makes each value differ from the last; an unchanged one would not
        // be written again and the loop would idle.
        store->setString(QStringLiteral("blob"), big + QString::number(i));
        store->setInt(QStringLiteral("counter"), i);
    }
}
}  // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data adds. The tests
// share no files, since each has a TempDataHome of its own.
class PrefsStoreTest : public QObject {
    Q_OBJECT
private slots:
    void typedValuesSurviveReopening() {
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        // Guards the user's real preferences: a path outside the temporary home would let the
        // tests overwrite them.
        QVERIFY(path.startsWith(home.path()));
        QVERIFY(path.endsWith(QStringLiteral("diz.irozari/Zent/shared_preferences.json")));
        {
            // This store lives only in the inner block, so the answers further down come from the
            // file and not from its memory.
            auto store = PrefsStore::open(path);
            QVERIFY(store->setBool(QStringLiteral("is_first_run"), false));
            // Too large for 32 bits (at most 2'147'483'647), so a narrowing on the way to the file
            // or back would show; it is below 2^53, so a double holds it exactly.
            QVERIFY(store->setInt(QStringLiteral("big"), 1'700'000'000'123));
            QVERIFY(store->setDouble(QStringLiteral("window_width"), 768.5));
            QVERIFY(store->setString(QStringLiteral("user.userid"), QStringLiteral("42")));
            QVERIFY(store->setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString()}));
            QVERIFY(store->setString(QStringLiteral("gone"), QStringLiteral("x")));
            // The removal has to reach the file as well, or the key would be back after the
            // reopening.
            QVERIFY(store->remove(QStringLiteral("gone")));
        }
        auto store = PrefsStore::open(path);
        QCOMPARE(store->getBool(QStringLiteral("is_first_run")), std::optional<bool>(false));
        QCOMPARE(store->getInt(QStringLiteral("big")), std::optional<qint64>(1'700'000'000'123));
        QCOMPARE(store->getDouble(QStringLiteral("window_width")), std::optional<double>(768.5));
        QCOMPARE(store->getString(QStringLiteral("user.userid")), std::optional<QString>("42"));
        QCOMPARE(store->getStringList(QStringLiteral("list")),
                 std::optional<QStringList>({QStringLiteral("a"), QString()}));
        QVERIFY(!store->containsKey(QStringLiteral("gone")));
    }

    // A value the file already holds is not written again (each write replaces the file, a
    // new inode); after a write that failed, the same value is tried again and the answer says
    // whether it reached the file.
    void unchangedValueIsNotWrittenAgain() {
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        auto store = PrefsStore::open(path);
        // Answers 0 when there is no file to ask about.
        const auto inode = [&path] {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        // An empty string is a value like another: setting it the first time has to create the
        // file.
        QVERIFY(store->setString(QStringLiteral("pausetime"), QString()));
        const auto first = inode();
        QVERIFY(store->setString(QStringLiteral("pausetime"), QString()));
        QCOMPARE(inode(), first);
        QVERIFY(store->setInt(QStringLiteral("window_width"), 768));
        QVERIFY(inode() != first);

        // The file's place taken by a folder: no write can succeed there.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!store->setInt(QStringLiteral("window_width"), 900));
        // The second try must fail too: a store that took 900 as saved after the first failure
        // would see no change and answer true.
        QVERIFY(!store->setInt(QStringLiteral("window_width"), 900));
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(store->setInt(QStringLiteral("window_width"), 900));
        // A second store reads the file afresh, which shows that 900 was written and not just
        // remembered.
        QCOMPARE(PrefsStore::open(path)->getInt(QStringLiteral("window_width")),
                 std::optional<qint64>(900));
    }

    // A number in the file reads as an integer only when it is a whole number that fits.
    void integersFromTheFile_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("plain") << QByteArray("42") << std::optional<qint64>(42);
        // Doubles just below 2^63 lie 1024 apart, so this is 9223372036854775808 - 1024, the last
        // one that still fits.
        QTest::newRow("largest double below 2^63")
            << QByteArray("9223372036854774784") << std::optional<qint64>(9223372036854774784);
        // One more than the largest qint64, so it reads as absent instead of wrapping or being cut
        // to the limit.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << std::optional<qint64>();
        // The range is lopsided: the negative bound itself fits, though its positive twin does
        // not.
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808")
                               << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("1e19") << QByteArray("1e19") << std::optional<qint64>();
        QTest::newRow("fraction") << QByteArray("1.5") << std::optional<qint64>();
    }
    void integersFromTheFile() {
        QFETCH(QByteArray, number);
        QFETCH(std::optional<qint64>, expected);
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        writeFile(path, "{\"n\": " + number + "}");
        QCOMPARE(PrefsStore::open(path)->getInt(QStringLiteral("n")), expected);
    }

    // A value of another type reads as absent rather than as a wrong value.
    void mismatchedTypesReadAsAbsent() {
        TempDataHome home;
        auto store = PrefsStore::open(PrefsStore::defaultPath());
        store->setDouble(QStringLiteral("d"), 0.5);
        store->setString(QStringLiteral("s"), QStringLiteral("1"));
        QVERIFY(!store->getInt(QStringLiteral("d")).has_value());
        // The text "1" is not converted, although it looks like a number.
        QVERIFY(!store->getInt(QStringLiteral("s")).has_value());
        QVERIFY(!store->getBool(QStringLiteral("s")).has_value());
        QVERIFY(!store->getString(QStringLiteral("missing")).has_value());
    }

    // A damaged file is kept aside under a new name with every byte it held; the store starts
    // empty at the usual place and says where the old file went.
    void damagedFileIsKeptAsideAndStoreReopensEmpty_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("{\"window_width\": 7");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        // The length is given because the bytes start with a zero; without it the array would end
        // there and be empty.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
        // Valid JSON, as spaces may follow the object, so only the size can condemn it: 21 bytes
        // of text and kMaxFileBytes spaces are 21 over the bound.
        QTest::newRow("larger than any preference file")
            << QByteArray("{\"user.userid\": \"42\"}") + QByteArray(PrefsStore::kMaxFileBytes, ' ');
    }
    void damagedFileIsKeptAsideAndStoreReopensEmpty() {
        QFETCH(QByteArray, content);
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        writeFile(path, content);
        ConsoleCapture console;
        auto store = PrefsStore::openGuarded(path);
        // The order of the messages counts here. value() gives an empty string for a line that was
        // not printed, so the comparison fails instead of reading past the list.
        QCOMPARE(console.lines().value(0),
                 QStringLiteral("sharedpref keeping the damaged file aside"));
        const QString keptLine = console.lines().value(1);
        QVERIFY2(keptLine.startsWith(QStringLiteral("sharedpref damaged file kept as ") + path +
                                     QStringLiteral(".damaged-")),
                 qPrintable(keptLine));
        QVERIFY(
            console.lines().value(2).startsWith(QStringLiteral("sharedpref get instance error: ")));
        // Cuts the words before the path, which leaves the full name of the kept file, suffix
        // included.
        const QString aside = keptLine.mid(keptLine.indexOf(path));
        QCOMPARE(readAll(aside), content);
        QVERIFY(store->keys().isEmpty());
        QCOMPARE(store->path(), path);
        // Opening alone creates no new file; the first value set below does.
        QVERIFY(!QFile::exists(path));
        QVERIFY(store->setDouble(QStringLiteral("window_width"), 768));
        QCOMPARE(PrefsStore::open(path)->getDouble(QStringLiteral("window_width")),
                 std::optional<double>(768));
    }

    // A second damage in the same second keeps both old files.
    void twoDamagedFilesKeepTwoCopies() {
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        writeFile(path, "first {");
        PrefsStore::openGuarded(path);
        writeFile(path, "second {");
        PrefsStore::openGuarded(path);
        const QStringList kept = QDir(QFileInfo(path).absolutePath())
                                     .entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
        QCOMPARE(kept.size(), 2);
    }

    // No regular file at the path: it is left as it is, and the app runs on a memory store,
    // without waiting for a writer of a FIFO or reading /dev/zero without end. The event loop
    // keeps turning around the opening.
    void noRegularFileIsLeftAloneAndKeptInMemory_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("directory") << "directory";
    }
    void noRegularFileIsLeftAloneAndKeptInMemory() {
        QFETCH(QString, kind);
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        QVERIFY(testing_support::makeSpecialFile(kind, path));
        const QFileInfo before(path);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        ConsoleCapture console;
        std::unique_ptr<PrefsStore> store;
        // The opening runs from inside the event loop, so one that blocked would stop the ticks as
        // well.
        QTimer::singleShot(20, [&] { store = PrefsStore::openGuarded(path); });
        // At 5 ms a tick, about four come before the opening at 20 ms; ten need the loop to go on
        // turning after it.
        QVERIFY(testing_support::waitUntil([&] { return store != nullptr && ticks >= 10; }));
        // An empty path is the sign of a store kept in memory.
        QVERIFY(store->path().isEmpty());
        QVERIFY(store->setBool(QStringLiteral("isdark"), true));
        QVERIFY(console.contains(
            QStringLiteral("sharedpref unavailable, preferences kept in memory: ")));
        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        QVERIFY(QFileInfo::exists(path) || after.isSymLink());
        // QDir::System makes the list include FIFOs and broken links; without it, a FIFO that had
        // been moved aside would go unnoticed.
        QCOMPARE(QDir(QFileInfo(path).absolutePath())
                     .entryList({QStringLiteral("*.damaged-*")}, QDir::AllEntries | QDir::System)
                     .size(),
                 0);
    }

    // Even when the damaged file cannot be removed, the app gets a store for this run.
    void unusableFileFallsBackToMemory() {
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        QVERIFY(QDir().mkpath(path));  // a folder where the file should be
        ConsoleCapture console;
        auto store = PrefsStore::openGuarded(path);
        QVERIFY(store != nullptr);
        QVERIFY(store->path().isEmpty());
        QVERIFY(store->setBool(QStringLiteral("isdark"), true));
        QCOMPARE(store->getBool(QStringLiteral("isdark")), std::optional<bool>(true));
        QVERIFY(console.contains(QStringLiteral("sharedpref get instance error: ")));
    }

    // A writer killed at any moment leaves either the old file or the new one, never a part.
    void writerKilledMidWriteNeverLeavesTruncatedFile() {
        TempDataHome home;
        const QString path = PrefsStore::defaultPath();
        // The rounds share one home, so a later child opens what the previous kill left behind.
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            // The child gets the whole environment of this process and one variable more, which
            // switches its main to the writer.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZENT_PREFS_WRITER"), path);
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(writer.waitForStarted());
            // Between 30 and 89 ms, as bounded(60) gives 0 to 59; the kill falls at a different
            // point of the writing in each round.
            QTest::qSleep(30 + QRandomGenerator::global()->bounded(60));
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            // The child must be gone before the file is read, so that no write can still change
            // it.
            QVERIFY(writer.waitForFinished());
            const QByteArray bytes = readAll(path);
            // Only a missing file is excused. One that exists but is empty goes on to the parser
            // and fails there as truncated.
            if (bytes.isEmpty() && !QFile::exists(path)) {
                continue;  // killed before the first write finished
            }
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
            QVERIFY2(
                error.error == QJsonParseError::NoError && doc.isObject(),
                qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error.errorString())));
        }
    }
};

int main(int argc, char** argv) {
    // Asked before anything else is set up, so the child makes no temporary home and writes to the
    // path it was handed. Unset and empty both mean a test run.
    const QString writerPath = qEnvironmentVariable("ZENT_PREFS_WRITER");
    if (!writerPath.isEmpty()) {
        return runWriter(writerPath);
    }
    testing_support::prepareTestProcess();
    TempDataHome dataHome;
    QApplication app(argc, argv);
    // These two names have to be set before the tests run: the first test expects them as folders
    // in the default path.
    QApplication::setOrganizationName(QStringLiteral("diz.irozari"));
    QApplication::setApplicationName(QStringLiteral("Zent"));
    PrefsStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_prefs_store.moc"
