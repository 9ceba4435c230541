/*
 * Builds the state the help pages need and takes it down again. The constructor fills the context
 * and registry before it looks up a controller, loads English, shows an empty root window and ends
 * once the client's channel is ready. The destructor closes open alerts first and then the pages,
 * while the controllers they use are still alive.
 */
#include "tests/help/help_scene.h"

#include "app/l10n/app_locale.h"
#include "app/main/init_controller.h"
#include "app/shared/misc_util.h"
#include "app/shared/toasts.h"
#include "tests/client/client_test_util.h"

#include "l10n.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace help_test {

// Two-part names are told apart by length: "zh_Hans" sets the script because "Hans" has four
// letters, while "en_US" sets the country.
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

QMessageBox* openAlert() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

Scene::Scene()
    : context(std::make_unique<ManualClock>()),
      home((context.setPlugins(&plugins.registry), context.setPrefs(PrefsStore::inMemory()),
            init_controller::fillRegistry(), controller<HomeController>())),
      users(controller<UserController>()),
      system(controller<SystemController>()),
      msg(controller<MsgController>()),
      root(std::make_unique<QWidget>()) {
    loadLocale(QStringLiteral("en"));
    // The page builder in the header adds to this layout, so it has to exist before a page is
    // shown.
    new QVBoxLayout(root.get());
    root->resize(1000, 700);
    root->show();
    // Shown and exposed before a test moves the focus in it.
    if (!QTest::qWaitForWindowExposed(root.get())) {
        throw std::runtime_error("the root window was not exposed");
    }
    toast::ToastOverlay::install(root.get());
    if (!client_test::channelReady(*testing_support::runTask(MiscUtil::getApiClient()))) {
        throw std::runtime_error("the channel did not read the port file");
    }
}

Scene::~Scene() {
    // Closing one box may uncover or trigger another, so the loop asks again after the pending
    // events have run.
    while (QMessageBox* box = openAlert()) {
        box->done(0);
        QApplication::processEvents();
    }
    root.reset();
}

// For nobody an empty user is set, which replaces one set earlier.
void Scene::setUser(Who who) {
    vuraze::types::User user;
    if (who != Who::nobody) {
        user.set_user_id(who == Who::guest ? "guest-1" : "member-1");
        user.set_state(who == Who::guest ? vuraze::types::INITED : vuraze::types::ENABLE);
        user.set_product_level(who == Who::guest ? vuraze::types::COMBO_A : vuraze::types::COMBO_B);
    }
    users.setUser(user);
}

fakes::FakeWebView* Scene::lastWebView() const {
    return plugins.webViews.created.empty() ? nullptr : plugins.webViews.created.back();
}

}  // namespace help_test
