#pragma once

#include "app/pages/model/app_model.h"
#include "app/pages/model/prefs_model.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

// The hidden developer mode and the debug page's data. "On" is the service's preference
// internal.debug_ui; the app keeps no state of its own for it.
class DevelopController {
public:
    // One step of the access sequence: the tag of a privilege item of the subscription page and
    // how many taps in a row it needs.
    struct Step {
        QString tag;
        int taps;
    };
    static const std::vector<Step>& accessSequence();
    // The whole sequence must be tapped within this window.
    static constexpr qint64 kWindowMicros = 10'000'000;

    DevelopController();

    // One tap of the hidden sequence. A completed sequence toggles developer mode.
    void switchDevelopModel(const QString& tag);
    // Developer mode on or off: the root log level and the service's debug_ui.
    void setDevModel(bool on);
    // Forces one of the six request modes (0 ALL to 5 ONLY_API_IPV4) and turns debug_ui on.
    QCoro::Task<> setDevModelV2(int position);
    void clearAll();

    QCoro::Task<std::optional<vuraze::services::app_local::config::Prefs>> getPrefsObject();
    QCoro::Task<QString> getAppInfo();
    QCoro::Task<QString> getAppVersion();
    QCoro::Task<QString> getAppState();
    QCoro::Task<QString> getPrefs();
    QCoro::Task<QString> getSnapshortInfo();
    QCoro::Task<QString> getDefaultNodeInfo();

    qint64 windowStart() const { return windowStart_; }
    const std::vector<int>& tapCounts() const { return tapCounts_; }

private:
    PrefsModel& prefsModel_;
    AppModel& appModel_;
    // Expires with the controller: a step that waited on the service checks it before it goes on.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    qint64 windowStart_ = 0;
    std::vector<int> tapCounts_;
};
