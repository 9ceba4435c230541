/*
 * Arranges the starting point of the connection tests: hosts that resolve, a node configuration, a
 * tunnel state. The constructor enters an answer for both network-test hosts, and the helpers then
 * change the service's state or the DNS table. followNodeConf and setTunnel also wait for the
 * client and throw when it does not follow, so setTunnel needs a running status watch.
 */
#include "tests/connection/connection_scene.h"

#include "app/shared/detach.h"

namespace connection_test {

using testing_support::waitUntil;

Scene::Scene(const QString& deviceLocale)
    : AppScene(Options{.deviceLocale = deviceLocale}),
      assets(controller<AssetsController>()),
      nodes(controller<NodeController>()) {
    const QStringList up{QStringLiteral("93.184.216.34")};
    dns.table->answers.insert(settings::nettestStartHost(), up);
    dns.table->answers.insert(settings::nettestFailureHost(), up);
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

// A status without a node reads as an empty string, which matches a cleared nodeActive.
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
        // removeAll, because taking the network down twice lists each host twice.
        dns.table->failing.removeAll(settings::nettestStartHost());
        dns.table->failing.removeAll(settings::nettestFailureHost());
    } else {
        dns.table->failing << settings::nettestStartHost() << settings::nettestFailureHost();
    }
}

}  // namespace connection_test
