// The rules that need no service: user levels, VIP time left, the voucher record, period keys,
// claimed promotions and the best voucher.
#include "app/pages/model/records/protobuf_utils.h"
#include "app/pages/model/user_level.h"
#include "app/pages/model/voucher.h"
#include "tests/state_user/builders.h"
#include "tests/support/test_env.h"

#include "vuraze/services/app-local/api.pb.h"

#include <limits>

using state_user_testing::plan;
using vuraze::types::Product;
using vuraze::types::User;

// QtTest keeps the cells of a data table as QVariant, so the types used as columns are registered
// as metatypes. The macro has to stand outside any namespace and before the first table that uses
// the type.
Q_DECLARE_METATYPE(vuraze::types::User)
Q_DECLARE_METATYPE(vuraze::types::Product)
Q_DECLARE_METATYPE(UserEnum)

namespace {

// The fixed clock, in milliseconds, handed to the rules that depend on the current time, so that
// no result depends on when the tests run. Times sent by the service are in seconds, which makes
// this moment 1'700'000'000 there.
constexpr qint64 kNowMs = 1'700'000'000'000;

// Level and VIP type are set independently, so a test can also build contradictory users, such as
// a free level with the SVIP type. Expiry times stay unset; tests that need one set it themselves.
User makeUser(const char* id, vuraze::types::State state, vuraze::types::ProductLevel level,
              vuraze::types::VipType vip = vuraze::types::DEFAULT) {
    User u;
    u.set_user_id(id);
    u.set_state(state);
    u.set_product_level(level);
    u.set_vip_type(vip);
    return u;
}

void addPrice(google::protobuf::RepeatedPtrField<vuraze::types::Price>* prices, double amount,
              const char* currency) {
    // Add() returns a pointer to an element that the repeated field owns, so nothing is freed
    // here.
    auto* p = prices->Add();
    p->set_amount(amount);
    p->set_currency(currency);
}

// A usable voucher of the user.
VoucherPtr usable(double amount, qint64 endMs = 0, QStringList products = {},
                  QString code = QString()) {
    // With the defaults the voucher has no end (0), serves every product (empty list) and carries
    // no promotion code. Tests for other states change the status afterwards through the shared
    // pointer.
    auto v = std::make_shared<Voucher>();
    v->status = VoucherStatus::TOUSE;
    v->amount = amount;
    v->endTime = endMs;
    v->products = std::move(products);
    v->promotionCode = std::move(code);
    return v;
}

}  // namespace

// QtTest finds the tests through the private slots. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row; a slot without a table runs
// once. No test leaves state behind for another.
class RulesTest : public QObject {
    Q_OBJECT
private slots:
    // The rows expect COMBO_A to be the free level and COMBO_B to COMBO_D to be paid. Being SVIP
    // takes both a paid level and the SVIP type, while the svipType column looks at the type
    // alone.
    void levels_data() {
        using namespace vuraze::types;
        QTest::addColumn<User>("user");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("svip");
        QTest::addColumn<bool>("svipType");
        QTest::addColumn<UserEnum>("kind");
        QTest::newRow("no user") << User() << false << false << false << false << UserEnum::normal;
        // Same state and level as the guest row below; only the id differs, so it is the id "-1"
        // that keeps this user from being a guest.
        QTest::newRow("id -1 in state INITED") << makeUser("-1", INITED, COMBO_A) << false << false
                                               << false << false << UserEnum::normal;
        QTest::newRow("guest: device account at the free level")
            << makeUser("42", INITED, COMBO_A) << true << false << false << false
            << UserEnum::guest;
        QTest::newRow("free user with a password") << makeUser("42", ENABLE, COMBO_A) << false
                                                   << false << false << false << UserEnum::normal;
        // The state is still INITED, but the paid level outranks it: the user counts as paid and
        // no longer as a guest.
        QTest::newRow("paid device account is no guest")
            << makeUser("42", INITED, COMBO_B) << false << true << false << false << UserEnum::vip;
        QTest::newRow("paid") << makeUser("42", ENABLE, COMBO_C) << false << true << false << false
                              << UserEnum::vip;
        QTest::newRow("paid SVIP") << makeUser("42", ENABLE, COMBO_D, SVIP) << false << true << true
                                   << true << UserEnum::svip;
        // The type says SVIP but the level is free, so svipType is true while svip is false, and
        // the kind falls back to normal.
        QTest::newRow("free level with SVIP type") << makeUser("42", ENABLE, COMBO_A, SVIP) << false
                                                   << false << false << true << UserEnum::normal;
        QTest::newRow("free guest with SVIP type") << makeUser("42", INITED, COMBO_A, SVIP) << true
                                                   << false << false << true << UserEnum::guest;
        QTest::newRow("paid VIP type") << makeUser("42", ENABLE, COMBO_B, VIP) << false << true
                                       << false << false << UserEnum::vip;
    }
    void levels() {
        QFETCH(User, user);
        QFETCH(bool, guest);
        QFETCH(bool, paid);
        QFETCH(bool, svip);
        QFETCH(bool, svipType);
        QFETCH(UserEnum, kind);
        QCOMPARE(user_level::isGuest(user), guest);
        QCOMPARE(user_level::isPaid(user), paid);
        QCOMPARE(user_level::isSvip(user), svip);
        QCOMPARE(user_level::hasSvipType(user), svipType);
        QCOMPARE(toString(user_level::kindOf(user)), toString(kind));
    }

