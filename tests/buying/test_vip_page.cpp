// The subscription page and its checkout against the fixture service: the cards, the tiles and
// the order summary as a person sees them, Pay for each payment road with the URL launcher
// recorded, and the completion check at each focus of the main window.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/order_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/qiv_payment_page.h"
#include "app/pages/views/vip_view.h"
#include "app/pages/views/vip_wigget.h"
#include "app/pages/views/widgets/activatable_tile.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/purchase_failure_card.h"
#include "app/shared/dialogs.h"
#include "app/shared/misc.h"
#include "app/shared/prefs_store.h"
#include "host/plugins/url_launcher.h"
#include "tests/support/app_scene.h"
#include "tests/support/cards.h"
#include "tests/support/long_list.h"
#include "tests/support/page_window.h"
#include "tests/support/stand_in_opener.h"
#include "tools/devservice/demo_data.h"

#include "l10n.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QVBoxLayout>

using namespace testing_support;
using connection_widgets::Picture;
using testing_support::ConsoleCapture;
using testing_support::kSetUpWaitMs;
using testing_support::waitUntil;

namespace {

// The card on top: every card, the failed purchase's own included, stands inside the window.
QDialog* openCard() {
    return testing_support::topCard();
}

types::Product product(int id, types::Period unit, int num, double usd,
                       std::map<std::string, std::string> extends = {}) {
    types::Product p;
    p.set_id(id);
    p.mutable_normal_time_period()->set_period(unit);
    p.mutable_normal_time_period()->set_num(num);
    auto* price = p.add_price();
    price->set_currency("USD");
    price->set_amount(usd);
    auto* rmb = p.add_price();
    rmb->set_currency("RMB");
    rmb->set_amount(usd * 7);
    p.set_max_online_devices(5);
    for (const auto& [k, v] : extends) {
        (*p.mutable_extends())[k] = v;
    }
    return p;
}

types::PayGather gather(types::OrderVendor vendor, types::PayMethod method) {
    types::PayGather g;
    g.set_order_vendor(vendor);
    g.add_pay_methods(method);
    return g;
}

constexpr qint64 kNow = 1'700'000'000;   // the scene clock's wall time, in seconds
const qint64 kBigId = 9007199254740993;  // 2^53 + 1: a double would make it ...992

QString labelText(QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

// A signed-in subscriber before the subscription page: three plans (C carries a running 20%
// promotion, B is the default), the card vendor, a pay page vendor and crypto.
// Qt Test names no exception's text: say what failed before the test ends on it.
[[noreturn]] void setUpFailed(const std::string& what) {
    qWarning("set-up failed: %s", what.c_str());
    throw std::runtime_error(what);
}

struct Buying {
    AppScene scene{{.window = QSize(720, 900)}};
    PageWindow& window = scene.window;
    VIPView* view = nullptr;
    ProductController& products = controller<ProductController>();
    VoucherController& vouchers = controller<VoucherController>();

    explicit Buying(std::optional<types::User> account = user(types::COMBO_B, kNow + 30 * 86400)) {
        const std::string end = std::to_string(kNow + 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
        scene.service.state().setProducts({product(1, types::MONTH, 1, 12),
                                           product(2, types::MONTH, 3, 30, {{"default", "1"}}),
                                           product(3, types::WEEK, 1, 5,
                                                   {{"discount", "20"},
                                                    {"discount_start", std::to_string(kNow - 100)},
                                                    {"discount_end", end}})});
        scene.service.state().setPayGathers({gather(types::STRIPE, types::CARD),
                                             gather(types::OTHER, types::ALI),
                                             gather(types::OTHER, types::CRYPTO)});
        devservice::Timing timing = scene.service.state().timing();
        timing.orderCompleteMs = -1;  // paid when the test says so
        scene.service.state().setTiming(timing);
        scene.startMirrors();
        if (account) {
            scene.signIn(*account);
        }
        // The page asks for the payment methods twice as it opens (its own request and the
        // controller's), and each answer selects the first method anew: both are answered at
        // once, so that no answer lands long after a test's choice.
        const QString methods = QStringLiteral("GetPaymentMethods");
        const int asked = scene.service.callCount(methods);
        scene.service.hold(methods);
        view = window.place<VIPView>();
        if (!window.showOnScreen()) {
            setUpFailed("the window was not shown");
        }
        if (!scene.waitForCalls(methods, asked + 2, kSetUpWaitMs)) {
            setUpFailed("the page did not ask for the payment methods");
        }
        scene.service.release(methods);
        if (!waitUntil(
                [&] {
                    return products.productsLoaded.get() && products.payGathers.get().size() == 3 &&
                           view->findChild<QPushButton*>(QStringLiteral("payButton")) != nullptr;
                },
                kSetUpWaitMs)) {
            setUpFailed("the page did not load");
        }
    }
    ~Buying() { closeCards(); }

    VIPWigget& state() { return view->state(); }
    QPushButton* payButton() { return view->findChild<QPushButton*>(QStringLiteral("payButton")); }
    // The page makes its tiles again when what it shows changes (the vouchers' answer may come
    // late on a loaded machine): the control is waited for, as the page's set-up is.
    void click(const QString& name) {
        QAbstractButton* tile = nullptr;
        if (!waitUntil(
                [&] {
                    tile = view->findChild<QAbstractButton*>(name);
                    return tile != nullptr && tile->isVisible();
                },
                kSetUpWaitMs)) {
            setUpFailed(("no control " + name).toStdString());
        }
        tile->click();
        QApplication::processEvents();
    }
    // The second answer of the page's opening may still land after the click and select the
    // first method again: the tile is clicked until the choice holds.
    void selectTile(int index, types::PayMethod method) {
        const QString name = QStringLiteral("payTile_") + QString::number(index);
        if (!waitUntil(
                [&] {
                    if (products.curPayMethod.get() != method) {
                        click(name);
                    }
                    return products.curPayMethod.get() == method &&
                           view->findChild<QPushButton*>(QStringLiteral("payButton")) != nullptr;
                },
                kSetUpWaitMs)) {
            setUpFailed("the tile was not selected");
        }
    }
    // Pay, and wait until the flow has ended.
    void pay() {
        const int before = scene.service.callCount(QStringLiteral("CreateOrder"));
        payButton()->click();
        QVERIFY(waitUntil([&] {
            return scene.service.callCount(QStringLiteral("CreateOrder")) > before &&
                   !state().paying();
        }));
        QApplication::processEvents();
    }
    void focus() {
        for (engine::WindowListener* l : scene.plugins.windowManager.listeners) {
            l->onWindowFocus();
        }
    }
    QList<types::Order> orders() {
        const auto all = scene.service.state().orders();
        return QList<types::Order>(all.begin(), all.end());
    }
    QString storedOrderId() {
        return AppContext::current()
            .prefs()
            ->getString(QStringLiteral("orderID"))
            .value_or(QString());
    }
};

bool cardShows(const QString& text) {
    QDialog* card = openCard();
    if (card == nullptr) {
        return false;
    }
    for (QLabel* l : card->findChildren<QLabel*>()) {
        if (l->text() == text) {
            return true;
        }
    }
    return false;
}

// The system language the page reads, here and in every later answer of the platform.
void useLanguage(const QString& name) {
    SystemController& system = controller<SystemController>();
    system.setLocaleNameSource([name] { return name; });
    system.systemLang.set(name);
}

bool operator==(const VIPView::Redraws& a, const VIPView::Redraws& b) {
    return a.all == b.all && a.banner == b.banner && a.cards == b.cards &&
           a.cardSelection == b.cardSelection && a.tiles == b.tiles &&
           a.tileSelection == b.tileSelection && a.summary == b.summary;
}

// The page's opening has settled: the answers to its requests have arrived and the redraws they
// caused have run (nothing has been redrawn for a while).
void settled(Buying& b) {
    useLanguage(QStringLiteral("en_US"));
    VIPView::Redraws last = b.view->redraws();
    QElapsedTimer quiet;
    quiet.start();
    QVERIFY(waitUntil([&] {
        if (!(b.view->redraws() == last)) {
            last = b.view->redraws();
            quiet.restart();
        }
        return quiet.elapsed() > 200;
    }));
}

}  // namespace

class VipPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }
    void cleanup() { closeCards(); }

