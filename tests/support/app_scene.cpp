/*
 * Builds the surroundings a UI test runs in: sample accounts, a loaded locale, a client with a
 * manual clock and a shown window, and a service it talks to. AppScene joins the service and
 * client halves. Its constructor returns only once the client's channel is ready, and the user and
 * home streams start later, when a test asks for them. Set-up steps that time out throw, so a test
 * does not go on with a half-built scene.
 */
#include "tests/support/app_scene.h"

#include "app/l10n/app_locale.h"
#include "app/main/init_controller.h"
#include "app/main/ui_services.h"
#include "app/pages/model/api_client.h"
#include "app/shared/channel.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/misc_util.h"
#include "app/shared/toasts.h"

#include "l10n.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

namespace testing_support {

// Guest and free accounts share COMBO_A and differ only in their state. The expiry time is used
// for a paid account alone and ignored otherwise.
types::User account(Level level, const QString& email, bool verified, qint64 expireTime) {
    types::User u;
    u.set_state(level == Level::guest ? types::INITED : types::ENABLE);
    u.set_product_level(level == Level::paid ? types::COMBO_B : types::COMBO_A);
    if (level == Level::paid) {
        u.set_vip_type(types::VIP);
        u.set_expire_time(expireTime);
    }
    u.set_email(email.toStdString());
    // An account without an address is never marked verified, whatever the caller passed.
    u.set_emailverified(!email.isEmpty() && verified);
    return u;
}

// Sets level, expiry and VIP type just as given, without matching them to each other, so mixed
// cases such as COMBO_B with a past expiry can be built.
types::User user(types::ProductLevel level, qint64 expireTime, types::VipType vip) {
    types::User u;
    u.set_product_level(level);
    u.set_expire_time(expireTime);
    u.set_vip_type(vip);
    u.set_state(types::ENABLE);
    u.set_email("someone@example.com");
    return u;
}

// Takes names such as "zh_Hant_TW", "zh_Hant" or "pt_BR". With two parts, a second one of four
// letters is the script and any other length is the country.
void loadLocale(const QString& name) {
    const QStringList parts = name.split(u'_');
    std::optional<QString> script;
    std::optional<QString> country;
    if (parts.size() == 3) {
        script = parts[1];
        country = parts[2];
    } else if (parts.size() == 2) {
        (parts[1].size() == 4 ? script : country) = parts[1];
    }
    S::load(AppLocale::fromSubtags(parts[0], script, country));
}

bool pressCardButton(const QString& objectName) {
    return pressCardButton(topCard(), objectName);
}

QMessageBox* openAlert() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden boxes are skipped, since a closed one can still be among the top-level widgets.
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Cards are rejected one at a time, with events processed in between so that each closing takes
// effect before the next look. A card that stays is reported with qFail and not thrown, as the
// scene's destructor calls this too.
void closeCards() {
    while (QDialog* card = topCard()) {
        card->reject();
        QApplication::processEvents();
    }
    if (!waitUntil([] { return !QivDialog::isDialogShowing; }, 1000)) {
        QTest::qFail("a card is still showing", __FILE__, __LINE__);
    }
    while (QMessageBox* box = openAlert()) {
        box->done(0);
        QApplication::processEvents();
    }
}

// The comma expression puts plugins, preferences, locale and registry in place before the first
// controller is looked up. The cast of the clock holds because the context was given a ManualClock
// just before.
ClientScene::ClientScene(const Options& options)
    : context(std::make_unique<ManualClock>()),
      clock(static_cast<ManualClock&>(context.clock())),
      home((context.setPlugins(&plugins.registry), context.setPrefs(PrefsStore::inMemory()),
            loadLocale(options.locale),
            options.deviceLocale.isEmpty() ? void() : setDeviceLocale(options.deviceLocale),
            init_controller::fillRegistry(), controller<HomeController>())),
      users(controller<UserController>()),
      window(options.window) {
    ui_services::install();  // for programs that do not start through ZENT_TEST_MAIN
    // The main window is on screen before the test moves the focus in it or a card opens.
    if (!window.showOnScreen()) {
        throw std::runtime_error("the main window was not shown");
    }
    toast::ToastOverlay::install(&window);
    // The client cache, with its channel on the port file, before the test begins.
    auto client = runTask(MiscUtil::getApiClient());
    // The channel gets its stub some time after the client exists; waiting here lets a test's
    // first call find it ready.
    if (!waitUntil([&] { return client->channel()->stub() != nullptr; }, kSetUpWaitMs)) {
        throw std::runtime_error("the channel did not read the port file");
    }
}

ClientScene::~ClientScene() {
    // Runs while the window and the context still exist, as members are destroyed only after this
    // body.
    closeCards();
}

void ClientScene::startUserStream() {
    // Both signIn() and startMirrors() come through here, so the flag keeps a scene to one user
    // stream.
    if (!userStream_) {
        userStream_ = true;
        detach(users.init(), QStringLiteral("UserController.init"));
    }
}

void ClientScene::startMirrors() {
    startUserStream();
    detach(home.init(), QStringLiteral("HomeController.init"));
    // Returning from this does not mean a status has come, hence the wait for the first one.
    runTask(home.startWatch());
    if (!waitUntil([this] { return home.statusCount() > 0; }, kSetUpWaitMs)) {
        throw std::runtime_error("no tunnel status arrived");
    }
}

SceneService::SceneService(bool nobodySignedIn) {
    if (nobodySignedIn) {
        service.state().setCurrentUser(QString());
    }
}

AppScene::AppScene() : AppScene(Options{}) {}

// The service must be up before the client half, whose constructor waits for the channel.
AppScene::AppScene(const Options& options)
    : SceneService(options.nobodySignedIn), ClientScene(options) {}

QString AppScene::signIn(const types::User& account, std::vector<types::AppInfo::Dev> devices) {
    const QString id = service.state().addAccount(account, QString(), std::move(devices));
    service.state().setCurrentUser(id);
    startUserStream();
    // Waits for this very id, so a second sign-in is not satisfied by the user before it.
    if (!waitUntil([&] { return users.user.get().user_id() == id.toStdString(); }, kSetUpWaitMs)) {
        throw std::runtime_error("the user did not arrive");
    }
    return id;
}

QString AppScene::signIn(Level level, const QString& email) {
    return signIn(account(level, email));
}

bool AppScene::waitForCalls(const QString& method, int count, int timeoutMs) {
    // More calls than asked for also pass; a test that needs an exact number compares callCount()
    // itself.
    return waitUntil([&] { return service.callCount(method) >= count; }, timeoutMs);
}

bool ClientScene::settle(int timeoutMs) {
    return waitUntil([&] { return context.tasks().running() == 0; }, timeoutMs);
}

QString ClientScene::shownToast() const {
    // With no toast the cast yields null and the text is empty, which tests read as "nothing
    // shown".
    auto* label = qobject_cast<QLabel*>(toast::ToastOverlay::current()->textToast());
    return label != nullptr ? label->text() : QString();
}

void ClientScene::clearToast() {
    // Deleting a null pointer does nothing, so this may be called when no toast is up.
    delete toast::ToastOverlay::current()->textToast();
}

fakes::FakeWebView* ClientScene::lastWebView() const {
    return plugins.webViews.created.empty() ? nullptr : plugins.webViews.created.back();
}

}  // namespace testing_support
