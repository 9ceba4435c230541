#include "app/pages/controllers/upgrade_controller.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

QCoro::Task<> UpgradeController::init() {
    while (true) {
        const auto info = co_await controller<AppModel>().getAppInfo();
        if (info) {
            co_return;
        }
        co_await QCoro::sleepFor(std::chrono::seconds(1));
    }
}
