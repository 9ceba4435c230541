/*
 * Fetches the first asset version, then the first preferences, and only then detaches the
 * preferences watch. Each fetch repeats until the service delivers. A weak pointer taken from
 * alive_ is tested after the waits, before members are touched again.
 */
#include "app/pages/controllers/assets_controller.h"

#include "app/pages/model/prefs_model.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

QCoro::Task<> AssetsController::init() {
    const std::weak_ptr<bool> alive = alive_;
    // The first assets version, asked for again every second until the service answers.
    while (true) {
        try {
            auto stream = assetsModel.getStateStream();
            auto it = co_await stream.begin();
            if (alive.expired()) {
                co_return;
            }
            // A stream that ends without a version is not logged, but it leads to the same
            // one-second pause as an exception.
            if (it != stream.end()) {
                assetsVersion = (*it).version();
                break;
            }
        } catch (...) {
            console::printLine(QStringLiteral("get assets version error ") +
                               describeError(std::current_exception()));
        }
        co_await QCoro::sleepFor(std::chrono::seconds(1));
        if (alive.expired()) {
            co_return;
        }
    }
    // Then the first preferences, every 20 ms.
    while (true) {
        const auto prefs = co_await PrefsModel::instance().getPrefs();
        if (alive.expired()) {
            co_return;
        }
        // An empty result means another attempt after 20 ms; the observables keep their values
        // until then.
        if (prefs) {
            zoneSelected.set(QString::fromStdString(prefs->user().zone_selected().value()));
            routingRule.set(prefs->user().routing_rule());
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    detach(PrefsModel::instance().startWatch(routingRule, zoneSelected),
           QStringLiteral("PrefsModel.startWatch"));
}
