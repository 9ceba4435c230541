// The voucher card: its colours, validity, amount and action per status and mode, and the
// selection a tap on its body toggles.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/widgets/voucher_card.h"
#include "tests/support/app_scene.h"
#include "tests/support/drawn_marks.h"

#include "l10n.h"

#include <QLabel>
#include <QPushButton>

using namespace testing_support;

// Builds single voucher cards on a fixed time and reads back what they show. In the table-driven
// tests a slot ending in _data fills rows, and the slot with the same name runs once per row. Each
// test body creates an AppScene before it fetches the controllers and builds a card from
// voucher(). Results come from the card's own fields and from child widgets found by object name.
// The controllers hold the select mode, current product and selected voucher that the cards read.
// The declaration here lets VoucherStatus be a column of a test table.
Q_DECLARE_METATYPE(VoucherStatus)

namespace {
constexpr qint64 kNowMs = 1'700'000'000'000;  // the scene clock
constexpr qint64 kHour = 3'600'000;

// The start lies an hour before now for every status, COMING included. An end offset of 0 is
// stored as end time 0, meaning no end, so it cannot express a voucher that ends right now. An
// offset of kHour / 2 gives 1'700'001'800'000.
VoucherPtr voucher(VoucherStatus status, qint64 endOffsetMs, QStringList products = {}) {
    auto v = std::make_shared<Voucher>();
    v->id = 5;
    v->status = status;
    v->amount = 10;
    v->currency = QStringLiteral("USD");
    v->startTime = kNowMs - kHour;
    v->endTime = endOffsetMs == 0 ? 0 : kNowMs + endOffsetMs;
    v->content = QStringLiteral("Ten off any plan");
    v->products = products;
    return v;
}

QString text(QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

// The first name found anywhere below the card wins, so a card with two of these widgets reports
// only the earlier one in the list. "none" means that no listed widget exists.
QString action(QWidget* card) {
    for (const char* name : {"claimButton", "useButton", "selectButton", "usedButton",
                             "expiredButton", "notApplicable"}) {
        if (card->findChild<QWidget*>(QString::fromLatin1(name))) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("none");
}
}  // namespace

class VoucherCardTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The expected texts are English literals, so the strings
    // must be loaded before a card is built.
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }

