#include "app/shared/app_context.h"
#include "app/shared/logger.h"
#include "app/shared/prefs_store.h"
#include "engine/engine_host.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {
std::unique_ptr<AppContext> g_context;
}

// The library's one entry: the host calls it once, on the GUI thread, with its view and plug-ins.
extern "C" Q_DECL_EXPORT bool zent_app_entry(engine::EngineHost* host) {
    if (host == nullptr || host->view == nullptr) {
        return false;
    }
    Logger::setRootLevel(Logger::INFO);
    g_context = std::make_unique<AppContext>();
    g_context->setPlugins(host->plugins);
    g_context->setPrefs(PrefsStore::openGuarded(PrefsStore::defaultPath()));

    auto* layout = new QVBoxLayout(host->view);
    auto* label = new QLabel(QStringLiteral("Zent"), host->view);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    if (host->firstFrameRendered) {
        host->firstFrameRendered();
    }
    return true;
}
