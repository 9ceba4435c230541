/*
 * Checks how files are read under a byte limit, where content comes back only for a regular file
 * that fits. One table-driven test puts a file, a folder, a FIFO or nothing at a path in a
 * temporary folder, then passes that path to readOutsideFile and openOutsideFile, which must
 * report the same status. The other test reads a /proc file, where the limit can't rest on the
 * reported size.
 */
#include "app/shared/outside_file.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using misc::OutsideFile;
using misc::readOutsideFile;

class OutsideFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyRegularFilesWithinTheBound_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<OutsideFile::Status>("status");
        const QByteArray ten("0123456789");
        QTest::newRow("within the bound")
            << "file" << ten << qint64(64) << OutsideFile::Status::read;
        // The bound is inclusive: ten bytes pass with a limit of 10 and are tooLarge with 9.
        QTest::newRow("exactly the bound")
            << "file" << ten << qint64(10) << OutsideFile::Status::read;
        QTest::newRow("one byte over")
            << "file" << ten << qint64(9) << OutsideFile::Status::tooLarge;
        // An empty file is a successful read, so empty bytes alone don't mean failure; the status
        // does.
        QTest::newRow("empty") << "file" << QByteArray() << qint64(64) << OutsideFile::Status::read;
        QTest::newRow("missing") << "none" << QByteArray() << qint64(64)
                                 << OutsideFile::Status::missing;
        QTest::newRow("folder") << "folder" << QByteArray() << qint64(64)
                                << OutsideFile::Status::notRegular;
        // A FIFO without a writer: opening it must not wait for one.
        QTest::newRow("fifo") << "fifo" << QByteArray() << qint64(64)
                              << OutsideFile::Status::notRegular;
    }
    void readsOnlyRegularFilesWithinTheBound() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(qint64, maxBytes);
        QFETCH(OutsideFile::Status, status);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("f"));
        if (kind == QLatin1String("file")) {
            // The QFile closes at the end of this block, which flushes the content before the path
            // is read below.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("f")));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const OutsideFile read = readOutsideFile(path, maxBytes);
        QCOMPARE(read.status, status);
        if (status == OutsideFile::Status::read) {
            QCOMPARE(read.bytes, content);
            QVERIFY(read.problem.isEmpty());
        } else {
            // A failure carries a message and no partial content, even for tooLarge, where the
            // first nine bytes would have fitted.
            QVERIFY(read.bytes.isEmpty());
            QVERIFY(!read.problem.isEmpty());
        }
        // Opened for a reader of its own, on the same terms.
        const misc::OpenedOutsideFile opened = misc::openOutsideFile(path, maxBytes);
        QCOMPARE(opened.status, status);
        QCOMPARE(opened.file != nullptr, status == OutsideFile::Status::read);
        if (opened.file) {
            // Getting the whole content shows that the handle arrives at offset 0, with nothing
            // used up by the checks.
            QCOMPARE(opened.file->readAll(), content);
        } else {
            QVERIFY(!opened.problem.isEmpty());
        }
    }

    // A regular file whose size is not known up front (the kernel's own files report 0) is read
    // whole, and still stops at the bound.
    void fileLargerThanItsReportedSizeIsReadWhole() {
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        // Only the first bytes are compared, because later fields, such as memory figures, can
        // change between two reads.
        const QByteArray head = status.read(5);
        QVERIFY(!head.isEmpty());
        const OutsideFile read = readOutsideFile(QStringLiteral("/proc/self/status"), 1 << 20);
        QCOMPARE(read.status, OutsideFile::Status::read);
        QVERIFY(read.bytes.startsWith(head));
        QVERIFY(read.bytes.contains("\nVmHWM:"));
        // A reported size of 0 would pass a check against 64, so the limit has to hold for the
        // bytes actually read.
        QCOMPARE(readOutsideFile(QStringLiteral("/proc/self/status"), 64).status,
                 OutsideFile::Status::tooLarge);
    }
};

ZENT_TEST_MAIN(OutsideFileTest)
#include "test_outside_file.moc"
