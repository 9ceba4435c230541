/*
 * Prices the selected product, turns a press of Pay into an order, and confirms the purchase once
 * it is known to be complete. The selection lives in the shared controllers; prices, voucher and
 * button text are worked out from it whenever they are asked for. `_pay()` creates the order and
 * then either runs a store purchase, which reports back through callbacks, or opens a browser
 * checkout and begins a wait. Each window focus during that wait may start `checkPurchase()`,
 * which ends the wait once the order has ended. Requests can outlast the page, so a coroutine
 * tests its guarded pointer after a wait before it touches members again.
 */
#include "app/pages/views/vip_wigget.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/iap_controller.h"
#include "app/pages/controllers/order_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/vip_page_reactions.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/model/google_analytics.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/plugin_access.h"
#include "app/shared/prefs_store.h"
#include "app/shared/toasts.h"

#include "l10n.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

using vuraze::types::Order;
using vuraze::types::PayMethod;
using vuraze::types::Product;

namespace {

// The preferences key under which `_pay()` stores the order's id before it opens the browser.
const QString kOrderIdKey = QStringLiteral("orderID");

// Gives null while no application context exists; `_pay()` treats that like a failed write and
// ends the purchase.
PrefsStore* prefsStore() {
    return AppContext::exists() ? AppContext::current().prefs() : nullptr;
}

// Decides the road in `_pay()`: these two methods go to `storePurchase()`, every other one needs a
// checkout URL.
bool isStoreMethod(PayMethod method) {
    return method == vuraze::types::IAPGOOGLE || method == vuraze::types::IAPAPPLE;
}

}  // namespace

// The values follow the declaration order of the struct. Its members are references, so one left
// out does not compile, and a new controller must be added at the same position in both places.
VIPWigget::Controllers VIPWigget::Controllers::lookUp() {
    return {controller<ProductController>(), controller<OrderController>(),
            controller<UserController>(),    controller<VoucherController>(),
            controller<SystemController>(),  controller<HomeController>(),
            controller<WidgetController>(),  controller<GoogleAnalytics>(),
            controller<IAPController>()};
}

// The page is the Qt parent, so this state is destroyed with it, while `page_` reads null once the
// page has gone. Listening to the window waits for `initState()`.
VIPWigget::VIPWigget(Controllers c, QWidget* page)
    : QObject(page), c_(c), page_(page), reactions_(new VIPPageReactions(page)) {}

// Without this the window manager would keep a pointer to a destroyed listener. Calling
// `dispose()` again after an explicit call is harmless, as `listening_` is already false.
VIPWigget::~VIPWigget() {
    dispose();
}

// `listening_` keeps a second call from registering the listener twice. Where there is no window
// manager the page still loads, but no focus arrives from it to start a completion check. The
// detached requests are not waited for here.
void VIPWigget::initState() {
    if (auto* manager = findPlugin<engine::WindowManager>(); manager && !listening_) {
        manager->addListener(this);
        listening_ = true;
    }
    detach(c_.users.getUser(false), QStringLiteral("VIPWigget.getUser"));
    detach(c_.system.getSystemLang(), QStringLiteral("VIPWigget.getSystemLang"));
    c_.products.initGetProduct();
    c_.products.initGetPaymentMethod();
    // The page's own request for the payment gathers; its answer also rebuilds the tiles.
    QPointer<VIPWigget> self(this);
    // The lambda captures nothing on purpose. Captures live in the lambda object, which is gone
    // when `initState()` returns, while the coroutine may still be suspended; parameters are kept
    // in the coroutine's own frame.
    auto ownRequest = [](QPointer<VIPWigget> self, OrderController& orders,
                         ProductController& products) -> QCoro::Task<> {
        // The page is tested before the answer is applied, so an answer that comes after the visit
        // has ended changes no tiles. When `applyPayGathers()` returns false, the tiles keep their
        // keys and expansion.
        const auto gathers = co_await orders.getPaymentMethod();
        if (!self || !products.applyPayGathers(gathers)) {
            co_return;
        }
        // The tiles are made anew: the first open, the others closed.
        QList<bool> expanded;
        QList<int> keys;
        // Static, so numbering continues across answers and visits and no new tile repeats an
        // earlier key. Three gathers first get 1, 2, 3 with only the first expanded; the next
        // three get 4, 5, 6.
        static int nextKey = 0;
        for (int i = 0; i < products.payGathers.get().size(); ++i) {
            expanded << (i == 0);
            keys << ++nextKey;
        }
        products.renewTiles(expanded, keys);
    };
    detach(ownRequest(self, c_.orders, c_.products), QStringLiteral("VIPWigget.getPaymentMethod"));
    // A payment web page saw the provider's return page: the purchase is confirmed once, after
    // the page has been drawn, and only while it is still on screen.
    if (c_.orders.purchaseFinished) {
        // Cleared before the timer is set, so a later `initState()` does not confirm the same
        // purchase again, even if the page turns out to be hidden when the timer fires. The timer
        // is bound to this object and is dropped with it.
        c_.orders.purchaseFinished = false;
        QTimer::singleShot(0, this, [this] {
            if (page_ != nullptr && page_->isVisible()) {
                purchaseSuccessUserCheck();
            }
        });
    }
}

