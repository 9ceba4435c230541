// The update check against the stand-in service: the running version, the one version watch,
// the offer, the check on request, and the update step with its download. The project's
// installer library lies beside this program; the service here keeps no package, so a finished
// download reaches the installer, which finds nothing to install.
#include "app/pages/model/app_model.h"
#include "app/pages/views/widgets/already_newest_toast.h"
#include "tests/state_msg/upgrade_scene.h"

#include "app/shared/detach.h"

using namespace std::chrono_literals;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::waitUntil;
using upgrade_test::Scene;
using upgrade_test::windowsVersion;

class UpgradeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;

    void startWatch() {
        detach(scene->upgrade->watchAppVersion(scene->page.get()), QStringLiteral("watch"));
    }

private slots:
    void init() { scene = std::make_unique<Scene>(); }
    void cleanup() { scene.reset(); }

    void initReadsTheRunningVersionAndRetries() {
        vuraze::types::AppInfo info;
        info.mutable_app()->mutable_version()->set_main("1.0.3");
        scene->service.state().setAppInfo(info);
        scene->service.failNext(QStringLiteral("GetAppInfo"), 14, QStringLiteral("down"), 1);
        scene->clock->drivePauses();
        bool done = false;
        auto init = [&]() -> QCoro::Task<> {
            co_await scene->upgrade->init();
            done = true;
        };
        detach(init(), QStringLiteral("init"));
        // A second later it asks again.
        QVERIFY(scene->passPause(999ms));
        QCoreApplication::processEvents();
        QCOMPARE(scene->service.callCount(QStringLiteral("GetAppInfo")), 1);
        scene->clock->advance(1);
        QTRY_VERIFY(done);
        QCOMPARE(scene->upgrade->localVersion.get(), QStringLiteral("1.0.3"));
        QCOMPARE(scene->service.callCount(QStringLiteral("GetAppInfo")), 2);
    }

    void oneWatchOffersTheUpdateOnce() {
        ConsoleCapture console;
        scene->upgrade->localVersion.set(QStringLiteral("1.0.0"));
        scene->publish(windowsVersion("1.1.0", "hash-110"));
        startWatch();
        QVERIFY(waitUntil([&] { return scene->dialogShowing(); }));
        QVERIFY(!scene->upgrade->isNewest.get());
        QVERIFY(!GlobalStaticVariable::latestVersion);
        QVERIFY(console.contains(QStringLiteral("====already newest== true==false")));
        QVERIFY(console.contains(QStringLiteral("==========watch app version==== ")));
        QCOMPARE(scene->upgrade->appVer().windows().version(), "1.1.0");
        auto* message =
            scene->updateDialog()->widget()->findChild<QLabel*>(QStringLiteral("updateMessage"));
        QCOMPARE(message->text(), QStringLiteral("Please Install The New Version: v1.1.0"));

        // Pages that ask for the watch again open no stream of their own: a call made after
        // them on the same channel is answered, so a stream they opened has been seen.
        startWatch();
        detach(scene->upgrade->watchAppVersionImpl(scene->page.get()), QStringLiteral("impl"));
        const std::shared_ptr<ApiClient> client = runTask(MiscUtil::getApiClient());
        runTask(client->getAppInfo(google::protobuf::Empty()));
        QCOMPARE(scene->service.openStreams(QStringLiteral("WatchAppVersion")), 1);
        QCOMPARE(scene->service.callCount(QStringLiteral("WatchAppVersion")), 1);

        // Closed, then an even newer version: the stream offers no second dialog.
        QVERIFY(runTask(scene->upgrade->updateDialog->dismiss()));
        QVERIFY(waitUntil([] { return !QivDialog::isDialogShowing; }));
        console.clear();
        scene->publish(windowsVersion("1.2.0", "hash-120"));
        QVERIFY(waitUntil(
            [&] { return console.contains(QStringLiteral("====already newest== true==false")); }));
        QVERIFY(!scene->dialogShowing());
        QCOMPARE(scene->upgrade->packageHash, QStringLiteral("hash-120"));
    }

    void theWatchSubscribesAgainAfterAnErrorOrAnEnd() {
        ConsoleCapture console;
        scene->upgrade->localVersion.set(QStringLiteral("1.1.0"));
        startWatch();
        QVERIFY(waitUntil(
            [&] { return scene->service.openStreams(QStringLiteral("WatchAppVersion")) == 1; }));
        bool passEnded = false;
        connect(scene->upgrade, &UpgradeController::watchPassEnded, this,
                [&] { passEnded = true; });
        scene->clock->drivePauses();
        scene->service.failStreams(QStringLiteral("WatchAppVersion"), 14, QStringLiteral("gone"));
        QVERIFY(waitUntil(
            [&] { return console.contains(QStringLiteral("watch to get app version error ")); }));
        // 2 s later a new subscription, and no second stream beside it.
        QVERIFY(scene->passPause(1999ms));
        QCoreApplication::processEvents();
        QVERIFY(!passEnded);
        QCOMPARE(scene->service.callCount(QStringLiteral("WatchAppVersion")), 1);
        scene->clock->advance(1);
        QVERIFY(waitUntil([&] { return passEnded; }));
        QVERIFY(waitUntil([&] {
            return scene->service.callCount(QStringLiteral("WatchAppVersion")) == 2 &&
                   scene->service.openStreams(QStringLiteral("WatchAppVersion")) == 1;
        }));
        // Even a service that refuses the subscription is asked again.
        scene->service.failNext(QStringLiteral("WatchAppVersion"), 14, QStringLiteral("no"), 1);
        scene->service.endStreams(QStringLiteral("WatchAppVersion"));
        QVERIFY(scene->passPause(UpgradeController::kResubscribePause));
        QVERIFY(scene->passPause(UpgradeController::kResubscribePause));
        QVERIFY(waitUntil([&] {
            return scene->service.callCount(QStringLiteral("WatchAppVersion")) == 4 &&
                   scene->service.openStreams(QStringLiteral("WatchAppVersion")) == 1;
        }));
    }

    void aVersionThatDoesNotParseIsPassedOver() {
        ConsoleCapture console;
        scene->upgrade->localVersion.set(QStringLiteral("1.0.0"));
        scene->publish(windowsVersion("", "hash-x"));
        startWatch();
        QVERIFY(waitUntil(
            [&] { return console.contains(QStringLiteral("==========watch app version==== ")); }));
        QVERIFY(!console.contains(QStringLiteral("====already newest==")));
        QVERIFY(scene->upgrade->isNewest.get());
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            runTask(scene->upgrade->checkAppUpdateForAboutPage(scene->page.get())));
        QVERIFY(scene->upgrade->updateDialog == nullptr);
    }

    void checkOnRequest() {
        ConsoleCapture console;
        scene->upgrade->localVersion.set(QStringLiteral("1.2.3"));
        // Nothing received yet: the check fails and shows nothing.
        QVERIFY_THROWS_EXCEPTION(
            std::logic_error,
            runTask(scene->upgrade->checkAppUpdateForAboutPage(scene->page.get())));
        scene->publish(windowsVersion("1.2.3+7", "hash-same"));
        startWatch();
        QVERIFY(waitUntil([&] { return scene->upgrade->hasAppVer(); }));
        runTask(scene->upgrade->checkAppUpdateForAboutPage(scene->page.get()));
        QVERIFY(console.contains(QStringLiteral("====already newest== false==")));
        QVERIFY(!scene->dialogShowing());
        QList<QWidget*> toasts = toast::ToastOverlay::current()->customToasts();
        QCOMPARE(toasts.size(), 1);
        auto* notice = qobject_cast<AlreadyNewestToast*>(toasts.first());
        QVERIFY(notice != nullptr);
        QCOMPARE(notice->text(), QStringLiteral("Zent is up to date"));

        // A newer version: each request offers a dialog of its own.
        scene->publish(windowsVersion("1.3.0-rc.1", "hash-rc"));
        QVERIFY(waitUntil([&] { return scene->dialogShowing(); }));
        const auto first = scene->upgrade->updateDialog;
        QVERIFY(runTask(first->dismiss()));
        QVERIFY(waitUntil([] { return !QivDialog::isDialogShowing; }));
        runTask(scene->upgrade->checkAppUpdateForAboutPage(scene->page.get()));
        QVERIFY(scene->dialogShowing());
        QVERIFY(scene->upgrade->updateDialog != first);
        // While it is open, checks of either kind do nothing, not even their line.
        console.clear();
        runTask(scene->upgrade->checkAppUpdateForAboutPage(scene->page.get()));
        scene->upgrade->checkAppUpdate(scene->page.get());
        QVERIFY(!console.contains(QStringLiteral("====already newest==")));
    }

    void theOfferDownloadsItsOwnPackage() {
        // The stream delivers before the running version is known: the stream check cannot
        // compare and takes no hash. The check on request must download the package of the
        // version it names, not whatever hash an earlier check left behind.
        scene->publish(windowsVersion("9.9.9", "hash-stale"));
        startWatch();
        QVERIFY(waitUntil([&] { return scene->upgrade->hasAppVer(); }));
        auto latest = scene->service.state().appVersion();
        latest.mutable_windows()->set_version("1.1.0");
        latest.mutable_windows()->mutable_package()->set_hash("hash-offered");
        scene->publish(latest);
        QVERIFY(waitUntil(
            [&] { return scene->upgrade->appVer().windows().package().hash() == "hash-offered"; }));
        scene->upgrade->localVersion.set(QStringLiteral("1.0.0"));
        runTask(scene->upgrade->checkAppUpdateForAboutPage(scene->page.get()));
        QVERIFY(scene->dialogShowing());
        QTest::mouseClick(scene->updateButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] { return scene->service.callCount(QStringLiteral("DownloadApp")) == 1; }));
        const auto requests = scene->service.requests<vuraze::types::AppVersion_Package>(
            QStringLiteral("DownloadApp"));
        QCOMPARE(requests.first().hash(), "hash-offered");
    }

    void finishedDownloadWithoutItsPackageClosesTheDialog() {
        ConsoleCapture console;
        scene->upgrade->localVersion.set(QStringLiteral("1.0.0"));
        startWatch();  // the service's own 1.1.0 with its known package
        QVERIFY(waitUntil([&] { return scene->dialogShowing(); }));
        // The download waits at the service until the second tap has landed.
        scene->service.hold(QStringLiteral("DownloadApp"));
        QTest::mouseClick(scene->updateButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] { return scene->service.callCount(QStringLiteral("DownloadApp")) == 1; }));
        // A second tap while the step runs starts nothing.
        scene->updateDialog()->widget()->params().onUpdate();
        QVERIFY(scene->upgrade->updating);
        scene->service.release(QStringLiteral("DownloadApp"));
        QVERIFY(waitUntil([&] { return !scene->upgrade->updating; }, 5000));
        QCOMPARE(scene->service.callCount(QStringLiteral("DownloadApp")), 1);
        QVERIFY(console.contains(QStringLiteral(
            "WARNING: UpgradeController: the downloaded package could not be read")));
        // Nothing was installed: the failure toast, and the dialog does not stay.
        QWidget* text = toast::ToastOverlay::current()->textToast();
        QVERIFY(text != nullptr);
        QCOMPARE(qobject_cast<QLabel*>(text)->text(),
                 QStringLiteral("Download failed. Please try again."));
        QVERIFY(waitUntil([&] { return !scene->dialogShowing(); }));
        QVERIFY(console.contains(QStringLiteral("update instating")));
    }

    void failedDownloadShowsTheToastAndNeverInstalls() {
        ConsoleCapture console;
        scene->upgrade->localVersion.set(QStringLiteral("1.0.0"));
        scene->service.failNext(QStringLiteral("DownloadApp"), 13, QStringLiteral("disk full"));
        startWatch();
        QVERIFY(waitUntil([&] { return scene->dialogShowing(); }));
        QTest::mouseClick(scene->updateButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !scene->upgrade->updating; }));
        QWidget* text = toast::ToastOverlay::current()->textToast();
        QVERIFY(text != nullptr);
        QCOMPARE(qobject_cast<QLabel*>(text)->text(),
                 QStringLiteral("Download failed. Please try again."));
        QVERIFY(console.contains(QStringLiteral("print prefs error ")));
        QVERIFY(!console.contains(QStringLiteral("installer not available")));
        QVERIFY(waitUntil([&] { return !scene->dialogShowing(); }));
        QVERIFY(console.contains(QStringLiteral("update instating")));
    }

    void closingTheDialogStopsTheDownload() {
        ConsoleCapture console;
        // The service reports the download's progress only when the test sends it.
        scene->service.setQuiet(QStringLiteral("DownloadApp"));
        scene->upgrade->localVersion.set(QStringLiteral("1.0.0"));
        startWatch();
        QVERIFY(waitUntil([&] { return scene->dialogShowing(); }));
        QTest::mouseClick(scene->updateButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] { return scene->service.openStreams(QStringLiteral("DownloadApp")) == 1; }));
        auto* close =
            scene->updateDialog()->widget()->findChild<QPushButton*>(QStringLiteral("updateClose"));
        QTest::mouseClick(close, Qt::LeftButton);
        // The next report finds the dialog closed: the download stops there.
        vuraze::services::app_local::DownloadApp_Response progress;
        progress.set_percentage(10);
        scene->service.push(QStringLiteral("DownloadApp"), progress);
        QVERIFY(waitUntil([&] { return !scene->upgrade->updating; }, 3000));
        QVERIFY(waitUntil(
            [&] { return scene->service.openStreams(QStringLiteral("DownloadApp")) == 0; }));
        QVERIFY(toast::ToastOverlay::current()->textToast() == nullptr);
        QVERIFY(!console.contains(QStringLiteral("installer not available")));
        QVERIFY(console.contains(QStringLiteral("update instating")));
    }

    // A dialog closed at the last report stops the download even though the service then ends
    // the stream normally: only a download the user let finish counts as complete.
    void aDownloadCountsOnlyWithTheDialogStillOpen_data() {
        QTest::addColumn<bool>("closeAtTheEnd");
        QTest::addColumn<bool>("completed");
        QTest::newRow("left open") << false << true;
        QTest::newRow("closed at 100%") << true << false;
    }
    void aDownloadCountsOnlyWithTheDialogStillOpen() {
        QFETCH(bool, closeAtTheEnd);
        QFETCH(bool, completed);
        struct Dialog {
            struct Body {
                Dialog* dialog;
                void update(double value) {
                    if (value >= 1.0 && dialog->closeAtTheEnd) {
                        dialog->showing = false;
                    }
                }
            };
            bool closeAtTheEnd = false;
            bool showing = true;
            Body body{this};
            bool isShowing() const { return showing; }
            void update(double) {}
            Body* widget() { return &body; }
        } dialog;
        dialog.closeAtTheEnd = closeAtTheEnd;
        const QString hash = scene->serviceHash();
        QCOMPARE(runTask(AppModel::instance().startDownloadApp(hash, &dialog)), completed);
        QCOMPARE(scene->service.callCount(QStringLiteral("DownloadApp")), 1);
    }
};

ZENT_TEST_MAIN(UpgradeTest)
#include "test_upgrade.moc"
