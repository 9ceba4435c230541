#include "app/pages/controllers/home_controller.h"

#include "app/shared/console.h"
#include "app/shared/detach.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>

QCoro::Task<> HomeController::init() {
    // The first tunnel status, asked for again every second until one arrives (or the
    // controller is gone).
    QPointer<HomeController> self(this);
    while (self) {
        try {
            auto stream = stateModel.getStateStream();
            auto it = co_await stream.begin();
            if (!self) {
                co_return;
            }
            if (it != stream.end()) {
                const vuraze::services::app_local::TunnelStatus status = *it;
                vpnState.set(status.state());
                nodeActive.set(QString::fromStdString(status.node_active().value()));
                selectReason.set(status.select_reason());
                co_return;
            }
        } catch (...) {
            console::printLine(QStringLiteral("get first tunnel status error ") +
                               describeError(std::current_exception()));
        }
        co_await QCoro::sleepFor(std::chrono::seconds(1));
    }
}

QCoro::Task<> HomeController::startWatch() {
    detach(stateModel.startWatch(vpnState, nodeActive, selectReason),
           QStringLiteral("StateModel.startWatch"));
    co_return;
}