// Can be called more than once, and before `initState()`: without a registration it does nothing.
void VIPWigget::dispose() {
    if (!listening_) {
        return;
    }
    if (auto* manager = findPlugin<engine::WindowManager>()) {
        manager->removeListener(this);
    }
    listening_ = false;
}

// ---- prices -------------------------------------------------------------------------------

QString VIPWigget::getCurrency() const {
    return reactions_->pageCurrency();
}

bool VIPWigget::voucherApplied() const {
    return reactions_->voucherApplied.get();
}

QString VIPWigget::voucherText() const {
    return reactions_->voucherText.get();
}

// Empty when the product has no price to offer for the page currency; `summary()` passes that
// absence on instead of putting a zero in its place.
std::optional<money::Cents> VIPWigget::priceOf(const Product& product) const {
    if (const vuraze::types::Price* price = pricing::priceFor(product, getCurrency())) {
        return money::toCents(price->amount());
    }
    return std::nullopt;
}

// Goes by the system language, not by `getCurrency()`, which the summary and the Pay text use. A
// change to one of the two rules therefore does not reach the other.
const vuraze::types::Price* VIPWigget::cardPriceOf(const Product& product) const {
    return pricing::priceExactly(product, checkout::cardCurrency(c_.system.systemLang.get()));
}

// Every step that fails means no discount: no promotion running, no "discount" entry, text that is
// not a number, or a number outside the valid range. While the promotion runs, "20" yields 20,
// whereas "abc" yields nothing.
std::optional<money::Decimal> VIPWigget::discountOf(const Product& product) const {
    if (!c_.products.isPromotion.get()) {
        return std::nullopt;
    }
    const auto found = product.extends().find("discount");
    if (found == product.extends().end()) {
        return std::nullopt;
    }
    const auto percent = money::parseDecimal(QString::fromStdString(found->second));
    if (!percent || !money::isValidDiscount(*percent)) {
        return std::nullopt;
    }
    return percent;
}

// The deduction is asked for only while the voucher's verdict holds, so a selected voucher that
// does not fit takes nothing off. Price and deduction are both asked for in the page currency,
// which is what allows them to be combined.
checkout::Summary VIPWigget::summary() const {
    const Product& product = c_.products.curProduct.get();
    std::optional<money::Cents> voucher;
    if (voucherApplied()) {
        if (const VoucherPtr selected = c_.vouchers.selectedVoucher.get()) {
            voucher = selected->deductionFor(getCurrency());
        }
    }
    return checkout::Summary::of(priceOf(product), discountOf(product), voucher);
}

// Computes the summary afresh on each call, so the text follows the current product, discount and
// voucher with no stored total to keep in step.
QString VIPWigget::buildPaymentText() const {
    const QString currency = getCurrency();
    return S::of(page_).pay() + u' ' + checkout::amountText(summary().payable, currency);
}

// ---- choices ------------------------------------------------------------------------------

