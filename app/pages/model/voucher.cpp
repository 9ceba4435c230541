/*
 * Builds vouchers from the service's promotions and picks among them for a product. The two
 * factories convert times to milliseconds, choose the price to display by language and apply the
 * clock last, so the status holds for the moment passed in. The rules at the end then read that
 * stored status: only TOUSE vouchers give a deduction, count as claimed or can be the best one.
 * Nothing here updates a status as time passes.
 */
#include "app/pages/model/voucher.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace {

// The position in each table is the enum's number, and the table's length is the limit fromIndex
// accepts. An enum value added or moved needs the same change here.
constexpr std::array kStatusNames{"TOUSE",  "USED",    "UNCLAIMED",
                                  "COMING", "EXPIRED", "NOTE_CLAIMED"};
constexpr std::array kTypeNames{"VOUCHER", "DISCOUNT", "FREEVIP", "UNKNOWN"};

// A wire number read as a position in one of the client's enums.
template <class Enum, std::size_t N>
Enum fromIndex(int number, const std::array<const char*, N>&, const char* what) {
    // The array parameter only supplies N. With the four type names, 0 to 3 pass and 4 or -1
    // throws, which also ends the factory that asked.
    if (number < 0 || number >= static_cast<int>(N)) {
        throw std::out_of_range(std::string(what) + " out of range: " + std::to_string(number));
    }
    return static_cast<Enum>(number);
}

// A service time in seconds as milliseconds; one beyond what milliseconds can hold stands at the
// end of the range rather than wrapping around to the other side of the epoch.
qint64 secondsToMs(qint64 seconds) {
    qint64 ms = 0;
    if (__builtin_mul_overflow(seconds, qint64(1000), &ms)) {
        return seconds < 0 ? std::numeric_limits<qint64>::min()
                           : std::numeric_limits<qint64>::max();
    }
    return ms;
}

}  // namespace

QString toText(VoucherStatus status) {
    return QStringLiteral("VoucherStatus.") +
           QLatin1String(kStatusNames.at(static_cast<std::size_t>(status)));
}

QString toText(PromotionType type) {
    return QStringLiteral("PromotionType.") +
           QLatin1String(kTypeNames.at(static_cast<std::size_t>(type)));
}

QString Voucher::displayCurrency(const QString& language) {
    return language.startsWith(QLatin1String("zh")) ? QStringLiteral("RMB") : QStringLiteral("USD");
}

void Voucher::takeDisplayPrice(const vuraze::types::Price& price, const QString& display) {
    const QString code = QString::fromStdString(price.currency());
    // The code must match exactly. If several prices match, the last one stays; if none does,
    // amount and currency keep their earlier values.
    if (code == display) {
        amount = price.amount();
        currency = code;
    }
}

void Voucher::applyTimeRules(qint64 nowMs) {
    // A time of 0 or less sets no limit. Both bounds are inclusive: a voucher is neither COMING at
    // its exact start nor EXPIRED at its exact end.
    if (startTime > 0 && nowMs < startTime) {
        status = VoucherStatus::COMING;
    }
    // Runs second, so EXPIRED wins when both tests hold. It replaces any status, USED included.
    if (endTime > 0 && endTime < nowMs) {
        status = VoucherStatus::EXPIRED;
    }
}

Voucher Voucher::fromPromotion(const vuraze::types::Promotion& promotion, const QString& language,
                               qint64 nowMs) {
    Voucher v;
    v.id = promotion.id();
    v.type = fromIndex<PromotionType>(promotion.promotype(), kTypeNames, "promotion type");
    v.startTime = secondsToMs(promotion.start_time());
    v.endTime = secondsToMs(promotion.end_time());
    // Set before applyTimeRules, which may replace it with COMING or EXPIRED. Prices, products and
    // the promotion code are not filled for an unclaimed promotion.
    v.status = VoucherStatus::UNCLAIMED;
    v.title = QString::fromStdString(promotion.title());
    v.content = QString::fromStdString(promotion.content());
    const QString display = displayCurrency(language);
    for (const auto& price : promotion.voucher()) {
        v.takeDisplayPrice(price, display);
    }
    v.applyTimeRules(nowMs);
    return v;
}

Voucher Voucher::fromUserPromotion(const vuraze::types::UserPromotion& userVoucher,
                                   const QString& language, qint64 nowMs) {
    Voucher v;
    v.id = userVoucher.id();
    v.type = fromIndex<PromotionType>(userVoucher.promotype(), kTypeNames, "promotion type");
    v.startTime = secondsToMs(userVoucher.start_time());
    v.endTime = secondsToMs(userVoucher.end_time());
    v.status = fromIndex<VoucherStatus>(userVoucher.status(), kStatusNames, "voucher status");
    const auto& extends = userVoucher.extends();
    const auto entry = [&extends](const QString& key) {
        const auto it = extends.find(key.toStdString());
        // find is used because a missing key must give an empty string, not an error or a new
        // entry.
        return it == extends.end() ? QString() : QString::fromStdString(it->second);
    };
    v.title = entry(QStringLiteral("title_") + language);
    v.content = entry(QStringLiteral("content_") + language);
    v.promotionCode = entry(QStringLiteral("promotion_code"));
    // Skipping empty parts makes a missing or empty entry an empty list, which servesProduct reads
    // as every product; with them kept, the list would hold one empty key.
    v.products = entry(QStringLiteral("products")).split(u',', Qt::SkipEmptyParts);
    const QString display = displayCurrency(language);
    for (const auto& price : userVoucher.voucher()) {
        v.takeDisplayPrice(price, display);
        v.prices.append(price);
    }
    v.applyTimeRules(nowMs);
    return v;
}

