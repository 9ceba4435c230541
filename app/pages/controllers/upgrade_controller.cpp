/*
 * Carries an update from the version stream to the installer. init supplies localVersion, which
 * both checks compare with the service's version. watchAppVersion keeps one subscription going,
 * and its messages pass through onVersion to checkAppUpdate, which may offer the dialog. The
 * dialog's button leads through runUpdateButton to doUpdate, which downloads the package, hands it
 * to the installer and gives the outcome to reportInstall. The controller may be destroyed while a
 * coroutine is suspended, so the coroutines keep a QPointer to it and test that before using the
 * controller again.
 */
#include "app/pages/controllers/upgrade_controller.h"

#include "app/l10n/composed_texts.h"
#include "app/lang/app_localizations.h"
#include "app/pages/controllers/card_requests.h"
#include "app/pages/model/app_model.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/misc.h"
#include "app/shared/notice.h"
#include "app/shared/qiv_manager.h"
#include "app/shared/semantic_version.h"
#include "installer/install_protocol.h"

#include "l10n.h"

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotimer.h>

#include <QWidget>

#include <coroutine>
#include <memory>
#include <stdexcept>

using vuraze::types::AppVersion;
using namespace std::chrono_literals;

namespace {
// Waits for the controller's next watchPassEnded, or for the controller's end: a waiter is
// never left suspended for ever behind a controller that is gone.
struct PassEndOrGone {
    UpgradeController* controller;

    struct Wait {
        std::coroutine_handle<> handle;
        QMetaObject::Connection passEnded;
        QMetaObject::Connection gone;
        void resume() {
            // Taking the handle out first means the coroutine is resumed at most once, even if the
            // controller is destroyed while the resumed code runs. Both connections are dropped
            // before resuming, so a later pass does not call a finished wait.
            const std::coroutine_handle<> waiting = std::exchange(handle, {});
            QObject::disconnect(passEnded);
            QObject::disconnect(gone);
            if (waiting) {
                waiting.resume();
            }
        }
    };

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // The two connected lambdas own the Wait together. It cannot live in the awaiter, which
        // sits in the coroutine's frame and may be gone as soon as the coroutine resumes.
        auto wait = std::make_shared<Wait>();
        wait->handle = handle;
        wait->passEnded = QObject::connect(controller, &UpgradeController::watchPassEnded,
                                           [wait] { wait->resume(); });
        wait->gone = QObject::connect(controller, &QObject::destroyed, [wait] { wait->resume(); });
    }
    void await_resume() const {}
};

// What the user is told when an update cannot be installed here: where the checked package was
// kept, when a copy was kept. In the catalogue's three languages ("en", "zhs", "zht").
QString installerNotice(const QString& language, const QString& savedPackage) {
    if (savedPackage.isEmpty()) {
        if (language == QLatin1String("zhs")) {
            return QStringLiteral("无法在此安装更新。");
        }
        if (language == QLatin1String("zht")) {
            return QStringLiteral("無法在此安裝更新。");
        }
        return QStringLiteral("The update cannot be installed here.");
    }
    if (language == QLatin1String("zhs")) {
        return QStringLiteral("此处没有可用的安装程序。已校验的更新包保存在：") + savedPackage;
    }
    if (language == QLatin1String("zht")) {
        return QStringLiteral("此處沒有可用的安裝程式。已校驗的更新套件儲存在：") + savedPackage;
    }
    return QStringLiteral(
               "No installer is available here. The checked update package is saved "
               "at: ") +
           savedPackage;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Turns an unreadable version into an exception that names the side (local or remote) and quotes
// the text. The check on request uses it to fail loudly, where the stream check just returns.
SemanticVersion parseOrThrow(const QString& text, const char* which) {
    if (auto version = SemanticVersion::parse(text)) {
        return *version;
    }
    throw std::invalid_argument(std::string(which) + " version does not parse: \"" +
                                text.toStdString() + "\"");
}

}  // namespace

const Logger UpgradeController::log(QStringLiteral("UpgradeController"));

UpgradeController::UpgradeController() : appModel_(AppModel::instance()) {}