void VIPWigget::selectProduct(const Product& product) {
    // The product is set first: `pickBestVoucher()` is passed nothing, so whatever it reads of the
    // selection must already be in place.
    c_.products.chooseProduct(product);
    c_.vouchers.pickBestVoucher();
}

// An index outside the current gathers is ignored. Otherwise exactly one tile ends up open: index
// 1 of three gives false, true, false.
void VIPWigget::toggleInitiallyExpanded(int index) {
    // A copy of the list, so that the reference handed to `chooseGather()` stays valid even if the
    // observable's list is replaced during the call.
    const QList<vuraze::types::PayGather> gathers = c_.products.payGathers.get();
    if (index < 0 || index >= gathers.size()) {
        return;
    }
    const auto& gather = gathers[index];
    c_.products.chooseGather(gather);
    QList<bool> expanded;
    for (int i = 0; i < gathers.size(); ++i) {
        expanded << (i == index);
    }
    c_.products.expandTiles(expanded);
    // Brings the order summary into view once the tile has opened.
    QPointer<VIPWigget> self(this);
    QTimer::singleShot(250, this, [self] {
        if (self) {
            emit self->scrollToEndRequested();
        }
    });
}

void VIPWigget::remainExpanded(int) {
    // The selected tile cannot be closed by the user; nothing changes.
}

void VIPWigget::openVoucherPage() {
    c_.widgets.goToVoucherPage(page_, BottomNavIndex::vip);
}

// ---- Pay ----------------------------------------------------------------------------------

void VIPWigget::setPaying(bool on) {
    // Signals real changes only, so clearing the flag twice is silent. The flag is set before the
    // signal, and a slot that asks `payInert()` sees the new value.
    if (paying_ != on) {
        paying_ = on;
        emit payingChanged();
    }
}

// The user sees the same message for every reason; the reason itself goes to the console alone.
void VIPWigget::failPurchase(const QString& reason) {
    setPaying(false);
    toast::showToast(S::of(page_).purchagefail());
    // The reason only: a checkout URL carries the payment secret and is never printed.
    console::printLine(QStringLiteral("Unforeseen error: ") + reason);
}

