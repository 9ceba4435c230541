/*
 * Mirrors the tunnel status streamed by the service and sends the start and stop requests. init
 * fetches a first status while startWatch follows the later ones; both write the same observables,
 * and watchDelivered_ keeps the first from overwriting newer data. Requests run detached and leave
 * vpnState alone, so callers learn the result from the stream. A restart is only marked in
 * reconnectPending here, and takeRestartTurn limits how often that mark may be acted on.
 */
#include "app/pages/controllers/home_controller.h"

#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/user_account.h"
#include "app/shared/app_context.h"
#include "app/shared/clock.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/misc_util.h"
#include "app/shared/qiv_toast.h"

#include <QPointer>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;
namespace api = vuraze::services::app_local;

HomeController::HomeController(QObject* parent) : QObject(parent) {
    MiscUtil::instance();  // the client cache the tunnel model calls through
    connect(&reconnectPending, &ObservableBase::changed, this, [this] {
        // Lowering the flag also signals a change but must not grant another restart.
        if (reconnectPending.get()) {
            ++restartEpoch_;  // a new zone change may restart once more
        }
    });
}

void HomeController::noteStatus() {
    ++statusCount_;
    ++restartEpoch_;
}

bool HomeController::takeRestartTurn() {
    // Both counters begin at 0, so there is no turn before the first status or raise. A status
    // moves the epoch to 1 and the next call returns true and records 1; further calls return
    // false until the epoch moves to 2.
    if (restartTaken_ == restartEpoch_) {
        return false;
    }
    restartTaken_ = restartEpoch_;
    return true;
}

QCoro::Task<> HomeController::init() {
    // Turns null when the controller is destroyed during a wait, so it is tested after a wait
    // before members are touched again.
    QPointer<HomeController> self(this);
    for (;;) {
        std::exception_ptr error;
        try {
            auto stream = stateModel.getStateStream();
            auto it = co_await stream.begin();
            // A stream that closes without a value is handled like a failed call, which sends the
            // loop into its retry.
            if (it == stream.end()) {
                throw std::runtime_error("the status stream ended before its first status");
            }
            if (!self) {
                co_return;
            }
            // The watch subscribed after this stream: what it delivered is at least as new.
            if (!watchDelivered_) {
                StateModel::applyStatus(*it, vpnState, nodeActive, selectReason);
                noteStatus();
            }
            break;  // leaving the stream ends the subscription
        } catch (...) {
            // Kept for later because a coroutine cannot await inside a catch handler: the pause
            // has to come after it, and the toast still needs the error.
            error = std::current_exception();
            console::printLine(QStringLiteral("get first vpn stat is error ") +
                               describeError(error));
        }
        co_await appPause(1s);
        if (!self) {
            co_return;
        }
        detach(
            QivToast::showDebugNetWorkError(error, QStringLiteral("get first vpn stat is error")),
            QStringLiteral("QivToast.showDebugNetWorkError"));
    }
    co_await autoDisconnectWatch();
}

QCoro::Task<> HomeController::startWatch() {
    QPointer<HomeController> self(this);
    StateModel::WatchHooks hooks;
    // The watch can outlive the controller, so the hooks hold a guarded pointer rather than a
    // plain this. Setting watchDelivered_ makes init drop its own, older status.
    hooks.statusApplied = [self] {
        if (self) {
            self->watchDelivered_ = true;
            self->noteStatus();
        }
    };
    // The watch stopped the tunnel on its own (no network after a failed node selection): a
    // pending zone change must not start it again.
    hooks.stoppedForFailure = [self] {
        if (self) {
            setConnectBusy(false);
            self->reconnectPending.set(false);
        }
    };
    // Detached because the watch is endless; awaiting it would keep startWatch from returning.
    detach(stateModel.startWatch(vpnState, nodeActive, selectReason, std::move(hooks)),
           QStringLiteral("StateModel.startWatch"));
    co_return;
}

void HomeController::setConnectBusy(bool busy) {
    // Without a current account there is nowhere to keep the flag, and the write is dropped.
    if (UserAccount* account = UserAccount::currentOrNull()) {
        account->connectBusy.set(busy);
    }
}

