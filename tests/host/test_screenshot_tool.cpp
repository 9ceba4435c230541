// zent_screenshot from start to exit against the stand-in service: the application in the
// host's window with its streams open, the picture, and the teardown after the loop has ended.
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

class ScreenshotToolTest : public QObject {
    Q_OBJECT

private slots:
    // Every run ends with 0 and its picture: the application's screens go before the plug-ins
    // and the registry they reach when they end. Several runs, each theme, since a fault of
    // that order shows only in some of them. The runs go side by side: each one spends most of
    // its time in the tool's own wait for the picture.
    void everyRunEndsCleanly() {
        testing_support::ServiceFixture service;
        constexpr int kRuns = 8;
        std::vector<std::unique_ptr<QTemporaryDir>> homes;
        std::vector<std::unique_ptr<QProcess>> tools;
        for (int run = 0; run < kRuns; ++run) {
            auto& home = homes.emplace_back(std::make_unique<QTemporaryDir>());
            QVERIFY(home->isValid());
            auto& tool = tools.emplace_back(std::make_unique<QProcess>());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home->path());
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home->path());
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent"));
            tool->setProcessEnvironment(env);
            tool->start(QStringLiteral(ZENT_SCREENSHOT),
                        {QStringLiteral("--out"), home->filePath(QStringLiteral("shot.png")),
                         QStringLiteral("--wait"), QStringLiteral("600"), QStringLiteral("--theme"),
                         run % 2 == 0 ? QStringLiteral("light") : QStringLiteral("dark")});
        }
        QVERIFY(testing_support::waitUntil(
            [&] {
                return std::all_of(tools.begin(), tools.end(), [](const auto& tool) {
                    return tool->state() == QProcess::NotRunning;
                });
            },
            60000));
        for (int run = 0; run < kRuns; ++run) {
            QProcess& tool = *tools[run];
            const QByteArray errors = tool.readAllStandardError();
            QVERIFY2(tool.error() != QProcess::FailedToStart, qPrintable(tool.errorString()));
            QVERIFY2(tool.exitStatus() == QProcess::NormalExit, errors.constData());
            QVERIFY2(tool.exitCode() == 0, errors.constData());
            const QImage image(homes[run]->filePath(QStringLiteral("shot.png")));
            QVERIFY(!image.isNull());
            QVERIFY(image.width() > 0 && image.height() > 0);
        }
    }
};

ZENT_TEST_MAIN(ScreenshotToolTest)
#include "test_screenshot_tool.moc"
