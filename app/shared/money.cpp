/*
 * Turns decimal text and doubles into scaled integers and computes prices from them in whole
 * cents. Every double goes through fromDouble, which prints it and hands the text to parseDecimal;
 * the cent conversions then start from the resulting Decimal. Products are formed in 128 bits,
 * divided once, and narrowed to Cents at the end. Nothing is kept between calls.
 */
#include "app/shared/money.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace money {
namespace {

using Wide = __int128;

// Ten to the 18th is the largest power of ten that a qint64 can hold.
constexpr int kMaxScale = 18;

Wide pow10(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// numerator / denominator (denominator > 0), rounded half away from zero.
Wide divideHalfUp(Wide numerator, Wide denominator) {
    // The sign is taken off first because integer division truncates toward zero. Adding half the
    // denominator then rounds: 1005 / 10 becomes (2010 + 10) / 20 = 101, and -1005 / 10 gives
    // -101.
    const bool negative = numerator < 0;
    const Wide n = negative ? -numerator : numerator;
    const Wide q = (2 * n + denominator) / (2 * denominator);
    return negative ? -q : q;
}

// Pins a result outside the range of Cents to the nearest limit, as a plain cast would change its
// value.
Cents clampToCents(Wide v) {
    constexpr Wide hi = std::numeric_limits<Cents>::max();
    constexpr Wide lo = std::numeric_limits<Cents>::min();
    return static_cast<Cents>(v > hi ? hi : (v < lo ? lo : v));
}

}  // namespace

std::optional<Decimal> parseDecimal(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    Wide units = 0;
    int scale = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // A second point fails this test and is then refused below as a non-digit.
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        seenDigit = true;
        units = units * 10 + (c.unicode() - u'0');
        if (seenPoint) {
            ++scale;
        }
        // Checked after each digit, so units is at most the qint64 maximum before the next
        // multiplication and cannot overflow Wide.
        if (units > std::numeric_limits<qint64>::max() || scale > kMaxScale) {
            return std::nullopt;
        }
    }
    // Reached with no digit by texts such as "-" or ".".
    if (!seenDigit) {
        return std::nullopt;
    }
    // Trailing zeros behind the point carry no value: 20.0 and 20 are one number.
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    return Decimal{static_cast<qint64>(negative ? -units : units), scale};
}

// A value that needs more than 18 decimals, such as 1e-19, also gives nothing, because
// parseDecimal refuses it.
std::optional<Decimal> fromDouble(double x) {
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    // Fixed notation with the fewest digits that read back as x; C locale: a point, no groups.
    return parseDecimal(QLocale::c().toString(x, 'f', QLocale::FloatingPointShortest));
}

QString shortestText(const Decimal& d) {
    const bool negative = d.units < 0;
    const qint64 abs = negative ? -d.units : d.units;
    QString digits = QString::number(abs);
    // Pads with zeros so that one digit is left before the point: {5, 2} becomes "005" and reads
    // "0.05".
    if (digits.size() <= d.scale) {
        digits = QString(d.scale - digits.size() + 1, u'0') + digits;
    }
    QString whole = digits.left(digits.size() - d.scale);
    QString fraction = d.scale > 0 ? digits.right(d.scale) : QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + fraction;
}

QString shortestText(double x) {
    if (const auto d = fromDouble(x)) {
        return shortestText(*d);
    }
    return QString::number(x);
}

std::optional<Cents> toCents(double amount) {
    const auto d = fromDouble(amount);
    if (!d) {
        return std::nullopt;
    }
    // With up to two decimals the value is scaled up exactly: {51, 1} gives 51 * 10 = 510. With
    // more it is divided and rounded: {1005, 3} gives 1005 / 10, so 101.
    const Wide v = d->scale <= 2 ? Wide(d->units) * pow10(2 - d->scale)
                                 : divideHalfUp(d->units, pow10(d->scale - 2));
    // An amount out of range is refused here, not clamped, so the caller can tell it from a real
    // one.
    if (v > std::numeric_limits<Cents>::max() || v < std::numeric_limits<Cents>::min()) {
        return std::nullopt;
    }
    return static_cast<Cents>(v);
}

QString formatCents(Cents cents) {
    // Widened before negation, since the smallest Cents has no positive counterpart in 64 bits.
    // The sign is written separately because -7 / 100 is 0 and would lose it.
    const Wide abs = cents < 0 ? -Wide(cents) : Wide(cents);
    return (cents < 0 ? QStringLiteral("-") : QString()) +
           QString::number(static_cast<quint64>(abs / 100)) + u'.' +
           QString::number(static_cast<int>(abs % 100)).rightJustified(2, u'0');
}

QString cutToTwoDecimals(double x) {
    const auto d = fromDouble(x);
    if (!d) {
        return QString::number(x, 'f', 2);
    }
    // Integer division truncates toward zero: the digits after the second are cut off.
    const Wide cents =
        d->scale <= 2 ? Wide(d->units) * pow10(2 - d->scale) : Wide(d->units) / pow10(d->scale - 2);
    // 2.999 arrives as {2999, 3}, is cut to 299 and reads "2.99".
    return formatCents(clampToCents(cents));
}

bool isValidDiscount(const Decimal& percent) {
    // Compares without dividing: 99.9 is {999, 1} and 999 < 1000 passes, while 100 fails as 100 <
    // 100.
    return percent.units > 0 && Wide(percent.units) < Wide(100) * pow10(percent.scale);
}

// Rounded independently of discountedPrice, so the two need not add up to the price: 5 cents at 50
// percent gives 3 from both.
Cents discountAmount(Cents price, const Decimal& percent) {
    return clampToCents(
        divideHalfUp(Wide(price) * percent.units, Wide(100) * pow10(percent.scale)));
}

Cents discountedPrice(Cents price, const Decimal& percent) {
    const Wide hundred = Wide(100) * pow10(percent.scale);
    return clampToCents(divideHalfUp(Wide(price) * (hundred - percent.units), hundred));
}

Cents payableAmount(Cents price, const std::optional<Decimal>& discountPercent,
                    const std::optional<Cents>& voucher) {
    // The percentage comes off before the voucher: 1200 at 20 percent is 960, and a voucher of 100
    // leaves 860. A voucher of 960 leaves 0, so the full 1200 is answered.
    Cents amount = discountPercent ? discountedPrice(price, *discountPercent) : price;
    if (voucher) {
        amount -= *voucher;
    }
    return amount > 0 && amount < price ? amount : price;
}

Cents perDay(Cents price, qint64 units, qint64 daysPerUnit) {
    if (units <= 0 || daysPerUnit <= 0) {
        return 0;
    }
    // 1000 cents for one unit of 30 days gives 33.
    return clampToCents(Wide(price) / (Wide(units) * daysPerUnit));
}

bool currencyFits(const QString& priceCurrency, const QString& pageCurrency) {
    // The empty test is needed because every string starts with the empty one.
    return !priceCurrency.isEmpty() && pageCurrency.startsWith(priceCurrency);
}

}  // namespace money
