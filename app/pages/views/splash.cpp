#include "app/pages/views/splash.h"

#include "app/main/first_frame.h"
#include "app/main/init_controller.h"
#include "app/routes/router.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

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
    // A pass every kPollMs; a change of the flag brings the next pass forward, so the frame opens
    // in the turn after the start-up has finished instead of up to a period later.
    QTimer nextPass;
    nextPass.setSingleShot(true);
    connect(&init_controller::appInitialized(), &ObservableBase::changed, &nextPass,
            [&nextPass] { nextPass.start(0); });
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
        nextPass.start(kPollMs);
        co_await qCoro(&nextPass, &QTimer::timeout);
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
