#include "app/main/app_build.h"

#include "app/main/app_frame.h"
#include "app/main/body_library.h"
#include "app/main/home_data_mark.h"
#include "app/main/init_controller.h"
#include "app/main/my_app.h"
#include "app/main/platform_brightness.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/heap_trim.h"
#include "app/shared/licences.h"

#include <QPointer>
#include <QVBoxLayout>

#include <type_traits>

namespace {
struct RootState {
    QPointer<MyApp> root;
};
}  // namespace

namespace main_app {

MyApp* root() {
    return AppContext::current().state<RootState>().root;
}

}  // namespace main_app

// Steps 9 to 13 of the start-up, in the frame host of the held frame (app.so's start-up calls it
// once the window has painted that frame). Whatever it throws reaches app.so's guard.
extern "C" Q_DECL_EXPORT void zent_app_build(QWidget* frameHost) {
    static_assert(std::is_same_v<decltype(&zent_app_build), body_library::Build>);
    bench_marks::installHomeDataMark();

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

    // What the start-up freed goes back to the system once it has settled.
    heap_trim::releaseOnceSettled(frame);
}
