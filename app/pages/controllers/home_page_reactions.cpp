/*
 * Runs the home page's side work and ties it to one opening of the page. open() creates the guard
 * object life_, starts the detached tasks and runs the follow methods once; after that, the
 * bindings made in the constructor rerun them when an observed value changes. Those bindings
 * outlast close(), so the reactions check isOpen() first. Coroutines keep a QPointer to the guard
 * and look at it after waiting, because the page may have closed by then. Marks that must outlast
 * an opening, such as the started version watch, are kept in the controllers.
 */
#include "app/pages/controllers/home_page_reactions.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/connection_rules.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/global/native_util.h"
#include "app/pages/model/app_model.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/observable.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

// The page is also the QObject parent, so deleting the page deletes this object. The controllers
// are held by reference and are not owned here.
HomePageReactions::HomePageReactions(QWidget* page)
    : QObject(page),
      page_(page),
      home_(controller<HomeController>()),
      assets_(controller<AssetsController>()),
      upgrade_(controller<UpgradeController>()),
      msg_(controller<MsgController>()),
      users_(controller<UserController>()),
      products_(controller<ProductController>()),
      nodes_(controller<NodeController>()),
      system_(controller<SystemController>()),
      appModel_(AppModel::instance()),
      vouchers_(controller<VoucherController>()) {
    // What the start button and its status line show: each change of it is a moment to restart
    // for a pending zone change and to handle the "connected" and no-network states.
    bindRefresh(this,
                {&home_.vpnState, &home_.nodeActive, &home_.selectReason, &home_.reconnectPending,
                 &system_.isDark, &users_.user},
                [this] { followTunnel(); });
    bindRefresh(this, {&users_.user, &users_.hasUser}, [this] { followUser(); });
    bindRefresh(this, {&vouchers_.unclaimedOrUsableCount}, [this] { followVouchers(); });
    // The servers tile shows the zone of the node in use; the assets controller remembers it.
    bindRefresh(this, {&home_.nodeActive, &nodes_.nodeModel.nodeConf}, [this] {
        const QString node = home_.nodeActive.get();
        // An empty node id leaves the remembered zone as it was, so the tile keeps the last known
        // zone while no node is active.
        if (isOpen() && !node.isEmpty()) {
            assets_.activeZoneId.set(assets_.getZidByNodeId(node));
        }
    });
}

HomePageReactions::~HomePageReactions() = default;

// A second call while the page is open does nothing, so tasks and timers are not doubled. After
// close() the whole sequence runs again with a new guard.
void HomePageReactions::open() {
    if (isOpen()) {
        return;
    }
    // The guard must exist before any task starts: each coroutine copies life_ at its beginning,
    // and a copy taken while it was null would make the task stop after its first wait.
    life_ = new QObject(this);
    ++openings_;
    // Gives followTunnel() one restart through updateConnect() for this opening; it clears the
    // flag when it uses it.
    buildRestartAllowed_ = true;
    // 1. The flavour query; its answer (or none) redraws the page.
    detach(askFlavor(), QStringLiteral("NativeUtil.getFlavor"));
    // 2. The theme.
    system_.getTheme();
    // 3. Products and the VIP zones.
    detach(loadProducts(), QStringLiteral("HomeView.loadProducts"));
    // 4. The user.
    users_.updateHomeBtnIcon();
    detach(users_.getUser(), QStringLiteral("UserController.getUser"));
    detach(users_.refreshInfo(), QStringLiteral("UserController.refreshInfo"));
    // 5. Notifications.
    detach(startNotifyWatch(), QStringLiteral("HomeView.startNotifyWatch"));
    // 6. The page's analytics event.
    detach(googleAnalyticsHelper::sendEvent(QStringLiteral("page_home")),
           QStringLiteral("googleAnalyticsHelper.sendEvent"));
    // 7. The version watch, once per process.
    if (!home_.homePage.versionWatchStarted) {
        home_.homePage.versionWatchStarted = true;
        detach(upgrade_.watchAppVersion(page_),
               QStringLiteral("UpgradeController.watchAppVersion"));
    }
    // 8. No pause time is left over from an earlier opening.
    clearPauseTime();
    // 9. A zone change left the tunnel stopped: start it again.
    if (home_.reconnectPending.get() && home_.vpnState.get() == api::STOPPED &&
        home_.takeRestartTurn()) {
        detach(updateConnect(), QStringLiteral("HomeView.updateConnect"));
    }
    // 10. The application's lifecycle.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, life_,
            [this](auto state) { onApplicationStateChanged(state); });
    // 11. Attribution.
    if (appModel_.appInfo) {
        BranchHelper::sendCIDEvent(QString::fromStdString(appModel_.appInfo->dev().id()));
    } else {
        console::printLine(QStringLiteral("sendCIDEvent Exception ") +
                           QStringLiteral("no application information yet"));
    }
    // 12. The set-password reminder and the delayed account prompt.
    checkShowSetPwd();
    users_.delayedCtaHome();
    // 13. The voucher button's pulse, once it shows.
    voucherSizeTimer_ = new ClockTimer(2s, life_);
    connect(voucherSizeTimer_, &ClockTimer::timeout, this,
            [this] { vouchers_.updateVoucherBig(); });
    // The page as it opens.
    followTunnel();
    followUser();
    followVouchers();
}

