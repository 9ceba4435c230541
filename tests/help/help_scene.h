#pragma once

// The help, policy, about and inbox pages against the stand-in service: the controllers in
// their registry order on a real client, the fake plug-ins (web view, URL launcher), a manual
// clock, preferences in memory, a catalogue locale the test picks, and a root window with the
// toast overlay that the pages are built in.

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/shared/app_context.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QLayout>
#include <QMessageBox>
#include <QWidget>

#include <memory>

namespace help_test {

// Loads the catalogue for a locale name ("en", "zh", "zh_Hans_CN", ...).
void loadLocale(const QString& name);

// The visible message box over the pages, or nullptr.
QMessageBox* openAlert();

class Scene {
public:
    Scene();
    ~Scene();

    testing_support::ServiceFixture service;
    fakes::FakePlugins plugins;
    AppContext context;
    HomeController& home;
    UserController& users;
    SystemController& system;
    MsgController& msg;
    std::unique_ptr<QWidget> root;

    // Builds a page in the root window and shows it.
    template <class Page, class... Args>
    Page* show(Args&&... args) {
        auto* page = new Page(std::forward<Args>(args)..., root.get());
        root->layout()->addWidget(page);
        page->show();
        return page;
    }

    // The user the pages see: nobody, a guest, or a signed-in subscriber.
    enum class Who { nobody, guest, member };
    void setUser(Who who);

    // The fake web view the newest page made.
    fakes::FakeWebView* lastWebView() const;
};

}  // namespace help_test
