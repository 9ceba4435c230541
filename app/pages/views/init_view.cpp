#include "app/pages/views/init_view.h"

#include "app/l10n/catalogue.h"
#include "app/main/init_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/plugin_access.h"
#include "app/shared/toasts.h"
#include "l10n.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include <qcoro/qcorotimer.h>

InitView::InitView(QWidget* parent) : QWidget(parent) {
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
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->hide();
    cardLayout->addWidget(progress_);
    outer->addWidget(card_);

    detach(initPlatformState(), QStringLiteral("InitView.initPlatformState"));
    console::printLine(QStringLiteral("init view start node "));
    detach(googleAnalyticsHelper::sendEvent(QStringLiteral("page_init")),
           QStringLiteral("page_init"));
    detach(startNodeWatch(), QStringLiteral("InitView.startNodeWatch"));
    timer_ = new QTimer(this);  // ends with the page
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { ++secondsOnScreen_; });
    timer_->start();
    controller<SystemController>().getTheme();
}

InitView::~InitView() = default;

QString InitView::pageFor(const QString& localeName, bool dark) {
    QString code = localeName;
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
    return QUrl::fromLocalFile(misc::assetPath(assetPath)).toString();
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
    if (!webView_->initialize()) {
        showPlatformError(QStringLiteral("initialize_failed"),
                          QStringLiteral("The web view could not be initialised"));
        co_return;
    }
    card_->layout()->addWidget(webView_->widget());
    webView_->setBackgroundColor(Qt::transparent);
    webView_->setPopupWindowPolicy(engine::WebView::PopupPolicy::deny);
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
            reply(engine::WebView::PermissionDecision::none);
        }
    });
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
    using Decision = engine::WebView::PermissionDecision;
    // Answered exactly once: by a button, or with none when the alert goes without a choice.
    auto answer = std::make_shared<engine::WebView::PermissionReply>(std::move(reply));
    auto give = [answer](Decision decision) {
        if (*answer) {
            auto once = std::move(*answer);
            *answer = nullptr;
            once(decision);
        }
    };
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, QStringLiteral("WebView permission requested"),
        QStringLiteral("WebView has requested permission '") + kind + QStringLiteral("'"),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("webPermissionAlert"));
    // The kind is the page's word: shown as it stands, never as markup.
    box->setTextFormat(Qt::PlainText);
    QAbstractButton* deny = box->addButton(QStringLiteral("Deny"), QMessageBox::RejectRole);
    QAbstractButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    deny->setObjectName(QStringLiteral("denyButton"));
    allow->setObjectName(QStringLiteral("allowButton"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, box, [box, allow, deny, give] {
        const QAbstractButton* clicked = box->clickedButton();
        give(clicked == allow  ? Decision::allow
             : clicked == deny ? Decision::deny
                               : Decision::none);
    });
    connect(box, &QObject::destroyed, [give] { give(Decision::none); });
    box->open();
}

void InitView::showPlatformError(const QString& code, const QString& message) {
    QPointer<InitView> self(this);
    QTimer::singleShot(0, this, [self, code, message] {
        if (!self) {
            return;
        }
        auto* box = new QMessageBox(
            QMessageBox::NoIcon, QStringLiteral("Error"),
            QStringLiteral("Code: ") + code + QStringLiteral("\nMessage: ") + message,
            QMessageBox::NoButton, self);
        box->setObjectName(QStringLiteral("initErrorAlert"));
        // The page's error message is shown as it stands, never as markup.
        box->setTextFormat(Qt::PlainText);
        box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

QCoro::Task<> InitView::startNodeWatch() {
    QPointer<InitView> self(this);
    NodeController& nodes = controller<NodeController>();
    bool done = false;
    while (!done) {
        try {
            const int result = co_await nodes.waitAppInit();
            if (!self) {
                co_return;
            }
            if (result == 0) {
                done = true;
            } else {
                toast::showToast(result == 1 ? S::current().connectErrMsg()
                                             : S::current().nodeDownloadErr());
            }
        } catch (...) {
            if (!self) {
                co_return;
            }
            toast::showToast(S::current().nodeDownloadErr());
            console::printLine(QStringLiteral("startNodeWatch error ") +
                               describeError(std::current_exception()));
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(kRetryMs));
        if (!self) {
            co_return;  // the page is gone: its loop ends with it
        }
    }
    console::printLine(QStringLiteral("startNodeWatch  ") +
                       QString::number(self->secondsOnScreen_) + QStringLiteral(" , ") +
                       QString::number(minimumSeconds));
    if (self->secondsOnScreen_ < minimumSeconds) {
        co_await QCoro::sleepFor(std::chrono::seconds(minimumSeconds - self->secondsOnScreen_));
        if (!self) {
            co_return;
        }
    }
    if (Router* router = Router::of(self)) {
        router->pushReplacementNamed(QStringLiteral("/navigation_rail"));
    }
}
