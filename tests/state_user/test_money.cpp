// Money in whole cents, prices per day, discounts and order totals, and the discount window of
// a product.
#include "app/pages/model/pricing.h"
#include "app/shared/money.h"
#include "tests/state_user/builders.h"
#include "tests/support/test_env.h"

#include <limits>

using money::Cents;
using money::Decimal;
using state_user_testing::plan;
using vuraze::types::Product;

// Pins the arithmetic behind prices with tables: a slot with a data function runs once per row and
// compares a call into money, pricing or the discount window with a result worked out by hand.
// Amounts come in as doubles or texts, are held as whole cents or as units with a decimal scale,
// and go out as text. Many rows sit where a binary fraction, a rounding or a bound would shift the
// result. Product is registered with Qt's meta types because two tables carry whole products as a
// column.
Q_DECLARE_METATYPE(vuraze::types::Product)

namespace {

// Builds a one month plan without a price that carries these extension entries. The values stay
// texts, as a product holds them, so a row can also give one that is no number. A key listed twice
// keeps its last value.
Product withExtends(std::initializer_list<std::pair<const char*, const char*>> entries) {
    Product p = plan(1, vuraze::types::MONTH);
    for (const auto& [k, v] : entries) {
        (*p.mutable_extends())[k] = v;
    }
    return p;
}

// The result is unwrapped without a check, so the text must be one that parseDecimal accepts.
// "12.5" gives units 125 at scale 1.
Decimal dec(const char* text) {
    return *money::parseDecimal(QString::fromLatin1(text));
}

}  // namespace

