#pragma once

#include "app/shared/money.h"

#include "vuraze/types/common.pb.h"
#include "vuraze/types/product.pb.h"
#include "vuraze/types/promotion.pb.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The client's own status of a voucher (not the wire enum of the same name).
enum class VoucherStatus { TOUSE, USED, UNCLAIMED, COMING, EXPIRED, NOTE_CLAIMED };

// The client's own kind of voucher (not the wire enum of the same name).
enum class PromotionType { VOUCHER, DISCOUNT, FREEVIP, UNKNOWN };

QString toText(VoucherStatus status);  // "VoucherStatus.TOUSE"
QString toText(PromotionType type);    // "PromotionType.VOUCHER"

// A voucher as the voucher screens show it, built from a public promotion or from one of the
// user's vouchers. Records are compared by identity: the selected voucher is the very entry of
// the list it was picked from, so they are handed around as shared pointers.
class Voucher {
public:
    // The display currency of a service language: "RMB" for the Chinese ones, else "USD".
    static QString displayCurrency(const QString& language);

    // From a public promotion. A type number outside the four known kinds throws
    // std::out_of_range. `language` is the service language ("en", "zhs", "zht").
    static Voucher fromPromotion(const vuraze::types::Promotion& promotion, const QString& language,
                                 qint64 nowMs);
    // From one of the user's vouchers. A type or status number the client does not know throws
    // std::out_of_range.
    static Voucher fromUserPromotion(const vuraze::types::UserPromotion& userVoucher,
                                     const QString& language, qint64 nowMs);

    int id = 0;
    PromotionType type = PromotionType::VOUCHER;
    std::optional<QString> currency;  // set only when a price in the display currency exists
    double amount = 0;
    qint64 startTime = 0;  // milliseconds since the epoch; 0 = none
    qint64 endTime = 0;    // milliseconds since the epoch; 0 = none
    VoucherStatus status = VoucherStatus::UNCLAIMED;
    QString title;
    QString content;
    QString promotionCode;
    QStringList products;                // period keys it serves; empty = every product
    QList<vuraze::types::Price> prices;  // every price of a user's voucher

    // The voucher's price for the page currency: the first of `prices` whose code is a prefix
    // of it ("USD" serves "USDT"); a price without a currency serves none.
    const vuraze::types::Price* priceFor(const QString& pageCurrency) const;

    // What this voucher takes off an order in the page currency: its price there, but only
    // while the user may use it (TOUSE); nothing otherwise.
    std::optional<money::Cents> deductionFor(const QString& pageCurrency) const;

private:
    void takeDisplayPrice(const vuraze::types::Price& price, const QString& displayCurrency);
    void applyTimeRules(qint64 nowMs);
};

using VoucherPtr = std::shared_ptr<Voucher>;

// The promotion overview with the local path of its picture.
struct VoucherOverview {
    QString content;
    QString title;
    QString image;
    friend bool operator==(const VoucherOverview&, const VoucherOverview&) = default;
};

// How vouchers meet products and each other.
namespace voucher_rules {

// The unit letter of a period in a period key; none for minutes.
QString periodUnit(vuraze::types::Period period);
// One half of a period key: the prefix, the number and the unit letter; empty when the number
// is below 1 or the unit has no letter.
QString buildPeriodString(const vuraze::types::TimePeriod& period, const QString& prefix);
// The period key of a product: "1m", "1mf7d", "f3d".
QString periodKey(const vuraze::types::Product& product);
// A voucher serves every product when it lists none, else the products whose key it lists.
bool servesProduct(const Voucher& voucher, const vuraze::types::Product& product);

// The promotions the user already holds: the numbers of the codes "P<number>" of the usable
// vouchers, in list order. A malformed code marks nothing and is reported to `malformed`.
QList<int> claimedPromotionIds(const QList<VoucherPtr>& list,
                               const std::function<void(const QString& code)>& malformed = {});

// The usable voucher serving the product that takes the most off; of equal amounts the one
// that ends first, and one without an end loses to any later one. Null when none serves.
VoucherPtr bestVoucher(const QList<VoucherPtr>& list, const vuraze::types::Product& product);

}  // namespace voucher_rules