// The reference points into appVer_, which the next stream message overwrites, so a coroutine
// should finish reading it before it suspends.
const AppVersion& UpgradeController::appVer() const {
    if (!appVer_) {
        throw std::logic_error("no app version has been received yet");
    }
    return *appVer_;
}

bool UpgradeController::dialogShowing() const {
    // The pointer stays set after the dialog is closed, so it alone does not tell whether a dialog
    // is on screen.
    return updateDialog != nullptr && updateDialog->isShowing();
}

QCoro::Task<> UpgradeController::init() {
    QPointer<UpgradeController> self(this);
    std::optional<vuraze::types::AppInfo> info = co_await appModel_.getAppInfo();
    // An empty answer leads to a pause of 1 s and another request. The controller is tested after
    // the pause and, through this condition, after each answer.
    while (self && !info) {
        co_await appPause(1s);
        if (!self) {
            co_return;
        }
        info = co_await appModel_.getAppInfo();
    }
    if (self) {
        localVersion.set(QString::fromStdString(info->app().version().main()));
    }
}

QCoro::Task<> UpgradeController::watchAppVersion(QWidget* context) {
    // The first screen given is kept. The QPointer turns null when that widget is destroyed, and
    // only then does a later caller's screen take its place.
    if (context != nullptr && watchContext_.isNull()) {
        watchContext_ = context;
    }
    if (watching_) {
        co_return;
    }
    // Set before the first suspension and not reset, so a call that arrives while the loop is
    // waiting finds it true and opens no second stream.
    watching_ = true;
    QPointer<UpgradeController> self(this);
    while (self) {
        // Errors are caught inside subscribeOnce, so a normal end and a failure both lead to the
        // pause. A stream that fails after 5 s, for example, is followed by the signal and a new
        // subscription at about 7 s.
        co_await subscribeOnce();
        if (!self) {
            co_return;
        }
        co_await appPause(kResubscribePause);
        if (!self) {
            co_return;
        }
        // Waiting coroutines resume inside this emit, before the next subscription starts. Such
        // code could destroy the controller, which is why the loop condition tests self again.
        emit watchPassEnded();
    }
}

QCoro::Task<> UpgradeController::watchAppVersionImpl(QWidget* context) {
    QPointer<UpgradeController> self(this);
    if (!watching_) {
        // Detached rather than awaited: the watch loops for as long as the controller lives, so
        // awaiting it would hold the caller far beyond one pass.
        detach(watchAppVersion(context), QStringLiteral("UpgradeController::watchAppVersion"));
    } else if (context != nullptr && watchContext_.isNull()) {
        watchContext_ = context;
    }
    if (self) {
        // Completes on the controller's destruction as well as on the end of a pass, so a caller
        // must not take completion as proof that the controller still exists.
        co_await PassEndOrGone{this};
    }
}

