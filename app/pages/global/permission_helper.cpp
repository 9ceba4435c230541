/*
 * Keeps three observable flags in step with the permission statuses and runs the request flow
 * behind a switch. init reads statuses into the flags; check maps the kind word to a flag and a
 * permission, asks through requestPermission when something is missing, then updates the flag and
 * calls the matching callback. A missing permission handler raises an exception out of whichever
 * of them asked for a status.
 */
#include "app/pages/global/permission_helper.h"

#include "app/shared/app_context.h"
#include "app/shared/plugin_access.h"

#include <stdexcept>

namespace {

engine::PermissionHandler& handler() {
    auto* h = findPlugin<engine::PermissionHandler>();
    if (h == nullptr) {
        throw std::runtime_error("the permission handler is not registered");
    }
    return *h;
}

bool grantedOrLimited(PermissionHelper::Status s) {
    return s == PermissionHelper::Status::granted || s == PermissionHelper::Status::limited;
}

}  // namespace

PermissionHelper::PermissionHelper() : appModel_(controller<AppModel>()) {}

Observable<bool>* PermissionHelper::flagOf(const QString& kind) {
    if (kind == QLatin1String("Location")) {
        return &locationGranted;
    }
    if (kind == QLatin1String("Photo")) {
        return &photosGranted;
    }
    if (kind == QLatin1String("Track")) {
        return &trackingGranted;
    }
    // An unknown kind has no flag; check then still requests the permissions but updates nothing.
    return nullptr;
}

QString PermissionHelper::testedPermission(const QString& kind) {
    if (kind == QLatin1String("Location")) {
        return location;
    }
    if (kind == QLatin1String("Photo")) {
        return photos;  // storage on Android only
    }
    if (kind == QLatin1String("Track")) {
        return appTrackingTransparency;
    }
    return {};
}

QCoro::Task<> PermissionHelper::init(QStringList permissions) {
    const std::weak_ptr<bool> alive = alive_;
    const auto info = co_await appModel_.getAppInfo();
    // The weak pointer expires with the helper, so this test must come before any member is
    // touched; without application information the flags keep their values.
    if (alive.expired() || !info) {
        co_return;
    }
    for (const QString& p : permissions) {
        const Status s = handler().status(p);
        if (p == location) {
            locationGranted.set(s == Status::granted);
        } else if (p == photos || p == storage) {
            // photos and storage write the same flag, so with both in the list the later one
            // decides.
            photosGranted.set(grantedOrLimited(s));
        } else if (p == appTrackingTransparency) {
            trackingGranted.set(s == Status::granted);
        }
    }
}

QCoro::Task<PermissionHelper::Status> PermissionHelper::requestPermission(QStringList permissions) {
    Status answer = Status::granted;
    for (const QString& p : permissions) {
        const Status s = handler().request(p);
        // Asking goes on after a refusal: denied, granted, limited answers limited, and an empty
        // list answers granted.
        if (s != Status::granted) {
            answer = s;
        }
    }
    co_return answer;
}

QCoro::Task<> PermissionHelper::check(QStringList permissions, QString kind,
                                      std::function<void()> onDenied,
                                      std::function<void()> onSettings,
                                      std::function<void()> onGranted) {
    bool allGranted = true;
    for (const QString& p : permissions) {
        if (!grantedOrLimited(handler().status(p))) {
            allGranted = false;
            break;
        }
    }

    Observable<bool>* flag = flagOf(kind);
    const QString tested = testedPermission(kind);
    // flagOf and testedPermission know the same three words, so tested is never empty when flag is
    // set.
    if (flag != nullptr) {
        const Status s = handler().status(tested);
        const bool already =
            kind == QLatin1String("Photo") ? grantedOrLimited(s) : s == Status::granted;
        // Runs even when another permission in the list is still missing, in which case the
        // request below follows as well.
        if (already && onSettings) {
            onSettings();
        }
    }
    if (allGranted) {
        co_return;
    }

    auto request = requestPermission(permissions);
    const Status answer = co_await std::move(request);
    switch (answer) {
        case Status::granted:
            if (flag != nullptr) {
                flag->set(true);
            }
            if (onGranted) {
                onGranted();
            }
            break;
        case Status::denied:
            if (flag != nullptr) {
                flag->set(false);
            }
            if (onDenied) {
                onDenied();
            }
            break;
        case Status::permanentlyDenied:
            if (flag != nullptr) {
                flag->set(false);
                if (onSettings) {
                    onSettings();
                } else {
                    defaultCall();
                }
                // The status is read again as soon as the callback returns, so a grant made during
                // it turns the flag back on.
                if (handler().status(tested) == Status::granted) {
                    flag->set(true);
                }
            }
            break;
        // A limited grant turns the flag on but calls no callback.
        case Status::limited:
            if (flag != nullptr) {
                flag->set(true);
            }
            break;
        case Status::restricted:
            break;
    }
}