const vuraze::types::Price* Voucher::priceFor(const QString& pageCurrency) const {
    for (const auto& price : prices) {
        if (money::currencyFits(QString::fromStdString(price.currency()), pageCurrency)) {
            // Points into this voucher's own list, so it is valid only while the voucher lives and
            // its prices stay unchanged. The first fitting price wins.
            return &price;
        }
    }
    return nullptr;
}

std::optional<money::Cents> Voucher::deductionFor(const QString& pageCurrency) const {
    if (status != VoucherStatus::TOUSE) {
        return std::nullopt;
    }
    const auto* price = priceFor(pageCurrency);
    // No value comes back either when no price fits the page's currency or when toCents cannot
    // convert the amount.
    return price ? money::toCents(price->amount()) : std::nullopt;
}

namespace voucher_rules {

QString periodUnit(vuraze::types::Period period) {
    switch (period) {
        case vuraze::types::HOUR:
            return QStringLiteral("h");
        case vuraze::types::DAY:
            return QStringLiteral("d");
        case vuraze::types::WEEK:
            return QStringLiteral("w");
        case vuraze::types::MONTH:
            return QStringLiteral("m");
        case vuraze::types::YEAR:
            return QStringLiteral("y");
        default:
            return QString();
    }
}

QString buildPeriodString(const vuraze::types::TimePeriod& period, const QString& prefix) {
    const QString unit = periodUnit(period.period());
    // A period without a positive count or a known unit adds nothing to the key.
    if (period.num() < 1 || unit.isEmpty()) {
        return QString();
    }
    return prefix + QString::number(period.num()) + unit;
}

QString periodKey(const vuraze::types::Product& product) {
    // One month with seven days on top gives "1mf7d"; without the extra period it is "1m". The
    // entries of Voucher::products must be spelled the same way to match.
    return buildPeriodString(product.normal_time_period(), QString()) +
           buildPeriodString(product.presenter_time_period(), QStringLiteral("f"));
}

bool servesProduct(const Voucher& voucher, const vuraze::types::Product& product) {
    return voucher.products.isEmpty() || voucher.products.contains(periodKey(product));
}

QList<int> claimedPromotionIds(const QList<VoucherPtr>& list,
                               const std::function<void(const QString&)>& malformed) {
    QList<int> ids;
    for (const VoucherPtr& v : list) {
        // Codes that do not start with P are passed over without a report; only a P code that
        // fails to parse is malformed.
        if (v->status != VoucherStatus::TOUSE || !v->promotionCode.startsWith(u'P')) {
            continue;
        }
        const QString digits = v->promotionCode.mid(1);
        bool ok = !digits.isEmpty();
        // toInt alone would also accept a sign or spaces, so "P-5" is ruled out here. "P12" gives
        // 12.
        for (const QChar c : digits) {
            ok = ok && c >= u'0' && c <= u'9';
        }
        // toInt clears ok when the number does not fit an int, so such a code is reported as
        // malformed too.
        const int id = ok ? digits.toInt(&ok) : 0;
        if (ok) {
            ids.append(id);
        } else if (malformed) {
            malformed(v->promotionCode);
        }
    }
    return ids;
}

VoucherPtr bestVoucher(const QList<VoucherPtr>& list, const vuraze::types::Product& product) {
    VoucherPtr best;
    money::Cents bestAmount = 0;
    for (const VoucherPtr& v : list) {
        if (v->status != VoucherStatus::TOUSE || !servesProduct(*v, product)) {
            continue;
        }
        // An amount that cannot be converted counts as 0, so the voucher can still be chosen when
        // nothing better is there.
        const money::Cents amount = money::toCents(v->amount).value_or(0);
        if (!best || amount > bestAmount) {
            best = v;
            // At equal amounts the voucher that ends sooner wins, so 500 cents ending at 1000
            // beats 500 ending at 2000. An end of 0 means no end: it gives way to any other, and
            // the check on v->endTime keeps it from passing as the earliest.
            bestAmount = amount;
        } else if (amount == bestAmount &&
                   (best->endTime == 0 || (v->endTime > 0 && v->endTime < best->endTime))) {
            best = v;
        }
    }
    // Null when no usable voucher serves the product.
    return best;
}

}  // namespace voucher_rules