// Deleting the guard turns life_ null, which makes isOpen() false and tells waiting coroutines to
// stop. The voucher timer is a child of the guard and dies with it, so its raw pointer is reset
// too. A repeated call is harmless, since deleting null does nothing.
void HomePageReactions::close() {
    delete life_.data();  // its timers and the guard of its delayed steps
    voucherSizeTimer_ = nullptr;
}

bool HomePageReactions::showsRemainingDays() const {
    // The comparison is strict: a user whose paid time ends in the current second no longer counts
    // as having days left.
    return !users_.isGuest() && users_.user.get().expire_time() > appClock().wallSeconds();
}

bool HomePageReactions::showsVoucherButton() const {
    return vouchers_.unclaimedOrUsableCount.get() > 0;
}

void HomePageReactions::followTunnel() {
    if (!isOpen()) {
        return;
    }
    // The state is read once, so the restart and the status line below work from the same value
    // even if a restart changes vpnState meanwhile.
    const api::State state = home_.vpnState.get();
    // Once per opening: the stopped tunnel of a pending zone change is started again.
    if (buildRestartAllowed_ && home_.reconnectPending.get() && state == api::STOPPED &&
        home_.takeRestartTurn()) {
        buildRestartAllowed_ = false;
        detach(updateConnect(), QStringLiteral("HomeView.updateConnect"));
    }
    if (state == api::STARTING) {
        // Remembers that a connection attempt was seen. connectedNotification() spends this mark,
        // so a tunnel that merely stays connected does not ask for notifications again.
        users_.connectNotifyPending.set(true);
    }
    // A pending zone change: start again (once per status).
    if (home_.reconnectPending.get() && home_.takeRestartTurn()) {
        detach(updateConnectFromSelector(), QStringLiteral("HomeView.updateConnectFromSelector"));
    }
    const connection_rules::StatusLine line = connection_rules::statusLine(
        state, !home_.nodeActive.get().isEmpty(), home_.selectReason.get());
    // Called with false as well: that is what rearms the handling for the next time the network
    // state is entered.
    networkIssue(line.text == connection_rules::StatusText::networkRetry);
    if (line.text == connection_rules::StatusText::connected) {
        connectedNotification();
    }
}

void HomePageReactions::followUser() {
    // The remaining days count down while the page shows them.
    if (isOpen() && showsRemainingDays()) {
        users_.getVIPDaysLeft(page_);
    }
}

void HomePageReactions::followVouchers() {
    // isOpen() has to be tested before the timer is touched, because the pointer is null while the
    // page is closed. The isActive() test keeps a change of the count from starting a running
    // timer again.
    if (isOpen() && showsVoucherButton() && !voucherSizeTimer_->isActive()) {
        voucherSizeTimer_->start();
    }
}