// Once `setPaying(true)` has run, each way out with the page still alive must clear it, or
// `payInert()` stays true and Pay no longer answers. The store road leaves that to
// `storePurchase()` and its callbacks.
QCoro::Task<> VIPWigget::_pay() {
    // One press, one order: a second press (a double click) while this one's order is being
    // created, handed over or waited for does nothing.
    if (payInert()) {
        co_return;
    }
    const QString userId = QString::fromStdString(c_.users.user.get().user_id());
    // Both redirects come before `setPaying(true)`, so they have nothing to undo. An id that is
    // empty or "-1" leads to the account page, a guest to the register page.
    if (userId.isEmpty() || userId == QLatin1String("-1")) {
        c_.home.goToPage(PageIndex::account);
        co_return;
    }
    if (c_.users.isGuest()) {
        c_.home.goToPage(PageIndex::register_);
        co_return;
    }
    setPaying(true);
    // Read once, before the wait. The selection may move while the order is being created, and the
    // branches further down must match the method and vendor the order was requested with.
    const PayMethod method = c_.products.curPayMethod.get();
    std::optional<int> voucherId;
    // The voucher has to pass twice: the page's verdict, then a check against this very product
    // and method. If either fails, the order is created without a voucher id.
    if (voucherApplied()) {
        const VoucherPtr selected = c_.vouchers.selectedVoucher.get();
        if (selected &&
            c_.vouchers.appliesToOrder(*selected, c_.products.curProduct.get(), method)) {
            voucherId = selected->id;
        }
    }
    const vuraze::types::OrderVendor vendor = c_.products.curOrderVendor.get();
    const QString systemLang = c_.system.systemLang.get();
    QPointer<VIPWigget> self(this);
    auto creating = c_.orders.createOrder(c_.products.curProduct.get().id(), method, vendor,
                                          checkout::orderCurrency(systemLang), voucherId);
    const std::optional<Order> order = co_await std::move(creating);
    if (!self) {
        co_return;
    }
    // A missing order or one priced at 0 ends the press quietly, without the failure toast, and
    // Pay can be pressed again.
    if (!order || order->price().amount() == 0) {
        setPaying(false);
        co_return;
    }
    // Reported for these two sources only, and detached so that the checkout does not wait for the
    // report.
    const QString payingSrc = c_.analytics.payingSrc;
    if (payingSrc == QLatin1String("vip_expired_extend_now") ||
        payingSrc == QLatin1String("vip_expiring_extend_now")) {
        detach(googleAnalyticsHelper::sensorPageHomeVipPayying(
                   payingSrc, money::shortestText(order->price().amount()),
                   QString::fromStdString(vuraze::types::PayMethod_Name(method)), userId),
               QStringLiteral("sensorPageHomeVipPayying"));
    }
    if (isStoreMethod(method)) {
        // `paying_` is still on here and stays on until one of the store's callbacks, or a thrown
        // error, clears it.
        co_await storePurchase(method, *order);
        co_return;
    }
    QString url;
    // A STRIPE order gets a checkout URL built from the order and the language; any other vendor
    // must supply its own pay URL, and one that `payPageUrl()` rejects ends the purchase before
    // anything is stored or opened.
    if (vendor == vuraze::types::STRIPE) {
        url = checkout::cardCheckoutUrl(settings::checkoutHost(), *order,
                                        checkout::checkoutLang(systemLang));
    } else if (const auto payPage = checkout::payPageUrl(order->pay_url())) {
        url = payPage->toString(QUrl::FullyEncoded);
    } else {
        failPurchase(QStringLiteral("the pay URL is not an absolute http or https address"));
        co_return;
    }
    c_.orders.checkoutUrl = url;
    PrefsStore* prefs = prefsStore();
    // Written before the browser opens, so a store that is missing or cannot write stops the
    // purchase while there is still no checkout on screen.
    if (prefs == nullptr || !prefs->setString(kOrderIdKey, QString::number(order->id()))) {
        failPurchase(QStringLiteral("the order id could not be stored"));
        co_return;
    }
    auto opening = c_.orders.toVureSite();
    const bool opened = co_await std::move(opening);
    if (!self) {
        co_return;
    }
    if (!opened) {
        failPurchase(QStringLiteral("no browser could open the checkout"));
        co_return;
    }
    // Only now is there a payment to wait for.
    pendingOrderId_ = order->id();
    // The wait is switched on before `paying_` goes off. In the other order `payInert()` would be
    // false for a moment, and a slot of `payingChanged()` could take Pay as ready for a second
    // order.
    awaitingWebPayment.set(true);
    setPaying(false);
}

// The order is taken by value, so it lives in the coroutine's frame for the whole purchase. The
// outcome arrives by one of two callbacks, or as an exception when the store call itself fails.
QCoro::Task<> VIPWigget::storePurchase(PayMethod method, Order order) {
    IAPController& store = c_.store;
    const QString storeProduct = QString::fromStdString(c_.products.curProduct.get().vendorid());
    QPointer<VIPWigget> self(this);
    // Pay is released before the success card is requested. Both callbacks hold a guarded pointer,
    // because the store may answer after the page has gone.
    auto onVerified = [self] {
        if (self) {
            self->setPaying(false);
            self->purchaseSuccessUserCheck();
        }
    };
    auto onFailed = [self] {
        if (self) {
            self->setPaying(false);
        }
    };
    // The exception is kept for after the try block, so that a single test there covers both a
    // page that has gone and a call that did not fail.
    std::exception_ptr failure;
    try {
        // Only the two store methods reach this point, so whatever is not IAPGOOGLE is IAPAPPLE.
        auto buying = method == vuraze::types::IAPGOOGLE
                          ? store.subscript(storeProduct, order.id(), onVerified, onFailed)
                          : store.purchase(storeProduct, order.id(), onVerified, onFailed);
        co_await std::move(buying);
    } catch (...) {
        failure = std::current_exception();
    }
    // A normal return does not touch `paying_`; clearing it is then the callbacks' work.
    if (!self || !failure) {
        co_return;
    }
    setPaying(false);
    console::printLine(QStringLiteral("IAP Controller Purchase Exception ") +
                       describeError(failure));
    // Only the one store's failure has a card of its own; the other leaves the page as it was.
    if (method == vuraze::types::IAPGOOGLE) {
        c_.users.showPurchageFailure(page_);
    }
}

