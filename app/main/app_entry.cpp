#include "app/main/app_entry.h"

#include "app/main/app_main.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "engine/engine_host.h"

#include <QWidget>

#include <memory>

namespace {
std::unique_ptr<AppContext> g_context;
std::unique_ptr<Clock> g_nextClock;
}  // namespace

void app_entry::setClockOfNextStart(std::unique_ptr<Clock> clock) {
    g_nextClock = std::move(clock);
}

// The library's one entry: the host calls it once, on the GUI thread, with its view and
// plug-ins. The command-line words are not used.
extern "C" Q_DECL_EXPORT bool zent_app_entry(engine::EngineHost* host) {
    if (host == nullptr || host->view == nullptr) {
        return false;
    }
    g_context.reset();  // contexts end in the reverse order of their start
    std::unique_ptr<Clock> clock = std::move(g_nextClock);
    g_context =
        std::make_unique<AppContext>(clock ? std::move(clock) : std::make_unique<SystemClock>());
    g_context->setPlugins(host->plugins);
    // Every error that escapes the start-up, awaited or not, ends in the guard's console line;
    // nothing is shown and the application goes on.
    detach(main_app::_main(host), QStringLiteral("main"));
    return true;
}
