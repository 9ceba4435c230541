/*
 * Decides the currency and language texts of a purchase, adds up its summary and builds or checks
 * the address the browser opens. The functions are pure: each result depends on the arguments
 * alone. Currency and checkout language rest on the same test of the system language, so they
 * cannot disagree about whether it is Chinese.
 */
#include "app/pages/model/checkout.h"

#include <QRegularExpression>

namespace checkout {

namespace {

// Matches "zh" anywhere and in lower case only, so "zh_CN" and "zh-TW" both count.
bool chinese(const QString& systemLang) {
    return systemLang.contains(QLatin1String("zh"));
}

// Characters a query value may hold as they are besides the unreserved ones; "&", "=", "#",
// "+", "%", blanks and everything outside ASCII are encoded.
const QByteArray kKeptInValue = QByteArrayLiteral(":/@!$'()*,;");

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing. "a&b=1" becomes
// "a%26b%3D1" and stays one value.
QString value(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kKeptInValue));
}

// "127.0.0.1:8080", "localhost", "[::1]:80": a host (with its port) of this machine.
bool isLoopback(const QString& hostAndPort) {
    const QUrl url(QStringLiteral("http://") + hostAndPort, QUrl::StrictMode);
    // The authority must equal the whole input. "localhost/x" parses to the authority "localhost",
    // differs from the input and is refused.
    if (!url.isValid() || url.authority() != hostAndPort || !url.path().isEmpty()) {
        return false;
    }
    // host() drops the port and the IPv6 brackets, so "[::1]:80" is compared as "::1".
    const QString name = url.host();
    static const QRegularExpression ipv4Loopback(
        QStringLiteral("^127(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}$"));
    return name == QLatin1String("localhost") || name == QLatin1String("::1") ||
           ipv4Loopback.match(name).hasMatch();
}

}  // namespace

// The payment method outranks the language: with crypto selected even a Chinese system shows USDT.
QString pageCurrency(vuraze::types::PayMethod method, const QString& systemLang) {
    if (method == vuraze::types::CRYPTO) {
        return QStringLiteral("USDT");
    }
    return cardCurrency(systemLang);
}

bool hasTile(vuraze::types::PayMethod method) {
    switch (method) {
        case vuraze::types::IAPGOOGLE:
        case vuraze::types::IAPAPPLE:
        case vuraze::types::ALI:
        case vuraze::types::WECHAT:
        case vuraze::types::CARD:
        case vuraze::types::CRYPTO:
            return true;
        default:
            return false;
    }
}

QString cardCurrency(const QString& systemLang) {
    return chinese(systemLang) ? QStringLiteral("RMB") : QStringLiteral("USD");
}

QString currencySign(const QString& pageCurrency) {
    return pageCurrency == QLatin1String("RMB") ? QStringLiteral("¥") : QStringLiteral("$");
}

// Takes no payment method, so the text follows the language alone, for example "USD,discount".
QString orderCurrency(const QString& systemLang) {
    return cardCurrency(systemLang) + QStringLiteral(",discount");
}

QString checkoutLang(const QString& systemLang) {
    return chinese(systemLang) ? QStringLiteral("zhs") : QStringLiteral("en");
}

QString cardCheckoutUrl(const QString& host, const vuraze::types::Order& order, const QString& lang,
                        const QString& returnAddress) {
    QString bareHost = host;
    bool plain = false;
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (bareHost.startsWith(scheme)) {
            bareHost = bareHost.mid(scheme.size());
            plain = scheme == QLatin1String("http://");
        }
    }
    // The path added below starts with a slash, so "host//" is first cut to "host" to avoid a
    // doubled one.
    while (bareHost.endsWith(u'/')) {
        bareHost.chop(1);
    }
    // Plain HTTP only to this machine (a local demo checkout): the link carries the payment
    // secret.
    const QString scheme =
        plain && isLoopback(bareHost) ? QStringLiteral("http://") : QStringLiteral("https://");
    return scheme + bareHost + QStringLiteral("/vipcheckout.html") + QStringLiteral("?amount=") +
           value(money::shortestText(order.price().amount())) + QStringLiteral("&currency=") +
           value(QString::fromStdString(order.price().currency())) + QStringLiteral("&lang=") +
           value(lang) + QStringLiteral("&clientsecret=") +
           value(QString::fromStdString(order.payment_secret())) + QStringLiteral("&url=") +
           value(returnAddress);
}

std::optional<QUrl> payPageUrl(const std::string& payUrl) {
    const QUrl url(QString::fromStdString(payUrl), QUrl::StrictMode);
    // A scheme alone is not enough: "mailto:x" is absolute but has no host, so it is refused here.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        return std::nullopt;
    }
    return url;
}

Summary Summary::of(std::optional<money::Cents> price,
                    const std::optional<money::Decimal>& discount,
                    const std::optional<money::Cents>& voucher) {
    Summary s;
    s.price = price.value_or(0);
    s.discount = discount;
    s.discountAmount = discount ? money::discountAmount(s.price, *discount) : 0;
    s.voucher = voucher;
    // The payable amount is worked out from the price and the percentage, not from discountAmount.
    // Both start from s.price, where a missing price has already become 0.
    s.payable = money::payableAmount(s.price, discount, voucher);
    return s;
}

QString amountText(money::Cents cents, const QString& pageCurrency) {
    return currencySign(pageCurrency) + money::formatCents(cents) + u' ' + pageCurrency;
}

}  // namespace checkout
