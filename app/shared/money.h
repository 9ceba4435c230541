#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Money is counted in whole cents. The service sends amounts as binary doubles, which cannot
// hold most decimal prices exactly (5.10 is 5.0999...), so every amount is first read back as
// the shortest decimal that names the same double and only then turned into cents. Every
// computation after that is integer arithmetic: a price per day is cut to the cent, a rounded
// amount is rounded half up, and no result depends on how a double happens to fall.
namespace money {

using Cents = qint64;

// An exact decimal number: units / 10^scale (12.5 is {125, 1}).
struct Decimal {
    qint64 units = 0;
    int scale = 0;

    bool isPositive() const { return units > 0; }
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Reads a plain decimal text: an optional sign, digits, an optional point with digits
// ("20", "12.5", "-3", ".5"). Blanks around it are allowed; exponents, grouping and anything
// else are not. Answers nothing for such text or a number too long to hold.
std::optional<Decimal> parseDecimal(QStringView text);

// The shortest decimal that reads back as x (5.1 gives {51, 1}); nothing for NaN, infinities
// and numbers too large to hold.
std::optional<Decimal> fromDouble(double x);

// The shortest decimal text of x, always with a point and at least one digit behind it
// (5.0, 0.1, 12.75): the form in which voucher amounts and discounts are shown.
QString shortestText(double x);
QString shortestText(const Decimal& d);

// An amount in cents, rounded half up (away from zero) from its shortest decimal: 1.005 gives
// 101, 5.1 gives 510. Nothing for NaN, infinities and amounts too large to hold.
std::optional<Cents> toCents(double amount);

// "12.00", "0.07", "-1.50".
QString formatCents(Cents cents);

// Two digits after the point, further digits cut off, not rounded: 2.999 gives "2.99", 1.5
// gives "1.50", 0.333333 gives "0.33".
QString cutToTwoDecimals(double x);

// A percentage off a price is a discount only strictly between 0 and 100.
bool isValidDiscount(const Decimal& percent);

// The price after a percentage off, rounded half up to the cent: 12.00 at 20 gives 9.60.
Cents discountedPrice(Cents price, const Decimal& percent);

// The amount that a percentage takes off a price, rounded half up to the cent.
Cents discountAmount(Cents price, const Decimal& percent);

// The amount of an order: the price less its percentage discount (when there is one) less a
// voucher (when one applies). Only a result above zero and below the price is a reduction;
// any other result (a voucher larger than the price) leaves the full price.
Cents payableAmount(Cents price, const std::optional<Decimal>& discountPercent,
                    const std::optional<Cents>& voucher);

// The price per day of a plan of `units` periods of `daysPerUnit` days each, cut to the cent.
// Zero when either count is not positive.
Cents perDay(Cents price, qint64 units, qint64 daysPerUnit);

// A price in `priceCurrency` is the one to take for the page currency when its code is a
// prefix of it ("USD" for "USDT"). A price without a currency matches no currency.
bool currencyFits(const QString& priceCurrency, const QString& pageCurrency);

}  // namespace money