QCoro::Task<> UpgradeController::subscribeOnce() {
    QPointer<UpgradeController> self(this);
    std::exception_ptr error;
    try {
        auto stream = appModel_.watchAppVersion();
        QCORO_FOREACH(const AppVersion& version, stream) {
            if (!self) {
                co_return;
            }
            // This call is inside the try, so an exception thrown while handling a version also
            // ends the subscription and is printed below; the watch then subscribes again after
            // its pause.
            onVersion(version);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error && self) {
        console::printLine(QStringLiteral("watch to get app version error ") +
                           describeError(error));
    }
}

void UpgradeController::onVersion(const AppVersion& version) {
    // Stored before the check, because checkAppUpdate reads the version from appVer_ and takes no
    // version argument.
    appVer_ = version;
    checkAppUpdate(watchContext_);
    console::printLine(QStringLiteral("==========watch app version==== ") +
                       QString::fromStdString(version.ShortDebugString()));
}

void UpgradeController::checkAppUpdate(QWidget* context) {
    if (dialogShowing() || !appVer_) {
        return;
    }
    const auto local = SemanticVersion::parse(localVersion.get());
    if (!local) {
        return;
    }
    const QString remoteText = QString::fromStdString(appVer_->windows().version());
    const QString hash = QString::fromStdString(appVer_->windows().package().hash());
    packageHash = hash;
    const auto remote = SemanticVersion::parse(remoteText);
    if (!remote) {
        return;
    }
    // Strictly less: with 2.1.0 on both sides newer is false, and nothing is offered.
    const bool newer = *local < *remote;
    if (newer) {
        GlobalStaticVariable::latestVersion = false;
        isNewest.set(false);
        // Tests the pointer, not whether the dialog is on screen. Since updateDialog is not
        // cleared, an offer the user has closed is not raised again by the next message of the
        // stream, nor is one first shown by the check on request.
        if (updateDialog == nullptr) {
            showUpdateDialoT(context, remoteText, false, QString(), hash);
        }
    }
    console::printLine(QStringLiteral("====already newest== ") + boolText(newer) +
                       QStringLiteral("==") + boolText(isNewest.get()));
}

QCoro::Task<> UpgradeController::checkAppUpdateForAboutPage(QWidget* context) {
    if (dialogShowing()) {
        co_return;
    }
    // The version is fetched and both texts are parsed before any state changes, so a failure here
    // leaves packageHash, isNewest and the dialog as they were.
    const AppVersion& version = appVer();
    const SemanticVersion local = parseOrThrow(localVersion.get(), "local");
    const QString remoteText = QString::fromStdString(version.windows().version());
    const QString hash = QString::fromStdString(version.windows().package().hash());
    const SemanticVersion remote = parseOrThrow(remoteText, "remote");
    const bool newer = local < remote;
    // Whatever is offered or found current, the hash and the version come from one message.
    packageHash = hash;
    if (newer) {
        GlobalStaticVariable::latestVersion = false;
        isNewest.set(false);
        // No test for an earlier dialog here, unlike the stream check: a user who closed the offer
        // gets a new one by asking.
        showUpdateDialoT(context, remoteText, false, QString(), hash);
    }
    console::printLine(QStringLiteral("====already newest== ") + boolText(newer) +
                       QStringLiteral("=="));
    if (!newer) {
        cards::showAlreadyNewest(S::current().alreadyNewest());
    }
}

void UpgradeController::showUpdateDialoT(QWidget* context, const QString& version, bool force,
                                         const QString& downloadPageUrl,
                                         const QString& offeredPackageHash) {
    if (dialogShowing()) {
        return;
    }
    const S& texts = S::current();
    cards::UpdateRequest params;
    params.updateText = texts.updateApp();
    params.content = composed::fillNewVersion(texts.newVersion(), version);
    params.browserText = texts.siteDownload();
    params.showBrowserButton = !downloadPageUrl.isEmpty();
    params.onBrowserDownload = [downloadPageUrl] { misc::launchUrl(downloadPageUrl); };
    params.force = force;
    // The button acts on the dialog it belongs to, with the package of the version it names.
    auto holder = std::make_shared<std::weak_ptr<cards::UpdateCard>>();
    // The callback is stored in the dialog and may be pressed after the controller is gone; the
    // press then does nothing.
    QPointer<UpgradeController> self(this);
    params.onUpdate = [self, force, offeredPackageHash, holder] {
        if (self) {
            detach(self->runUpdateButton(force, offeredPackageHash, *holder),
                   QStringLiteral("UpgradeController::doUpdate"));
        }
    };
    // The card exists only after its callbacks are built, so the holder they share is filled
    // afterwards. It keeps a weak pointer, so the card's own button does not keep the card alive.
    updateDialog = cards::showUpdateCard(context, std::move(params));
    *holder = updateDialog;
}

QCoro::Task<> UpgradeController::runUpdateButton(bool force, QString hash,
                                                 std::weak_ptr<cards::UpdateCard> dialog) {
    // A press during a running update is dropped. The flag belongs to the controller, not to a
    // dialog, so the button of a second dialog is held back too.
    if (updating) {
        co_return;
    }
    updating = true;
    QPointer<UpgradeController> self(this);
    // The error is kept until updating has been cleared and only then rethrown. Otherwise one
    // failed update would leave the flag set and block the button from then on.
    std::exception_ptr error;
    try {
        // Named first: no temporary of an awaited expression is handed to another coroutine.
        QCoro::Task<> step = doUpdate(force, hash, dialog.lock());
        co_await std::move(step);
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        updating = false;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void UpgradeController::reportInstall(const qiv_manager::InstallOutcome& outcome) {
    using install_protocol::Status;
    // Any result but ran is reported without a path, and the reason goes to the log only.
    if (outcome.result != qiv_manager::InstallResult::ran) {
        log.warning(QStringLiteral("installer not available: ") + outcome.error);
        notice::showToast(installerNotice(lang_codes::notifyLanguage(), QString()), 4s);
        return;
    }
    // A library that gives no account of its own has only its answer.
    const int status = outcome.status.value_or(outcome.answer ? int(Status::handedOver)
                                                              : int(Status::noInstaller));
    // When the library gave no status, its answer decides: true becomes handedOver and nothing is
    // shown, false becomes noInstaller and the user is told where the package is kept. Cases that
    // return have finished their own reporting; those that break share the message after the
    // switch.
    switch (status) {
        case Status::handedOver:
            return;
        case Status::noInstaller:
            log.warning(QStringLiteral("no package installer here; the update is kept at ") +
                        outcome.savedPackage);
            notice::showToast(installerNotice(lang_codes::notifyLanguage(), outcome.savedPackage),
                              8s);
            return;
        case Status::installRefused:
        case Status::installFailed:
            // The administrator's prompt was dismissed or refused, or the system's installer
            // failed: the running version stays, and the user is told so.
            log.warning(status == Status::installRefused
                            ? QStringLiteral("the update was not installed: authorisation refused")
                            : QStringLiteral("the update was not installed: the installer failed"));
            notice::showToast(S::current().installFailed(), 2s);
            return;
        case Status::hashMismatch:
            log.warning(
                QStringLiteral("the downloaded package does not match its offer and was "
                               "not installed"));
            break;
        default:
            log.warning(QStringLiteral("the downloaded package could not be read (") +
                        QString::number(status) + QStringLiteral(")"));
            break;
    }
    // Reached by a hash mismatch or an unreadable package. The user sees both as a failed
    // download; the log tells them apart.
    notice::showToast(S::current().downloadFailed(), 2s);
}

QCoro::Task<> UpgradeController::doUpdate(bool force, QString offeredPackageHash,
                                          std::shared_ptr<cards::UpdateCard> dialog) {
    // Null when the card was already gone at the time the button's weak pointer was locked.
    // Otherwise this coroutine's shared pointer keeps the card alive through the download, which
    // receives only a raw pointer to it.
    if (dialog == nullptr) {
        co_return;
    }
    QPointer<UpgradeController> self(this);
    QCoro::Task<bool> download = appModel_.startDownloadApp(offeredPackageHash, dialog.get());
    // True only when the service ended the download normally. False is a failure while the
    // dialog is on screen; with the dialog closed, it is the user who stopped the download.
    const bool completed = co_await std::move(download);
    if (!self) {
        co_return;
    }
    if (!completed && dialog->isShowing()) {
        notice::showToast(S::current().downloadFailed(), 2s);
    }
    // Only a whole package is handed to the installer: never after a failed or stopped download.
    if (completed) {
        // The path and the expected hash both come from offeredPackageHash, not from packageHash,
        // which a later version message may have replaced once the dialog was closed.
        QCoro::Task<qiv_manager::InstallOutcome> install =
            qiv_manager::runInstallInBackground({qiv_manager::packagePath(offeredPackageHash),
                                                 offeredPackageHash, qiv_manager::saveDir()});
        const qiv_manager::InstallOutcome outcome = co_await std::move(install);
        // Only the report depends on the controller. The dismissal below works on the dialog
        // alone, so it also happens when the controller went away during the installation.
        if (self) {
            reportInstall(outcome);
        }
    }
    // Whatever the ending, the dialog does not stay with nothing left to press.
    if (!force) {
        // Not awaited, so this step ends, and the button's guard is released, without waiting for
        // the dialog to finish closing. A forced dialog is left on screen.
        detach(dialog->dismiss(), QStringLiteral("UpdateDialog::dismiss"));
    }
    console::printLine(QStringLiteral("update instating"));
}