QCoro::Task<> HomeController::startThenIdle() {
    QPointer<HomeController> self(this);
    co_await stateModel.startVpn();
    if (self) {
        setConnectBusy(false);
    }
}

QCoro::Task<bool> HomeController::stopThenIdle() {
    QPointer<HomeController> self(this);
    const bool stopped = co_await stateModel.stopVpn();
    if (self && stopped) {
        setConnectBusy(false);
    }
    co_return stopped;
}

QCoro::Task<bool> HomeController::changeConnect() {
    switch (vpnState.get()) {
        case api::STOPPED:
            setConnectBusy(true);
            detach(startThenIdle(), QStringLiteral("StateModel.startVpn"));
            break;
        case api::RUNNING:
            setConnectBusy(true);
            detach(stopThenIdle(), QStringLiteral("StateModel.stopVpn"));
            // A stop asked for with the button also cancels a restart still pending from a zone
            // change, which could otherwise bring the tunnel back up.
            reconnectPending.set(false);
            break;
        default:
            // Starting or stopping: nothing is sent, so nothing is shown as busy.
            setConnectBusy(false);
            break;
    }
    co_return false;
}

QCoro::Task<bool> HomeController::changeConnectFromSelector(QWidget* context) {
    Q_UNUSED(context);  // other platforms show their cards with it
    const State state = vpnState.get();
    // A tunnel already running on a node gets no request, and neither does one that is starting or
    // stopping. The busy flag is not raised here, only lowered once the start ends.
    if (state == api::STOPPED || (state == api::RUNNING && nodeActive.get().isEmpty())) {
        detach(startThenIdle(), QStringLiteral("StateModel.startVpn"));
    }
    co_return false;
}

QCoro::Task<> HomeController::disconnect() {
    detach(stopThenIdle(), QStringLiteral("StateModel.stopVpn"));
    reconnectPending.set(false);
    co_return;
}

void HomeController::stopForZoneChange() {
    setConnectBusy(true);
    reconnectPending.set(false);
    detach(stopThenIdle(), QStringLiteral("StateModel.stopVpn"));
}

void HomeController::stopForSmartConnect() {
    setConnectBusy(true);
    // Raised before the stop goes out, so the stopped status that follows already finds the
    // restart pending. This is the one difference from stopForZoneChange, which clears it.
    reconnectPending.set(true);
    detach(stopThenIdle(), QStringLiteral("StateModel.stopVpn"));
}

void HomeController::restartInNewZone() {
    const State state = vpnState.get();
    if (state == api::STOPPED || (state == api::RUNNING && !nodeActive.get().isEmpty())) {
        setConnectBusy(true);
    }
    reconnectPending.set(true);
}

void HomeController::requestReconnect() {
    reconnectPending.set(true);
}

QCoro::Task<> HomeController::restartTunnel() {
    QPointer<HomeController> self(this);
    setConnectBusy(true);
    auto stop = stopThenIdle();
    co_await std::move(stop);
    if (!self) {
        co_return;
    }
    setConnectBusy(true);  // the stop's answer lowered it; the start follows
    detach(startThenIdle(), QStringLiteral("StateModel.startVpn"));
}

QCoro::Task<> HomeController::autoDisconnectWatch() {
    co_return;  // the flavour deny list concerns phone builds only
}

bool HomeController::routeAwayFromStart(const vuraze::types::User* user, qint64 nowSeconds) {
    if (user == nullptr) {
        pageIndex.set(PageIndex::account);
        return true;
    }
    // The expiry second itself already counts as expired: with expire_time 1000, a time of 999
    // passes and 1000 opens the plans page. A COMBO_A account goes there whatever its expiry.
    if (user->product_level() == vuraze::types::COMBO_A || nowSeconds >= user->expire_time()) {
        pageIndex.set(PageIndex::vip);
        return true;
    }
    return false;
}

bool HomeController::routeAwayFromStart(const UserAccount& users) {
    // hasUser decides whether there is an account at all; passing null for a missing one leads to
    // the account page instead of judging the fields of an unset user.
    return routeAwayFromStart(users.hasUser.get() ? &users.user.get() : nullptr,
                              appClock().wallSeconds());
}
