#pragma once

#include "app/shared/money.h"

#include "vuraze/types/product.pb.h"

#include <QString>

#include <optional>

// A product's limited-time discount: the percentage off and the Unix seconds in which it runs,
// both ends included.
struct DiscountWindow {
    money::Decimal percent;
    qint64 start = 0;
    qint64 end = 0;

    // The window of a product's "discount", "discount_start" and "discount_end" entries;
    // nothing when one is missing or no number, when the window ends before it starts, or when
    // the percentage is not strictly between 0 and 100.
    static std::optional<DiscountWindow> of(const vuraze::types::Product& product);
    bool isOpenAt(qint64 nowSeconds) const { return start <= nowSeconds && nowSeconds <= end; }
};

namespace pricing {

// The price per day of a plan at the given price, cut to the cent: the bonus period's number
// is added in the unit of the normal period; plans counted in years, hours or minutes give 0.
money::Cents pricePerDay(const vuraze::types::Product& product, money::Cents price);

// The price of a product for the page currency: the first whose code is a prefix of it ("USD"
// serves "USDT"). A price without a currency serves none.
const vuraze::types::Price* priceFor(const vuraze::types::Product& product,
                                     const QString& pageCurrency);
// The first price whose code is exactly the given one.
const vuraze::types::Price* priceExactly(const vuraze::types::Product& product,
                                         const QString& currency);

}  // namespace pricing
