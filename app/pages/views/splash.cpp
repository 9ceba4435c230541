#include "app/pages/views/splash.h"

#include "app/main/first_frame.h"
#include "app/main/init_controller.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

#include <qcoro/qcorotimer.h>

SplashPage::SplashPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashPage"));
    detach(initPlugin(), QStringLiteral("SplashPage.initPlugin"));
    // The poll starts once the page stands in the router, so its first pass may navigate.
    QTimer::singleShot(0, this,
                       [this] { detach(startWatch(), QStringLiteral("SplashPage.startWatch")); });
}

QCoro::Task<> SplashPage::initPlugin() {
    // The desktop has no tracking authorisation and no advertising identifier.
    trackingStatus_ = QStringLiteral("notSupported");
    console::printLine(QStringLiteral("UUID: "));
    co_return;
}

QCoro::Task<> SplashPage::startWatch() {
    QPointer<SplashPage> self(this);
    console::printLine(QStringLiteral("splansh.startWatch"));
    while (self) {
        console::printLine(QStringLiteral("splash startWatch loop"));
        try {
            if (init_controller::appInitialized().get()) {
                navigatorToNext();
                co_return;  // navigated: the poll ends here
            }
        } catch (...) {
            console::printLine(QStringLiteral("splash startWatch error ") +
                               describeError(std::current_exception()));
            if (self) {
                navigatorToNext();
            }
            co_return;
        }
        co_await appPause(std::chrono::milliseconds(kPollMs));
    }
}

void SplashPage::navigatorToNext() {
    console::printLine(QStringLiteral("navigatorToNext"));
    if (Router* router = Router::of(this)) {
        if (init_controller::checkNodeFinish()) {
            router->pushReplacementNamed(QStringLiteral("/navigation_rail"));
        } else {
            router->pushNamed(QStringLiteral("/init"));
        }
    }
    first_frame::release();
}