    // Every picture the buying screens name is packaged and can be drawn.
    void artwork_data() {
        QTest::addColumn<QString>("asset");
        for (const char* name :
             {"vip/pay_alipay_icon.webp", "vip/pay_wechatpay_icon.webp", "vip/pay_card_icon.webp",
              "vip/pay_crypto_icon.webp", "vip/googleplaypay.webp", "vip/pay_applestore_icon.webp",
              "vip/alipaycropped.webp", "vip/wechatpaycropped.webp", "vip/cardpaycropped.webp",
              "vip/googleplaypaycropped.webp", "vip/applepaycropped.webp",
              "vip/limitedtimeofferbanner.webp", "voucher.svg", "popular.webp", "bestdeal.webp",
              "no_connection.webp", "login-bg.webp", "icon.webp"}) {
            QTest::newRow(name) << QStringLiteral("assets/") + QLatin1String(name);
        }
    }
    void artwork() {
        QFETCH(QString, asset);
        const QString file = misc::assetPath(asset);
        if (asset.endsWith(QLatin1String(".svg"))) {
            QVERIFY2(QSvgRenderer(file).isValid(), qPrintable(file));
        } else {
            QVERIFY2(!QImage(file).isNull(), qPrintable(file));
        }
    }

    // The frame's page 1 is this page.
    void pageTableBuildsIt() {
        Buying b;
        std::unique_ptr<QWidget> page(
            page_table::buildScreen(page_table::screenFor(PageIndex::vip, true, false), nullptr));
        QVERIFY(qobject_cast<VIPView*>(page.get()) != nullptr);
    }

