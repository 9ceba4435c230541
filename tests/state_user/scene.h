#pragma once

// The app scene as the account and purchase state tests use it: the US English catalogue, nobody
// signed in at the service, the scene's parts reached through accessors.

// The tests of this area reach the catalogue, the start-up, the clients and the toasts through
// this header.
#include "app/l10n/app_locale.h"
#include "app/main/init_controller.h"
#include "app/main/ui_services.h"
#include "app/pages/model/api_client.h"
#include "app/shared/channel.h"
#include "app/shared/misc_util.h"
#include "app/shared/toasts.h"
#include "tests/support/app_scene.h"

#include "l10n.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace state_user_testing {

// 14 November 2023, 22:13:20 UTC: where the scene's clock starts.
inline constexpr qint64 kStartMs = 1'700'000'000'000;

using testing_support::turn;

class Scene {
public:
    Scene() : app_(testing_support::AppScene::Options::signedOut(QSize(800, 600))) {}

    testing_support::ServiceFixture& service() { return app_.service; }
    devservice::DevServiceState& state() { return app_.state(); }
    ManualClock& clock() { return app_.clock; }
    PrefsStore& prefs() { return app_.prefs(); }
    qint64 nowSeconds() const { return app_.nowSeconds(); }
    bool waitForCalls(const QString& method, int count, int timeoutMs = 5000) {
        return app_.waitForCalls(method, count, timeoutMs);
    }
    QString shownToast() const { return app_.shownToast(); }
    void clearToast() { app_.clearToast(); }

private:
    testing_support::AppScene app_;
};

}  // namespace state_user_testing
