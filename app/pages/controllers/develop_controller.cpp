/*
 * Backs the hidden developer mode and supplies the debug page with the service's answers. Taps on
 * tagged items go through switchDevelopModel, which counts them against accessSequence inside one
 * time window; the tap that completes the sequence flips the current debug_ui preference through
 * setDevModel. setDevModelV2 turns the same preference on directly and also picks a request mode.
 * The getters await the models and mostly hand back text, using textForm for protobuf messages.
 */
#include "app/pages/controllers/develop_controller.h"

#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/misc.h"

#include <google/protobuf/text_format.h>

namespace {

using vuraze::services::app_local::config::DebugRequestModel;
using vuraze::services::app_local::config::Prefs;

template <class Message>
QString textForm(const std::optional<Message>& message) {
    // A message with no fields set prints as empty text, so "null" keeps a missing answer
    // distinguishable from an empty one.
    if (!message) {
        return QStringLiteral("null");
    }
    std::string out;
    google::protobuf::TextFormat::PrintToString(*message, &out);
    return QString::fromStdString(out);
}

}  // namespace

// tapCounts_ holds one counter per entry at the same index, and the order of the entries is the
// order in which they must be tapped.
const std::vector<DevelopController::Step>& DevelopController::accessSequence() {
    static const std::vector<Step> steps{{QStringLiteral("privilege_zones"), 3},
                                         {QStringLiteral("privilege_devices"), 2},
                                         {QStringLiteral("privilege_speed"), 1}};
    return steps;
}

DevelopController::DevelopController()
    : prefsModel_(PrefsModel::instance()),
      appModel_(controller<AppModel>()),
      tapCounts_(accessSequence().size(), 0) {}

void DevelopController::clearAll() {
    windowStart_ = 0;
    std::fill(tapCounts_.begin(), tapCounts_.end(), 0);
}

void DevelopController::switchDevelopModel(const QString& tag) {
    const qint64 now = misc::getCurrentTime();
    // The window is measured from the tap that opened it and later taps do not extend it; 0 means
    // none is open. A tap more than ten seconds after the opening discards the old counts and
    // opens a new window.
    if (windowStart_ == 0 || now - windowStart_ > kWindowMicros) {
        clearAll();
        windowStart_ = now;
    }
    const auto& steps = accessSequence();
    std::size_t tapped = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].tag == tag) {
            tapped = i;
        }
    }
    if (tapped == steps.size()) {
        return;  // not an item of the sequence
    }
    // Finds the first step that still lacks taps. With counts {3, 1, 0} that is index 1, so a
    // privilege_devices tap is accepted, while a fourth privilege_zones tap or an early
    // privilege_speed tap clears everything and is not itself counted.
    std::size_t due = 0;
    while (due < steps.size() && tapCounts_[due] >= steps[due].taps) {
        ++due;
    }
    if (tapped != due) {
        clearAll();
        return;
    }
    ++tapCounts_[tapped];
    if (tapped + 1 == steps.size() && tapCounts_[tapped] >= steps[tapped].taps) {
        setDevModel(!prefsModel_.debugUi.get());
        clearAll();
    }
}

void DevelopController::setDevModel(bool on) {
    Logger::setRootLevel(on ? Logger::ALL : Logger::INFO);
    vuraze::services::app_local::SetPrefs_Request request;
    request.mutable_prefs()->mutable_internal()->set_debug_ui(on);
    // The update mask names debug_ui alone, which limits the update to that field although the
    // rest of the preferences are unset in this request.
    request.mutable_update_mask()->add_paths("internal.debug_ui");
    detach(prefsModel_.setPrefs(request), QStringLiteral("DevelopController.setDevModel"));
}

QCoro::Task<> DevelopController::setDevModelV2(int position) {
    vuraze::services::app_local::SetPrefs_Request request;
    Prefs& prefs = *request.mutable_prefs();
    prefs.mutable_internal()->set_debug_ui(true);
    Logger::setRootLevel(Logger::ALL);
    struct Mode {
        const char* line;
        DebugRequestModel model;
    };
    static const Mode modes[] = {
        {"Selected: ALL", vuraze::services::app_local::config::ALL},
        {"Selected: NODE", vuraze::services::app_local::config::ONLY_NODE},
        {"Selected: DNS", vuraze::services::app_local::config::ONLY_DNS},
        {"Selected: BackUP", vuraze::services::app_local::config::ONLY_BACKUP},
        {"Selected: SSS", vuraze::services::app_local::config::ONLY_SSS},
        {"Selected: API", vuraze::services::app_local::config::ONLY_API_IPV4},
    };
    // The position indexes the table directly, so its order is part of the contract with the
    // caller: position 2, for example, selects ONLY_DNS. The check keeps the index within the six
    // entries.
    if (position >= 0 && position < 6) {
        console::printLine(QString::fromLatin1(modes[position].line));
        prefs.mutable_internal()->set_request_model(modes[position].model);
    }
    // Copied into the coroutine before it suspends, since alive_ itself cannot be read once the
    // controller is gone. After the wait it tells whether prefsModel_ may still be reached through
    // this object.
    const std::weak_ptr<int> alive = alive_;
    const QString snapshot = co_await getSnapshortInfo();
    if (alive.expired()) {
        co_return;  // the application ended meanwhile
    }
    console::printLine(QStringLiteral("snapshortsID:") + snapshot);
    request.mutable_update_mask()->add_paths("internal.debug_ui");
    request.mutable_update_mask()->add_paths("internal.request_model");
    detach(prefsModel_.setPrefs(request), QStringLiteral("DevelopController.setDevModelV2"));
}

QCoro::Task<std::optional<Prefs>> DevelopController::getPrefsObject() {
    co_return co_await prefsModel_.getPrefs();
}

QCoro::Task<QString> DevelopController::getAppInfo() {
    const auto answer = co_await appModel_.getAppInfo();
    co_return textForm(answer);
}

QCoro::Task<QString> DevelopController::getAppVersion() {
    // Unlike the other getters, this one turns a failure into an empty string instead of passing
    // it to the caller. The version is wrapped in an optional to fit textForm.
    try {
        const vuraze::types::AppVersion version = co_await appModel_.getAppVersion();
        co_return textForm(std::optional(version));
    } catch (...) {
        co_return QString();  // shown as an empty row
    }
}

QCoro::Task<QString> DevelopController::getAppState() {
    const auto answer = co_await appModel_.getAppState();
    co_return textForm(answer);
}

QCoro::Task<QString> DevelopController::getPrefs() {
    const auto answer = co_await prefsModel_.getPrefs();
    co_return textForm(answer);
}

QCoro::Task<QString> DevelopController::getSnapshortInfo() {
    co_return co_await appModel_.getSnapshortInfo();
}

QCoro::Task<QString> DevelopController::getDefaultNodeInfo() {
    co_return co_await appModel_.getDefaultNodeInfo();
}
