#pragma once

#include "app/shared/observable.h"

#include "vuraze/services/app-local/api.pb.h"
#include "vuraze/services/app-local/config/prefs.pb.h"

#include <optional>

#include <qcoro/qcorotask.h>

// The preferences that the local service keeps for the client: read, written with a field mask,
// and mirrored from their stream. One instance for the whole process.
class PrefsModel {
public:
    using Prefs = vuraze::services::app_local::config::Prefs;

    static PrefsModel& instance();

    Observable<bool> debugUi{false};
    Observable<bool> captcha{false};

    // None when the call fails.
    QCoro::Task<std::optional<Prefs>> getPrefs() { co_return std::nullopt; }
    // Sends the request as built by the caller; a failure is reported, not thrown.
    QCoro::Task<> setPrefs(vuraze::services::app_local::SetPrefs_Request request) {
        Q_UNUSED(request);
        co_return;
    }
};