    // The VIP type chooses which of the two expiry times counts. Both stay set throughout: the
    // SVIP type gives 1500, and after switching to VIP the same user gives 2000, so neither the
    // earlier nor the later time wins as such.
    void countedExpiry() {
        User u = makeUser("1", vuraze::types::ENABLE, vuraze::types::COMBO_B, vuraze::types::SVIP);
        u.set_expire_time(2000);
        u.set_vip_expire_time(1500);
        QCOMPARE(user_level::countedExpiry(u), qint64(1500));
        u.set_vip_type(vuraze::types::VIP);
        QCOMPARE(user_level::countedExpiry(u), qint64(2000));
    }

    // The seconds to the expiry never wrap around, whatever the service sends.
    void secondsLeft_data() {
        QTest::addColumn<qint64>("expiry");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("left");
        constexpr qint64 lowest = std::numeric_limits<qint64>::min();
        constexpr qint64 highest = std::numeric_limits<qint64>::max();
        QTest::newRow("an hour ahead")
            << qint64(1'700'003'600) << qint64(1'700'000'000) << qint64(3600);
        // Subtracting the clock from the lowest value would leave the qint64 range, and signed
        // overflow is undefined in C++. The result has to stop at the lowest value instead.
        QTest::newRow("expiry at the low end") << lowest << qint64(1'700'000'000) << lowest;
        // The clock is negative here, so the subtraction becomes highest + 5. The result has to
        // stop at the highest value.
        QTest::newRow("expiry at the high end, clock before 1970")
            << highest << qint64(-5) << highest;
    }
    void secondsLeft() {
        QFETCH(qint64, expiry);
        QFETCH(qint64, now);
        QFETCH(qint64, left);
        // The VIP type stays DEFAULT and only expire_time is set, so the expected difference can
        // come from that field alone.
        User u = makeUser("1", vuraze::types::ENABLE, vuraze::types::COMBO_B);
        u.set_expire_time(expiry);
        QCOMPARE(user_level::secondsLeft(u, now), left);
    }

    void timeLeft_data() {
        QTest::addColumn<qint64>("seconds");
        // The parts are days, hours, minutes and seconds, in that order.
        QTest::addColumn<QList<int>>("parts");
        QTest::newRow("3 days 2 hours") << qint64(3 * 86400 + 7200) << QList<int>{3, 2, 0, 0};
        // One hour short of three days stays at 2 days; the units are cut off, never rounded up.
        QTest::newRow("2 days 23 hours")
            << qint64(2 * 86400 + 23 * 3600) << QList<int>{2, 23, 0, 0};
        QTest::newRow("1 hour 30 seconds") << qint64(3630) << QList<int>{0, 1, 0, 30};
        // 7384 seconds are 2 * 3600 + 3 * 60 + 4, so each of the four parts gets a different value
        // and a swapped pair would show.
        QTest::newRow("1d 2h 3m 4s") << qint64(86400 + 7384) << QList<int>{1, 2, 3, 4};
        QTest::newRow("one second") << qint64(1) << QList<int>{0, 0, 0, 1};
        QTest::newRow("zero") << qint64(0) << QList<int>{0, 0, 0, 0};
        // Past the expiry there is no time left, not a wrapped-around remainder.
        QTest::newRow("minus 30 seconds") << qint64(-30) << QList<int>{0, 0, 0, 0};
        // Plain division would give -1 hour here, so the negative value has to be caught before it
        // is split into units.
        QTest::newRow("minus one hour") << qint64(-3600) << QList<int>{0, 0, 0, 0};
        // The highest qint64 is about 106 trillion days plus 15:30:07. Only the day count is
        // capped at the int maximum; the smaller parts still come from the true remainder.
        QTest::newRow("more days than an int holds")
            << std::numeric_limits<qint64>::max()
            << QList<int>{std::numeric_limits<int>::max(), 15, 30, 7};
    }
    void timeLeft() {
        QFETCH(qint64, seconds);
        QFETCH(QList<int>, parts);
        const TimeLeft t = TimeLeft::fromSeconds(seconds);
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between macro arguments.
        QCOMPARE((QList<int>{t.days, t.hours, t.minutes, t.seconds}), parts);
    }

    // Log lines print messages as JSON; no password, digest or payment secret is ever in them.
    void secretsNeverReachTheLog() {
        // The four messages put sensitive values in different places: directly in a request, in an
        // order nested in a repeated field, in a store receipt, and in two fields of the same
        // request.
        vuraze::services::app_local::Login::Request login;
        login.set_name("someone@example.com");
        login.set_password("5bc321d213e91c51bdc9f308e3206873acf1293f");
        vuraze::services::app_local::GetOrders::Response orders;
        // The order lives inside the response, so its payment secret is hidden only if the
        // printing also descends into nested messages.
        auto* order = orders.add_orders();
        order->set_id(77);
        order->set_payment_secret("pi_123_secret_456");
        vuraze::services::app_local::VerifyOrder::Request verify;
        verify.set_receipt("MIIT-store-receipt");
        vuraze::services::app_local::UpdatePassword::Request update;
        update.set_old_password("olddigest");
        update.set_new_password("newdigest");

        const QString all =
            ProtobufUtils::toProto3Json(login) + ProtobufUtils::toProto3Json(orders) +
            ProtobufUtils::toProto3Json(verify) + ProtobufUtils::toProto3Json(update);
        for (const char* secret : {"5bc321d213e91c51bdc9f308e3206873acf1293f", "pi_123_secret_456",
                                   "MIIT-store-receipt", "olddigest", "newdigest"}) {
            // The second argument is printed on failure and tells which of the values showed up in
            // the text.
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
        }
        // Ordinary fields must survive. Without these checks an empty string from toProto3Json
        // would pass the loop above.
        QVERIFY(all.contains(QLatin1String("someone@example.com")));
        // The id stands in quotes because the proto3 JSON mapping writes 64-bit integers as
        // strings.
        QVERIFY(all.contains(QLatin1String("\"id\":\"77\"")));
        QVERIFY(all.contains(QLatin1String("redacted")));
    }

    // ---- the voucher record ----

    void promotionTypes_data() {
        // The number is a plain int because the service may send values that have no matching enum
        // entry.
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("type");
        QTest::newRow("voucher") << 0 << true << int(PromotionType::VOUCHER);
        QTest::newRow("free vip") << 2 << true << int(PromotionType::FREEVIP);
        // The accepted range ends here: 3 becomes UNKNOWN, while 4 and negative numbers throw
        // std::out_of_range.
        QTest::newRow("3 is unknown") << 3 << true << int(PromotionType::UNKNOWN);
        // The type of a refused row is only a filler; the test returns before it fetches that
        // column.
        QTest::newRow("4 is refused") << 4 << false << 0;
        QTest::newRow("negative is refused") << -1 << false << 0;
    }
    void promotionTypes() {
        QFETCH(int, number);
        QFETCH(bool, accepted);
        vuraze::types::Promotion p;
        p.set_id(7);
        p.set_promotype(number);
        if (!accepted) {
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, Voucher::fromPromotion(p, "en", kNowMs));
            return;
        }
        QFETCH(int, type);
        const Voucher v = Voucher::fromPromotion(p, "en", kNowMs);
        QCOMPARE(int(v.type), type);
        // A voucher built from a promotion starts out as UNCLAIMED; this promotion has no start or
        // end time that could change that.
        QCOMPARE(v.status, VoucherStatus::UNCLAIMED);
        QCOMPARE(v.id, 7);
    }

