#pragma once

#include "app/shared/observable.h"

#include "vuraze/services/app-local/types.pb.h"

#include <QString>

#include <functional>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

// The tunnel as the client drives it: start and stop requests, the endless mirror of the service's
// tunnel status into its caller's observables, and the network tests around them. It lowers
// UserController::connectBusy, which its callers raise.
class StateModel {
public:
    using State = vuraze::services::app_local::State;
    using Reason = vuraze::services::app_local::Reason;
    using TunnelStatus = vuraze::services::app_local::TunnelStatus;

    // Tests the network (the start-test host), then sends StartTunnel. The outcome reaches the
    // caller only through the status stream.
    QCoro::Task<> startVpn();
    QCoro::Task<> stopVpn();

    // A new WatchTunnelStatus subscription.
    QCoro::AsyncGenerator<TunnelStatus> getStateStream();

    // What the caller of the watch learns besides the three values.
    struct WatchHooks {
        // After each status has been written, before its failure test.
        std::function<void()> statusApplied;
        // The watch stopped the tunnel itself: a status reported a failed node selection and the
        // network test that followed failed.
        std::function<void()> stoppedForFailure;
    };

    // Mirrors every status into the three observables, re-subscribing 2 s after the stream ends
    // or fails, for as long as the observables live.
    QCoro::Task<> startWatch(Observable<State>& state, Observable<QString>& nodeActive,
                             Observable<Reason>& selectReason, WatchHooks hooks = {});

    // Writes one status into the three observables: state, reason, then the active node ("" when
    // absent). Their readers are told only once all three hold the new status, so nothing ever
    // sees a state of one status beside the node of another.
    static void applyStatus(const TunnelStatus& status, Observable<State>& state,
                            Observable<QString>& nodeActive, Observable<Reason>& selectReason);

    // Called when a start ends without a tunnel (lookup failed, call failed) or a stop went
    // through: lowers the connection-busy flag, which the user controller above owns and puts
    // here when it is built. Unset, nothing is lowered.
    static void setConnectIdleHook(std::function<void()> hook);

private:
    static void showConnectError();
    static void lowerConnectBusy();
};
