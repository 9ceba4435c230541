/*
 * Drives the tunnel through the API client and copies the service's status stream into observables
 * owned by the caller. Start and stop only send requests; the resulting state arrives through
 * startWatch, which loops over subscriptions and hands each status to applyStatus. A status whose
 * reason is Failure also triggers a host lookup, and a failed lookup makes the watch stop the
 * tunnel. The observables can die at any suspension, so the loop checks them again after waiting
 * and before it touches them.
 */
#include "app/pages/model/state_model.h"

#include "app/pages/model/call_failure.h"
#include "app/pages/model/model_streams.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/host_resolver.h"
#include "app/shared/notice.h"
#include "l10n.h"

#include <QPointer>
#include <QSignalBlocker>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;
using google::protobuf::Empty;

void StateModel::showConnectError() {
    // Before the catalogue's first load there is no user interface to show a toast on.
    if (const S* texts = S::maybeOf(nullptr)) {
        notice::showToast(texts->connectErrMsg(), 2000ms);
    }
}

QCoro::Task<> StateModel::startVpn() {
    try {
        // The name and the task stand in statements of their own: our compiler destroys the
        // argument temporaries of an awaited call twice.
        const QString host = settings::nettestStartHost();
        QCoro::Task<QStringList> lookup = HostResolver::current().lookup(host);
        const QStringList addresses = co_await std::move(lookup);
        // A lookup that succeeds without a usable address ends the start quietly: no request is
        // sent and no toast is shown.
        if (addresses.isEmpty() || addresses.first().isEmpty()) {
            co_return;
        }
    } catch (const HostResolver::SocketError& e) {
        // Only a SocketError is handled here; any other exception from the lookup passes on to
        // whoever awaits startVpn.
        console::printLine(QStringLiteral("start vpn error. ") + QString::fromStdString(e.what()));
        showConnectError();
        co_return;
    }
    console::printLine(QStringLiteral("start vpn"));
    try {
        // The local shared_ptr keeps the client alive while the call is suspended. Failing to get
        // a client is handled like a failed call.
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        co_await client->startTunnel(Empty());
    } catch (...) {
        // The error itself is not shown: an unreachable service reads like a missing network.
        console::printLine(QStringLiteral("start vpn error. ") +
                           describeError(std::current_exception()));
        showConnectError();
    }
}

QCoro::Task<bool> StateModel::stopVpn() {
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        co_await client->stopTunnel(Empty());
        co_return true;
    } catch (...) {
        reportCallFailure(QStringLiteral("stop vpn error. "), QStringLiteral("stop vpn"));
    }
    co_return false;
}

QCoro::AsyncGenerator<StateModel::TunnelStatus> StateModel::getStateStream() {
    return subscribe(&ApiClient::watchTunnelStatus);
}

void StateModel::applyStatus(const TunnelStatus& status, Observable<State>& state,
                             Observable<QString>& nodeActive, Observable<Reason>& selectReason) {
    bool stateChanged = false;
    bool reasonChanged = false;
    bool nodeChanged = false;
    {
        // The three values are written with their signals blocked, because a listener called by
        // the first set could otherwise read the other two from the previous status.
        const QSignalBlocker holdState(&state);
        const QSignalBlocker holdReason(&selectReason);
        const QSignalBlocker holdNode(&nodeActive);
        stateChanged = state.set(status.state());
        reasonChanged = selectReason.set(status.select_reason());
        nodeChanged = nodeActive.set(QString::fromStdString(status.node_active().value()));
    }
    // The blockers must be gone by now, since a blocked object drops what it emits. Each set has
    // told whether its value changed, so a status that changes only the node emits only
    // nodeActive.changed.
    if (stateChanged) {
        emit state.changed();
    }
    if (reasonChanged) {
        emit selectReason.changed();
    }
    if (nodeChanged) {
        emit nodeActive.changed();
    }
}

QCoro::Task<> StateModel::startWatch(Observable<State>& state, Observable<QString>& nodeActive,
                                     Observable<Reason>& selectReason, WatchHooks hooks) {
    // The references would dangle if the observables died while the loop is suspended; a QPointer
    // turns null instead.
    const QPointer<Observable<State>> stateCell(&state);
    const QPointer<Observable<QString>> nodeCell(&nodeActive);
    const QPointer<Observable<Reason>> reasonCell(&selectReason);
    const auto alive = [&] { return stateCell && nodeCell && reasonCell; };
    StateModel self;  // this model may be gone long before the loop ends
    while (alive()) {
        try {
            // The stream belongs to this try block, so the old subscription is destroyed before
            // the pause and the next attempt.
            auto stream = self.getStateStream();
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                // Waiting for a status may take any length of time, so the cells are checked
                // before they are dereferenced.
                if (!alive()) {
                    co_return;
                }
                const TunnelStatus& status = *it;
                applyStatus(status, *stateCell, *nodeCell, *reasonCell);
                if (hooks.statusApplied) {
                    hooks.statusApplied();
                }
                console::printLine(QStringLiteral("===========watch vpn state===state: ") +
                                   QString::fromStdString(
                                       vuraze::services::app_local::State_Name(status.state())) +
                                   QStringLiteral("====select_node: ") + nodeCell->get() +
                                   QStringLiteral("=====,recReason: ") +
                                   QString::fromStdString(vuraze::services::app_local::Reason_Name(
                                       status.select_reason())) +
                                   QStringLiteral("====="));
                // The lookup serves only to tell whether the network is there: its addresses are
                // ignored, and a host that resolves leaves the tunnel as it is.
                if (vuraze::services::app_local::Reason_Name(reasonCell->get()) == "Failure") {
                    // The next status waits until this test is over.
                    std::optional<QString> failure;
                    try {
                        const QString host = settings::nettestFailureHost();
                        QCoro::Task<QStringList> lookup = HostResolver::current().lookup(host);
                        co_await std::move(lookup);
                    } catch (const HostResolver::SocketError& e) {
                        // The error is kept rather than handled here, so that the check of the
                        // observables below runs first for either outcome. Exceptions of another
                        // type reach the outer catch and end this subscription.
                        failure = QString::fromStdString(e.what());
                    }
                    if (!alive()) {
                        co_return;
                    }
                    if (failure) {
                        console::printLine(QStringLiteral("connecting vpn error. ") + *failure);
                        showConnectError();
                        // The stop is not awaited, so the hook runs once the request is under way,
                        // not when the service has answered, and the loop can go on to the next
                        // status.
                        detach(self.stopVpn(), QStringLiteral("stopVpn"));
                        if (hooks.stoppedForFailure) {
                            hooks.stoppedForFailure();
                        }
                    }
                }
            }
        } catch (...) {
            console::printLine(QStringLiteral("watch vpn state ") +
                               describeError(std::current_exception()));
        }
        if (!alive()) {
            co_return;
        }
        // Reached after a normal end of the stream as well as after an error, so a service that
        // closes at once is not asked again in a tight loop.
        co_await appPause(2s);
    }
}