// Acts on entering the state, not on each refresh within it. With the inputs true, true, false,
// true, the dialog is requested on the first and the last call. The memory lives in the home
// controller, so closing and reopening the page during one issue does not repeat it.
void HomePageReactions::networkIssue(bool inIssue) {
    HomeController::HomePageMemory& memory = home_.homePage;
    if (!inIssue) {
        memory.inNetworkIssue = false;
        return;
    }
    if (memory.inNetworkIssue) {
        return;  // handled when the state was entered
    }
    memory.inNetworkIssue = true;
    // The zero delay moves the dialog to a later turn of the event loop, outside the refresh that
    // is running, and binding it to life_ drops it if the page closes first.
    QTimer::singleShot(0, life_,
                       [this] { users_.showVIPPurchaseDialogForFreeUserNetworkIssue(page_); });
    if (!users_.checkVIP()) {
        detach(home_.disconnect(), QStringLiteral("HomeController.disconnect"));
    }
}

// The first connected state seen asks at once, later ones after 2 s. getNotify() adds its own
// second, so the fetch comes about 1 s after the first connection and about 3 s after a later one.
void HomePageReactions::connectedNotification() {
    HomeController::HomePageMemory& memory = home_.homePage;
    if (!memory.connectedSeen) {
        memory.connectedSeen = true;
        if (users_.connectNotifyPending.get()) {
            getNotify(QStringLiteral("connected"));
            users_.connectNotifyPending.set(false);
        }
    } else if (users_.connectNotifyPending.get()) {
        // Cleared before the delay rather than after it, so further refreshes during those 2 s do
        // not queue the same notification again.
        users_.connectNotifyPending.set(false);
        appSingleShot(2s, life_, [this] { getNotify(QStringLiteral("connected")); });
    }
}

QCoro::Task<> HomePageReactions::tapStart() {
    const QPointer<QObject> life(life_);
    // A local reference lets the coroutine reach the controller without going through this object,
    // which may be gone after a wait. The other coroutines here do the same.
    UserController& users = users_;
    co_await users.getUser();
    if (!life) {
        co_return;  // the page closed while the user was fetched
    }
    co_await startButtonConnect();
}

QCoro::Task<> HomePageReactions::startButtonConnect() {
    const QPointer<QObject> life(life_);
    UserController& users = users_;
    HomeController& home = home_;
    co_await users.getUser();
    if (!life) {
        co_return;
    }
    // The user was fetched just before, so this decision rests on the refreshed account. When it
    // leads elsewhere, the tunnel is left untouched.
    if (home.routeAwayFromStart(users)) {
        co_return;
    }
    // The busy flag goes up inside changeConnect, and only when a request follows.
    co_await home.changeConnect();
    if (life && home.vpnState.get() == api::STOPPED) {
        detach(nodes_.watchmartSelectNote(page_), QStringLiteral("NodeController.watchdog"));
    }
}

QCoro::Task<> HomePageReactions::updateConnect() {
    const QPointer<QObject> life(life_);
    HomeController& home = home_;
    co_await home.changeConnect();
    if (life && home.vpnState.get() == api::STOPPED) {
        detach(nodes_.watchmartSelectNote(page_), QStringLiteral("NodeController.watchdog"));
    }
}

QCoro::Task<> HomePageReactions::updateConnectFromSelector() {
    const QPointer<QObject> life(life_);
    HomeController& home = home_;
    co_await home.changeConnectFromSelector(page_);
    const api::State state = home.vpnState.get();
    // The selector path also follows up on a running tunnel, while the other two connect paths do
    // so only when it ends up stopped.
    if (life && (state == api::STOPPED || state == api::RUNNING)) {
        detach(nodes_.watchmartSelectNote(page_), QStringLiteral("NodeController.watchdog"));
    }
}

