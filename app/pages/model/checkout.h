#pragma once

#include "app/shared/money.h"

#include "vuraze/types/order.pb.h"
#include "vuraze/types/product.pb.h"

#include <QString>
#include <QUrl>

#include <optional>

// The rules of one purchase on the subscription page: which currency the page and the order
// speak, what the order summary and its total read, and where the browser is sent to pay.
namespace checkout {

// Where the card checkout page returns to on the desktop.
inline constexpr const char* kReturnAddress = "orlim:windows";

// "USDT" while the crypto method is selected, else "RMB" for a Chinese system language, else
// "USD".
QString pageCurrency(vuraze::types::PayMethod method, const QString& systemLang);
// The payment methods the subscription page has a tile for (a name and a picture): Google
// Pay, Apple Pay, Alipay, Wechat Pay, Card and USDT.
bool hasTile(vuraze::types::PayMethod method);
// The currency the product cards show: "RMB" for a Chinese system language, else "USD".
QString cardCurrency(const QString& systemLang);
// "¥" for "RMB", "$" for the dollar currencies.
QString currencySign(const QString& pageCurrency);
// The currency text of an order request: the currency and ",discount".
QString orderCurrency(const QString& systemLang);
// The lang value of the checkout: "zhs" for a Chinese system language, else "en".
QString checkoutLang(const QString& systemLang);

// The card vendor's checkout page for an order: host, "/vipcheckout.html" and the query keys
// amount, currency, lang, clientsecret and url in this order. Each value is percent-encoded so
// that no value can add or cut parameters; ordinary values ("12.0", "USD", "orlim:windows")
// keep their bytes. A host given with its scheme is taken without it.
QString cardCheckoutUrl(const QString& host, const vuraze::types::Order& order, const QString& lang,
                        const QString& returnAddress = kReturnAddress);

// The vendor's pay page, when it is an absolute http or https address with a host; nothing for
// anything else (empty, relative, another scheme).
std::optional<QUrl> payPageUrl(const std::string& payUrl);

// The prices of the order summary in the page currency, in cents.
struct Summary {
    money::Cents price = 0;                  // the product's price
    std::optional<money::Decimal> discount;  // the promotion's percentage, while it runs
    money::Cents discountAmount = 0;         // what the promotion takes off
    std::optional<money::Cents> voucher;     // what the applied voucher takes off
    money::Cents payable = 0;                // what the total line shows

    // price: the product's price in the page currency (nothing: 0); discount: only while the
    // promotion runs and the product has one; voucher: only while the voucher bar applies it.
    static Summary of(std::optional<money::Cents> price,
                      const std::optional<money::Decimal>& discount,
                      const std::optional<money::Cents>& voucher);
};

// "$12.00 USD": the sign, the amount with two decimals, a space and the currency.
QString amountText(money::Cents cents, const QString& pageCurrency);

}  // namespace checkout
