#include "tests/connection/connection_scene.h"

#include "app/main/init_controller.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"

#include <QApplication>

namespace connection_test {

using testing_support::waitUntil;

bool pressCardButton(const QString& objectName) {
    QDialog* card = topCard();
    if (card == nullptr) {
        return false;
    }
    auto* button = card->findChild<QPushButton*>(objectName);
    if (button == nullptr) {
        return false;
    }
    button->click();
    return true;
}

void closeCards() {
    while (QDialog* card = topCard()) {
        card->reject();
        QApplication::processEvents();
    }
    waitUntil([] { return !QivDialog::isDialogShowing; }, 1000);
}

Scene::Scene()
    : context(std::make_unique<ManualClock>()),
      clock(static_cast<ManualClock&>(context.clock())),
      home((context.setPlugins(&plugins.registry), context.setPrefs(PrefsStore::inMemory()),
            init_controller::fillRegistry(), controller<HomeController>())),
      assets(controller<AssetsController>()),
      users(controller<UserController>()),
      nodes(controller<NodeController>()) {
    const QStringList up{QStringLiteral("93.184.216.34")};
    dns.table->answers.insert(settings::nettestStartHost(), up);
    dns.table->answers.insert(settings::nettestFailureHost(), up);
    if (!client_test::channelReady(*testing_support::runTask(MiscUtil::getApiClient()))) {
        throw std::runtime_error("the channel did not read the port file");
    }
}

Scene::~Scene() {
    closeCards();
}

void Scene::startMirrors() {
    detach(users.init(), QStringLiteral("UserController.init"));
    detach(home.init(), QStringLiteral("HomeController.init"));
    testing_support::runTask(home.startWatch());
    if (!waitUntil([this] { return home.statusCount() > 0; })) {
        throw std::runtime_error("no tunnel status arrived");
    }
}

void Scene::followNodeConf() {
    detach(nodes.nodeModel.startWatchNodeConf(), QStringLiteral("NodeModel.startWatchNodeConf"));
    if (!waitUntil([this] {
            const api::NodeConf& conf = nodes.nodeModel.nodeConf.get();
            return conf.zones_size() > 0 || conf.nodes_size() > 0;
        })) {
        throw std::runtime_error("no node configuration arrived");
    }
}

void Scene::signIn(const types::User& account) {
    const QString id = service.state().addAccount(account);
    service.state().setCurrentUser(id);
    if (!waitUntil([&] { return users.user.get().user_id() == id.toStdString(); })) {
        throw std::runtime_error("the user did not arrive");
    }
}

bool Scene::mirrors(const api::TunnelStatus& s) const {
    return home.vpnState.get() == s.state() &&
           home.nodeActive.get() == QString::fromStdString(s.node_active().value()) &&
           home.selectReason.get() == s.select_reason();
}

void Scene::setTunnel(const api::TunnelStatus& s) {
    service.state().setTunnelStatus(s);
    if (!waitUntil([&] { return mirrors(s); })) {
        throw std::runtime_error("the tunnel status did not arrive");
    }
}

void Scene::setNetwork(bool up) {
    if (up) {
        dns.table->failing.removeAll(settings::nettestStartHost());
        dns.table->failing.removeAll(settings::nettestFailureHost());
    } else {
        dns.table->failing << settings::nettestStartHost() << settings::nettestFailureHost();
    }
}

}  // namespace connection_test
