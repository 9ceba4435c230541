// zent_screenshot from start to exit against the stand-in service: the application in the
// host's window with its streams open, the picture, and the teardown after the loop has ended.
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class ScreenshotToolTest : public QObject {
    Q_OBJECT

private slots:
    // Every run ends with 0 and its picture: the application's screens go before the plug-ins
    // and the registry they reach when they end. Several runs, each theme, since a fault of
    // that order shows only in some of them.
    void everyRunEndsCleanly() {
        testing_support::ServiceFixture service;
        constexpr int kRuns = 8;
        for (int run = 0; run < kRuns; ++run) {
            QTemporaryDir home;
            QVERIFY(home.isValid());
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent"));
            tool.setProcessEnvironment(env);
            const QString picture = home.filePath(QStringLiteral("shot.png"));
            tool.start(QStringLiteral(ZENT_SCREENSHOT),
                       {QStringLiteral("--out"), picture, QStringLiteral("--wait"),
                        QStringLiteral("600"), QStringLiteral("--theme"),
                        run % 2 == 0 ? QStringLiteral("light") : QStringLiteral("dark")});
            QVERIFY(tool.waitForFinished(60000));
            const QByteArray errors = tool.readAllStandardError();
            QVERIFY2(tool.exitStatus() == QProcess::NormalExit, errors.constData());
            QVERIFY2(tool.exitCode() == 0, errors.constData());
            const QImage image(picture);
            QVERIFY(!image.isNull());
            QVERIFY(image.width() > 0 && image.height() > 0);
        }
    }
};

ZENT_TEST_MAIN(ScreenshotToolTest)
#include "test_screenshot_tool.moc"
