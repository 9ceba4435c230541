// The rules of one purchase: currencies, the order summary's numbers, the card checkout URL and
// which pay pages the browser may be sent to.
#include "app/pages/model/checkout.h"
#include "tests/support/test_env.h"

#include <QTest>
#include <QUrlQuery>

namespace types = vuraze::types;

namespace {
// Builds the smallest order that the URL tests need. Both texts go through toStdString(), which
// writes UTF-8, so a secret such as "sé 中" reaches cardCheckoutUrl as the bytes that the expected
// percent codes spell out.
types::Order order(double amount, const QString& currency, const QString& secret) {
    types::Order o;
    o.set_id(880001);
    o.mutable_price()->set_amount(amount);
    o.mutable_price()->set_currency(currency.toStdString());
    o.set_payment_secret(secret.toStdString());
    return o;
}
}  // namespace

// Qt Test runs a slot ending in _data first to fill a table, then calls the slot of the same name
// once per row. The tests here call the checkout functions directly, without a window or a
// service, and keep no members, so rows cannot affect one another.
class CheckoutRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The page's currency follows the method and the system language; the order request always
    // names the language's currency with ",discount", crypto included.
    void currencies_data() {
        // Columns must exist before the first row, and the values of a row follow the column
        // order. The method travels as an int and is cast back to PayMethod in currencies().
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("checkoutLang");
        QTest::newRow("card, English") << int(types::CARD) << "en_US"
                                       << "USD"
                                       << "$"
                                       << "USD,discount"
                                       << "en";
        QTest::newRow("card, Simplified Chinese") << int(types::CARD) << "zh_CN"
                                                  << "RMB"
                                                  << "¥"
                                                  << "RMB,discount"
                                                  << "zhs";
        // Traditional Chinese has no variant of its own: zh_TW gives the same RMB and "zhs" as
        // zh_CN.
        QTest::newRow("Alipay, Traditional Chinese") << int(types::ALI) << "zh_TW"
                                                     << "RMB"
                                                     << "¥"
                                                     << "RMB,discount"
                                                     << "zhs";
        // Crypto changes the page currency to USDT but keeps the "$" sign, while the order request
        // still says USD.
        QTest::newRow("crypto, English") << int(types::CRYPTO) << "en_US"
                                         << "USDT"
                                         << "$"
                                         << "USD,discount"
                                         << "en";
        // Here the two currencies differ completely: the page shows USDT with "$", and the order
        // is placed in RMB because of the language.
        QTest::newRow("crypto, Chinese") << int(types::CRYPTO) << "zh_CN"
                                         << "USDT"
                                         << "$"
                                         << "RMB,discount"
                                         << "zhs";
        // A language that is neither English nor Chinese falls back to USD and "en". WECHAT shows
        // that the method alone does not bring in RMB.
        QTest::newRow("Russian") << int(types::WECHAT) << "ru_RU"
                                 << "USD"
                                 << "$"
                                 << "USD,discount"
                                 << "en";
    }
    void currencies() {
        QFETCH(int, method);
        QFETCH(QString, lang);
        const QString page = checkout::pageCurrency(types::PayMethod(method), lang);
        QTEST(page, "page");
        // The sign is looked up from the currency just computed, not from the expected one. A
        // wrong currency has already ended the row in the QTEST above.
        QTEST(checkout::currencySign(page), "sign");
        QTEST(checkout::orderCurrency(lang), "order");
        QTEST(checkout::checkoutLang(lang), "checkoutLang");
    }

    // Price, promotion and voucher make the total; a voucher worth the price or more leaves the
    // full price.
    void totals_data() {
        // Amounts are whole cents. They need the explicit qint64(...) in the rows because the type
        // streamed in must match the column type exactly; string literals are stored as QString by
        // Qt Test itself.
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<qint64>("voucher");  // -1: none
        QTest::addColumn<qint64>("discountAmount");
        QTest::addColumn<QString>("total");
        QTest::newRow("plain") << qint64(1200) << "" << qint64(-1) << qint64(0) << "$12.00 USD";
        // 20% of 1200 is 240, which leaves 960 cents.
        QTest::newRow("20% off") << qint64(1200) << "20" << qint64(-1) << qint64(240)
                                 << "$9.60 USD";
        // Fixes the rounding: 12.5% of 999 is 124.875, which becomes 125 and leaves 874. Cutting
        // off the fraction would give 124 and $8.75.
        QTest::newRow("12.5% off")
            << qint64(999) << "12.5" << qint64(-1) << qint64(125) << "$8.74 USD";
        // A voucher lowers the total but is not part of discountAmount, which stays 0.
        QTest::newRow("voucher 5") << qint64(1200) << "" << qint64(500) << qint64(0) << "$7.00 USD";
        QTest::newRow("voucher 20 > price")
            << qint64(1200) << "" << qint64(2000) << qint64(0) << "$12.00 USD";
        // The boundary case: a voucher applies only while it is strictly smaller than the amount,
        // so a total of zero is never reached this way.
        QTest::newRow("voucher equal to price")
            << qint64(1200) << "" << qint64(1200) << qint64(0) << "$12.00 USD";
        // The percentage is taken from the full price, before the voucher: 1200 - 240 - 500 = 460.
        // Taking the voucher off first would give 700 - 140 = 560.
        QTest::newRow("discount and voucher")
            << qint64(1200) << "20" << qint64(500) << qint64(240) << "$4.60 USD";
        // A missing price is summed up as zero rather than left without a text.
        QTest::newRow("no price") << qint64(-1) << "" << qint64(-1) << qint64(0) << "$0.00 USD";
    }
    void totals() {
        QFETCH(qint64, price);
        QFETCH(QString, discount);
        QFETCH(qint64, voucher);
        // Turns the table's markers into real absence: -1 becomes nullopt, while a price of 0
        // would still count as a price. The discount is parsed from text, so "12.5" does not pass
        // through a double in the test.
        const auto summary = checkout::Summary::of(
            price >= 0 ? std::optional<money::Cents>(price) : std::nullopt,
            discount.isEmpty() ? std::nullopt : money::parseDecimal(discount),
            voucher >= 0 ? std::optional<money::Cents>(voucher) : std::nullopt);
        QTEST(summary.discountAmount, "discountAmount");
        QTEST(checkout::amountText(summary.payable, QStringLiteral("USD")), "total");
    }

    // The card checkout: ordinary values keep their bytes, in the fixed order.
    void cardCheckoutUrlOrdinary_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        // The end that the rows share. Its secret must stay the same as the one
        // cardCheckoutUrlOrdinary() puts into the order.
        const QString tail = QStringLiteral("&clientsecret=pi_123_secret_456&url=orlim:windows");
        // A whole amount keeps one decimal, "12.0" and not "12".
        QTest::newRow("12 USD") << "pay.zent.example" << 12.0 << "USD"
                                << "en"
                                << "https://pay.zent.example/vipcheckout.html?amount=12.0"
                                   "&currency=USD&lang=en" +
                                       tail;
        // A scheme and a trailing slash in the setting make no difference: the result equals that
        // of the bare host above.
        QTest::newRow("host given with scheme") << "https://pay.zent.example/" << 12.0 << "USD"
                                                << "en"
                                                << "https://pay.zent.example/vipcheckout.html"
                                                   "?amount=12.0&currency=USD&lang=en" +
                                                       tail;
        // Plain HTTP only to this machine (the stand-in's demo checkout); anywhere else the
        // secret goes over HTTPS.
        const QString query = QStringLiteral("/vipcheckout.html?amount=12.0&currency=USD&lang=en");
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8123" << 12.0 << "USD"
                                           << "en"
                                           << "http://127.0.0.1:8123" + query + tail;
        // The port is kept even though 80 is the default for HTTP, and the trailing slash does not
        // double the one before the page name.
        QTest::newRow("http to localhost") << "http://localhost:80/" << 12.0 << "USD"
                                           << "en"
                                           << "http://localhost:80" + query + tail;
        QTest::newRow("http to [::1]") << "http://[::1]:8123" << 12.0 << "USD"
                                       << "en"
                                       << "http://[::1]:8123" + query + tail;
        QTest::newRow("http elsewhere") << "http://pay.zent.example" << 12.0 << "USD"
                                        << "en"
                                        << "https://pay.zent.example" + query + tail;
        QTest::newRow("http to a name starting 127")
            << "http://127.0.0.1.evil.example" << 12.0 << "USD"
            << "en"
            << "https://127.0.0.1.evil.example" + query + tail;
        // What stands before the "@" is user info, and the real host is the name after it, so this
        // counts as remote and gets HTTPS. The user info itself stays in the URL.
        QTest::newRow("http with user info") << "http://127.0.0.1@evil.example" << 12.0 << "USD"
                                             << "en"
                                             << "https://127.0.0.1@evil.example" + query + tail;
        QTest::newRow("10 RMB, zhs") << "pay.zent.example" << 10.0 << "RMB"
                                     << "zhs"
                                     << "https://pay.zent.example/vipcheckout.html?amount=10.0"
                                        "&currency=RMB&lang=zhs" +
                                            tail;
        QTest::newRow("12.5") << "pay.zent.example" << 12.5 << "USD"
                              << "en"
                              << "https://pay.zent.example/vipcheckout.html?amount=12.5"
                                 "&currency=USD&lang=en" +
                                     tail;
        // 0.1 has no exact binary form. The short text is expected, not the digits of the stored
        // double, such as 0.10000000000000001.
        QTest::newRow("0.1") << "pay.zent.example" << 0.1 << "USD"
                             << "en"
                             << "https://pay.zent.example/vipcheckout.html?amount=0.1"
                                "&currency=USD&lang=en" +
                                    tail;
    }
    void cardCheckoutUrlOrdinary() {
        QFETCH(QString, host);
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, lang);
        const QString url = checkout::cardCheckoutUrl(
            host, order(amount, currency, QStringLiteral("pi_123_secret_456")), lang);
        QTEST(url, "expected");
    }

    // Hostile values cannot add or cut parameters: every one stays inside its own value.
    void cardCheckoutUrlHostile_data() {
        // The first two columns are the raw input and the last two are the same values as they
        // must appear in the URL.
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("currencyValue");
        QTest::addColumn<QString>("secretValue");
        QTest::newRow("ampersand and equals") << "USD&lang=xx"
                                              << "a&url=https://evil.example"
                                              << "USD%26lang%3Dxx"
                                              << "a%26url%3Dhttps://evil.example";
        // A bare "#" would start the fragment, and the parameters after it would no longer belong
        // to the query.
        QTest::newRow("hash cuts the query") << "USD#"
                                             << "s#frag"
                                             << "USD%23"
                                             << "s%23frag";
        // A percent sign in the input is encoded again even where it looks like a code: "50%25+1"
        // becomes "50%2525%2B1", so decoding once returns the input. "+" is encoded because form
        // decoders read it as a blank.
        QTest::newRow("plus and percent") << "U+SD"
                                          << "50%25+1"
                                          << "U%2BSD"
                                          << "50%2525%2B1";
        // Non-ASCII text is encoded byte by byte from UTF-8: "é" gives C3 A9 and "中" gives E4 B8
        // AD. A blank becomes %20, not "+".
        QTest::newRow("blank and non-ASCII") << "US D"
                                             << "sé 中"
                                             << "US%20D"
                                             << "s%C3%A9%20%E4%B8%AD";
        // An empty value keeps its name and its place, so the parameter count below still holds.
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void cardCheckoutUrlHostile() {
        QFETCH(QString, currency);
        QFETCH(QString, secret);
        QFETCH(QString, currencyValue);
        QFETCH(QString, secretValue);
        const QString url = checkout::cardCheckoutUrl(
            QStringLiteral("pay.zent.example"), order(12, currency, secret), QStringLiteral("en"));
        QCOMPARE(url, QStringLiteral("https://pay.zent.example/vipcheckout.html?amount=12.0"
                                     "&currency=") +
                          currencyValue + QStringLiteral("&lang=en&clientsecret=") + secretValue +
                          QStringLiteral("&url=orlim:windows"));
        // The exact text is checked above; from here the URL is read back the way a receiver
        // would, to show that the values survive the round trip.
        const QUrl parsed(url);
        QVERIFY(parsed.isValid());
        QVERIFY(parsed.fragment().isEmpty());
        QUrlQuery query(parsed);
        const auto items = query.queryItems(QUrl::FullyDecoded);
        // The five are amount, currency, lang, clientsecret and url. An unencoded "&" in a value
        // would raise the count. This check ends the row on a mismatch, so the indexes below stay
        // in range.
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[1].second, currency);
        QCOMPARE(items[3].second, secret);
        QCOMPARE(items[4].second, QStringLiteral("orlim:windows"));
    }

    // Only an absolute http or https address with a host is a pay page.
    void payPageUrl_data() {
        QTest::addColumn<QString>("payUrl");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://pay.zent.example.com/checkout?order=1" << true;
        QTest::newRow("http") << "http://pay.example/x" << true;
        // Schemes are case-insensitive, so an upper-case one must not be refused.
        QTest::newRow("upper-case scheme") << "HTTPS://Pay.Example/x" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "/checkout?order=1" << false;
        // The scheme alone is not enough: this one is allowed but leads to no host.
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mailto") << "mailto:a@example.com" << false;
        // The return value that the card checkout URL carries is not itself a page to open.
        QTest::newRow("own scheme") << "orlim:windows" << false;
        // A blank cannot be part of a host name, so the address is refused instead of being
        // repaired.
        QTest::newRow("blank inside") << "https://pay example/x" << false;
    }
    void payPageUrl() {
        QFETCH(QString, payUrl);
        QTEST(checkout::payPageUrl(payUrl.toStdString()).has_value(), "accepted");
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
ZENT_TEST_MAIN(CheckoutRulesTest)
#include "test_checkout_rules.moc"
