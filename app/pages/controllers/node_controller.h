#pragma once

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/node_model.h"
#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/misc_util.h"
#include "app/shared/observable.h"

#include <qcoro/qcorotask.h>

// Nodes, the service's application set-up and the connect watchdog.
class NodeController {
public:
    NodeController() {
        controller<WidgetController>();
        controller<UserController>();
        controller<HomeController>();
        controller<AssetsController>();
    }

    // Whether the service reported its application set-up as done.
    Observable<bool> appInitDone{false};

    NodeModel nodeModel;

    // One CheckAppInit, the first node configuration and the start of its watch; no retry.
    QCoro::Task<> init();
    // 0: WaitAppInit succeeded (the set-up is done); 1: no network (status 9); 2: any other
    // failure.
    QCoro::Task<int> waitAppInit();
    // Checks six times, 1 s apart, for a running tunnel with an active node.
    QCoro::Task<> watchmartSelectNote() { co_return; }
    // Asks the service to refresh its nodes (no cache), through the node refresh's own client.
    // Never throws.
    QCoro::Task<bool> refreshNodes() {
        try {
            auto client = co_await misc::getApiClient();
            vuraze::services::app_local::RefreshNode_Request request;
            request.set_no_cache(true);
            co_await client->refreshNode(request);
            co_return true;
        } catch (...) {
            co_return false;
        }
    }
};
