#include "app/shared/picture_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A PNG of 3 x 2 red pixels, as bytes: Qt's writer, too, asks the plug-ins about the format.
QByteArray smallPng() {
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAACXBIWXMAAA7EAAA"
        "OxAGVKw4bAAAAEElEQVQImWP8"
        "zwAFTDAGAwATKQEDHDkKFgAAAABJRU5ErkJggg==");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The image plug-ins this process has loaded, by their libraries' names.
QStringList loadedImagePlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("(no /proc/self/maps)")};
    }
    static const QByteArray kFolder("/imageformats/");
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (const qsizetype at = line.indexOf(kFolder); at >= 0) {
            plugins << QString::fromUtf8(line.mid(at + kFolder.size()));
        }
    }
    plugins.removeDuplicates();
    return plugins;
}
}  // namespace

// Pictures read by the reader their file's name names (a PNG by Qt's own PNG reader, an SVG by
// the SVG plug-in), and by their contents when the file holds another format than its name says.
class PictureFileTest : public QObject {
    Q_OBJECT
private slots:
    // First, while no test has loaded one: neither a PNG nor a missing or empty PNG loads an
    // image plug-in (a reader left to find the format asks each plug-in, which loads all of them).
    void pngLoadsNoImagePlugin() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(writeFile(file, smallPng()));
        QCOMPARE(picture_file::size(file), QSize(3, 2));
        QVERIFY(!picture_file::read(file).isNull());
        const QString missing = dir.filePath(QStringLiteral("missing.png"));
        QCOMPARE(picture_file::size(missing), QSize());
        QVERIFY(picture_file::read(missing).isNull());
        const QString empty = dir.filePath(QStringLiteral("empty.png"));
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        QCOMPARE(picture_file::size(empty), QSize());
        QVERIFY(picture_file::read(empty).isNull());
        QCOMPARE(loadedImagePlugins(), QStringList());
    }

    // Next, while only that is loaded: an SVG (a zone flag of the service's bundle may be one)
    // loads the SVG plug-in and no other.
    void svgLoadsTheSvgPluginAlone() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("flag.svg"));
        QVERIFY(writeFile(file,
                          "<svg xmlns='http://www.w3.org/2000/svg' width='6' height='4'>"
                          "<rect width='6' height='4' fill='#ff0000'/></svg>"));
        QCOMPARE(picture_file::size(file), QSize(6, 4));
        QCOMPARE(picture_file::read(file).pixelColor(3, 2), QColor(Qt::red));
        QCOMPARE(loadedImagePlugins(), QStringList{QStringLiteral("libqsvg.so")});
    }

    void readsWhatTheFileHolds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");  // empty: the bytes below
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::newRow("png") << "a.png" << QByteArray("PNG") << QByteArray() << QSize(3, 2);
        QTest::newRow("PNG in capitals")
            << "a.PNG" << QByteArray("PNG") << QByteArray() << QSize(3, 2);
        QTest::newRow("bmp named png")
            << "b.png" << QByteArray("BMP") << QByteArray() << QSize(3, 2);
        QTest::newRow("bmp") << "c.bmp" << QByteArray("BMP") << QByteArray() << QSize(3, 2);
        QTest::newRow("text named png")
            << "d.png" << QByteArray() << QByteArray("not a picture") << QSize();
        QTest::newRow("empty png") << "e.png" << QByteArray() << QByteArray() << QSize();
        QTest::newRow("missing") << "" << QByteArray() << QByteArray() << QSize();
    }
    void readsWhatTheFileHolds() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(name.isEmpty() ? QStringLiteral("gone.png") : name);
        if (!name.isEmpty() && format.isEmpty()) {
            QVERIFY(writeFile(file, bytes));
        } else if (!name.isEmpty()) {
            QImage picture(3, 2, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(picture.save(&out, format.constData()));
        }
        QCOMPARE(picture_file::size(file), size);
        const QImage read = picture_file::read(file);
        QCOMPARE(read.isNull(), size.isEmpty());
        if (!size.isEmpty()) {
            QCOMPARE(read.size(), size);
            QCOMPARE(read.pixelColor(1, 1), QColor(Qt::red));
        }
    }

    // The service's bundle names the flags' files: whatever stands there is read only when it is
    // a regular file within the bound. A FIFO would make the reader wait for a writer as it
    // opens the file, with the window frozen behind it.
    void readsOnlyRegularFilesWithinTheBound_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("a picture in a file above the bound") << "large";
    }
    void readsOnlyRegularFilesWithinTheBound() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("flag.png"));
        const QByteArray name = QFile::encodeName(file);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            QVERIFY(writeFile(file, smallPng()));
            // Sparse: the rest reads as zeros, after the picture's end.
            QVERIFY(QFile::resize(file, picture_file::kMaxBytes + 1));
        }
        std::packaged_task<std::pair<QSize, bool>()> readBoth([file] {
            return std::make_pair(picture_file::size(file), picture_file::read(file).isNull());
        });
        std::future<std::pair<QSize, bool>> answer = readBoth.get_future();
        std::thread reader(std::move(readBoth));
        const bool answered =
            answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Let a stalled reader go before failing: writers that come and go, until it is done.
        while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        reader.join();
        QVERIFY2(answered, "the reader waited on the file");
        const auto [size, isNull] = answer.get();
        QCOMPARE(size, QSize());
        QVERIFY(isNull);
    }
};

QTEST_GUILESS_MAIN(PictureFileTest)
#include "test_picture_file.moc"