    // Texts come from the extends map under keys that end in the language, and the language also
    // picks the display price. The same record is therefore read twice, once as "zht" and once as
    // "en".
    void userVoucherFromTheService() {
        vuraze::types::UserPromotion up;
        up.set_id(9);
        up.set_promotype(vuraze::types::DISCOUNT);
        up.set_status(vuraze::types::USED);
        (*up.mutable_extends())["title_zht"] = "標題";
        (*up.mutable_extends())["content_zht"] = "內容";
        (*up.mutable_extends())["promotion_code"] = "P12";
        (*up.mutable_extends())["products"] = "1m,,3m,";
        // USD comes first on purpose of the check below: taking simply the first price would give
        // 5 for "zht", where 30 RMB is expected.
        addPrice(up.mutable_voucher(), 5, "USD");
        addPrice(up.mutable_voucher(), 30, "RMB");
        const Voucher v = Voucher::fromUserPromotion(up, "zht", kNowMs);
        QCOMPARE(v.type, PromotionType::DISCOUNT);
        QCOMPARE(v.status, VoucherStatus::USED);
        QCOMPARE(v.title, QStringLiteral("標題"));
        QCOMPARE(v.content, QStringLiteral("內容"));
        QCOMPARE(v.promotionCode, QStringLiteral("P12"));
        // The list "1m,,3m," is split at the commas and its empty items are dropped. A leftover
        // empty item would also equal the empty key of a product without a period.
        QCOMPARE(v.products, (QStringList{"1m", "3m"}));
        QCOMPARE(v.currency, std::optional<QString>("RMB"));
        QCOMPARE(v.amount, 30.0);
        // Choosing a display price does not discard the others; deductionFor searches this list
        // for the currency of the page.
        QCOMPARE(v.prices.size(), 2);

        // English: no title entry for it, and no price in USD... here there is one.
        const Voucher en = Voucher::fromUserPromotion(up, "en", kNowMs);
        // A missing title stays empty; the text of another language does not stand in for it.
        QVERIFY(en.title.isEmpty());
        QCOMPARE(en.currency, std::optional<QString>("USD"));
    }

