#pragma once

// The account's pieces one at a time on the app scene: a test makes the piece it tests over an
// account of its own (`OwnAccount`: the cells and nothing else), with the scene's controllers,
// its client of the stand-in service and the peers the start-up wired.

#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/controllers/user_peers_link.h"
#include "app/shared/app_context.h"
#include "tests/state_user/scene.h"

#include <qcoro/qcorotask.h>

namespace account_parts {

// An account that only holds its cells; what other controllers ask of it is not asked here.
class OwnAccount : public UserAccount {
public:
    QCoro::Task<> getUser(bool noCache = false) override {
        Q_UNUSED(noCache);
        co_return;
    }
    void showVIPPurchaseDialogForFreeUserNetworkIssue(QWidget* context) override {
        Q_UNUSED(context);
    }
};

// The peers the start-up attached on the scene's context.
inline UserPeersLink& scenePeers() {
    return AppContext::current().state<UserPeersLink>();
}

// An account of its own with its mirror over the scene's client and peers: what each piece
// under test is made over.
struct MirroredAccount {
    OwnAccount own;
    UserMirror mirror{own, scenePeers(), controller<SystemController>(), &MiscUtil::getApiClient};
};

inline vuraze::types::User account(const char* id, vuraze::types::ProductLevel level,
                                   qint64 expireTime) {
    vuraze::types::User u;
    u.set_user_id(id);
    u.set_email("someone@example.com");
    u.set_state(vuraze::types::ENABLE);
    u.set_product_level(level);
    u.set_expire_time(expireTime);
    u.set_vip_type(vuraze::types::VIP);
    u.set_vip_expire_time(expireTime);
    return u;
}

}  // namespace account_parts