    void statusLook_data() {
        QTest::addColumn<VoucherStatus>("status");
        QTest::addColumn<qint64>("endOffset");
        QTest::addColumn<bool>("selectMode");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QColor>("statusColor");
        QTest::addColumn<QColor>("amountColor");
        QTest::addColumn<QString>("validity");
        QTest::addColumn<QString>("action");
        const QColor navy(0x26, 0x22, 0x61), amber(0xFF, 0xB1, 0x00), grey(0xBE, 0xBD, 0xCF),
            light(0xDA, 0xDC, 0xE0), red(0xCE, 0x15, 0x2A), orange(0xFF, 0x82, 0x00);
        const qint64 week = 7 * 24 * kHour;
        QTest::newRow("usable, view")
            << VoucherStatus::TOUSE << week << false << true << navy << orange << "Valid till"
            << "useButton";
        // The remaining time is counted in whole hours, rounded down: 1'800'000 ms of 3'600'000
        // gives 0.
        QTest::newRow("usable, 30 min left") << VoucherStatus::TOUSE << kHour / 2 << false << true
                                             << red << orange << "Use in 0 hour(s)"
                                             << "useButton";
        // The 24 hour limit is inclusive: exactly 24 h still counts as ending, and one millisecond
        // more, in the next row, brings back navy and the date.
        QTest::newRow("usable, exactly 24 h") << VoucherStatus::TOUSE << 24 * kHour << false << true
                                              << red << orange << "Use in 24 hour(s)"
                                              << "useButton";
        QTest::newRow("usable, 24 h + 1 ms") << VoucherStatus::TOUSE << 24 * kHour + 1 << false
                                             << true << navy << orange << "Valid till"
                                             << "useButton";
        // The value must have the column's type, hence qint64(0) rather than a plain int. Without
        // an end there is no validity text and the colour stays navy.
        QTest::newRow("no end") << VoucherStatus::TOUSE << qint64(0) << false << true << navy
                                << orange << ""
                                << "useButton";
        QTest::newRow("select, applies")
            << VoucherStatus::TOUSE << week << true << true << navy << orange << "Valid till"
            << "selectButton";
        QTest::newRow("select, not applicable")
            << VoucherStatus::TOUSE << week << true << false << light << orange << "Valid till"
            << "notApplicable";
        // Ending soon outranks not being applicable: the colour is red, not the light one of the
        // row before, while the action is still notApplicable.
        QTest::newRow("select, not applicable, ending")
            << VoucherStatus::TOUSE << kHour << true << false << red << orange << "Use in 1 hour(s)"
            << "notApplicable";
        QTest::newRow("unclaimed")
            << VoucherStatus::UNCLAIMED << week << false << true << amber << orange << "Valid till"
            << "claimButton";
        // The status decides here, not the time: the end is a week ahead, yet the validity is
        // empty and both colours are grey.
        QTest::newRow("used") << VoucherStatus::USED << week << false << true << grey << grey << ""
                              << "usedButton";
        QTest::newRow("expired") << VoucherStatus::EXPIRED << week << false << true << grey << grey
                                 << ""
                                 << "expiredButton";
        // Unlike a used voucher, a coming one greys only the status colour; it keeps the orange
        // amount and its validity but has no action widget.
        QTest::newRow("coming") << VoucherStatus::COMING << week << false << true << grey << orange
                                << "Valid till"
                                << "none";
        QTest::newRow("note claimed") << VoucherStatus::NOTE_CLAIMED << week << false << true
                                      << amber << orange << "Valid till"
                                      << "none";
    }
    void statusLook() {
        QFETCH(VoucherStatus, status);
        QFETCH(qint64, endOffset);
        QFETCH(bool, selectMode);
        QFETCH(bool, applies);
        QFETCH(QString, validity);
        AppScene scene;
        auto& vouchers = controller<VoucherController>();
        auto& products = controller<ProductController>();
        // The current product is a one-month plan. It and the select mode are set before the card
        // is constructed, so the card's first build already sees them.
        types::Product plan;
        plan.set_id(1);
        plan.mutable_normal_time_period()->set_period(types::MONTH);
        plan.mutable_normal_time_period()->set_num(1);
        products.curProduct.set(plan);
        vouchers.selectMode.set(selectMode);
        // An empty product list fits any plan, while a list holding only "1y" excludes the
        // one-month plan. That is how the applies column is turned into data.
        VoucherCard card(
            voucher(status, endOffset, applies ? QStringList() : QStringList{"1y"}), [] {},
            vouchers, products, false);
        QTEST(card.statusColor, "statusColor");
        QTEST(card.amountColor, "amountColor");
        // An empty expectation needs its own branch, because startsWith() accepts an empty prefix
        // for any text and would let an unwanted validity pass.
        QVERIFY2(validity.isEmpty() ? card.validity.isEmpty() : card.validity.startsWith(validity),
                 qPrintable(card.validity));
        // Only the length is compared, 21 characters, so this checks that a ten-character date
        // follows the words but not which day it is.
        if (validity == QLatin1String("Valid till")) {
            QCOMPARE(card.validity.size(), QStringLiteral("Valid till 2023-11-21").size());
        }
        // QTEST compares with the named column directly, so the colours and the action need no
        // QFETCH above.
        QTEST(action(&card), "action");
        QCOMPARE(text(&card, QStringLiteral("voucherTitle")), QStringLiteral("Coupon"));
    }

