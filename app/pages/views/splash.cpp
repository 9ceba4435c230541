#include "app/pages/views/splash.h"

#include "app/main/first_frame.h"
#include "app/main/init_controller.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"

#include <QPointer>
#include <QTimer>

#include <memory>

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
    // A pass every kPollMs on the app's clock; the end of the start-up opens the frame at once
    // instead of up to a period later.
    auto done = std::make_shared<bool>(false);
    const QMetaObject::Connection early =
        connect(&init_controller::appInitialized(), &ObservableBase::changed, this, [this, done] {
            if (!*done && init_controller::appInitialized().get()) {
                *done = true;
                navigatorToNext();
            }
        });
    while (self && !*done) {
        console::printLine(QStringLiteral("splash startWatch loop"));
        try {
            if (init_controller::appInitialized().get()) {
                *done = true;
                navigatorToNext();
                break;  // navigated: the poll ends here
            }
        } catch (...) {
            console::printLine(QStringLiteral("splash startWatch error ") +
                               describeError(std::current_exception()));
            *done = true;
            navigatorToNext();
            break;
        }
        co_await appPause(std::chrono::milliseconds(kPollMs));
    }
    if (self) {
        disconnect(early);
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
