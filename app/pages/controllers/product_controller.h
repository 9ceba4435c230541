#pragma once

#include "app/pages/model/pricing.h"
#include "app/shared/clock_timer.h"
#include "app/shared/observable.h"

#include "vuraze/types/order.pb.h"
#include "vuraze/types/product.pb.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;

// The subscription offer: the products the service sells and the selected one, the payment
// gathers and the selected method, the state of a limited-time discount with the clock of its
// countdown, and the numbers the subscription page shows for a product.
class ProductController : public QObject {
    Q_OBJECT
public:
    ProductController();
    ~ProductController() override;

    QList<vuraze::types::Product> cachedProducts;
    Observable<QList<vuraze::types::Product>> products;
    Observable<vuraze::types::Product> curProduct;
    Observable<bool> productsLoaded{false};
    Observable<bool> paymentMethodsLoaded{false};
    Observable<QList<vuraze::types::PayGather>> payGathers;
    Observable<vuraze::types::PayMethod> curPayMethod{vuraze::types::CARD};
    Observable<vuraze::types::OrderVendor> curOrderVendor{vuraze::types::OTHER};
    Observable<bool> isPromotion{false};
    Observable<qint64> promotionEnd{0};
    Observable<QDateTime> now;
    Observable<QList<bool>> expandedTiles;
    Observable<QList<int>> tileKeys;
    // The buyer's choices on the VIP page.
    void chooseProduct(const vuraze::types::Product& product) { curProduct.set(product); }
    // The gather's first method (when it has one) and its vendor.
    void chooseGather(const vuraze::types::PayGather& gather) {
        if (!gather.pay_methods().empty()) {
            curPayMethod.set(static_cast<vuraze::types::PayMethod>(gather.pay_methods(0)));
        }
        curOrderVendor.set(gather.order_vendor());
    }
    void expandTiles(const QList<bool>& expanded) { expandedTiles.set(expanded); }
    // New gather tiles: which are open, and keys that make the page build them afresh.
    void renewTiles(const QList<bool>& expanded, const QList<int>& keys) {
        expandedTiles.set(expanded);
        tileKeys.set(keys);
    }
    // The home page marks here that the list holds a one-month plan; nothing reads it.
    Observable<bool> productsAvailable{false};

    // Nothing to prepare on the desktop.
    void init() {}
    // Starts loading the products and applies the answer; returns at once.
    void initGetProduct();
    // The cached list, or the list the service answers (products without a price left out).
    QCoro::Task<QList<vuraze::types::Product>> getProducts();
    // Starts loading the payment gathers and applies the answer; returns at once.
    void initGetPaymentMethod();

    // Applies a product answer: the list, and the default selection while none is made.
    void applyProducts(const QList<vuraze::types::Product>& list);
    // Applies a payment-gather answer: the gathers that have a tile, and the first method of the
    // first of them, over any earlier choice. An answer whose first gather lists no method, or
    // without a gather that has a tile, changes nothing but the loaded flag; answers whether it
    // was applied.
    bool applyPayGathers(const QList<vuraze::types::PayGather>& gathers);
    // The gathers the page can show: those whose first method has a name and a picture. A
    // method without them would make an empty tile, which a buyer could not recognise.
    static QList<vuraze::types::PayGather> tiledGathers(
        const QList<vuraze::types::PayGather>& gathers);

    // "3 Months", "1 Week", "7 天": the number and unit of the product's normal period.
    QString getCurPlanItem(const QObject* context, const vuraze::types::Product& product) const;
    // The price per day of a product at the given price, cut to the cent; 0 for plans counted
    // in years, hours or minutes.
    static money::Cents getPricePerDay(const vuraze::types::Product& product, money::Cents price);
    // Two digits after the point, the rest cut off (not rounded).
    static QString formatNum(double number);

    // The product's discount when its window is open now; nothing otherwise.
    std::optional<money::Decimal> activeDiscount(const vuraze::types::Product& product) const;
    // Sets isPromotion and promotionEnd from this product's own window, judged now.
    void setIsPromotion(const vuraze::types::Product& product);
    // The local date-time of a Unix second.
    static QDateTime getTime(qint64 unixSeconds);
    // One block (days, hours, minutes or seconds by its unit label) of the countdown to end;
    // zero once the end has passed. Keeps the one-second clock running while the offer runs.
    int getBlockTime(const QObject* context, qint64 end, const QString& unitLabel);
    // The same block as of `now`, without touching the clock: what a page draws.
    int blockTime(const QObject* context, qint64 end, const QString& unitLabel) const;
    // Starts the one-second clock of `now` while the offer runs; it stops itself at the end.
    void runCountdown();

    // The products of a reply that can be sold: those priced above zero. Throws when a product
    // has no price at all: such a reply counts as failed.
    static QList<vuraze::types::Product> sellable(
        google::protobuf::RepeatedPtrField<vuraze::types::Product> reply);

private:
    void tick();

    AppModel& appModel_;
    ClockTimer clock_{std::chrono::seconds(1)};  // the countdown's second, on the app's clock
};
