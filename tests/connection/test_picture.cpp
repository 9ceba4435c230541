// The picture widget: a file is drawn from its pixels, which are decoded only to draw; a file
// that cannot be read, from its header or only from its pixels, shows the broken mark.
#include "app/pages/views/widgets/picture.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using connection_widgets::Picture;

namespace {

// 40 x 20: the left half red, the right half blue.
QImage halves() {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(20, 0, 20, 20, Qt::blue);
    return image;
}

QImage drawn(Picture& picture) {
    picture.resize(80, 40);
    return picture.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage brokenMark() {
    Picture mark;
    mark.setBroken();
    return drawn(mark);
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void fileIsDrawnFromItsPixels() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("halves.png"));
        QVERIFY(halves().save(file));
        Picture picture;
        picture.setFile(file);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.naturalSize(), QSize(40, 20));
        const QImage first = drawn(picture);
        QCOMPARE(first.pixelColor(10, 20), QColor(Qt::red));
        QCOMPARE(first.pixelColor(70, 20), QColor(Qt::blue));
        // Drawn again at another size from the file: the pixels were not kept, the file was.
        picture.resize(40, 20);
        const QImage smaller = picture.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(smaller.pixelColor(5, 10), QColor(Qt::red));
        QCOMPARE(smaller.pixelColor(35, 10), QColor(Qt::blue));
        // Another painter gets the same picture.
        QImage into(80, 40, QImage::Format_ARGB32);
        into.fill(Qt::transparent);
        QPainter p(&into);
        picture.paintInto(p, QRectF(0, 0, 80, 40));
        p.end();
        QCOMPARE(into.pixelColor(10, 20), QColor(Qt::red));
        QCOMPARE(into.pixelColor(70, 20), QColor(Qt::blue));
    }

    void unreadableFileShowsTheBrokenMark_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("cutBytes");  // cut off its end; -1: all of it
        QTest::addColumn<bool>("nullAtOnce");
        QTest::newRow("missing") << false << 0 << true;
        QTest::newRow("empty") << true << -1 << true;
        // The header is whole: the size reads, the pixels do not.
        QTest::newRow("pixels cut off") << true << 24 << false;
    }
    void unreadableFileShowsTheBrokenMark() {
        QFETCH(bool, exists);
        QFETCH(int, cutBytes);
        QFETCH(bool, nullAtOnce);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cut.png"));
        if (exists) {
            QVERIFY(halves().save(file));
            QFile f(file);
            QVERIFY(f.resize(cutBytes < 0 ? 0 : f.size() - cutBytes));
        }
        Picture picture;
        picture.setFile(file);
        QCOMPARE(picture.isNull(), nullAtOnce);
        QCOMPARE(drawn(picture), brokenMark());
        QVERIFY(picture.isNull());  // once drawn, it is known to show no picture
        QCOMPARE(picture.source(), file);
    }
};

ZENT_TEST_MAIN(PictureTest)
#include "test_picture.moc"
