#pragma once

#include "app/shared/observable.h"

#include "vuraze/services/app-local/api.pb.h"
#include "vuraze/services/app-local/config/prefs.pb.h"

#include <QString>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The preferences that the local service keeps for the client: read, written with a field mask,
// and watched, with two internal flags mirrored here. One instance for the whole process.
class PrefsModel {
public:
    using Prefs = vuraze::services::app_local::config::Prefs;
    using RoutingRule = vuraze::services::app_local::config::RoutingRule;

    static PrefsModel& instance();

    Observable<bool> debugUi{false};
    Observable<bool> captcha{false};

    // None when the call fails.
    QCoro::Task<std::optional<Prefs>> getPrefs();
    // Sends the request as built by the caller; a failure is reported, not thrown. The written
    // values come back on the preferences stream.
    QCoro::Task<bool> setPrefs(vuraze::services::app_local::SetPrefs_Request request);
    // A new WatchPrefs subscription.
    QCoro::AsyncGenerator<Prefs> getPrefsStream();
    // Mirrors every Prefs into the two observables and the two flags here, re-subscribing 2 s
    // after the stream ends or fails, for as long as the observables live.
    QCoro::Task<> startWatch(Observable<RoutingRule>& routingRule,
                             Observable<QString>& zoneSelected,
                             std::function<void()> delivered = {});

private:
    PrefsModel() = default;
};
