#pragma once

// The app scene with what the connection tests add: a DNS whose answers the test decides, the
// asset and node controllers, and helpers to arrange tunnel states and the network.

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/shared/consts.h"
#include "app/shared/misc_util.h"
#include "tests/client/client_test_util.h"
#include "tests/support/app_scene.h"

#include <QDialog>
#include <QPushButton>

namespace connection_test {

namespace api = testing_support::api;
namespace types = testing_support::types;

using testing_support::closeCards;
using testing_support::pressCardButton;
using testing_support::RaiseCounter;
using testing_support::topCard;
using testing_support::user;

inline api::TunnelStatus status(api::State state, const QString& node = {},
                                api::Reason reason = api::None) {
    api::TunnelStatus s;
    s.set_state(state);
    if (!node.isEmpty()) {
        s.mutable_node_active()->set_value(node.toStdString());
    }
    s.set_select_reason(reason);
    return s;
}

// The fake DNS: installed before the scene's client, removed after it.
struct FakeDns {
    client_test::ResolverScope dns;
};

class Scene : public FakeDns, public testing_support::AppScene {
public:
    // The registry is filled (the device's locale is deviceLocale); nothing is started yet.
    explicit Scene(const QString& deviceLocale = QStringLiteral("en-US"));

    AssetsController& assets;
    NodeController& nodes;

    // Starts the endless node-configuration watch and waits for its first configuration (the
    // start-up's own first fetch pauses 1 s after it, which these tests do not need).
    void followNodeConf();
    // Arranges the tunnel in the service and waits until the client mirrors it.
    void setTunnel(const api::TunnelStatus& status);
    bool mirrors(const api::TunnelStatus& status) const;
    // The start-test host cannot be resolved (no network), or resolves again.
    void setNetwork(bool up);
};

}  // namespace connection_test