    // The promotion type travels as an int and is cast back in the test, since VoucherStatus is
    // the only enum declared as a metatype here.
    void amountText_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("RMB") << int(PromotionType::VOUCHER) << "RMB" << 10.0 << "￥10.0 OFF";
        QTest::newRow("USD") << int(PromotionType::VOUCHER) << "USD" << 2.5 << "$2.5 OFF";
        // A voucher without a currency falls back to the dollar sign. Amounts keep one decimal, so
        // 10.0 is not shortened to 10.
        QTest::newRow("no currency") << int(PromotionType::VOUCHER) << "" << 10.0 << "$10.0 OFF";
        QTest::newRow("discount kind") << int(PromotionType::DISCOUNT) << "USD" << 10.0 << "<none>";
    }
    void amountText() {
        QFETCH(int, type);
        QFETCH(QString, currency);
        QFETCH(double, amount);
        AppScene scene;
        VoucherPtr v = voucher(VoucherStatus::TOUSE, 7 * 24 * kHour);
        v->type = PromotionType(type);
        // The column cannot hold a missing value, so an empty text is turned into std::nullopt
        // before the card is built.
        v->currency = currency.isEmpty() ? std::nullopt : std::optional<QString>(currency);
        v->amount = amount;
        VoucherCard card(
            v, [] {}, controller<VoucherController>(), controller<ProductController>(), true);
        QTEST(text(&card, QStringLiteral("voucherAmount")), "shown");
    }

    // The bar's clock is drawn in white between the title and the validity, and only beside a
    // validity; every text of the bar is in the theme's typeface (a clock character would come
    // from a fallback font, or be an empty box where no font has it).
    void barClock_data() {
        QTest::addColumn<VoucherStatus>("status");
        QTest::addColumn<qint64>("endOffset");
        QTest::addColumn<bool>("clock");
        QTest::newRow("valid till") << VoucherStatus::TOUSE << 7 * 24 * kHour << true;
        QTest::newRow("use within the hour") << VoucherStatus::TOUSE << kHour / 2 << true;
        QTest::newRow("used, no validity") << VoucherStatus::USED << 7 * 24 * kHour << false;
    }
    void barClock() {
        QFETCH(VoucherStatus, status);
        QFETCH(qint64, endOffset);
        QFETCH(bool, clock);
        AppScene scene;
        VoucherCard card(
            voucher(status, endOffset), [] {}, controller<VoucherController>(),
            controller<ProductController>(), false);
        // The geometry and visibility checks below need a laid-out, exposed window, so the card
        // gets a size and is shown first.
        card.resize(420, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto* bar = card.findChild<QWidget*>(QStringLiteral("voucherBar"));
        QVERIFY(bar != nullptr);
        for (const QLabel* label : bar->findChildren<QLabel*>()) {
            QVERIFY2(outsideTypeface(label->text()).isEmpty(), qPrintable(label->text()));
        }
        auto* icon = bar->findChild<QWidget*>(QStringLiteral("voucherClock"));
        QCOMPARE(icon != nullptr, clock);
        // Without a clock the test ends here, as the checks below dereference the icon.
        if (!clock) {
            return;
        }
        const QWidget* title = bar->findChild<QLabel*>(QStringLiteral("voucherTitle"));
        const QWidget* validity = bar->findChild<QLabel*>(QStringLiteral("voucherValidity"));
        QVERIFY(icon->isVisible());
        // QRect::right() is the last column inside the rectangle, so a strict comparison means no
        // overlap. Geometry is relative to the parent, so title, clock and validity must be direct
        // children of the bar for these checks to hold.
        QVERIFY(title->geometry().right() < icon->geometry().left());
        QVERIFY(icon->geometry().right() < validity->geometry().left());
        // About the size of the validity's text, and within the bar.
        QVERIFY2(
            icon->height() >= validity->fontMetrics().ascent() * 3 / 4 &&
                icon->height() <= validity->height(),
            qPrintable(QStringLiteral("%1 beside %2").arg(icon->height()).arg(validity->height())));
        QVERIFY(bar->rect().contains(icon->geometry()));
        const QString fault = clockFault(icon, Qt::white);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A tap on the body selects the very voucher and clears it again; Use runs the action; in
    // select mode the round button follows the selected id.
    void tapsAndActions() {
        AppScene scene;
        auto& vouchers = controller<VoucherController>();
        int actions = 0;
        // An expired voucher shows that selecting by a tap on the body does not depend on the
        // voucher being usable.
        VoucherPtr v = voucher(VoucherStatus::EXPIRED, 7 * 24 * kHour);
        VoucherCard card(
            v, [&] { ++actions; }, vouchers, controller<ProductController>(), false);
        auto* body = card.findChild<QAbstractButton*>(QStringLiteral("voucherBody"));
        body->click();
        QCOMPARE(vouchers.selectedVoucher.get(), v);
        // The Return key must act like a click; as the second activation it clears the selection
        // to null.
        QTest::keyClick(body, Qt::Key_Return);
        QCOMPARE(vouchers.selectedVoucher.get(), VoucherPtr());

        VoucherPtr usable = voucher(VoucherStatus::TOUSE, 7 * 24 * kHour);
        VoucherCard useCard(
            usable, [&] { ++actions; }, vouchers, controller<ProductController>(), false);
        useCard.findChild<QPushButton*>(QStringLiteral("useButton"))->click();
        // Both cards share the counter, so a value of 1 also proves that the two activations of
        // the first card's body did not run its action.
        QCOMPARE(actions, 1);
        vouchers.selectMode.set(true);
        // The card already exists when the mode changes, so it must swap its button by itself. The
        // lookup has to follow the change.
        auto* round = useCard.findChild<QPushButton*>(QStringLiteral("selectButton"));
        QVERIFY(round != nullptr);
        QVERIFY(!round->isChecked());
        round->click();
        // Both vouchers have id 5, but this compares pointers, so the selection must be this
        // card's own object.
        QCOMPARE(vouchers.selectedVoucher.get(), usable);
        // A refreshed copy with the same id still shows as selected.
        auto copy = std::make_shared<Voucher>(*usable);
        vouchers.selectedVoucher.set(copy);
        // The button is looked up again because a change of selection may have replaced it,
        // leaving the earlier pointer stale.
        round = useCard.findChild<QPushButton*>(QStringLiteral("selectButton"));
        QVERIFY(round->isChecked());
        QCOMPARE(round->text(), QStringLiteral("✓"));
    }
};

ZENT_TEST_MAIN(VoucherCardTest)
#include "test_voucher_card.moc"
