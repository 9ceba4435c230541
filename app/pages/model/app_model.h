#pragma once

#include "app/pages/model/api_client.h"
#include "app/pages/model/call_failure.h"
#include "app/pages/model/model_streams.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"

#include "vuraze/types/app.pb.h"

#include <QString>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The service's calls about the application itself: this installation, debug information, the
// download page, published versions and the download of an update. One instance, the first entry
// of the controller registry.
class AppModel {
public:
    using AppInfo = vuraze::types::AppInfo;
    using AppState = vuraze::types::AppState;
    using AppVersion = vuraze::types::AppVersion;

    // The one in the current controller registry; the first use puts it there.
    static AppModel& instance();

    int flavor = 0;                  // the Android build flavour; only meaningful on Android
    std::optional<AppInfo> appInfo;  // the first AppInfo received, never replaced

    // The fresh answer, or none when the call fails.
    QCoro::Task<std::optional<AppInfo>> getAppInfo();
    QCoro::Task<std::optional<AppState>> getAppState();
    // The service's inner addresses joined with ",", or "".
    QCoro::Task<QString> getDefaultNodeInfo();
    // The snapshot id, or "".
    QCoro::Task<QString> getSnapshortInfo();
    // The download page's address, or "".
    QCoro::Task<QString> getDownloadPage();
    // A new WatchAppVersion subscription.
    QCoro::AsyncGenerator<AppVersion> watchAppVersion();
    // The first item of a new subscription; failures reach the caller.
    QCoro::Task<AppVersion> getAppVersion();

    // Downloads the package with this hash, showing the progress on the update dialog (anything
    // with isShowing(), update(double) and widget()->update(double), held by a pointer that stays
    // valid while the download runs). True only when the service ended the stream normally with
    // the dialog still open; a dialog closed during the download cancels it and answers false,
    // as does an error.
    template <class DialogPtr>
    QCoro::Task<bool> startDownloadApp(QString hash, DialogPtr dialog);

    static bool isIOS() { return false; }
    static bool isGooglePlay() { return false; }

private:
    // The answer is kept only by a model that still lives when it arrives (a registry may end
    // while the call runs).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class DialogPtr>
QCoro::Task<bool> AppModel::startDownloadApp(QString hash, DialogPtr dialog) {
    dialog->update(0);
    vuraze::types::AppVersion_Package package;
    package.set_hash(hash.toStdString());
    try {
        auto stream = subscribe(&ApiClient::downloadApp, package);
        QCoro::AsyncGenerator<vuraze::services::app_local::DownloadApp_Response>::iterator it =
            co_await stream.begin();
        while (it != stream.end()) {
            if (!dialog->isShowing()) {
                co_return false;  // leaving the loop cancels the call
            }
            if (auto* body = dialog->widget()) {
                body->update((*it).percentage() / 100.0);
            }
            co_await ++it;
        }
        // A dialog closed after the last report is a download the user stopped as well.
        co_return dialog->isShowing();
    } catch (...) {
        reportCallFailure(QStringLiteral("print prefs error "), QStringLiteral("download App"));
        co_return false;
    }
}