    // Cards run from the service's last product to its first, with their badges and prices.
    void productCards_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("corner");
        QTest::addColumn<QString>("discountBadge");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("secondPrice");
        QTest::addColumn<bool>("struck");
        QTest::newRow("C: first, Best Deal!, 20% off") << 3 << 0 << "Best Deal!"
                                                       << "20% OFF"
                                                       << "USD 4.00"
                                                       << "USD 5.00" << true;
        QTest::newRow("B: default, Popular!") << 2 << 1 << "Popular!"
                                              << "<none>"
                                              << "USD 30.00"
                                              << "USD 0.33/DAY" << false;
        QTest::newRow("A: no badge") << 1 << 2 << "<none>"
                                     << "<none>"
                                     << "USD 12.00"
                                     << "USD 0.40/DAY" << false;
    }
    void productCards() {
        QFETCH(int, id);
        QFETCH(int, position);
        Buying b;
        QList<ActivatableTile*> cards;
        for (auto* tile : b.view->findChildren<ActivatableTile*>()) {
            if (tile->objectName().startsWith(QLatin1String("productCard_"))) {
                cards << tile;
            }
        }
        QCOMPARE(cards.size(), 3);
        QWidget* card = cards[position];
        QCOMPARE(card->objectName(), QStringLiteral("productCard_%1").arg(id));
        QTEST(labelText(card, QStringLiteral("cornerBadge")), "corner");
        // The badge's own picture is drawn beside its text.
        if (auto* mark = card->findChild<Picture*>(QStringLiteral("cornerBadgePicture"))) {
            QVERIFY(!mark->isNull());
        } else {
            QCOMPARE(labelText(card, QStringLiteral("cornerBadge")), QStringLiteral("<none>"));
        }
        QTEST(labelText(card, QStringLiteral("discountBadge")), "discountBadge");
        QTEST(labelText(card, QStringLiteral("price")), "price");
        QTEST(labelText(card, QStringLiteral("secondPrice")), "secondPrice");
        QTEST(card->findChild<QLabel*>(QStringLiteral("secondPrice"))->font().strikeOut(),
              "struck");
    }

    // The promotion's banner counts down to its end with the page's clock.
    void countdown() {
        Buying b;
        QVERIFY(b.products.isPromotion.get());
        QVERIFY(b.view->findChild<QWidget*>(QStringLiteral("limitedOffer")) != nullptr);
        b.products.now.set(b.scene.clock.now());
        QStringList shown;
        for (int i = 0; i < 4; ++i) {
            shown << labelText(b.view, QStringLiteral("countdown%1").arg(i));
        }
        QCOMPARE(shown, QStringList({"02", "03", "04", "05"}));
        b.scene.clock.advance(6'000);
        b.products.now.set(b.scene.clock.now());
        QCOMPARE(labelText(b.view, QStringLiteral("countdown3")), QStringLiteral("59"));
        QCOMPARE(labelText(b.view, QStringLiteral("countdown2")), QStringLiteral("03"));
    }

    // The banner's picture is light in both themes: in the dark theme its text stays dark (it
    // was written white on pale orange), while the page's own text turns light.
    void bannerReadableInTheDarkTheme() {
        Buying b;
        controller<SystemController>().isDark.set(true);
        auto textLightness = [&](const QString& text) {
            for (QLabel* label : b.view->findChildren<QLabel*>()) {
                if (label->text() == text) {
                    return label->palette().color(QPalette::WindowText).lightness();
                }
            }
            return -1;
        };
        QTRY_VERIFY(textLightness(QStringLiteral("Buy VIP Plan To Use Desktop Version")) > 160);
        QVERIFY(textLightness(QStringLiteral("Limited time offer")) >= 0);
        QVERIFY(textLightness(QStringLiteral("Limited time offer")) < 100);
        QVERIFY(textLightness(QStringLiteral("Day(s)")) < 160);
        controller<SystemController>().isDark.set(false);
    }

    // The summary and total follow the plan, the method's currency and the voucher.
    void summaryAndTotal_data() {
        QTest::addColumn<int>("productId");
        QTest::addColumn<int>("tile");
        QTest::addColumn<double>("voucher");  // 0: none
        QTest::addColumn<QString>("summaryPrice");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("voucherText");
        QTest::addColumn<QString>("total");
        QTest::newRow("B by card") << 2 << 0 << 0.0 << "$30.00 USD"
                                   << "<none>"
                                   << "  Select voucher"
                                   << "Pay $30.00 USD";
        QTest::newRow("C by card, promotion") << 3 << 0 << 0.0 << "$5.00 USD"
                                              << "discount 20.0%"
                                              << "  Select voucher"
                                              << "Pay $4.00 USD";
        QTest::newRow("B by crypto") << 2 << 2 << 0.0 << "$30.00 USDT"
                                     << "<none>"
                                     << "  Select voucher"
                                     << "Pay $30.00 USDT";
        QTest::newRow("A by Alipay, voucher 5") << 1 << 1 << 5.0 << "$12.00 USD"
                                                << "<none>"
                                                << "  5.0 USD OFF"
                                                << "Pay $7.00 USD";
        QTest::newRow("A, voucher 20 over the price") << 1 << 0 << 20.0 << "$12.00 USD"
                                                      << "<none>"
                                                      << "  20.0 USD OFF"
                                                      << "Pay $12.00 USD";
    }
    void summaryAndTotal() {
        QFETCH(int, productId);
        QFETCH(int, tile);
        QFETCH(double, voucher);
        Buying b;
        if (tile != 0) {
            b.selectTile(tile, tile == 1 ? types::ALI : types::CRYPTO);
        }
        b.click(QStringLiteral("productCard_%1").arg(productId));
        QTRY_COMPARE(b.products.curProduct.get().id(), productId);
        if (voucher > 0) {
            auto v = std::make_shared<Voucher>();
            v->id = 77;
            v->status = VoucherStatus::TOUSE;
            v->amount = voucher;
            v->currency = QStringLiteral("USD");
            types::Price price;
            price.set_currency("USD");
            price.set_amount(voucher);
            v->prices << price;
            b.vouchers.selectedVoucher.set(v);
        }
        QFETCH(QString, summaryPrice);
        QTRY_COMPARE(labelText(b.view, QStringLiteral("summaryPrice")), summaryPrice);
        QTEST(labelText(b.view, QStringLiteral("summaryDiscount")), "discount");
        QFETCH(QString, voucherText);
        QTRY_COMPARE(labelText(b.view, QStringLiteral("voucherText")), voucherText);
        QTEST(labelText(b.view, QStringLiteral("totalText")), "total");
        // The cards keep the dollar price whatever the method.
        QCOMPARE(labelText(b.view->findChild<QWidget*>(QStringLiteral("productCard_2")),
                           QStringLiteral("price")),
                 QStringLiteral("USD 30.00"));
    }

    // Expanding another tile selects its method and collapses the rest; the open one stays open.
    void tiles() {
        Buying b;
        QCOMPARE(b.products.expandedTiles.get(), QList<bool>({true, false, false}));
        b.click(QStringLiteral("payTile_0"));
        QCOMPARE(b.products.curPayMethod.get(), types::CARD);
        QCOMPARE(b.products.expandedTiles.get(), QList<bool>({true, false, false}));
        b.selectTile(1, types::ALI);
        QCOMPARE(b.products.curOrderVendor.get(), types::OTHER);
        QCOMPARE(b.products.expandedTiles.get(), QList<bool>({false, true, false}));
        QTRY_VERIFY(b.view->findChild<QWidget*>(QStringLiteral("payGather_1"))
                        ->findChild<QWidget*>(QStringLiteral("orderSummary")) != nullptr);
        QVERIFY(b.view->findChild<QWidget*>(QStringLiteral("payGather_0"))
                    ->findChild<QWidget*>(QStringLiteral("orderSummary")) == nullptr);
    }

    // The page asks for the payment methods more than once as it opens; each answer selects its
    // first method anew and opens its first tile, also over a method the buyer chose meanwhile.
    void lateGathersResetTheChoice_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen meanwhile") << true;
        QTest::newRow("nothing chosen") << false;
    }
    void lateGathersResetTheChoice() {
        QFETCH(bool, choose);
        Buying b;
        const QString call = QStringLiteral("GetPaymentMethods");
        const int before = b.scene.service.callCount(call);
        b.scene.service.hold(call);
        b.state().initState();  // the page's own request and the controller's, as at its opening
        QVERIFY(b.scene.waitForCalls(call, before + 2));
        if (choose) {
            b.selectTile(1, types::ALI);
        }
        const std::vector<types::PayGather> later{gather(types::OTHER, types::CRYPTO),
                                                  gather(types::STRIPE, types::CARD),
                                                  gather(types::OTHER, types::ALI)};
        b.scene.service.state().setPayGathers(later);
        b.scene.service.release(call);
        QTRY_VERIFY(b.products.payGathers.get().size() == 3 &&
                    b.products.payGathers.get().first().pay_methods(0) == types::CRYPTO);
        QTRY_COMPARE(b.products.expandedTiles.get(), QList<bool>({true, false, false}));
        QTRY_COMPARE(b.products.curPayMethod.get(), types::CRYPTO);
        QCOMPARE(b.products.curOrderVendor.get(), types::OTHER);
    }

    // The controller's late answer selects the first method again but leaves the buyer's tile
    // open, without its summary: a click on that open tile chooses it again and brings the Pay
    // button back (the click used to keep the tile as it was, and the page stayed without one).
    void openTileChosenAgainAfterALateAnswer() {
        Buying b;
        b.selectTile(1, types::ALI);
        QTRY_COMPARE(b.products.expandedTiles.get(), QList<bool>({false, true, false}));
        b.products.initGetPaymentMethod();
        QTRY_COMPARE(b.products.curPayMethod.get(), types::CARD);
        QCOMPARE(b.products.expandedTiles.get(), QList<bool>({false, true, false}));
        QTRY_VERIFY(b.payButton() == nullptr);
        auto* tile = b.view->findChild<QAbstractButton*>(QStringLiteral("payTile_1"));
        QVERIFY(tile != nullptr);
        tile->click();
        QTRY_COMPARE(b.products.curPayMethod.get(), types::ALI);
        QCOMPARE(b.products.expandedTiles.get(), QList<bool>({false, true, false}));
        QTRY_VERIFY(b.payButton() != nullptr);
    }

    // A tile never shows empty: gathers whose first method the page cannot name (PayPal, a
    // store of another platform, a method added later, none at all) are left out, and the first
    // gather it can name is selected.
    void noEmptyTile() {
        Buying b;
        types::PayGather none;
        none.set_order_vendor(types::OTHER);
        b.scene.service.state().setPayGathers(
            {gather(types::V_PAYPAL, types::PAYPAL), gather(types::STRIPE, types::CARD),
             gather(types::OTHER, types::APPLE),
             gather(types::OTHER, static_cast<types::PayMethod>(42)), none,
             gather(types::OTHER, types::WECHAT)});
        b.state().initState();
        QTRY_COMPARE(b.products.payGathers.get().size(), 2);
        QTRY_COMPARE(b.products.curPayMethod.get(), types::CARD);
        QCOMPARE(b.products.curOrderVendor.get(), types::STRIPE);
        QTRY_VERIFY(b.view->findChild<QWidget*>(QStringLiteral("payGather_1")) != nullptr);
        // The tiles of the list shown before go a turn after the new list's are made.
        QTRY_VERIFY(b.view->findChild<QWidget*>(QStringLiteral("payGather_2")) == nullptr);
        for (int i = 0; i < 2; ++i) {
            auto* tile = b.view->findChild<QWidget*>(QStringLiteral("payTile_%1").arg(i));
            QVERIFY(tile != nullptr);
            bool named = false;
            for (QLabel* l : tile->findChildren<QLabel*>()) {
                named = named || !l->text().trimmed().isEmpty();
            }
            QVERIFY2(named, qPrintable(QStringLiteral("tile %1 is empty").arg(i)));
        }
    }

    // The keyboard reaches the cards, the tiles and Pay, and Enter presses them.
    void keyboard() {
        Buying b;
        auto* card = b.view->findChild<QWidget*>(QStringLiteral("productCard_1"));
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Return);
        QTRY_COMPARE(b.products.curProduct.get().id(), 1);
        auto* tile = b.view->findChild<QWidget*>(QStringLiteral("payTile_1"));
        QTRY_VERIFY(tile != nullptr);
        tile = b.view->findChild<QWidget*>(QStringLiteral("payTile_1"));
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Space);
        QTRY_COMPARE(b.products.curPayMethod.get(), types::ALI);
        QWidget* focused = nullptr;
        for (int i = 0; i < 20 && !(focused && focused->objectName() == "payButton"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focused = QApplication::focusWidget();
        }
        QVERIFY(focused != nullptr);
        QCOMPARE(focused->objectName(), QStringLiteral("payButton"));
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_COMPARE(b.scene.service.callCount(QStringLiteral("CreateOrder")), 1);
    }

    // Card vendor: the order is created as chosen and its checkout opens exactly; nothing
    // printed holds the secret or the URL.
    void payByCard() {
        Buying b;
        ConsoleCapture console;
        b.pay();
        const auto requests =
            b.scene.service.requests<api::CreateOrder::Request>(QStringLiteral("CreateOrder"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].product_id(), 2);
        QCOMPARE(requests[0].pay_method(), types::CARD);
        QCOMPARE(requests[0].order_vendor(), types::STRIPE);
        QCOMPARE(QString::fromStdString(requests[0].currency()), QStringLiteral("USD,discount"));
        QCOMPARE(requests[0].voucher_id(), 0);
        const types::Order order = b.orders().last();
        const QString secret = QString::fromStdString(order.payment_secret());
        QVERIFY(!secret.isEmpty());
        QCOMPARE(b.scene.plugins.urls.launched.size(), 1);
        QCOMPARE(b.scene.plugins.urls.launched[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("https://pay.zent.example/vipcheckout.html?amount=30.0"
                                "&currency=USD&lang=en&clientsecret=") +
                     secret + QStringLiteral("&url=orlim:windows"));
        QCOMPARE(b.storedOrderId(), QString::number(order.id()));
        QVERIFY(b.state().awaitingWebPayment.get());
        QCOMPARE(b.state().pendingOrderId(), std::optional<qint64>(order.id()));
        QVERIFY(!b.state().paying());
        for (const QString& line : console.lines()) {
            QVERIFY2(!line.contains(secret) && !line.contains(QLatin1String("clientsecret")) &&
                         !line.contains(QLatin1String("vipcheckout")),
                     "a printed line holds the checkout");
        }
    }

    // The selected voucher goes with the order only while the bar applies it: a store method
    // rejects it. A store method fails at once into the failure card: this platform has no store.
    void voucherAndStoreRoad() {
        Buying b;
        auto v = std::make_shared<Voucher>();
        v->id = 77;
        v->status = VoucherStatus::TOUSE;
        v->amount = 5;
        v->currency = QStringLiteral("USD");
        b.vouchers.selectedVoucher.set(v);
        QTRY_COMPARE(labelText(b.view, QStringLiteral("voucherText")),
                     QStringLiteral("  5.0 USD OFF"));
        b.pay();
        auto requests =
            b.scene.service.requests<api::CreateOrder::Request>(QStringLiteral("CreateOrder"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].voucher_id(), 77);

        closeCards();
        b.scene.service.state().setPayGathers({gather(types::OTHER, types::IAPGOOGLE)});
        b.products.initGetPaymentMethod();
        QTRY_COMPARE(b.products.curPayMethod.get(), types::IAPGOOGLE);
        QTRY_COMPARE(labelText(b.view, QStringLiteral("voucherText")),
                     QStringLiteral("This voucher cannot be used with the platform currently"));
        const int launchedBefore = int(b.scene.plugins.urls.launched.size());
        b.pay();
        requests =
            b.scene.service.requests<api::CreateOrder::Request>(QStringLiteral("CreateOrder"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].voucher_id(), 0);
        QTRY_VERIFY(qobject_cast<PurchaseFailureCard*>(openCard()) != nullptr);
        QCOMPARE(int(b.scene.plugins.urls.launched.size()), launchedBefore);
        QVERIFY(!b.state().awaitingWebPayment.get());
    }

    // The store road fails at once: no store was ever prepared here. The one store's failure
    // shows the failure card; the other's leaves the page as it was. Neither opens a browser or
    // waits for a payment.
    void storeRoad_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("card");
        QTest::newRow("Google") << int(types::IAPGOOGLE) << "IAP Subscript Product plan-b OrderId "
                                << true;
        QTest::newRow("Apple") << int(types::IAPAPPLE) << "IAP Purchase Product plan-b OrderId "
                               << false;
    }
    void storeRoad() {
        QFETCH(int, method);
        QFETCH(QString, line);
        QFETCH(bool, card);
        Buying b;
        auto offer = b.products.curProduct.get();
        offer.set_vendorid("plan-b");
        b.products.curProduct.set(offer);
        b.scene.service.state().setPayGathers(
            {gather(types::OTHER, static_cast<types::PayMethod>(method))});
        b.products.initGetPaymentMethod();
        QTRY_COMPARE(int(b.products.curPayMethod.get()), method);
        ConsoleCapture console;
        b.pay();
        QTRY_VERIFY(console.contains(
            QStringLiteral("IAP Controller Purchase Exception store purchases are not available")));
        QVERIFY(console.contains(line));
        QVERIFY(!b.state().paying());
        if (card) {
            QTRY_VERIFY(qobject_cast<PurchaseFailureCard*>(openCard()) != nullptr);
        } else {
            QApplication::processEvents();
            QVERIFY(openCard() == nullptr);
        }
        QVERIFY(b.scene.plugins.urls.launched.empty());
        QVERIFY(!b.state().awaitingWebPayment.get());
    }

    // A payment web page that saw the provider's return page leaves the finished flag: the next
    // subscription page clears it and confirms the purchase once, if it is on screen by then.
    void paymentPageFinished_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("on screen") << true;
        QTest::newRow("never shown") << false;
    }
    void paymentPageFinished() {
        QFETCH(bool, shown);
        Buying b;
        auto& orders = controller<OrderController>();
        orders.purchaseFinished = true;
        std::unique_ptr<VIPView> next(new VIPView(shown ? &b.window : nullptr));
        if (shown) {
            next->setGeometry(b.window.rect());
            next->show();
        }
        QVERIFY(!orders.purchaseFinished);
        if (shown) {
            QTRY_VERIFY(cardShows(QStringLiteral("Successful Purchase")));
            QVERIFY(cardShows(QStringLiteral("You have successfully purchased the package.")));
            QCOMPARE(testing_support::openCards().size(), 1);
        } else {
            QApplication::processEvents();
            QApplication::processEvents();
            QVERIFY(openCard() == nullptr);
        }
    }

    // Page 19 keeps its place: a white page whose close button leads to the subscription page.
    void paymentPageSlot() {
        Buying b;
        std::unique_ptr<QWidget> page(page_table::buildScreen(
            page_table::screenFor(PageIndex::payment, true, false), nullptr));
        auto* payment = qobject_cast<QivPaymentPage*>(page.get());
        QVERIFY(payment != nullptr);
        b.scene.home.pageIndex.set(PageIndex::payment);
        payment->closeButton()->click();
        QCOMPARE(b.scene.home.pageIndex.get(), int(PageIndex::vip));
    }

    // A pay page vendor: the order's own pay page opens.
    void payByPayPage() {
        Buying b;
        b.selectTile(1, types::ALI);
        b.pay();
        const types::Order order = b.orders().last();
        QCOMPARE(b.scene.plugins.urls.launched.size(), 1);
        QCOMPARE(b.scene.plugins.urls.launched[0].toString(QUrl::FullyEncoded),
                 QString::fromStdString(order.pay_url()));
        QVERIFY(b.state().awaitingWebPayment.get());
    }

    // A pay page that is no absolute http(s) address, or a launcher that opens nothing, fails
    // the purchase: "Failed Purchase", nothing opened, nothing awaited.
    void payPageRejected_data() {
        QTest::addColumn<QString>("payUrl");
        QTest::addColumn<bool>("launchFails");
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("own scheme") << "orlim:windows" << false;
        QTest::newRow("relative") << "/checkout?order=1" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("launcher fails") << "https://pay.example/x" << true;
    }
    void payPageRejected() {
        QFETCH(QString, payUrl);
        QFETCH(bool, launchFails);
        Buying b;
        b.scene.service.state().setPayUrl(payUrl.toStdString());
        b.scene.plugins.urls.launchFails = launchFails;
        b.selectTile(1, types::ALI);
        ConsoleCapture console;
        b.pay();
        QVERIFY(b.scene.plugins.urls.launched.isEmpty());
        QVERIFY(!b.state().awaitingWebPayment.get());
        QVERIFY(!b.state().pendingOrderId());
        QVERIFY(!b.state().paying());
        QVERIFY(console.contains(QStringLiteral("Unforeseen error: ")));
        for (const QString& line : console.lines()) {
            QVERIFY(!line.contains(payUrl) || payUrl.size() < 9);
        }
        b.focus();
        QApplication::processEvents();
        QCOMPARE(b.state().checksStarted(), 0);
    }

    // Without a user Pay leads to sign-in, as a guest to registration; no order either way.
    void payWithoutAccount_data() {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<int>("page");
        QTest::newRow("signed out") << false << int(PageIndex::account);
        QTest::newRow("guest") << true << int(PageIndex::register_);
    }
    void payWithoutAccount() {
        QFETCH(bool, guest);
        types::User g = user(types::COMBO_A, 0, types::DEFAULT);
        g.set_state(types::INITED);
        Buying b(guest ? std::optional<types::User>(g) : std::nullopt);
        if (!guest) {
            b.scene.service.state().setCurrentUser(QString());
            QTRY_VERIFY(b.scene.users.user.get().user_id().empty());
        }
        QTRY_VERIFY(b.payButton() != nullptr);
        b.payButton()->click();
        QFETCH(int, page);
        QTRY_COMPARE(b.scene.home.pageIndex.get(), page);
        QCOMPARE(b.scene.service.callCount(QStringLiteral("CreateOrder")), 0);
        QVERIFY(b.view->findChild<QWidget*>(QStringLiteral("voucherBar")) == nullptr);
    }

    // Pending, then failed lookups, then completed: one success card, one refresh, and no
    // further lookups once it is confirmed.
    void completionCheck() {
        Buying b;
        b.pay();
        const qint64 id = b.orders().last().id();
        b.focus();
        QTRY_COMPARE(b.scene.service.callCount(QStringLiteral("GetOrder")), 1);
        QTRY_VERIFY(b.state().checksStarted() == 1 && !b.state().checking());
        QApplication::processEvents();
        QVERIFY(openCard() == nullptr);
        QVERIFY(b.state().awaitingWebPayment.get());

        b.scene.service.failNext(QStringLiteral("GetOrder"), 14, QStringLiteral("unavailable"));
        QTRY_VERIFY(!QivDialog::isDialogShowing);
        b.focus();
        QTRY_VERIFY(b.state().checksStarted() == 2 && !b.state().checking());
        QApplication::processEvents();
        QVERIFY(b.state().awaitingWebPayment.get());

        QVERIFY(b.scene.service.state().completeOrder(id));
        const int usersBefore = b.scene.service.callCount(QStringLiteral("GetUser"));
        QTRY_VERIFY(!QivDialog::isDialogShowing);
        QTRY_VERIFY(b.state().checksStarted() == 2 && !b.state().checking());
        // The user is fetched again 5 s after the purchase by the app's clock, not a moment
        // before.
        b.scene.clock.drivePauses();
        const int timersBefore = b.scene.clock.timersWaiting();
        b.focus();
        QTRY_VERIFY(cardShows(QStringLiteral("Successful Purchase")));
        QVERIFY(cardShows(QStringLiteral("You have successfully purchased the package.")));
        QVERIFY(!b.state().awaitingWebPayment.get());
        QCOMPARE(b.scene.clock.timersWaiting(), timersBefore + 1);
        b.scene.clock.advance(4999);
        QVERIFY(turn());
        QCOMPARE(b.scene.clock.timersWaiting(), timersBefore + 1);
        b.scene.clock.advance(1);
        QVERIFY(turn());
        QCOMPARE(b.scene.clock.timersWaiting(), timersBefore);
        QTRY_VERIFY(b.scene.service.callCount(QStringLiteral("GetUser")) > usersBefore);
        // The VIP time the person sees has grown by the plan.
        QTRY_VERIFY(b.scene.users.user.get().expire_time() > kNow + 30 * 86400 + 80 * 86400);
        closeCards();
        b.focus();
        QApplication::processEvents();
        QCOMPARE(b.state().checksStarted(), 3);
    }

    // Two focus events at once start one lookup, and its COMPLETED answer one card.
    void twoFocusEventsAtOnce() {
        Buying b;
        b.pay();
        QVERIFY(b.scene.service.state().completeOrder(b.orders().last().id()));
        b.scene.service.hold(QStringLiteral("GetOrder"));
        b.focus();
        b.focus();
        QApplication::processEvents();
        QCOMPARE(b.state().checksStarted(), 1);
        b.scene.service.release(QStringLiteral("GetOrder"));
        QTRY_VERIFY(cardShows(QStringLiteral("Successful Purchase")));
        QCOMPARE(b.scene.service.callCount(QStringLiteral("GetOrder")), 1);
        b.focus();
        QApplication::processEvents();
        QCOMPARE(b.state().checksStarted(), 1);
    }

    // An order id above 2^53 is stored and looked up exactly.
    void bigOrderId() {
        Buying b;
        b.scene.service.state().setNextOrderId(kBigId);
        b.pay();
        QCOMPARE(b.storedOrderId(), QStringLiteral("9007199254740993"));
        QVERIFY(b.scene.service.state().completeOrder(kBigId));
        b.focus();
        QTRY_VERIFY(cardShows(QStringLiteral("Successful Purchase")));
        const auto asked =
            b.scene.service.requests<api::GetOrder::Request>(QStringLiteral("GetOrder"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].order_id(), kBigId);
    }

    // The failure card of a failed store purchase: its cross and Try Again lead home, Escape
    // back to this page.
    void failureCardLeavesBy_data() {
        QTest::addColumn<QString>("leaveBy");
        QTest::addColumn<int>("page");
        QTest::newRow("Escape") << "escape" << int(PageIndex::vip);
        QTest::newRow("Try Again") << "tryAgainButton" << int(PageIndex::home);
        QTest::newRow("cross") << "closeButton" << int(PageIndex::home);
    }
    void failureCardLeavesBy() {
        QFETCH(QString, leaveBy);
        Buying b;
        b.scene.service.state().setPayGathers({gather(types::OTHER, types::IAPGOOGLE)});
        b.products.initGetPaymentMethod();
        QTRY_COMPARE(b.products.curPayMethod.get(), types::IAPGOOGLE);
        b.scene.home.pageIndex.set(PageIndex::vip);
        b.pay();
        QTRY_VERIFY(qobject_cast<PurchaseFailureCard*>(openCard()) != nullptr);
        QVERIFY(cardShows(QStringLiteral("Purchase Unsuccessful")));
        auto* card = static_cast<PurchaseFailureCard*>(openCard());
        // A card inside the page's window, not a window of its own, with the keyboard.
        QVERIFY(!card->isWindow());
        QCOMPARE(card->window(), &b.window);
        QTRY_COMPARE(b.window.focusWidget(), card->findChild<QPushButton*>("tryAgainButton"));
        if (leaveBy == QLatin1String("escape")) {
            b.scene.home.pageIndex.set(PageIndex::selector);
            QTest::keyClick(card, Qt::Key_Escape);
        } else {
            card->findChild<QPushButton*>(leaveBy)->click();
        }
        QTRY_VERIFY(openCard() == nullptr);
        QFETCH(int, page);
        QTRY_COMPARE(b.scene.home.pageIndex.get(), page);
    }

    // The page waits for the order it handed to the browser itself: "orderID" is stored for the
    // record, and whatever stands there later (nothing, no number, another order) changes
    // nothing of the check.
    void theWaitKeepsItsOwnOrder_data() {
        QTest::addColumn<QString>("stored");  // "<none>": removed
        QTest::newRow("removed") << "<none>";
        QTest::newRow("not a number") << "12ab";
        QTest::newRow("another order") << "880999";
    }
    void theWaitKeepsItsOwnOrder() {
        QFETCH(QString, stored);
        Buying b;
        b.pay();
        const qint64 id = b.orders().last().id();
        QCOMPARE(b.storedOrderId(), QString::number(id));
        PrefsStore* prefs = AppContext::current().prefs();
        if (stored == QLatin1String("<none>")) {
            prefs->remove(QStringLiteral("orderID"));
        } else {
            prefs->setString(QStringLiteral("orderID"), stored);
        }
        QVERIFY(b.scene.service.state().completeOrder(id));
        ConsoleCapture console;
        b.focus();
        QTRY_VERIFY(cardShows(QStringLiteral("Successful Purchase")));
        const auto asked =
            b.scene.service.requests<api::GetOrder::Request>(QStringLiteral("GetOrder"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].order_id(), id);
        QVERIFY(!console.contains(QStringLiteral("purchase fail error")));
    }

    // One press, one order: a second press on Pay (a double click 60 ms apart, the service
    // answering at once) while the first one's order is created, handed over or waited for does
    // nothing. The wait ends when the order is paid or has ended unpaid; Pay answers again then.
    void onePressOneOrder_data() {
        QTest::addColumn<int>("end");  // how the first order ends
        QTest::newRow("paid") << int(types::COMPLETED);
        QTest::newRow("cancelled") << int(types::CANCEL);
        QTest::newRow("timed out") << int(types::TIMEOUT);
    }
    void onePressOneOrder() {
        QFETCH(int, end);
        Buying b;
        QPushButton* pay = b.payButton();
        QTest::mouseClick(pay, Qt::LeftButton);
        QTest::mouseDClick(pay, Qt::LeftButton);
        QTRY_VERIFY(b.state().awaitingWebPayment.get());
        // A press that started a flow would be creating its order by now (Pay runs up to its
        // request at once).
        QTest::mouseClick(b.payButton(), Qt::LeftButton);
        QVERIFY(!b.state().paying());
        QApplication::processEvents();
        QCOMPARE(b.scene.service.callCount(QStringLiteral("CreateOrder")), 1);
        QCOMPARE(b.scene.plugins.urls.launched.size(), 1);

        // The order ends: the next focus sees it, and the next press makes a new order.
        const qint64 id = b.orders().last().id();
        if (end == types::COMPLETED) {
            QVERIFY(b.scene.service.state().completeOrder(id));
        } else {
            QVERIFY(b.scene.service.state().endOrderUnpaid(id, types::OrderState(end)));
        }
        b.focus();
        QTRY_VERIFY(!b.state().awaitingWebPayment.get());
        QCOMPARE(cardShows(QStringLiteral("Successful Purchase")), end == types::COMPLETED);
        closeCards();
        b.pay();
        QCOMPARE(b.scene.service.callCount(QStringLiteral("CreateOrder")), 2);
        QTRY_VERIFY(b.state().awaitingWebPayment.get());
    }

    // A voucher the user cannot use now, selected by a tap on its card: the bar says it does
    // not apply, the total stays at the full price and the order goes without it.
    void unusableVoucherIsNeverSent_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("new") << int(VoucherStatus::UNCLAIMED);
        QTest::newRow("used") << int(VoucherStatus::USED);
        QTest::newRow("expired") << int(VoucherStatus::EXPIRED);
        QTest::newRow("coming") << int(VoucherStatus::COMING);
    }
    void unusableVoucherIsNeverSent() {
        QFETCH(int, status);
        Buying b;
        auto v = std::make_shared<Voucher>();
        v->id = 78;
        v->status = static_cast<VoucherStatus>(status);
        v->amount = 5;
        v->currency = QStringLiteral("USD");
        types::Price price;
        price.set_currency("USD");
        price.set_amount(5);
        v->prices << price;
        b.vouchers.selectedVoucher.set(v);
        QTRY_COMPARE(labelText(b.view, QStringLiteral("voucherText")),
                     S::current().voucherRejectDesc());
        QCOMPARE(labelText(b.view, QStringLiteral("totalText")), QStringLiteral("Pay $30.00 USD"));
        QVERIFY(!b.state().voucherApplied());
        b.pay();
        const auto requests =
            b.scene.service.requests<api::CreateOrder::Request>(QStringLiteral("CreateOrder"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].voucher_id(), 0);
    }

    // The desktop's real opener: xdg-open without a browser prints the link on its standard
    // error and exits 3. Nothing it prints reaches this process's output unmasked, and the
    // purchase fails ("Failed Purchase", nothing pending).
    void aFailingOpenerFailsThePurchaseWithoutTheSecret() {
        Buying b;
        host::QtUrlLauncher launcher;
        b.scene.plugins.registry.add<engine::UrlLauncher>(QStringLiteral("url_launcher"),
                                                          &launcher);
        testing_support::StandInOpener opener(3);
        ConsoleCapture console;
        static QStringList* heard = nullptr;
        QStringList warnings;
        heard = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { *heard << m; });
        testing_support::StderrCapture stderrCapture;
        QPushButton* pay = b.payButton();
        pay->click();
        const bool failed =
            waitUntil([&] { return b.scene.shownToast() == "Failed Purchase"; }, 10000);
        stderrCapture.restore();
        qInstallMessageHandler(previous);
        const QString printed =
            stderrCapture.text() + console.lines().join(u'\n') + warnings.join(u'\n');
        QVERIFY2(failed, qPrintable(printed));
        const types::Order order = b.orders().last();
        const QString secret = QString::fromStdString(order.payment_secret());
        QVERIFY(!secret.isEmpty());
        QCOMPARE(opener.opened().size(), 1);
        QVERIFY(opener.opened().first().contains(secret));
        QVERIFY2(!printed.contains(secret) && !printed.contains(QLatin1String("clientsecret")),
                 qPrintable(printed));
        QVERIFY2(printed.contains(QLatin1String("no method available for opening '<link>'")),
                 qPrintable(printed));
        QVERIFY(!b.state().awaitingWebPayment.get());
        QVERIFY(!b.state().pendingOrderId());
        QVERIFY(!b.state().paying());
        QVERIFY(console.contains(QStringLiteral("Unforeseen error: no browser could open")));
    }

    // One observable changes: the parts it does not feed keep their widgets, the keyboard stays
    // on the focused tile and the page where it was scrolled; the part it feeds shows the change.
    // Nothing draws the whole page again.
    void partsKeepTheirWidgets_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("cardsKept");
        QTest::addColumn<bool>("summaryKept");  // the order summary with its Pay button
        QTest::addColumn<bool>("redrawn");      // some part is redrawn at all
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("voucher selected") << "voucher" << true << true << true << "voucherText"
                                          << "  5.0 USD OFF";
        QTest::newRow("user's level") << "level" << true << true << true << "totalText"
                                      << "Pay $30.00 USD";
        QTest::newRow("product chosen") << "product" << true << true << true << "summaryPrice"
                                        << "$12.00 USD";
        QTest::newRow("payment method") << "method" << true << false << true << "totalText"
                                        << "Pay $30.00 USDT";
        QTest::newRow("countdown clock") << "clock" << true << true << false << "countdown3"
                                         << "59";
        QTest::newRow("system language") << "language" << false << true << true << "summaryPrice"
                                         << "¥210.00 RMB";
        QTest::newRow("voucher counts") << "counts" << true << true << false << "totalText"
                                        << "Pay $30.00 USD";
        QTest::newRow("web payment awaited") << "awaiting" << true << true << false << "totalText"
                                             << "Pay $30.00 USD";
    }
    void partsKeepTheirWidgets() {
        QFETCH(QString, change);
        QFETCH(bool, cardsKept);
        QFETCH(bool, summaryKept);
        QFETCH(bool, redrawn);
        Buying b;
        settled(b);
        b.products.now.set(b.scene.clock.now());
        // Low enough that the page scrolls.
        b.window.resize(720, 420);
        auto* scroll = b.view->findChild<QScrollArea*>(QStringLiteral("vipScroll"));
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 100);
        scroll->verticalScrollBar()->setValue(80);
        const auto named = [&](const QString& prefix) {
            QList<QWidget*> found;
            for (auto* tile : b.view->findChildren<ActivatableTile*>()) {
                if (tile->objectName().startsWith(prefix)) {
                    found << tile;
                }
            }
            return found;
        };
        const QList<QWidget*> cards = named(QStringLiteral("productCard_"));
        const QList<QWidget*> tiles = named(QStringLiteral("payTile_"));
        QCOMPARE(cards.size(), 3);
        QCOMPARE(tiles.size(), 3);
        QWidget* summary = b.view->findChild<QWidget*>(QStringLiteral("orderSummary"));
        QPushButton* pay = b.payButton();
        QVERIFY(summary != nullptr && pay != nullptr);
        tiles[0]->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), tiles[0]);
        QApplication::processEvents();
        const VIPView::Redraws before = b.view->redraws();

        if (change == QLatin1String("voucher")) {
            auto v = std::make_shared<Voucher>();
            v->id = 77;
            v->status = VoucherStatus::TOUSE;
            v->amount = 5;
            v->currency = QStringLiteral("USD");
            b.vouchers.selectedVoucher.set(v);
        } else if (change == QLatin1String("level")) {
            types::User u = b.scene.users.user.get();
            u.set_product_level(types::COMBO_C);
            b.scene.users.user.set(u);
        } else if (change == QLatin1String("product")) {
            b.products.chooseProduct(b.products.cachedProducts[0]);
        } else if (change == QLatin1String("method")) {
            b.products.chooseGather(b.products.payGathers.get()[2]);
            b.products.expandTiles({false, false, true});
        } else if (change == QLatin1String("clock")) {
            b.scene.clock.advance(6'000);
            b.products.now.set(b.scene.clock.now());
        } else if (change == QLatin1String("language")) {
            useLanguage(QStringLiteral("zh_CN"));
        } else if (change == QLatin1String("counts")) {
            b.vouchers.unclaimedOrUsableCount.set(3);
            b.vouchers.unclaimedCount.set(2);
        } else if (change == QLatin1String("awaiting")) {
            b.state().awaitingWebPayment.set(true);
        }
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QTRY_COMPARE(labelText(b.view, label), shown);
        QApplication::processEvents();
        QApplication::processEvents();

        const VIPView::Redraws& after = b.view->redraws();
        QCOMPARE(after.all, before.all);
        const bool anyRedraw =
            after.banner != before.banner || after.cards != before.cards ||
            after.cardSelection != before.cardSelection || after.tiles != before.tiles ||
            after.tileSelection != before.tileSelection || after.summary != before.summary;
        QCOMPARE(anyRedraw, redrawn);
        QCOMPARE(named(QStringLiteral("payTile_")), tiles);
        QCOMPARE(named(QStringLiteral("productCard_")) == cards, cardsKept);
        QCOMPARE(b.view->findChild<QWidget*>(QStringLiteral("orderSummary")) == summary,
                 summaryKept);
        QCOMPARE(b.payButton() == pay, summaryKept);
        QCOMPARE(QApplication::focusWidget(), tiles[0]);
        QCOMPARE(scroll->verticalScrollBar()->value(), 80);
    }

    // A card made anew (the card currency follows the system language) takes the keyboard back
    // where it was; the choice of another product recolours the cards in place.
    void cardsKeepTheKeyboard() {
        Buying b;
        settled(b);
        auto* card = b.view->findChild<QWidget*>(QStringLiteral("productCard_1"));
        card->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), card);
        useLanguage(QStringLiteral("zh_CN"));
        QTRY_COMPARE(labelText(b.view->findChild<QWidget*>(QStringLiteral("productCard_2")),
                               QStringLiteral("price")),
                     QStringLiteral("RMB 210.00"));
        auto* again = b.view->findChild<QWidget*>(QStringLiteral("productCard_1"));
        QVERIFY(again != card);
        QCOMPARE(QApplication::focusWidget(), again);

        const int cardsBefore = b.view->redraws().cards;
        QTest::keyClick(again, Qt::Key_Return);
        QTRY_COMPARE(b.products.curProduct.get().id(), 1);
        QTRY_COMPARE(labelText(b.view, QStringLiteral("summaryPrice")),
                     QStringLiteral("¥84.00 RMB"));
        QCOMPARE(b.view->redraws().cards, cardsBefore);
        QCOMPARE(b.view->findChild<QWidget*>(QStringLiteral("productCard_1")), again);
        QCOMPARE(QApplication::focusWidget(), again);
    }

    // The summary moves with the selected method, and the keyboard that was on its Pay button
    // moves with it.
    void payKeepsTheKeyboardWhenTheSummaryMoves() {
        Buying b;
        settled(b);
        QPushButton* pay = b.payButton();
        pay->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), pay);
        b.products.chooseGather(b.products.payGathers.get()[2]);
        b.products.expandTiles({false, false, true});
        QTRY_VERIFY(b.view->findChild<QWidget*>(QStringLiteral("payGather_2"))
                        ->findChild<QPushButton*>(QStringLiteral("payButton")) != nullptr);
        QCOMPARE(QApplication::focusWidget(), b.payButton());
        QCOMPARE(labelText(b.view, QStringLiteral("totalText")), QStringLiteral("Pay $30.00 USDT"));
    }

    // The page's rebuilds set nothing off: the promotion is judged and the countdown's clock
    // started by the page's reactions, once, however often the page is redrawn.
    void redrawsSetNothingOff() {
        Buying b;
        settled(b);
        QVERIFY(b.products.isPromotion.get());
        int promotionWrites = 0;
        connect(&b.products.isPromotion, &ObservableBase::changed, b.view,
                [&] { ++promotionWrites; });
        connect(&b.products.promotionEnd, &ObservableBase::changed, b.view,
                [&] { ++promotionWrites; });
        const int all = b.view->redraws().all;
        controller<SystemController>().isDark.set(true);
        QTRY_COMPARE(b.view->redraws().all, all + 1);
        controller<SystemController>().isDark.set(false);
        QTRY_COMPARE(b.view->redraws().all, all + 2);
        b.selectTile(1, types::ALI);
        QTRY_VERIFY(b.view->findChild<QWidget*>(QStringLiteral("payGather_1"))
                        ->findChild<QWidget*>(QStringLiteral("orderSummary")) != nullptr);
        QApplication::processEvents();
        QCOMPARE(promotionWrites, 0);
        // The banner still counts down: the clock runs without the page asking for it.
        QVERIFY(b.view->findChild<QWidget*>(QStringLiteral("limitedOffer")) != nullptr);
        const QString seconds = labelText(b.view, QStringLiteral("countdown3"));
        b.scene.clock.advance(1'000);
        QTRY_VERIFY(labelText(b.view, QStringLiteral("countdown3")) != seconds);
    }

    // Two thousand plans: the page makes only the cards near the view, the others as they are
    // scrolled to, Tab goes on from card to card in the order shown, and nothing printed lists
    // them.
    void thousandsOfProducts() {
        AppScene scene{{.window = QSize(720, 900)}};
        scene.service.state().setProducts(devservice::demo::products(kNow, 2000));
        scene.service.state().setPayGathers({gather(types::STRIPE, types::CARD)});
        scene.startMirrors();
        scene.signIn(user(types::COMBO_B, kNow + 30 * 86400));
        testing_support::ConsoleCapture console;
        auto* view = scene.window.place<VIPView>();
        QVERIFY(scene.window.showOnScreen());
        ProductController& products = controller<ProductController>();
        QVERIFY(waitUntil([&] {
            return products.productsLoaded.get() &&
                   view->findChild<QWidget*>(QStringLiteral("productCard_2000")) != nullptr;
        }));
        QCoreApplication::processEvents();
        testing_support::checkPrintedBriefly(console.lines());
        if (QTest::currentTestFailed()) {
            return;
        }
        // The demo's trial, priced 0, is left out; the service's last plan comes first.
        testing_support::checkLongList(view, 1999);
        auto* column = view->findChild<LazyColumn*>();
        QCOMPARE(column->row(0)->objectName(), QStringLiteral("productCard_2000"));
        QCOMPARE(column->row(1998)->objectName(), QStringLiteral("productCard_1"));
    }
};

ZENT_TEST_MAIN(VipPageTest)
#include "test_vip_page.moc"