    // Neither the USD price nor the one without a currency fits "zhs". The voucher then has no
    // currency and an amount of 0, and its price list stays empty, even though the promotion did
    // carry a USD price.
    void displayPriceNeedsTheDisplayCurrency() {
        vuraze::types::Promotion p;
        addPrice(p.mutable_voucher(), 5, "USD");
        addPrice(p.mutable_voucher(), 0, "");
        const Voucher v = Voucher::fromPromotion(p, "zhs", kNowMs);
        QCOMPARE(v.currency, std::nullopt);
        QCOMPARE(v.amount, 0.0);
        QVERIFY(v.prices.isEmpty());
    }

    void timeRules_data() {
        QTest::addColumn<qint64>("startSeconds");
        QTest::addColumn<qint64>("endSeconds");
        QTest::addColumn<int>("wireStatus");
        QTest::addColumn<VoucherStatus>("status");
        const qint64 now = kNowMs / 1000;
        // Zero means that no time is set. Read as a real time, an end of 0 would lie in 1970 and
        // make the voucher expired.
        QTest::newRow("no times keep the source's status")
            << qint64(0) << qint64(0) << 0 << VoucherStatus::TOUSE;
        QTest::newRow("not begun") << now + 60 << qint64(0) << 0 << VoucherStatus::COMING;
        QTest::newRow("used and over") << qint64(0) << now - 1 << 1 << VoucherStatus::EXPIRED;
        // Start and end contradict each other here, and EXPIRED is expected, so the end has to
        // take precedence over the start.
        QTest::newRow("the end wins over the start")
            << now + 60 << now - 60 << 0 << VoucherStatus::EXPIRED;
        // Inside its time window a voucher keeps the status from the service, here 1 for USED.
        QTest::newRow("running") << now - 60 << now + 60 << 1 << VoucherStatus::USED;
        // Times beyond what milliseconds hold do not wrap around to the other side of the epoch.
        QTest::newRow("start beyond the range")
            << std::numeric_limits<qint64>::max() << qint64(0) << 0 << VoucherStatus::COMING;
        // Converting this end to milliseconds would overflow. It has to count as far in the
        // future, so the voucher stays usable.
        QTest::newRow("end beyond the range")
            << now - 60 << std::numeric_limits<qint64>::max() << 0 << VoucherStatus::TOUSE;
    }
    void timeRules() {
        QFETCH(qint64, startSeconds);
        QFETCH(qint64, endSeconds);
        QFETCH(int, wireStatus);
        QFETCH(VoucherStatus, status);
        vuraze::types::UserPromotion up;
        up.set_start_time(startSeconds);
        up.set_end_time(endSeconds);
        up.set_status(static_cast<vuraze::types::VoucherStatus>(wireStatus));
        QCOMPARE(Voucher::fromUserPromotion(up, "en", kNowMs).status, status);
    }

