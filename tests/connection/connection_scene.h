#pragma once

// A running client against the fixture service for the connection tests: the controllers in
// their registry order, a clock the test moves, a DNS whose answers the test decides, the user
// and tunnel mirrors started, and helpers to arrange users and tunnel states.

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/shared/app_context.h"
#include "app/shared/consts.h"
#include "app/shared/misc_util.h"
#include "tests/client/client_test_util.h"
#include "tests/support/cards.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QDialog>
#include <QPushButton>

#include <memory>

namespace connection_test {

namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

inline types::User user(types::ProductLevel level, qint64 expireTime,
                        types::VipType vip = types::VIP) {
    types::User u;
    u.set_product_level(level);
    u.set_expire_time(expireTime);
    u.set_vip_type(vip);
    u.set_state(types::ENABLE);
    u.set_email("someone@example.com");
    return u;
}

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

using testing_support::topCard;
// Clicks a named button of the card on screen; false when there is none.
bool pressCardButton(const QString& objectName);
// Closes every card still open (between tests).
void closeCards();

class Scene {
public:
    // The registry is filled; nothing is started yet.
    Scene();
    ~Scene();

    testing_support::ServiceFixture service;
    client_test::ResolverScope dns;
    fakes::FakePlugins plugins;
    AppContext context;
    ManualClock& clock;
    HomeController& home;
    AssetsController& assets;
    UserController& users;
    NodeController& nodes;

    // The user stream and the tunnel mirror (first status and watch), waited for.
    void startMirrors();
    // Starts the endless node-configuration watch and waits for its first configuration (the
    // start-up's own first fetch pauses 1 s after it, which these tests do not need).
    void followNodeConf();
    // Signs a new account in and waits until the client has it.
    void signIn(const types::User& account);
    // Arranges the tunnel in the service and waits until the client mirrors it.
    void setTunnel(const api::TunnelStatus& status);
    bool mirrors(const api::TunnelStatus& status) const;
    // The start-test host cannot be resolved (no network), or resolves again.
    void setNetwork(bool up);
};

}  // namespace connection_test
