#pragma once

#include "app/shared/logger.h"
#include "app/shared/observable.h"
#include "app/shared/qiv_manager.h"

#include "vuraze/types/app.pb.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class AppModel;
class QWidget;
namespace cards {
class UpdateCard;
}

// Keeps the client informed about newer versions and carries out an update: the running
// version from the service, one watch of the service's version stream for the whole process,
// the comparison, the update dialog, the download and the hand-over to the installer library.
class UpgradeController : public QObject {
    Q_OBJECT
public:
    // Finds the registered AppModel; starts nothing.
    UpgradeController();

    Observable<QString> localVersion{QString()};
    QString iosAppId;
    QString androidAppId;
    int androidFlavor = -1;
    // The package of the version seen last (by the stream check, or by a check on request that
    // found nothing newer). An offer carries its own hash: the update downloads the package of
    // the version the dialog names.
    QString packageHash;
    // The update dialog offered last; once set, never cleared.
    std::shared_ptr<cards::UpdateCard> updateDialog;
    // An update step runs (guards the dialog's update button).
    bool updating = false;
    // False from the first time a newer version has been seen; never set back.
    Observable<bool> isNewest{true};

    // The last version message received; reading it before the first one is an error
    // (std::logic_error).
    bool hasAppVer() const { return appVer_.has_value(); }
    const vuraze::types::AppVersion& appVer() const;

    // Asks the service for the application info, every 1 s until it answers, and sets
    // localVersion from it.
    QCoro::Task<> init();

    // The one version watch of the process: the first call subscribes, and subscribes again
    // 2 s after each end or error of the stream, for as long as the controller lives; context
    // is the screen that offers the update dialog. Later calls open no stream of their own:
    // they only hand over their context when the watch has lost its own, and return.
    QCoro::Task<> watchAppVersion(QWidget* context);
    // For screens that wait for a pass of the watch: makes sure the watch runs, then completes
    // when its current subscription has ended and the 2 s pause after it has passed.
    QCoro::Task<> watchAppVersionImpl(QWidget* context);

    // The check that follows each version of the stream: offers the update once per process
    // when the service's version is newer than the running one. A version that does not parse
    // ends the check without effect.
    void checkAppUpdate(QWidget* context);
    // The check on the user's request: offers the update (a new dialog each time) or shows the
    // up-to-date notice. Fails when no version has arrived yet or a version does not parse.
    QCoro::Task<> checkAppUpdateForAboutPage(QWidget* context);

    // Creates and shows the update dialog for version, whose package is packageHash; does
    // nothing while an update dialog is on screen.
    void showUpdateDialoT(QWidget* context, const QString& version, bool force,
                          const QString& downloadPageUrl, const QString& offeredPackageHash);

    // The update step of the dialog's button: the download with progress into the dialog; only
    // a download that ended normally hands over to the installer library, which installs only a
    // package that matches the offered hash; then, unless forced, the dialog is dismissed in
    // every ending. When nothing here can install the package, the user is told where it lies.
    QCoro::Task<> doUpdate(bool force, QString offeredPackageHash,
                           std::shared_ptr<cards::UpdateCard> dialog);

    // The pause before the watch subscribes again.
    static constexpr std::chrono::milliseconds kResubscribePause{2000};

signals:
    // A subscription of the version watch has ended (or failed) and its pause has passed.
    void watchPassEnded();

private:
    static const Logger log;  // "UpgradeController"

    QCoro::Task<> subscribeOnce();
    void onVersion(const vuraze::types::AppVersion& version);
    bool dialogShowing() const;
    // Tells the user what became of a finished download that the installer could not take.
    void reportInstall(const qiv_manager::InstallOutcome& outcome);
    QCoro::Task<> runUpdateButton(bool force, QString hash,
                                  std::weak_ptr<cards::UpdateCard> dialog);

    AppModel& appModel_;
    std::optional<vuraze::types::AppVersion> appVer_;
    bool watching_ = false;
    QPointer<QWidget> watchContext_;
};
