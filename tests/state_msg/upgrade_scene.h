#pragma once

// The update check against the stand-in service: an app context with the update controller, a
// page to offer the dialog over (with the toast overlay) and the service's version stream.

#include "app/l10n/app_locale.h"
#include "app/main/ui_services.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/model/api_client.h"
#include "app/shared/channel.h"
#include "app/shared/dialogs.h"
#include "app/shared/misc.h"
#include "app/shared/misc_util.h"
#include "app/shared/number_progress.h"
#include "app/shared/prefs_store.h"
#include "app/shared/toasts.h"
#include "app/shared/update_dialog.h"
#include "app/shared/update_widget.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include "l10n.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace upgrade_test {

using testing_support::waitUntil;

// A version message for the desktop with its package.
inline vuraze::types::AppVersion windowsVersion(const char* version, const char* hash) {
    vuraze::types::AppVersion v;
    v.mutable_windows()->set_version(version);
    v.mutable_windows()->mutable_package()->set_hash(hash);
    return v;
}

struct Scene {
    testing_support::ServiceFixture service;
    fakes::FakePlugins plugins;
    ManualClock* clock = new ManualClock();  // owned by the context; its pauses run in real time
    AppContext context{std::unique_ptr<Clock>(clock)};
    UpgradeController* upgrade = nullptr;
    std::unique_ptr<QWidget> page;

    explicit Scene(const testing_support::ServiceFixture::Options& options = {})
        : service(options) {
        S::load(AppLocale::fromSubtags(QStringLiteral("en")));
        devservice::Timing timing = service.state().timing();
        timing.downloadStepMs = 1;  // a download's ten reports come at once
        service.state().setTiming(timing);
        context.setPlugins(&plugins.registry);
        context.setPrefs(PrefsStore::inMemory());
        ui_services::install();
        upgrade =
            &context.registry().emplace<UpgradeController>(QStringLiteral("UpgradeController"));
        page = std::make_unique<QWidget>();
        page->resize(1000, 700);
        page->show();
        toast::ToastOverlay::install(page.get());
        GlobalStaticVariable::latestVersion = true;
        // The channel reads the port file on its own time; calls before that fail at once.
        const std::shared_ptr<ApiClient> client =
            testing_support::runTask(MiscUtil::getApiClient());
        if (!waitUntil([&] { return client->channel()->stub() != nullptr; })) {
            throw std::runtime_error("the channel did not read the port file");
        }
    }

    ~Scene() {
        if (upgrade->updateDialog && upgrade->updateDialog->isShowing()) {
            testing_support::runTask(upgrade->updateDialog->dismiss());
        }
        if (!waitUntil([] { return !QivDialog::isDialogShowing; })) {
            QTest::qFail("the update dialog is still showing", __FILE__, __LINE__);
        }
        page.reset();
    }

    bool passPause(std::chrono::milliseconds by) { return testing_support::passPause(*clock, by); }

    // Publishes a version on the service's stream (and as the version new streams start with).
    void publish(const vuraze::types::AppVersion& version) {
        service.state().setAppVersion(version);
    }

    QString serviceHash() const {
        return QString::fromStdString(
            const_cast<Scene*>(this)->service.state().appVersion().windows().package().hash());
    }

    // The update card the controller holds, as the dialog service built it.
    UpdateDialog* updateDialog() const {
        return static_cast<UpdateDialog*>(upgrade->updateDialog.get());
    }

    bool dialogShowing() const {
        return upgrade->updateDialog != nullptr && upgrade->updateDialog->isShowing();
    }

    QPushButton* updateButton() const {
        return updateDialog()->widget()->findChild<QPushButton*>(QStringLiteral("updateButton"));
    }

    NumberProgress* bar() const {
        UpdateWidget* body = updateDialog()->widget();
        return body != nullptr ? body->findChild<NumberProgress*>() : nullptr;
    }
};

}  // namespace upgrade_test