class MoneyTest : public QObject {
    Q_OBJECT
private slots:
    void amountsBecomeCentsFromTheirDecimalForm_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("5.10") << 5.10 << qint64(510);
        // In doubles 0.29 * 100 is 28.999999999999996, so cutting the product to an integer would
        // lose a cent and give 28.
        QTest::newRow("0.29 (0.28999... in binary)") << 0.29 << qint64(29);
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 100. The 101 comes from rounding the decimal text 1.005, where the half is exact.
        QTest::newRow("1.005 rounds up") << 1.005 << qint64(101);
        QTest::newRow("1.015 rounds up") << 1.015 << qint64(102);
        QTest::newRow("2.675 rounds up") << 2.675 << qint64(268);
        QTest::newRow("1.004 rounds down") << 1.004 << qint64(100);
        QTest::newRow("whole") << 30.0 << qint64(3000);
        // Halves go away from zero on both sides: -100.5 becomes -101, where rounding up towards
        // plus infinity would give -100.
        QTest::newRow("negative half away from zero") << -1.005 << qint64(-101);
    }
    void amountsBecomeCentsFromTheirDecimalForm() {
        QFETCH(double, amount);
        QFETCH(qint64, cents);
        QCOMPARE(money::toCents(amount), std::optional<Cents>(cents));
    }

    void impossibleAmountsHaveNoCents() {
        QCOMPARE(money::toCents(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
        QCOMPARE(money::toCents(std::numeric_limits<double>::infinity()), std::nullopt);
        // A finite amount can fail too: 1e300 is far beyond what a 64-bit count of cents can hold.
        QCOMPARE(money::toCents(1e300), std::nullopt);
    }

    void decimalTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("scale");
        // The value is units / 10^scale, so 20 is units 20 at scale 0, and 12.5 in the next row is
        // 125 at scale 1.
        QTest::newRow("integer") << "20" << true << qint64(20) << 0;
        QTest::newRow("fraction") << "12.5" << true << qint64(125) << 1;
        // Zeros at the end of the fraction are dropped, so "20.00" equals "20" field by field
        // instead of being units 2000 at scale 2.
        QTest::newRow("trailing zeros") << "20.00" << true << qint64(20) << 0;
        QTest::newRow("blanks") << " 7 " << true << qint64(7) << 0;
        QTest::newRow("leading point") << ".5" << true << qint64(5) << 1;
        QTest::newRow("negative") << "-3.25" << true << qint64(-325) << 2;
        QTest::newRow("empty") << "" << false << qint64(0) << 0;
        QTest::newRow("words") << "abc" << false << qint64(0) << 0;
        // Exponents are refused although they are valid numbers elsewhere; a percentage written as
        // "1e3" counts as no number.
        QTest::newRow("exponent") << "1e3" << false << qint64(0) << 0;
        QTest::newRow("two points") << "1.2.3" << false << qint64(0) << 0;
        QTest::newRow("point only") << "." << false << qint64(0) << 0;
        // These 24 digits do not fit the 64-bit units, which end at 19 digits. The text is
        // refused, not wrapped or shortened.
        QTest::newRow("too long") << "123456789012345678901234" << false << qint64(0) << 0;
    }
    void decimalTexts() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto d = money::parseDecimal(text);
        QCOMPARE(d.has_value(), valid);
        // Units and scale are compared for valid texts alone; in the other rows the zeros just
        // fill the columns.
        if (valid) {
            QFETCH(qint64, units);
            QFETCH(int, scale);
            // The extra brackets keep the comma inside the braces from splitting the macro's
            // arguments.
            QCOMPARE(*d, (Decimal{units, scale}));
        }
    }

    void shortestTexts_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        // A whole number keeps one decimal, so 5 reads "5.0" and not "5".
        QTest::newRow("whole") << 5.0 << "5.0";
        QTest::newRow("twenty") << 20.0 << "20.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("cents") << 12.75 << "12.75";
    }
    void shortestTexts() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(money::shortestText(x), text);
    }

    void numbersAreCutToTwoDecimals_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << "1.50";
        QTest::newRow("2.0") << 2.0 << "2.00";
        // Rounding would turn 0.999 into 1.00; the digits after the second are dropped instead.
        QTest::newRow("0.999 cut") << 0.999 << "0.99";
        QTest::newRow("2.999 cut") << 2.999 << "2.99";
        QTest::newRow("0.333333") << 0.333333 << "0.33";
        // The cut goes towards zero: -1.239 becomes -1.23, while rounding down would give -1.24.
        QTest::newRow("negative") << -1.239 << "-1.23";
    }
    void numbersAreCutToTwoDecimals() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(money::cutToTwoDecimals(x), text);
    }

    void centsFormat_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("seven cents") << qint64(7) << "0.07";
        QTest::newRow("twelve") << qint64(1200) << "12.00";
        QTest::newRow("negative") << qint64(-150) << "-1.50";
        // The sign needs care here: -5 / 100 is 0 in integers and 0 has no sign, so joining
        // quotient and remainder alone would lose or misplace the minus.
        QTest::newRow("negative cents") << qint64(-5) << "-0.05";
    }
    void centsFormat() {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(money::formatCents(cents), text);
    }

    // The price per day is cut to the cent, computed without binary fractions.
    void pricePerDay_data() {
        QTest::addColumn<Product>("product");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("perDay");
        // A month counts as 30 days: 510 cents / 30 = 17 cents.
        QTest::newRow("5.10 a month") << plan(1, vuraze::types::MONTH) << 5.10 << "0.17";
        QTest::newRow("30 a month") << plan(1, vuraze::types::MONTH) << 30.0 << "1.00";
        // The bonus number is added to the plan's own periods whatever its unit says: 1 + 1 = 2
        // weeks are 14 days, and 990 / 14 = 70.7 is cut to 70. Counting the bonus as a month would
        // give 990 / 37, about 26.
        QTest::newRow("9.9 a week with a bonus of 1 (any unit)")
            << plan(1, vuraze::types::WEEK, 1, vuraze::types::MONTH) << 9.9 << "0.70";
        QTest::newRow("3 days") << plan(3, vuraze::types::DAY) << 1.0 << "0.33";
        // A year is not turned into days: the answer is 0, not 9900 / 365 = 27 cents.
        QTest::newRow("a year gives 0") << plan(1, vuraze::types::YEAR) << 99.0 << "0.00";
        QTest::newRow("hours give 0") << plan(5, vuraze::types::HOUR) << 9.0 << "0.00";
        // Zero periods make zero days, so this case has to be caught before the division.
        QTest::newRow("no units gives 0 (no division by zero)")
            << plan(0, vuraze::types::MONTH) << 9.0 << "0.00";
        // 3 + 1 months are 120 days, and 4800 / 120 = 40 cents.
        QTest::newRow("3 months with 1 month bonus")
            << plan(3, vuraze::types::MONTH, 1, vuraze::types::MONTH) << 48.0 << "0.40";
    }
    void pricePerDay() {
        QFETCH(Product, product);
        QFETCH(double, amount);
        QFETCH(QString, perDay);
        // The amount is unwrapped unchecked, so a row's amount must be one that toCents can turn
        // into cents.
        QCOMPARE(money::formatCents(pricing::pricePerDay(product, *money::toCents(amount))),
                 perDay);
    }

    void discountedPricesRoundHalfUp_data() {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<qint64>("discounted");
        QTest::addColumn<qint64>("off");
        QTest::newRow("12.00 at 20%") << qint64(1200) << "20" << qint64(960) << qint64(240);
        // Half of 5 cents is 2.5 both ways, and each result is rounded by itself to 3. Together
        // they make 6, one more than the price, so neither may be derived by subtracting the other
        // from the price.
        QTest::newRow("0.05 at 50%: both halves round up")
            << qint64(5) << "50" << qint64(3) << qint64(3);
        // 15% of 999 is 149.85, rounded to 150, and the rest is 849.15, rounded to 849; here the
        // two add up to the price again.
        QTest::newRow("9.99 at 15%") << qint64(999) << "15" << qint64(849) << qint64(150);
        QTest::newRow("fractional percent") << qint64(1000) << "12.5" << qint64(875) << qint64(125);
        QTest::newRow("1.10 at 35%: 0.385 off, 0.715 left")
            << qint64(110) << "35" << qint64(72) << qint64(39);
    }
    void discountedPricesRoundHalfUp() {
        QFETCH(qint64, price);
        QFETCH(QString, percent);
        QFETCH(qint64, discounted);
        QFETCH(qint64, off);
        // toLatin1() makes a temporary whose characters live until the end of the whole statement,
        // which is long enough for dec() to read them.
        QCOMPARE(money::discountedPrice(price, dec(percent.toLatin1())), discounted);
        QCOMPARE(money::discountAmount(price, dec(percent.toLatin1())), off);
    }

    void validDiscounts_data() {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("valid");
        QTest::newRow("20") << "20" << true;
        QTest::newRow("0.5") << "0.5" << true;
        QTest::newRow("99.99") << "99.99" << true;
        // Both bounds are outside the valid range: 0 would take nothing off and 100 would leave
        // nothing to pay, while 0.5 and 99.99 still pass.
        QTest::newRow("0") << "0" << false;
        QTest::newRow("100") << "100" << false;
        QTest::newRow("100.0") << "100.0" << false;
        QTest::newRow("150") << "150" << false;
        QTest::newRow("negative") << "-10" << false;
    }
    void validDiscounts() {
        QFETCH(QString, percent);
        QFETCH(bool, valid);
        QCOMPARE(money::isValidDiscount(dec(percent.toLatin1())), valid);
    }

    void orderTotals_data() {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("percent");  // empty: no discount
        QTest::addColumn<qint64>("voucher");   // -1: no voucher
        QTest::addColumn<qint64>("total");
        QTest::newRow("plain") << qint64(1200) << "" << qint64(-1) << qint64(1200);
        QTest::newRow("20% off") << qint64(1200) << "20" << qint64(-1) << qint64(960);
        QTest::newRow("voucher 5") << qint64(1200) << "" << qint64(500) << qint64(700);
        // The percentage comes off first and the voucher second: 1200 becomes 960, then 460. The
        // other order would give (1200 - 500) * 0.8 = 560.
        QTest::newRow("discount and voucher") << qint64(1200) << "20" << qint64(500) << qint64(460);
        QTest::newRow("voucher above the price leaves the price")
            << qint64(1200) << "" << qint64(2000) << qint64(1200);
        // A voucher has to be smaller than the price to count. At 1200 - 1200 = 0 it is ignored
        // and the full 1200 stays due, so a voucher cannot bring the total to zero.
        QTest::newRow("voucher equal to the price leaves the price")
            << qint64(1200) << "" << qint64(1200) << qint64(1200);
        QTest::newRow("5.10 less 0.10") << qint64(510) << "" << qint64(10) << qint64(500);
    }
    void orderTotals() {
        QFETCH(qint64, price);
        QFETCH(QString, percent);
        QFETCH(qint64, voucher);
        QFETCH(qint64, total);
        const std::optional<Decimal> d =
            percent.isEmpty() ? std::nullopt : money::parseDecimal(percent);
        const std::optional<Cents> v = voucher < 0 ? std::nullopt : std::optional<Cents>(voucher);
        QCOMPARE(money::payableAmount(price, d, v), total);
    }

    void priceChoice_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("prefixIndex");  // -1: none
        QTest::addColumn<int>("exactIndex");
        // The price's code has to be the start of the page's code: "USD" begins "USDT", so the
        // prefix lookup finds index 1, while the exact lookup finds none.
        QTest::newRow("USD for USDT by prefix only")
            << QStringList{"RMB", "USD"} << "USDT" << 1 << -1;
        QTest::newRow("exact") << QStringList{"RMB", "USD"} << "RMB" << 0 << 0;
        QTest::newRow("a price without a currency matches nothing")
            << QStringList{"", "USD"} << "USD" << 1 << 1;
        QTest::newRow("only a price without a currency") << QStringList{""} << "RMB" << -1 << -1;
        // The prefix lookup takes the first price that fits, not the longest: "US" at index 0
        // beats the full match at index 1, which the exact lookup finds.
        QTest::newRow("the first fitting wins") << QStringList{"US", "USD"} << "USD" << 0 << 1;
    }
    void priceChoice() {
        QFETCH(QStringList, codes);
        QFETCH(QString, page);
        QFETCH(int, prefixIndex);
        QFETCH(int, exactIndex);
        Product p = plan(1, vuraze::types::MONTH);
        for (const QString& c : codes) {
            auto* price = p.add_price();
            price->set_amount(1);
            price->set_currency(c.toStdString());
        }
        // Compares addresses, so the lookups must return a pointer into p itself and not to a
        // copy. A null result equals no price's address and gives -1.
        const auto indexOf = [&p](const vuraze::types::Price* found) {
            for (int i = 0; i < p.price_size(); ++i) {
                if (found == &p.price(i)) {
                    return i;
                }
            }
            return -1;
        };
        QCOMPARE(indexOf(pricing::priceFor(p, page)), prefixIndex);
        QCOMPARE(indexOf(pricing::priceExactly(p, page)), exactIndex);
    }

    // The window is the product's own; both end seconds are inside it.
    void discountWindow_data() {
        QTest::addColumn<Product>("product");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("open");
        // The five rows that use this product differ in the time alone, so they test nothing but
        // the bounds.
        const Product p =
            withExtends({{"discount", "20"}, {"discount_start", "1000"}, {"discount_end", "2000"}});
        QTest::newRow("before the start") << p << qint64(999) << false;
        QTest::newRow("the start second") << p << qint64(1000) << true;
        QTest::newRow("inside") << p << qint64(1500) << true;
        QTest::newRow("the end second") << p << qint64(2000) << true;
        QTest::newRow("after the end") << p << qint64(2001) << false;
        QTest::newRow("no discount entry")
            << withExtends({{"discount_start", "1000"}, {"discount_end", "2000"}}) << qint64(1500)
            << false;
        QTest::newRow("no start") << withExtends({{"discount", "20"}, {"discount_end", "2000"}})
                                  << qint64(1500) << false;
        QTest::newRow("start not a number")
            << withExtends(
                   {{"discount", "20"}, {"discount_start", "soon"}, {"discount_end", "2000"}})
            << qint64(1500) << false;
        QTest::newRow("ends before it starts")
            << withExtends(
                   {{"discount", "20"}, {"discount_start", "2000"}, {"discount_end", "1000"}})
            << qint64(1500) << false;
        // From here on 1500 lies inside the window, so the discount value alone is what closes it.
        QTest::newRow("discount 0")
            << withExtends(
                   {{"discount", "0"}, {"discount_start", "1000"}, {"discount_end", "2000"}})
            << qint64(1500) << false;
        QTest::newRow("discount 100")
            << withExtends(
                   {{"discount", "100"}, {"discount_start", "1000"}, {"discount_end", "2000"}})
            << qint64(1500) << false;
        QTest::newRow("discount not a number")
            << withExtends(
                   {{"discount", "big"}, {"discount_start", "1000"}, {"discount_end", "2000"}})
            << qint64(1500) << false;
    }
    void discountWindow() {
        QFETCH(Product, product);
        QFETCH(qint64, now);
        QFETCH(bool, open);
        const auto window = DiscountWindow::of(product);
        // A closed offer has two forms, no window at all or a window that is not open now, and the
        // rows do not tell them apart.
        QCOMPARE(window.has_value() && window->isOpenAt(now), open);
    }
};

ZENT_TEST_MAIN(MoneyTest)
#include "test_money.moc"
