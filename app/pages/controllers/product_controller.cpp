/*
 * Loads the products and payment methods for the purchase pages and keeps the current choice, the
 * price texts and the countdown of a limited-time offer. The init methods start detached loads,
 * whose answers pass through applyProducts and applyPayGathers into the observables. Products are
 * cached after the first usable reply, so later loads skip the request. The countdown is separate:
 * setIsPromotion opens or closes the offer, getBlockTime starts the clock while it is open, and
 * tick advances the time and ends the offer.
 */
#include "app/pages/controllers/product_controller.h"

#include "app/l10n/catalogue.h"
#include "app/pages/controllers/order_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/app_model.h"
#include "app/pages/model/checkout.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/misc_util.h"

#include "l10n.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;
using vuraze::types::Product;

ProductController::ProductController() : now(appClock().now()), appModel_(AppModel::instance()) {
    UserAccount::current();  // registered before it, like AppModel
    // The clock is only connected here; it stays idle until runCountdown starts it.
    connect(&clock_, &ClockTimer::timeout, this, &ProductController::tick);
}

ProductController::~ProductController() = default;

// ---- loading --------------------------------------------------------------------------------

QCoro::Task<QList<Product>> ProductController::getProducts() {
    // Copies: co_return moves from an lvalue, and the cache must keep its list.
    if (!cachedProducts.isEmpty()) {
        QList<Product> cached = cachedProducts;
        co_return cached;
    }
    // The controller may be destroyed during a wait, so this pointer is checked after the request
    // and the pause, before a member is touched.
    QPointer<ProductController> self(this);
    // The error text is carried out of the handler because the pause below needs co_await, which a
    // catch block does not allow.
    std::optional<QString> failure;
    try {
        console::printLine(QStringLiteral("Init Get Products"));
        auto client = co_await MiscUtil::getApiClient();
        vuraze::services::app_local::GetProducts::Request request;
        request.set_language("ZHS");
        if (AppModel::isGooglePlay()) {
            request.set_product_type(vuraze::types::BASE);
        }
        request.set_product_unit(vuraze::services::app_local::All);
        auto reply = co_await client->getProducts(request);
        if (!self) {
            co_return {};
        }
        if (reply.products().empty()) {
            console::printLine(QStringLiteral("Get Product is Empty"));
        } else {
            console::printLine(QStringLiteral("Get Products Successfully"));
            // The cache is assigned only after sellable has returned; if it throws, the cache
            // keeps its former content. An empty cache makes the next call ask the service again.
            cachedProducts = sellable(std::move(*reply.mutable_products()));
        }
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (failure) {
        // A call cut short because its controller ended (the app closing) has nobody to wait for.
        if (self) {
            co_await appPause(3s);
        }
        console::printLine(QStringLiteral("initProduct: exception: ") + *failure +
                           QStringLiteral(", stack: "));
        if (!self) {
            co_return {};
        }
    }
    // The cache is read afresh after the wait: another load may have filled it meanwhile.
    // Otherwise a failure answers with an empty list.
    QList<Product> answer = cachedProducts;
    co_return answer;
}

// Takes the reply by value so that its products can be moved out. An exception thrown here is
// caught in getProducts and handled as a failed load.
QList<Product> ProductController::sellable(google::protobuf::RepeatedPtrField<Product> reply) {
    // The products are moved, not copied, and the list grows once: a reply may hold thousands.
    QList<Product> priced;
    priced.reserve(reply.size());
    for (Product& product : reply) {
        // A product without any price makes the whole reply unusable: it fails like a failed
        // request.
        if (product.price().empty()) {
            throw std::runtime_error("the reply's product " + std::to_string(product.id()) +
                                     " has no price");
        }
        // Only the first price decides. An amount that cannot be converted, or is zero or
        // negative, drops that one product and keeps the rest.
        const auto cents = money::toCents(product.price(0).amount());
        if (cents && *cents > 0) {
            priced.append(std::move(product));
        }
    }
    return priced;
}

void ProductController::applyProducts(const QList<Product>& list) {
    // Raised for an empty list too, so it says that an answer came, not that there are products.
    productsLoaded.set(true);
    if (list.isEmpty()) {
        return;
    }
    products.set(list);
    cachedProducts = list;
    // An id of 0 means nothing is chosen yet; a later load therefore leaves an existing choice
    // alone.
    if (curProduct.get().id() == 0) {
        // The first product is the fallback. If the second and third both carry "default" = "1",
        // the loop stops at the second.
        const Product* chosen = &list.first();
        for (const Product& p : list) {
            const auto it = p.extends().find("default");
            if (it != p.extends().end() && it->second == "1") {
                chosen = &p;
                break;
            }
        }
        curProduct.set(*chosen);
    }
}

void ProductController::initGetProduct() {
    QPointer<ProductController> self(this);
    // The pointer is passed as a parameter, not captured: a coroutine copies its parameters into
    // its frame, while captures would die with this lambda when the method returns.
    auto run = [](QPointer<ProductController> self) -> QCoro::Task<> {
        const auto list = co_await self->getProducts();
        if (self) {
            self->applyProducts(list);
        }
    };
    detach(run(self), QStringLiteral("ProductController::initGetProduct"));
}

QList<vuraze::types::PayGather> ProductController::tiledGathers(
    const QList<vuraze::types::PayGather>& gathers) {
    QList<vuraze::types::PayGather> shown;
    for (const vuraze::types::PayGather& gather : gathers) {
        // A gather is judged by its first method alone, the same one applyPayGathers selects. The
        // emptiness test must come first, since index 0 needs an element.
        if (!gather.pay_methods().empty() &&
            checkout::hasTile(static_cast<vuraze::types::PayMethod>(gather.pay_methods(0)))) {
            shown.append(gather);
        }
    }
    return shown;
}

bool ProductController::applyPayGathers(const QList<vuraze::types::PayGather>& gathers) {
    paymentMethodsLoaded.set(true);
    // An answer whose first gather has no methods is rejected whole, whatever follows it. The
    // earlier gathers and selection then stay, though the loaded flag is already up.
    if (gathers.isEmpty() || gathers.first().pay_methods().empty()) {
        return false;
    }
    const QList<vuraze::types::PayGather> shown = tiledGathers(gathers);
    if (shown.isEmpty()) {
        return false;
    }
    // Every answer selects the first method anew, also over a choice made meanwhile.
    payGathers.set(shown);
    // Index 0 is valid here because tiledGathers keeps only gathers with at least one method.
    curPayMethod.set(static_cast<vuraze::types::PayMethod>(shown.first().pay_methods(0)));
    curOrderVendor.set(shown.first().order_vendor());
    return true;
}

void ProductController::initGetPaymentMethod() {
    QPointer<ProductController> self(this);
    auto run = [](QPointer<ProductController> self) -> QCoro::Task<> {
        const auto gathers = co_await controller<OrderController>().getPaymentMethod();
        if (self) {
            self->applyPayGathers(gathers);
        }
    };
    detach(run(self), QStringLiteral("ProductController::initGetPaymentMethod"));
}

// ---- texts and numbers ----------------------------------------------------------------------

QString ProductController::getCurPlanItem(const QObject* context, const Product& product) const {
    const S& s = S::of(context);
    const int number = product.normal_time_period().num();
    QString unit;
    switch (product.normal_time_period().period()) {
        case vuraze::types::WEEK:
            unit = s.PriceWeekB();
            break;
        case vuraze::types::MONTH:
            unit = s.PriceMonthB();
            break;
        case vuraze::types::DAY:
            unit = s.PriceDayB();
            break;
        // Other periods leave the unit empty, so the text is the number followed by a space.
        default:
            break;
    }
    // The plural ending is added for English only: 1 keeps the unit as it is, 3 gets an "s".
    if (l10n::shortLocale(l10n::currentLocaleName()) == QLatin1String("en") && number > 1) {
        unit += u's';
    }
    return QString::number(number) + u' ' + unit;
}

money::Cents ProductController::getPricePerDay(const Product& product, money::Cents price) {
    return pricing::pricePerDay(product, price);
}

QString ProductController::formatNum(double number) {
    return money::cutToTwoDecimals(number);
}

// ---- the limited-time discount --------------------------------------------------------------

std::optional<money::Decimal> ProductController::activeDiscount(const Product& product) const {
    // Asks the clock directly instead of reading now, which tick moves only while the countdown
    // runs.
    const auto window = DiscountWindow::of(product);
    if (!window || !window->isOpenAt(appClock().wallSeconds())) {
        return std::nullopt;
    }
    return window->percent;
}

void ProductController::setIsPromotion(const Product& product) {
    const auto window = DiscountWindow::of(product);
    if (window && window->isOpenAt(appClock().wallSeconds())) {
        // The end is set before the flag, so a watcher of isPromotion already finds the matching
        // end.
        promotionEnd.set(window->end);
        isPromotion.set(true);
    } else {
        promotionEnd.set(0);
        isPromotion.set(false);
    }
}

QDateTime ProductController::getTime(qint64 unixSeconds) {
    return QDateTime::fromSecsSinceEpoch(unixSeconds);
}

int ProductController::getBlockTime(const QObject* context, qint64 end, const QString& unitLabel) {
    runCountdown();
    return blockTime(context, end, unitLabel);
}

void ProductController::runCountdown() {
    // This is reached for each countdown block drawn through getBlockTime, so a running clock is
    // left alone, and none starts without an offer.
    if (!clock_.isActive() && isPromotion.get()) {
        clock_.start();
    }
}

int ProductController::blockTime(const QObject* context, qint64 end,
                                 const QString& unitLabel) const {
    const qint64 left = end - now.get().toSecsSinceEpoch();
    if (left <= 0) {
        return 0;
    }
    const S& s = S::of(context);
    // The label selects the unit and must be the text of the same language as context; an unknown
    // label gives 0. With 93784 seconds left the four blocks are 1 day, 2 hours, 3 minutes and 4
    // seconds, each being the remainder below the next larger unit.
    if (unitLabel == s.daysleft()) {
        return static_cast<int>(left / 86400);
    }
    if (unitLabel == s.hoursleft()) {
        return static_cast<int>(left / 3600 % 24);
    }
    if (unitLabel == s.minutesleft()) {
        return static_cast<int>(left / 60 % 60);
    }
    if (unitLabel == s.secondsleft()) {
        return static_cast<int>(left % 60);
    }
    return 0;
}

void ProductController::tick() {
    now.set(appClock().now());
    // When the offer's last second has passed, the banner goes and the clock stops.
    if (!isPromotion.get() || now.get().toSecsSinceEpoch() > promotionEnd.get()) {
        // The comparison is strict: with an end of 1000, the tick at 1000 still shows the offer
        // with zeros and the one at 1001 closes it. An offer already closed elsewhere also stops
        // the clock here.
        promotionEnd.set(0);
        isPromotion.set(false);
        clock_.stop();
    }
}