// The user is checked at the time of the call. The delay belongs to life_, so closing the page
// within that second cancels the fetch.
void HomePageReactions::getNotify(const QString& trigger) {
    if (!users_.hasUser.get() || !isOpen()) {
        return;
    }
    appSingleShot(1s, life_, [this, trigger] {
        detach(msg_.getNotify(page_, trigger), QStringLiteral("MsgController.getNotify"));
    });
}

// Polls every 2 s until a user exists or the page closes. With a user present from the start, the
// opening's popups are asked for 3 s after the second fetch ends: the 2 s pause here and the 1 s
// in getNotify().
QCoro::Task<> HomePageReactions::startNotifyWatch() {
    const QPointer<QObject> life(life_);
    UserController& users = users_;
    MsgController& msg = msg_;
    while (!users.hasUser.get()) {
        co_await appPause(2s);
        if (!life) {
            co_return;
        }
    }
    // On the desktop the list is fetched twice in a row, on purpose, before the opening's popups
    // are asked for.
    co_await msg.init();
    if (!life) {
        co_return;  // the page, and maybe the controllers with it, ended meanwhile
    }
    co_await msg.init();
    if (!life) {
        co_return;
    }
    co_await appPause(2s);
    if (!life) {
        co_return;
    }
    // The mark is kept in the user controller, so later openings of the page skip this trigger
    // once it has been asked for.
    if (!users.openAppNotifyShown.get()) {
        getNotify(QStringLiteral("openapp"));
        users.openAppNotifyShown.set(true);
    }
}

QCoro::Task<> HomePageReactions::askFlavor() {
    const QPointer<QObject> life(life_);
    co_await NativeUtil::getFlavor();
    if (life) {
        emit pageOutdated();
    }
}

QCoro::Task<> HomePageReactions::loadProducts() {
    const QPointer<QObject> life(life_);
    ProductController& products = products_;
    NodeController& nodes = nodes_;
    // These three calls come before the first wait, so they run within open() itself; only the
    // list below is waited for.
    products.init();
    detach(nodes.initVipZone(), QStringLiteral("NodeController.initVipZone"));
    products.initGetProduct();
    try {
        const auto list = co_await products.getProducts();
        bool month = false;
        for (const types::Product& product : list) {
            month = month || (product.normal_time_period().num() == 1 &&
                              product.normal_time_period().period() == types::MONTH);
        }
        // A list without a one-month product counts as a failed load: the catch below logs it and
        // the page is not told to redraw.
        if (!month) {
            throw std::runtime_error("no product of one month");
        }
        if (life) {
            emit pageOutdated();
        }
    } catch (...) {
        console::printLine(QStringLiteral("getProducts Exception : ") +
                           describeError(std::current_exception()));
    }
}

void HomePageReactions::checkShowSetPwd() {
    // The conditions are read when the 5 s are over, not when the page opens, so a user refresh
    // that finished in between counts.
    appSingleShot(5s, life_, [this] {
        if (users_.checkVIP() && users_.user.get().state() == types::INITED) {
            users_.showGoSetPWDDialog(page_);
        }
    });
}

void HomePageReactions::setPauseTime() {
    if (PrefsStore* prefs = AppContext::current().prefs()) {
        // Uses the application's clock as local date and time down to the millisecond. Without an
        // open preference store nothing is recorded.
        const QDateTime now = appClock().now();
        prefs->setString(QStringLiteral("pausetime"),
                         now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    }
}

void HomePageReactions::clearPauseTime() {
    if (PrefsStore* prefs = AppContext::current().prefs()) {
        prefs->setString(QStringLiteral("pausetime"), QString());
    }
}

void HomePageReactions::onApplicationStateChanged(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            console::printLine(QStringLiteral("--前台了AppLifecycleState.resumed"));
            users_.updateHomeBtnIcon();
            break;
        case Qt::ApplicationHidden:
        // Hidden and suspended share one step; if both occur in a row, the later time replaces the
        // earlier one. A merely inactive application falls to the default and records nothing.
        case Qt::ApplicationSuspended:
            setPauseTime();
            break;
        default:
            break;
    }
}
