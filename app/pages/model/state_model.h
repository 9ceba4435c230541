#pragma once

#include "app/shared/observable.h"

#include "vuraze/services/app-local/types.pb.h"

#include <QString>

#include <functional>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

// The tunnel as the client drives it: start and stop requests, the endless mirror of the service's
// tunnel status into its caller's observables, and the network tests around them. It knows
// nothing of the connection-busy flag: its caller raises and lowers that around its requests.
class StateModel {
public:
    using State = vuraze::services::app_local::State;
    using Reason = vuraze::services::app_local::Reason;
    using TunnelStatus = vuraze::services::app_local::TunnelStatus;

    // Tests the network (the start-test host), then sends StartTunnel; ends when the request has
    // ended, whatever its outcome, which reaches the caller only through the status stream.
    QCoro::Task<> startVpn();
    // Sends StopTunnel; true when the service took it (a failure is printed and answers false).
    QCoro::Task<bool> stopVpn();

    // A new WatchTunnelStatus subscription.
    QCoro::AsyncGenerator<TunnelStatus> getStateStream();

    // What the caller of the watch learns besides the three values.
    struct WatchHooks {
        // After each status has been written, before its failure test.
        std::function<void()> statusApplied;
        // The watch stopped the tunnel itself: a status reported a failed node selection and the
        // network test that followed failed (the connection is no longer busy).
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

private:
    static void showConnectError();
};
