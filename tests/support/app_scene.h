#pragma once

// The app as a screen test runs it: the stand-in service over real TLS, a fresh app context with
// a clock the test moves, the fake plug-ins, preferences in memory, every controller registered
// as the start-up does it, a catalogue locale, and the main window on screen (a `PageWindow`:
// the pages stand in it, and the toasts and the cards without a window of their own are drawn
// in it). The test signs a user in through the service at the level it picks. A
// `ClientScene` is the same client without a service of its own.

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/shared/app_context.h"
#include "tests/support/cards.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/page_window.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QSize>
#include <QString>

#include <vector>

class QMessageBox;

namespace testing_support {

namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

// The kinds of user the screens tell apart.
enum class Level { guest, free, paid };

// An account of that kind: a guest is the device's own account (not registered) on the free
// plan, free a registered account on it, paid a registered VIP subscriber whose plan runs until
// `expireTime` (seconds). With `email`, that address is bound (verified when `verified`).
types::User account(Level level, const QString& email = {}, bool verified = false,
                    qint64 expireTime = 1'800'000'000);

// A registered account on `level` until `expireTime`, with an address bound.
types::User user(types::ProductLevel level, qint64 expireTime, types::VipType vip = types::VIP);

// Loads the catalogue for a locale name ("en", "en_US", "zh_Hans_CN", ...).
void loadLocale(const QString& name);

// Counts how often a flag goes up (the busy flag of a start or stop press) while it lives.
struct RaiseCounter {
    int raised = 0;
    QMetaObject::Connection connection;
    explicit RaiseCounter(Observable<bool>& flag) {
        connection = QObject::connect(&flag, &ObservableBase::changed,
                                      [this, &flag] { raised += flag.get(); });
    }
    ~RaiseCounter() { QObject::disconnect(connection); }
    RaiseCounter(const RaiseCounter&) = delete;
    RaiseCounter& operator=(const RaiseCounter&) = delete;
};

// Clicks a named button of the card on top; false when there is none.
bool pressCardButton(const QString& objectName);
// Closes every card still open, then every alert standing as a window of its own.
void closeCards();
// The visible message box standing as a window of its own, or nullptr.
QMessageBox* openAlert();

// The client side of a scene, pointed at whichever service the environment names
// (ZENT_SERVICE_DATA and the certificates): an `AppScene` brings its own in this process, a
// benchmark may run one in a process of its own.
class ClientScene {
public:
    struct Options {
        QSize window{900, 700};  // the main window's size
        QString locale = QStringLiteral("en");
        QString deviceLocale;  // the platform's locale ("en-US"); empty: the system's
        // An `AppScene`'s own service starts with nobody signed in, else with the demo's guest.
        bool nobodySignedIn = false;

        // The account tests' scene: the US English catalogue, nobody signed in at the service.
        static Options signedOut(QSize window = QSize(900, 700)) {
            return {.window = window, .locale = QStringLiteral("en_US"), .nobodySignedIn = true};
        }
    };

    explicit ClientScene(const Options& options);
    ~ClientScene();
    ClientScene(const ClientScene&) = delete;
    ClientScene& operator=(const ClientScene&) = delete;

    fakes::FakePlugins plugins;
    AppContext context;
    ManualClock& clock;
    HomeController& home;
    UserController& users;
    PageWindow window;

    PrefsStore& prefs() { return *context.prefs(); }
    qint64 nowSeconds() const { return clock.wallSeconds(); }

    // The client's user stream (started once; a sign-in starts it when needed).
    void startUserStream();
    // The user stream and the tunnel mirror (first status and watch), waited for.
    void startMirrors();
    // Waits until no task the app started runs any more: whatever they were to send has been
    // sent and answered. Only for scenes where nothing endless runs (no user stream).
    bool settle(int timeoutMs = 5000);

    // The text toast on screen now; empty when none.
    QString shownToast() const;
    // Takes the toast of an earlier step off the screen.
    void clearToast();

    // The fake web view the newest page made, or nullptr.
    fakes::FakeWebView* lastWebView() const;

private:
    bool userStream_ = false;
};

// The stand-in service of an `AppScene`, made before the client (it sets the environment the
// client reads).
struct SceneService {
    explicit SceneService(bool nobodySignedIn);
    ServiceFixture service;
};

class AppScene : public SceneService, public ClientScene {
public:
    AppScene();
    explicit AppScene(const Options& options);

    devservice::DevServiceState& state() { return service.state(); }

    // Adds the account to the service (bound to these devices), signs it in there and waits
    // until the client has it. Answers its id.
    QString signIn(const types::User& account, std::vector<types::AppInfo::Dev> devices = {});
    QString signIn(Level level, const QString& email = {});

    // Waits until the service has seen `count` calls of method (at least).
    bool waitForCalls(const QString& method, int count, int timeoutMs = 5000);
};

}  // namespace testing_support
