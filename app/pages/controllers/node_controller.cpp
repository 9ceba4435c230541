#include "app/pages/controllers/node_controller.h"

#include "app/shared/detach.h"

QCoro::Task<> NodeController::init() {
    const bool done = co_await nodeModel.CheckAppInit();
    appInitDone.set(done);
    co_await nodeModel.getWatchNodeConf();  // the first configuration, then a 1 s pause
    detach(nodeModel.startWatchNodeConf(), QStringLiteral("NodeModel.startWatchNodeConf"));
}

QCoro::Task<int> NodeController::waitAppInit() {
    const int result = co_await nodeModel.WaitAppInit();
    if (result == 0) {
        appInitDone.set(true);
    }
    co_return result;
}
