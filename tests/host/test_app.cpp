// A stand-in application library for the host's tests: it records what the host hands it and,
// when its entry arguments ask for it, takes commands on standard input that drive the main
// window through the host's window manager plug-in.
#include "engine/engine_host.h"
#include "engine/plugins.h"

#include <QLabel>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <cstdio>
#include <string>

namespace {
engine::EngineHost* g_host = nullptr;
bool g_entryResult = true;
bool g_releaseFirstFrame = true;

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct CloseListener final : engine::WindowListener {
    void onWindowClose() override { say(QStringLiteral("onWindowClose")); }
} g_closeListener;

void onCommand(const QByteArray& command) {
    auto* windows = g_host->plugins->get<engine::WindowManager>();
    if (command == "intercept") {
        windows->addListener(&g_closeListener);
        windows->setPreventClose(true);
        windows->close();
        say(QStringLiteral("visible %1").arg(windows->isVisible()));
    } else if (command == "close") {
        windows->setPreventClose(false);
        windows->close();
    }
}

void listenToStdin() {
    auto* notifier = new QSocketNotifier(0, QSocketNotifier::Read, g_host->view);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) {
            notifier->setEnabled(false);
            return;
        }
        onCommand(QByteArray(buffer).trimmed());
    });
}
}  // namespace

extern "C" Q_DECL_EXPORT bool zent_app_entry(engine::EngineHost* host) {
    g_host = host;
    if (!g_entryResult) {
        return false;
    }
    auto* layout = new QVBoxLayout(host->view);
    layout->addWidget(new QLabel(QStringLiteral("test app"), host->view));
    if (host->project.entryArguments.contains(QStringLiteral("--commands-on-stdin"))) {
        say(QStringLiteral("plugins: ") + host->plugins->names().join(u','));
        say(QStringLiteral("arguments: ") + host->project.entryArguments.join(u' '));
        listenToStdin();
    }
    if (g_releaseFirstFrame && host->firstFrameRendered) {
        host->firstFrameRendered();
    }
    if (host->project.entryArguments.contains(QStringLiteral("--commands-on-stdin"))) {
        say(QStringLiteral("ready"));
    }
    return true;
}

// For tests that load this library in their own process.
extern "C" Q_DECL_EXPORT engine::EngineHost* test_app_host() {
    return g_host;
}

extern "C" Q_DECL_EXPORT void test_app_configure(bool entryResult, bool releaseFirstFrame) {
    g_entryResult = entryResult;
    g_releaseFirstFrame = releaseFirstFrame;
}
