#pragma once

// A running app for the account and purchase tests: the stand-in service over real TLS, a fresh
// app context with a clock the test drives, preferences in memory, the English catalogue, a root
// widget with the toast overlay, and every controller registered as the start-up does it.

#include "app/l10n/app_locale.h"
#include "app/main/init_controller.h"
#include "app/main/ui_services.h"
#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/channel.h"
#include "app/shared/misc_util.h"
#include "app/shared/toasts.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include "l10n.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace state_user_testing {

// 14 November 2023, 22:13:20 UTC.
inline constexpr qint64 kStartMs = 1'700'000'000'000;

// Lets the timers that the clock's last move made due fire: they fire on the next event-loop
// turn, before a zero timer started after the move.
inline bool turn() {
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    return testing_support::waitUntil([&turned] { return turned; });
}

class Scene {
public:
    Scene() : clock_(new ManualClock(kStartMs)), context_(std::unique_ptr<Clock>(clock_)) {
        context_.setPrefs(PrefsStore::inMemory());
        S::load(AppLocale::fromSubtags(QStringLiteral("en"), std::nullopt, QStringLiteral("US")));
        init_controller::fillRegistry();
        service_.state().setCurrentUser(QString());  // the demo starts with a guest signed in
        ui_services::install();  // for programs that do not start through ZENT_TEST_MAIN
        toast::ToastOverlay::install(&root_);
        // The root stands in for the main window, which is on screen: cards without a context
        // of their own are drawn in it.
        root_.resize(800, 600);
        root_.show();
        // Both client caches, with their channels on the port file, before the test begins.
        for (auto* cache : {&MiscUtil::getApiClient, &misc::getApiClient}) {
            auto client = testing_support::runTask(cache());
            testing_support::waitUntil([&] { return client->channel()->stub() != nullptr; });
        }
    }

    testing_support::ServiceFixture& service() { return service_; }
    devservice::DevServiceState& state() { return service_.state(); }
    ManualClock& clock() { return *clock_; }
    PrefsStore& prefs() { return *context_.prefs(); }
    qint64 nowSeconds() const { return clock_->wallSeconds(); }

    // Waits until the service has seen `count` calls of method (at least).
    bool waitForCalls(const QString& method, int count, int timeoutMs = 5000) {
        return testing_support::waitUntil([&] { return service_.callCount(method) >= count; },
                                          timeoutMs);
    }

    // The text toast on screen now; empty when none.
    QString shownToast() const {
        auto* label = qobject_cast<QLabel*>(toast::ToastOverlay::current()->textToast());
        return label != nullptr ? label->text() : QString();
    }
    // Takes the toast of an earlier step off the screen.
    void clearToast() { delete toast::ToastOverlay::current()->textToast(); }

private:
    testing_support::ServiceFixture service_;  // first: it sets the service's environment
    ManualClock* clock_;
    AppContext context_;
    QWidget root_;
};

}  // namespace state_user_testing