// ---- completion check ---------------------------------------------------------------------

void VIPWigget::onWindowFocus() {
    // `checkRunning_` keeps quick focus changes from asking for the same order several times at
    // once. The system language is fetched again at every focus, whether or not a payment is
    // awaited.
    if (awaitingWebPayment.get() && !checkRunning_) {
        detach(checkPurchase(), QStringLiteral("VIPWigget.checkPurchase"));
    }
    detach(c_.system.getSystemLang(), QStringLiteral("VIPWigget.getSystemLang"));
}

QCoro::Task<> VIPWigget::checkPurchase() {
    // The page waits only for the order it handed to the browser itself, and it keeps that id:
    // "orderID" is written in the same step, and a failed write ends Pay before any wait begins.
    if (!pendingOrderId_) {
        co_return;
    }
    // A copy, because the member may have changed by the time the answer arrives; the two are
    // compared after the wait.
    const qint64 orderId = *pendingOrderId_;
    checkRunning_ = true;
    ++checksStarted_;
    QPointer<VIPWigget> self(this);
    auto asking = c_.orders.getOrder(orderId);
    const std::optional<Order> order = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    // Cleared ahead of the tests below, since several of them return: a flag left on would stop
    // `onWindowFocus()` from starting another check.
    checkRunning_ = false;
    if (!order || order->id() != orderId || pendingOrderId_ != orderId ||
        !awaitingWebPayment.get()) {
        co_return;  // looked up again at the next focus, or a newer checkout has replaced it
    }
    if (order->state() == vuraze::types::NONE || order->state() == vuraze::types::PAYING) {
        co_return;  // not paid yet: looked up again at the next focus
    }
    // The order has ended: the wait for it ends, and Pay answers again.
    pendingOrderId_.reset();
    // The id is already reset at this point, so whoever observes this change finds no order
    // pending.
    awaitingWebPayment.set(false);
    // An order that ended in any state other than COMPLETED stops the wait without a message. One
    // already in `confirmed_` brings up no second card.
    if (order->state() != vuraze::types::COMPLETED || confirmed_.contains(order->id())) {
        co_return;
    }
    confirmed_.insert(order->id());
    purchaseSuccessUserCheck();
    // Sent at most once per order on this page, because only an id new to `confirmed_` gets this
    // far. A store purchase calls `purchaseSuccessUserCheck()` directly and does not pass here.
    BranchHelper::sendPurchaseEvent(QString::number(order->id()), order->price().amount(),
                                    QString::fromStdString(c_.users.user.get().user_id()));
}

// Reached from the browser check, from the store's callback and from the timer in `initState()`. A
// known user gets a button that refreshes their information; otherwise the button leads to the
// account page to log in.
void VIPWigget::purchaseSuccessUserCheck() {
    const S& s = S::of(page_);
    // The lambdas below capture the controllers and not `this`, so a button press or timer that
    // comes after the page has gone does not touch the destroyed state.
    UserController* users = &c_.users;
    QivDialog::TabletActions actions;
    QString message;
    QString button;
    if (c_.users.hasUser.get()) {
        message = s.purchage();
        button = s.gohome();
        actions.onPositiveButtonPressed = [users] {
            detach(users->refreshInfo(), QStringLiteral("UserController.refreshInfo"));
        };
    } else {
        message = s.purchagenouser();
        button = s.loginButton();
        HomeController* home = &c_.home;
        actions.onPositiveButtonPressed = [home] { home->goToPage(PageIndex::account); };
    }
    detach(QivDialog::showQivTabletDialog(page_, QStringLiteral("assets/icon.webp"), message,
                                          button, s.purchasesuccess(), actions),
           QStringLiteral("QivDialog.showQivTabletDialog"));
    // Not tied to the page: the new level arrives even when the page has gone.
    appSingleShot(userRefreshDelay, users, [users] {
        detach(users->getUser(true), QStringLiteral("UserController.getUser"));
    });
}
