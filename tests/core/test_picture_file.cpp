#include "app/shared/picture_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Pictures read by file name: a PNG by Qt's PNG reader alone, and whatever else a file holds by
// its contents, whatever its name says.
class PictureFileTest : public QObject {
    Q_OBJECT
private slots:
    // First, while no test has loaded one: neither a PNG nor a missing or empty PNG loads an
    // image plug-in (a reader left to find the format asks each plug-in, which loads all of them).
    void pngLoadsNoImagePlugin() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Written as bytes: Qt's writer, too, asks the plug-ins about the format.
        const QString file = dir.filePath(QStringLiteral("a.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(
            QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAIAAAASFvFNAAAACXBIWXMAAA7EAAA"
                                   "OxAGVKw4bAAAAEElEQVQImWP8"
                                   "zwAFTDAGAwATKQEDHDkKFgAAAABJRU5ErkJggg=="));
        out.close();
        QCOMPARE(picture_file::size(file), QSize(3, 2));
        QVERIFY(!picture_file::read(file).isNull());
        const QString missing = dir.filePath(QStringLiteral("missing.png"));
        QCOMPARE(picture_file::size(missing), QSize());
        QVERIFY(picture_file::read(missing).isNull());
        const QString empty = dir.filePath(QStringLiteral("empty.png"));
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        QCOMPARE(picture_file::size(empty), QSize());
        QVERIFY(picture_file::read(empty).isNull());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("/imageformats/"));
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
        if (!name.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            if (format.isEmpty()) {
                out.write(bytes);
            } else {
                QImage picture(3, 2, QImage::Format_RGB32);
                picture.fill(Qt::red);
                QVERIFY(picture.save(&out, format.constData()));
            }
        }
        QCOMPARE(picture_file::size(file), size);
        const QImage read = picture_file::read(file);
        QCOMPARE(read.isNull(), size.isEmpty());
        if (!size.isEmpty()) {
            QCOMPARE(read.size(), size);
            QCOMPARE(read.pixelColor(1, 1), QColor(Qt::red));
        }
    }
};

QTEST_GUILESS_MAIN(PictureFileTest)
#include "test_picture_file.moc"
