// Vouchers from the service and their codes. The first byte chooses: c voucher codes, one per
// line; u a user's voucher in wire form; p a public promotion in wire form. Codes answer the
// number of "P<digits>" or are reported malformed; records answer a voucher or
// std::out_of_range for a kind the client does not know.

#include "fuzz_support.h"

#include "app/pages/model/proto_decoding.h"
#include "app/pages/model/voucher.h"

#include <QStringList>

#include <memory>

namespace {

constexpr qint64 kNowMs = 1797465600000;  // a day in 2026

void codes(const QByteArray& text) {
    QList<VoucherPtr> list;
    for (const QString& code : QString::fromUtf8(text).split(u'\n')) {
        auto v = std::make_shared<Voucher>();
        v->status = VoucherStatus::TOUSE;
        v->promotionCode = code;
        list.append(v);
    }
    int malformed = 0;
    const QList<int> ids =
        voucher_rules::claimedPromotionIds(list, [&malformed](const QString&) { ++malformed; });
    int marked = 0;
    for (const VoucherPtr& v : list) {
        marked += v->promotionCode.startsWith(u'P') ? 1 : 0;
    }
    // Every code that starts with "P" either names a promotion or is reported.
    FUZZ_ASSERT(ids.size() + malformed == marked);
    for (const int id : ids) {
        FUZZ_ASSERT(id >= 0);
    }
}

vuraze::types::Product monthlyProduct() {
    vuraze::types::Product product;
    product.set_id(1);
    product.mutable_normal_time_period()->set_num(1);
    product.mutable_normal_time_period()->set_period(vuraze::types::MONTH);
    return product;
}

void checkVoucher(const Voucher& v) {
    const QList<VoucherPtr> list{std::make_shared<Voucher>(v)};
    for (const QString& currency : {QStringLiteral("USD"), QStringLiteral("RMB")}) {
        if (const auto cents = v.deductionFor(currency)) {
            FUZZ_ASSERT(v.status == VoucherStatus::TOUSE);
        }
    }
    voucher_rules::bestVoucher(list, monthlyProduct());
    toText(v.status);
    toText(v.type);
}

template <class Record, class Build>
void record(const QByteArray& wire, Build build) {
    Record message;
    if (!fuzz::parseWire(wire, &message)) {
        return;
    }
    proto_decoding::normalizeEnums(message);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("zhs")}) {
        try {
            checkVoucher(build(message, language, kNowMs));
        } catch (const std::out_of_range&) {
            // a kind the client does not know: the voucher list leaves the record out
        }
    }
}

}  // namespace

ZENT_FUZZ_TARGET {
    const fuzz::Selected input = fuzz::select(data, size);
    switch (input.selector) {
        case 'c':
            codes(input.rest);
            break;
        case 'u':
            record<vuraze::types::UserPromotion>(input.rest, &Voucher::fromUserPromotion);
            break;
        case 'p':
            record<vuraze::types::Promotion>(input.rest, &Voucher::fromPromotion);
            break;
        default:
            break;
    }
    return 0;
}
