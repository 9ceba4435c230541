#include "app/main/app_main.h"

#include "app/main/app_frame.h"
#include "app/main/bench_marks.h"
#include "app/main/first_frame.h"
#include "app/main/init_controller.h"
#include "app/main/my_app.h"
#include "app/main/platform_brightness.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/licences.h"
#include "app/shared/logger.h"
#include "app/shared/plugin_access.h"
#include "app/theme/theme_default.h"
#include "engine/plugins.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
struct RootState {
    QPointer<MyApp> root;
};

// Steps 9 to 13 of the start-up, in the frame host of the held frame.
QCoro::Task<> buildApplication(QPointer<QWidget> frameHost) {
    if (!frameHost) {
        co_return;  // the view went away before
    }
    // 9. The registry and the start-up calls; registration runs without a wait, so every
    // controller stands before any screen is built.
    detach(init_controller::initApp(), QStringLiteral("init_controller.initApp"));

    // 10. The licence of the packaged fonts, read when the licences are first listed.
    licences::addLicence(&licences::packagedFonts);

    // 11. The platform's light or dark mode.
    platform_brightness::installListener(frameHost);

    // 12. Sent before the catalogue loads, so the locale name is always the default one.
    detach(googleAnalyticsHelper::sendEvent(QStringLiteral("sys_lang_en_US")),
           QStringLiteral("sys_lang"));

    // 13. The outer frame with the application root.
    auto* app = new MyApp();
    AppContext::current().state<RootState>().root = app;
    auto* frame = new AppFrame(app, frameHost);
    auto* frameLayout = new QVBoxLayout(frameHost);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(frame);
    co_return;
}
}  // namespace

namespace main_app {

MyApp* root() {
    return AppContext::current().state<RootState>().root;
}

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