    // Only a voucher the user may use takes anything off, and only in a fitting currency.
    void deductions_data() {
        QTest::addColumn<VoucherStatus>("status");
        QTest::addColumn<QString>("page");
        QTest::addColumn<qint64>("cents");  // -1: nothing
        // A page in USDT is served by the USD price. The double 5.10 times 100 lands just below
        // 510, so cutting off the fraction would give 509 cents instead of the expected 510.
        QTest::newRow("usable, USD for USDT") << VoucherStatus::TOUSE << "USDT" << qint64(510);
        QTest::newRow("usable, RMB") << VoucherStatus::TOUSE << "RMB" << qint64(3000);
        // The voucher in the test has a fitting USD price, so in this row and the next two the
        // status alone prevents the deduction.
        QTest::newRow("used") << VoucherStatus::USED << "USD" << qint64(-1);
        QTest::newRow("expired") << VoucherStatus::EXPIRED << "USD" << qint64(-1);
        QTest::newRow("unclaimed") << VoucherStatus::UNCLAIMED << "USD" << qint64(-1);
        QTest::newRow("no fitting price") << VoucherStatus::TOUSE << "EUR" << qint64(-1);
    }
    void deductions() {
        QFETCH(VoucherStatus, status);
        QFETCH(QString, page);
        QFETCH(qint64, cents);
        Voucher v;
        v.status = status;
        vuraze::types::Price p;
        // It is first in the list, so it would be found before the others if a missing currency
        // were taken as a match. The list stores copies, which lets the same Price object be
        // changed and appended again.
        p.set_amount(1);  // a price without a currency serves no currency
        v.prices.append(p);
        p.set_amount(5.10);
        p.set_currency("USD");
        v.prices.append(p);
        p.set_amount(30);
        p.set_currency("RMB");
        v.prices.append(p);
        const auto got = v.deductionFor(page);
        QCOMPARE(got.value_or(-1), cents);
    }

    // ---- rules between vouchers and products ----

    void periodKeys_data() {
        QTest::addColumn<Product>("product");
        QTest::addColumn<QString>("key");
        // A key is the count and the letter of the main period, then, if there is a bonus period,
        // an "f" with its count and letter. One month plus seven days gives "1m" and "f7d", so
        // "1mf7d".
        QTest::newRow("one month") << plan(1, vuraze::types::MONTH) << "1m";
        QTest::newRow("one month and seven days")
            << plan(1, vuraze::types::MONTH, 7, vuraze::types::DAY) << "1mf7d";
        QTest::newRow("one week and two days")
            << plan(1, vuraze::types::WEEK, 2, vuraze::types::DAY) << "1wf2d";
        // Without a letter for the unit the whole main part is dropped, its count included: the
        // key is "f3d" and not "30f3d".
        QTest::newRow("minutes have no letter")
            << plan(30, vuraze::types::MINUTES, 3, vuraze::types::DAY) << "f3d";
        QTest::newRow("hours and years")
            << plan(12, vuraze::types::HOUR, 1, vuraze::types::YEAR) << "12hf1y";
        QTest::newRow("no number") << plan(0, vuraze::types::MONTH) << "";
    }
    void periodKeys() {
        QFETCH(Product, product);
        QFETCH(QString, key);
        QCOMPARE(voucher_rules::periodKey(product), key);
    }

    void servesProduct_data() {
        QTest::addColumn<QStringList>("products");
        QTest::addColumn<Product>("product");
        QTest::addColumn<bool>("serves");
        const Product month = plan(1, vuraze::types::MONTH);
        const Product monthBonus = plan(1, vuraze::types::MONTH, 7, vuraze::types::DAY);
        QTest::newRow("empty list serves all") << QStringList{} << monthBonus << true;
        QTest::newRow("1m serves a plain month") << QStringList{"1m"} << month << true;
        // Keys are compared as a whole, so "1m" does not match as the beginning of "1mf7d".
        QTest::newRow("1m does not serve 1mf7d") << QStringList{"1m"} << monthBonus << false;
        QTest::newRow("1mf7d does not serve 1m") << QStringList{"1mf7d"} << month << false;
        // The number of minutes is not part of the key, so 5 minutes match here just as 30 would.
        QTest::newRow("f3d serves minutes with 3 days")
            << QStringList{"f3d"} << plan(5, vuraze::types::MINUTES, 3, vuraze::types::DAY) << true;
        QTest::newRow("items are not trimmed") << QStringList{" 1m"} << month << false;
    }
    void servesProduct() {
        QFETCH(QStringList, products);
        QFETCH(Product, product);
        QFETCH(bool, serves);
        Voucher v;
        v.products = products;
        QCOMPARE(voucher_rules::servesProduct(v, product), serves);
    }

