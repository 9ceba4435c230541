#include "app/shared/picture_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Pictures read by file name: a PNG by Qt's PNG reader alone, and whatever else a file holds by
// its contents, whatever its name says.
class PictureFileTest : public QObject {
    Q_OBJECT
private slots:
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
