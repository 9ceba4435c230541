#include "app/main/app_main.h"

#include "app/main/bench_marks.h"
#include "app/main/body_library.h"
#include "app/main/first_frame.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/plugin_access.h"
#include "app/theme/theme_default.h"
#include "engine/plugins.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Steps 9 to 13 of the start-up, in the frame host of the held frame: the rest of the
// application, loaded only now (the held frame needs none of it).
QCoro::Task<> buildApplication(QPointer<QWidget> frameHost) {
    if (!frameHost) {
        co_return;  // the view went away before
    }
    const body_library::Build build = body_library::load();
    if (build != nullptr) {
        build(frameHost);
    }
}
}  // namespace

namespace main_app {

QCoro::Task<> _main(engine::EngineHost* host) {
    // 1. Logging: every record is printed as "LEVEL: name: message".
    Logger::setRootLevel(Logger::INFO);
    bench_marks::installIfAsked();

    // 3. The window manager.
    auto* wm = findPlugin<engine::WindowManager>();
    if (wm != nullptr) {
        wm->ensureInitialized();
    }

    // 4. The preference store: a damaged file is kept aside and the store opened again; should
    // even that fail, this run keeps its preferences in memory.
    AppContext& ctx = AppContext::current();
    if (ctx.prefs() == nullptr) {
        ctx.setPrefs(PrefsStore::openGuarded(PrefsStore::defaultPath()));
    }

    // 5. The window size.
    theme_default::initWindowSize(host->view);

    // Whether the window manager's show is still to come.
    auto showQueued = std::make_shared<bool>(false);
    // 6, 7. Window options once the window can be shown, then the flags.
    if (wm != nullptr) {
        engine::WindowOptions options;
        options.size = QSizeF(theme_default::windowWidth, theme_default::windowHeight);
        options.center = true;
        options.backgroundColor = QColor(Qt::transparent);
        options.skipTaskbar = false;
        options.titleBarStyle = QStringLiteral("normal");
        options.windowButtonVisibility = true;
        *showQueued = true;
        wm->waitUntilReadyToShow(options, [wm, showQueued] {
            *showQueued = false;
            wm->setAsFrameless();
            wm->show();
            wm->focus();
        });
        wm->setMaximizable(false);
        wm->setMinimizable(true);
        wm->setResizable(false);
    }

    // 8. Hold the first frame: the frame stays empty until the splash page releases it.
    auto* frameHost = new QWidget(host->view);
    frameHost->setObjectName(QStringLiteral("frameHost"));
    auto* hostLayout =
        host->view->layout() != nullptr ? host->view->layout() : new QVBoxLayout(host->view);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(frameHost);
    frameHost->hide();
    QPointer<QWidget> shownFrame(frameHost);
    auto firstFrameRendered = host->firstFrameRendered;
    first_frame::hold([shownFrame, firstFrameRendered] {
        if (shownFrame) {
            shownFrame->show();
        }
        if (firstFrameRendered) {
            firstFrameRendered();
        }
    });

    // 9 to 13 build nothing the held frame shows: a window about to be shown paints that frame
    // first. One that is not (no window manager; a window shown only at the release) goes on
    // at once.
    if (*showQueued || host->view->isVisible()) {
        first_frame::afterFirstPaint(host->view, [shownFrame] {
            detach(buildApplication(shownFrame), QStringLiteral("main"));
        });
    } else {
        co_await buildApplication(shownFrame);
    }
}

}  // namespace main_app