    // An id is read from a usable voucher whose code is "P" followed by digits. USED and COMING
    // vouchers are passed over without a report, although P7 and P8 are well formed, and so is X5,
    // which lacks the "P".
    void claimedPromotions() {
        auto used = usable(1, 0, {}, "P7");
        used->status = VoucherStatus::USED;
        auto coming = usable(1, 0, {}, "P8");
        coming->status = VoucherStatus::COMING;
        const QList<VoucherPtr> list{usable(1, 0, {}, "P12"),
                                     usable(1, 0, {}, "P"),
                                     usable(1, 0, {}, "Pabc"),
                                     used,
                                     coming,
                                     usable(1, 0, {}, "X5"),
                                     usable(1, 0, {}, "P-3"),
                                     usable(1, 0, {}, "P3")};
        QStringList malformed;
        const QList<int> ids = voucher_rules::claimedPromotionIds(
            list, [&malformed](const QString& code) { malformed.append(code); });
        // The ids keep the order of the list and are not sorted.
        QCOMPARE(ids, (QList<int>{12, 3}));
        // Codes that begin with "P" but do not go on with digits alone are reported. "P-3" is
        // among them, although a plain integer parse would accept the sign.
        QCOMPARE(malformed, (QStringList{"P", "Pabc", "P-3"}));
    }

    // The larger amount wins. Between equal amounts the sooner end wins, and an end wins over
    // none. Remaining ties differ: with the same end the first voucher stays, without an end the
    // later one is taken.
    void bestPick_data() {
        QTest::addColumn<QList<VoucherPtr>>("list");
        QTest::addColumn<int>("best");  // index, -1 for none
        // One day in milliseconds, the unit of kNowMs and of the voucher's endTime.
        const qint64 day = 86'400'000;
        QTest::newRow("5 (no end), 5 (3 days), 5 (1 day): the last")
            << QList<VoucherPtr>{usable(5), usable(5, kNowMs + 3 * day), usable(5, kNowMs + day)}
            << 2;
        QTest::newRow("5 (1 day) and 8 (no end): the 8")
            << QList<VoucherPtr>{usable(5, kNowMs + day), usable(8)} << 1;
        QTest::newRow("two of 5 with the same end: the first")
            << QList<VoucherPtr>{usable(5, kNowMs + day), usable(5, kNowMs + day)} << 0;
        QTest::newRow("two of 5 without end: the later")
            << QList<VoucherPtr>{usable(5), usable(5)} << 1;
        QTest::newRow("5 with end, then 5 without: the one with an end")
            << QList<VoucherPtr>{usable(5, kNowMs + day), usable(5)} << 0;
        // As a double, 0.1 + 0.2 is slightly more than 0.3, but both are 30 cents. The first
        // voucher ends after one day and the second after two, so the first is expected.
        QTest::newRow("0.1 + 0.2 equals 0.3 in cents")
            << QList<VoucherPtr>{usable(0.1 + 0.2, kNowMs + day), usable(0.3, kNowMs + 2 * day)}
            << 0;
        // The test asks for a plain month with the key "1m", which a list holding only "1y" does
        // not serve, whatever the amount.
        QTest::newRow("only vouchers for another product")
            << QList<VoucherPtr>{usable(9, 0, {"1y"})} << -1;
        // With 50 against 2 this voucher would win on amount, so its status must rule it out
        // before amounts are compared.
        auto used = usable(50);
        used->status = VoucherStatus::USED;
        QTest::newRow("a used voucher is never picked") << QList<VoucherPtr>{used, usable(2)} << 1;
        QTest::newRow("empty") << QList<VoucherPtr>{} << -1;
    }
    void bestPick() {
        QFETCH(QList<VoucherPtr>, list);
        QFETCH(int, best);
        const VoucherPtr got = voucher_rules::bestVoucher(list, plan(1, vuraze::types::MONTH));
        // indexOf compares the shared pointers and not the contents, so two vouchers with equal
        // values are still told apart. This relies on bestVoucher returning an element of the list
        // itself, or null when none fits.
        QCOMPARE(got == nullptr ? -1 : int(list.indexOf(got)), best);
    }
};

// The test class is defined in this source file, so the moc output has to be included below, after
// the full class definition.
ZENT_TEST_MAIN(RulesTest)
#include "test_rules.moc"
