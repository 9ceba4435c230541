#include "app/pages/controllers/vip_page_reactions.h"

#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/model/checkout.h"
#include "app/shared/app_context.h"

#include "l10n.h"

#include <initializer_list>

using vuraze::types::PayMethod;
using vuraze::types::Product;

VIPPageReactions::VIPPageReactions(QWidget* page)
    : QObject(page),
      page_(page),
      products_(controller<ProductController>()),
      users_(controller<UserController>()),
      vouchers_(controller<VoucherController>()),
      system_(controller<SystemController>()) {
    // Each runs at once on the change, not at a later turn: the page, which redraws its parts
    // after the change, then draws the offer with its promotion and banner together and never
    // a voucher text beside a total of the previous verdict.
    const auto follow = [this](std::initializer_list<const ObservableBase*> sources,
                               void (VIPPageReactions::*reaction)()) {
        for (const ObservableBase* source : sources) {
            connect(source, &ObservableBase::changed, this, reaction);
        }
    };
    // The promotion is judged again on every change the page shows (the offer, the choice in
    // it, the payment, the voucher, the user, the language and the theme), so a discount window
    // that opens while the page stays up shows at the next change, whichever it is.
    follow({&products_.productsLoaded, &products_.products, &products_.curProduct,
            &products_.payGathers, &products_.curPayMethod, &products_.expandedTiles,
            &products_.tileKeys, &vouchers_.selectedVoucher, &users_.hasUser, &users_.user,
            &system_.systemLang, &system_.isDark},
           &VIPPageReactions::followProducts);
    follow({&products_.isPromotion}, &VIPPageReactions::followPromotion);
    follow({&vouchers_.selectedVoucher, &products_.curProduct, &products_.curPayMethod,
            &system_.systemLang, &users_.hasUser, &users_.user},
           &VIPPageReactions::judgeVoucher);
    followProducts();
    followPromotion();
    judgeVoucher();
}

VIPPageReactions::~VIPPageReactions() = default;

QString VIPPageReactions::pageCurrency() const {
    return checkout::pageCurrency(products_.curPayMethod.get(), system_.systemLang.get());
}

bool VIPPageReactions::showsVoucherBar() const {
    return users_.hasUser.get() && !users_.isGuest();
}

void VIPPageReactions::followProducts() {
    if (!products_.productsLoaded.get()) {
        return;
    }
    // Cards run from the last product to the first, so the earliest discounted one decides.
    // The list as it is now: a new answer is judged before the cached copy is replaced.
    const QList<Product>& list = products_.products.get();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        const auto found = it->extends().find("discount");
        if (found == it->extends().end()) {
            continue;
        }
        const auto percent = money::parseDecimal(QString::fromStdString(found->second));
        if (percent && percent->isPositive()) {
            products_.setIsPromotion(*it);
        }
    }
}

void VIPPageReactions::followPromotion() {
    products_.runCountdown();
}

void VIPPageReactions::judgeVoucher() {
    if (!showsVoucherBar()) {
        return;
    }
    const S& s = S::of(page_);
    const VoucherPtr voucher = vouchers_.selectedVoucher.get();
    const PayMethod method = products_.curPayMethod.get();
    if (!voucher) {
        voucherText.set(QStringLiteral("  ") + s.SelectVoucher());
        return;
    }
    if (method == vuraze::types::APPLE || method == vuraze::types::GOOGLE ||
        method == vuraze::types::IAPAPPLE || method == vuraze::types::IAPGOOGLE) {
        voucherText.set(s.voucherPaymentsReject());
        voucherApplied.set(false);
        return;
    }
    // A voucher the user cannot use now (new, used, expired, not yet valid) takes nothing off:
    // the bar says so, and the total and the order go without it.
    if (voucher->status == VoucherStatus::TOUSE &&
        vouchers_.verifyProduct(*voucher, products_.curProduct.get())) {
        QString amount;
        QString currency;
        if (const vuraze::types::Price* price = voucher->priceFor(pageCurrency())) {
            amount = money::shortestText(price->amount());
            currency = QString::fromStdString(price->currency());
        } else {
            amount = money::shortestText(voucher->amount);
            currency = voucher->currency.value_or(QString());
        }
        voucherText.set(QStringLiteral("  ") + amount + u' ' + currency + u' ' + s.voucherOff());
        voucherApplied.set(true);
        return;
    }
    voucherText.set(s.voucherRejectDesc());
    voucherApplied.set(false);
}
