/*
 * Shows a packaged start page in a web view while the node starts, then replaces itself with the
 * main route. The constructor sets off two independent coroutines: one creates the web view and
 * loads the page for the locale and theme, the other waits for the node and retries until it
 * reports success. A one-second timer counts the time on screen, which the second coroutine uses
 * to hold the page for a minimum time. Either can fail without stopping the other: a missing web
 * view does not keep the app from moving on. Code that may run after the page is gone checks a
 * QPointer before touching members.
 */
#include "app/pages/views/init_view.h"

#include "app/l10n/catalogue.h"
#include "app/main/init_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/global/packaged_pages.h"
#include "app/pages/views/widgets/web_page_alerts.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/clock_timer.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/plugin_access.h"
#include "app/shared/toasts.h"
#include "l10n.h"

#include <QPointer>
#include <QProgressBar>

#include <QVBoxLayout>

#include <chrono>
#include <memory>

InitView::InitView(QWidget* parent)
    : QWidget(parent),
      system_(controller<SystemController>()),
      nodes_(controller<NodeController>()) {
    setObjectName(QStringLiteral("InitView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("initCard"));
    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    progress_ = new QProgressBar(card_);
    progress_->setObjectName(QStringLiteral("initProgress"));
    // A range of 0 to 0 makes the bar a busy indicator with no percentage; it stays hidden until
    // the web view reports that it is loading.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->hide();
    cardLayout->addWidget(progress_);
    outer->addWidget(card_);

    // A QCoro task starts running at the call, so the card and the progress bar must already exist
    // here: the web view is put into one and its handler drives the other.
    detach(initPlatformState(), QStringLiteral("InitView.initPlatformState"));
    console::printLine(QStringLiteral("init view start node "));
    detach(googleAnalyticsHelper::sendEvent(QStringLiteral("page_init")),
           QStringLiteral("page_init"));
    detach(startNodeWatch(), QStringLiteral("InitView.startNodeWatch"));
    timer_ = new ClockTimer(std::chrono::seconds(1), this);  // ends with the page
    connect(timer_, &ClockTimer::timeout, this, [this] { ++secondsOnScreen_; });
    timer_->start();
    system_.getTheme();
}

InitView::~InitView() = default;

QString InitView::pageFor(const QString& localeName, bool dark) {
    QString code = localeName;
    // This one locale name is mapped by hand; other names must equal a known code exactly. So
    // "zh_Hant_CN" in dark mode gives "assets/init/index_zht_dark.html", while an unlisted "fr" in
    // light mode falls back to "assets/init/index_zhs.html".
    if (code == QLatin1String("zh_Hant_CN")) {
        code = QStringLiteral("zht");
    }
    static const QStringList known{
        QStringLiteral("zhs"), QStringLiteral("zht"), QStringLiteral("en"), QStringLiteral("ar"),
        QStringLiteral("th"),  QStringLiteral("ru"),  QStringLiteral("vi")};
    if (!known.contains(code)) {
        code = QStringLiteral("zhs");
    }
    return QStringLiteral("assets/init/index_") + code +
           (dark ? QStringLiteral("_dark.html") : QStringLiteral(".html"));
}

QString InitView::addressFor(const QString& assetPath) {
    return packaged_pages::addressFor(assetPath);
}

QCoro::Task<> InitView::initPlatformState() {
    QPointer<InitView> self(this);
    auto* factory = findPlugin<engine::WebViewFactory>();
    if (factory == nullptr) {
        showPlatformError(QStringLiteral("no_web_view"),
                          QStringLiteral("No web view is available on this platform"));
        co_return;
    }
    webView_ = factory->create(card_);
    // When the view can't be prepared, the coroutine ends before the view is laid out or given a
    // page.
    if (!web_page_alerts::prepareView(*webView_, this, QStringLiteral("initErrorAlert"))) {
        co_return;
    }
    card_->layout()->addWidget(webView_->widget());
    // The handlers hold a QPointer and not the bare page, because the view may call them when the
    // page is already gone.
    webView_->setLoadingStateHandler([self](engine::WebView::LoadingState state) {
        if (self) {
            self->progress_->setVisible(state == engine::WebView::LoadingState::loading);
        }
    });
    webView_->setPermissionRequestHandler([self](const QString& origin, const QString& kind,
                                                 bool userInitiated,
                                                 engine::WebView::PermissionReply reply) {
        if (self) {
            self->_onPermissionRequested(origin, kind, userInitiated, std::move(reply));
        } else if (reply) {
            // With the page gone there is nobody to ask, but the request is still answered, with
            // no decision, if a reply callback was given.
            reply(engine::WebView::PermissionDecision::none);
        }
    });
    // Comes after the handlers are set, so that the first load already shows the progress bar.
    // Despite its name the call also loads the page it picks.
    getfilePath();
    co_return;
}

QString InitView::getfilePath() {
    const QString locale = l10n::currentLocaleName();
    console::printLine(QStringLiteral("getCurrentLocale ") + locale);
    const QString page = pageFor(locale, paletteIsDark());
    console::printLine(QStringLiteral("filename: ") + page);
    displayWindowWebView(page);
    return page;
}

void InitView::displayWindowWebView(const QString& assetPath) {
    if (webView_) {
        webView_->loadUrl(addressFor(assetPath));
    }
}

void InitView::_onPermissionRequested(const QString& origin, const QString& kind,
                                      bool userInitiated, engine::WebView::PermissionReply reply) {
    Q_UNUSED(origin);
    Q_UNUSED(userInitiated);
    // The question depends on the kind of permission alone. The reply is moved on, so this method
    // must not use it afterwards.
    web_page_alerts::askPermission(this, kind, std::move(reply));
}

void InitView::showPlatformError(const QString& code, const QString& message) {
    web_page_alerts::showPlatformError(this, QStringLiteral("initErrorAlert"), code, message);
}

QCoro::Task<> InitView::startNodeWatch() {
    QPointer<InitView> self(this);
    NodeController& nodes = nodes_;
    bool done = false;
    while (!done) {
        try {
            const int result = co_await nodes.waitAppInit();
            if (!self) {
                co_return;
            }
            // Only 0 ends the loop. A result of 1 shows the connection message, any other value
            // the node download message, and both lead to another try.
            if (result == 0) {
                done = true;
            } else {
                toast::showToast(result == 1 ? S::current().connectErrMsg()
                                             : S::current().nodeDownloadErr());
            }
        } catch (...) {
            // The page may have gone during the wait that threw, so this is checked before a toast
            // is shown for it.
            if (!self) {
                co_return;
            }
            toast::showToast(S::current().nodeDownloadErr());
            console::printLine(QStringLiteral("startNodeWatch error ") +
                               describeError(std::current_exception()));
        }
        // The pause sits outside the handler because C++ does not allow co_await inside a catch
        // block. It follows a successful try as well, before the loop condition is tested.
        co_await appPause(std::chrono::milliseconds(kRetryMs));
        if (!self) {
            co_return;  // the page is gone: its loop ends with it
        }
    }
    console::printLine(QStringLiteral("startNodeWatch  ") +
                       QString::number(self->secondsOnScreen_) + QStringLiteral(" , ") +
                       QString::number(minimumSeconds));
    // Waits only for the remainder: were the minimum 5 and the count 2, the pause would be 3
    // seconds. If the node took longer than the minimum, the page moves on at once.
    if (self->secondsOnScreen_ < minimumSeconds) {
        co_await appPause(std::chrono::seconds(minimumSeconds - self->secondsOnScreen_));
        if (!self) {
            co_return;
        }
    }
    // Replacing the route, rather than pushing on top, leaves no start page to go back to. Without
    // a router the page stays where it is.
    if (Router* router = Router::of(self)) {
        router->pushReplacementNamed(QStringLiteral("/navigation_rail"));
    }
}
