/*
 * Reads discount and price data out of a Product message. DiscountWindow::of turns three text
 * entries into a checked window, pricePerDay spreads a plan's price over its days, and the two
 * lookups pick a price by currency, loosely or exactly.
 */
#include "app/pages/model/pricing.h"

using vuraze::types::Product;

namespace {

std::optional<qint64> parseSeconds(const Product& product, const char* key) {
    const auto it = product.extends().find(key);
    if (it == product.extends().end()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = QString::fromStdString(it->second).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

std::optional<DiscountWindow> DiscountWindow::of(const Product& product) {
    const auto discount = product.extends().find("discount");
    if (discount == product.extends().end()) {
        return std::nullopt;
    }
    const auto percent = money::parseDecimal(QString::fromStdString(discount->second));
    const auto start = parseSeconds(product, "discount_start");
    const auto end = parseSeconds(product, "discount_end");
    // The end may equal the start, which gives a window one second long.
    if (!percent || !money::isValidDiscount(*percent) || !start || !end || *end < *start) {
        return std::nullopt;
    }
    return DiscountWindow{*percent, *start, *end};
}

namespace pricing {

money::Cents pricePerDay(const Product& product, money::Cents price) {
    // Widened before the addition so that two large counts cannot overflow 32 bits. A plan of 12
    // months with a bonus of 3 gives 15 units, passed on with 30 days each.
    const qint64 units =
        qint64(product.presenter_time_period().num()) + product.normal_time_period().num();
    switch (product.normal_time_period().period()) {
        case vuraze::types::DAY:
            return money::perDay(price, units, 1);
        case vuraze::types::WEEK:
            return money::perDay(price, units, 7);
        case vuraze::types::MONTH:
            return money::perDay(price, units, 30);
        default:
            return 0;
    }
}

// The pointer leads into the product, so it is valid only while the product lives and its price
// list is unchanged.
const vuraze::types::Price* priceFor(const Product& product, const QString& pageCurrency) {
    for (const auto& price : product.price()) {
        if (money::currencyFits(QString::fromStdString(price.currency()), pageCurrency)) {
            return &price;
        }
    }
    return nullptr;
}

const vuraze::types::Price* priceExactly(const Product& product, const QString& currency) {
    for (const auto& price : product.price()) {
        // Without the empty test, an empty currency would match a price that names none.
        if (!currency.isEmpty() && QString::fromStdString(price.currency()) == currency) {
            return &price;
        }
    }
    return nullptr;
}

}  // namespace pricing
