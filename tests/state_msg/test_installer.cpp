// The installer library found beside the program: this test program lies in a folder of its own
// with the test stand-in of the library, whose RunInstall counts its calls.
#include "app/shared/detach.h"
#include "app/shared/qiv_manager.h"
#include "tests/state_msg/upgrade_scene.h"

#include <QFile>
#include <QLibrary>

using testing_support::ConsoleCapture;
using testing_support::waitUntil;
using upgrade_test::Scene;

namespace {
// Checks that a finished update download runs the installer library once and that a failed or
// stopped one leaves it alone. installCount reads the run counter out of the loaded library;
// QLibrary does not unload it on destruction, so the count carries over from test to test and the
// tests compare it with a value taken beforehand. The download tests build a Scene, press the
// update button through startUpdate and wait for the updating flag to drop before they compare.
int installCount() {
    QLibrary library(qiv_manager::libraryPath());
    auto count = reinterpret_cast<int (*)()>(library.resolve("qivTestInstallCount"));
    // -1 stands for a library or export that could not be resolved, which keeps it apart from 0,
    // loaded but not yet run.
    return count != nullptr ? count() : -1;
}
}  // namespace

class InstallerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;

    // Offers the service's own newer version and presses the dialog's update button.
    void startUpdate() {
        scene->upgrade->localVersion.set(QStringLiteral("1.0.0"));
        detach(scene->upgrade->watchAppVersion(scene->page.get()), QStringLiteral("watch"));
        QVERIFY(waitUntil([&] { return scene->dialogShowing(); }));
        QTest::mouseClick(scene->updateButton(), Qt::LeftButton);
    }

private slots:
    // Runs after a failed test too; where no scene was built the reset does nothing.
    void cleanup() { scene.reset(); }

    void runsTheExportOfTheLibraryBesideTheProgram() {
        QVERIFY(QFile::exists(qiv_manager::libraryPath()));
        const int before = installCount();
        QVERIFY(before >= 0);
        const qiv_manager::InstallOutcome outcome = qiv_manager::runInstall();
        QCOMPARE(outcome.result, qiv_manager::InstallResult::ran);
        QVERIFY(outcome.answer);
        QCOMPARE(installCount(), before + 1);
    }

    void aFinishedDownloadIsInstalledOnce() {
        ConsoleCapture console;
        scene = std::make_unique<Scene>();
        const int before = installCount();
        startUpdate();
        QVERIFY(waitUntil([&] { return !scene->upgrade->updating; }));
        QCOMPARE(installCount(), before + 1);
        QVERIFY(waitUntil([&] { return !scene->dialogShowing(); }));
        QVERIFY(console.contains(QStringLiteral("update instating")));
    }

    void aFailedOrStoppedDownloadIsNeverInstalled_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("the service fails it") << true;
        QTest::newRow("the user closes the dialog") << false;
    }
    void aFailedOrStoppedDownloadIsNeverInstalled() {
        QFETCH(bool, fail);
        scene = std::make_unique<Scene>();
        devservice::Timing timing = scene->service.state().timing();
        // Slows the download steps so that the close click below still meets an open stream; it
        // has to be set before startUpdate begins the download.
        timing.downloadStepMs = 300;
        scene->service.state().setTiming(timing);
        const int before = installCount();
        if (fail) {
            scene->service.failNext(QStringLiteral("DownloadApp"), 13, QStringLiteral("broken"));
        }
        startUpdate();
        if (!fail) {
            // Closing before the stream is open would test a download that never began, not one
            // stopped midway.
            QVERIFY(waitUntil(
                [&] { return scene->service.openStreams(QStringLiteral("DownloadApp")) == 1; }));
            QTest::mouseClick(scene->updateDialog()->widget()->findChild<QPushButton*>(
                                  QStringLiteral("updateClose")),
                              Qt::LeftButton);
        }
        QVERIFY(waitUntil([&] { return !scene->upgrade->updating; }, 3000));
        QCOMPARE(installCount(), before);
    }
};

ZENT_TEST_MAIN(InstallerTest)
#include "test_installer.moc"
