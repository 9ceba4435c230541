// Products, prices, the limited-time discount and the order calls against the stand-in service.
#include "app/pages/controllers/order_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "tests/state_user/builders.h"
#include "tests/state_user/scene.h"

using namespace std::chrono_literals;
using state_user_testing::product;
using state_user_testing::Scene;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::waitUntil;
using vuraze::types::Product;

Q_DECLARE_METATYPE(vuraze::types::Product)

namespace {

// The ids keep the list's order, so comparing them checks the order of the products as well.
QList<int> ids(const QList<Product>& list) {
    QList<int> out;
    for (const Product& p : list) {
        out << p.id();
    }
    return out;
}

// The methods keep their order, which matters because the first one becomes the selected method.
// An empty list makes a gather without any method.
vuraze::types::PayGather gather(vuraze::types::OrderVendor vendor,
                                std::vector<vuraze::types::PayMethod> methods) {
    vuraze::types::PayGather g;
    g.set_order_vendor(vendor);
    for (auto m : methods) {
        g.add_pay_methods(m);
    }
    return g;
}

}  // namespace

class PurchaseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;
    // Both pointers are borrowed, not owned: init() looks them up once the scene stands, and they
    // are cleared before the scene goes.
    ProductController* products = nullptr;
    OrderController* orders = nullptr;

private slots:
    // Qt Test calls this before each test function and each data row, so no products, toasts or
    // call counts carry over from one to the next.
    void init() {
        scene = std::make_unique<Scene>();
        products = &controller<ProductController>();
        orders = &controller<OrderController>();
    }
    void cleanup() {
        products = nullptr;
        orders = nullptr;
        scene.reset();
    }

    // ---- the product list ----

    // Free products are dropped; the request asks in "ZHS" for every unit; the answer is
    // cached.
    void productListKeepsWhatCanBeSold() {
        ConsoleCapture console;
        // Product 3 has a price of 5 beside its price of 0 and is still dropped, so having one
        // real price is not enough to be kept.
        scene->state().setProducts({product(1, vuraze::types::MONTH, 1, {30}),
                                    product(3, vuraze::types::WEEK, 1, {0, 5}),
                                    product(4, vuraze::types::WEEK, 1, {9.9})});
        const QList<Product> list = runTask(products->getProducts());
        QCOMPARE(ids(list), (QList<int>{1, 4}));
        QCOMPARE(ids(products->cachedProducts), (QList<int>{1, 4}));
        QVERIFY(console.contains(QStringLiteral("Init Get Products")));
        QVERIFY(console.contains(QStringLiteral("Get Products Successfully")));
        const auto requests =
            scene->service().requests<vuraze::services::app_local::GetProducts_Request>(
                "GetProducts");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].language(), "ZHS");
        QCOMPARE(requests[0].product_unit(), vuraze::services::app_local::All);
        QCOMPARE(requests[0].product_type(), vuraze::types::BASE);  // unset on the desktop

        // The same list comes back while the service's count stays at 1, so this second call was
        // answered from the cache.
        QCOMPARE(ids(runTask(products->getProducts())), (QList<int>{1, 4}));
        QCOMPARE(scene->service().callCount("GetProducts"), 1);
    }

    // A product without any price makes the whole reply a failed attempt: nothing of it is
    // kept, it is reported after the pause, and the next call asks again.
    void aProductWithoutAPriceFailsTheWholeReply() {
        ConsoleCapture console;
        // Product 2 has no price entry at all, which differs from the price of 0 in the test
        // above: that drops one product, this spoils the reply. Product 1 could be sold and is
        // lost with it.
        scene->state().setProducts(
            {product(1, vuraze::types::MONTH, 1, {30}), product(2, vuraze::types::MONTH, 3, {})});
        // Has to come before the request, so that the 3 s pause after the failure runs on the
        // scene's clock.
        scene->clock().drivePauses();
        products->initGetProduct();
        QVERIFY(testing_support::passPause(scene->clock(), 3000ms));
        // The flag goes up after a failure too: it says that the attempt is over, not that there
        // are products.
        QTRY_VERIFY(products->productsLoaded.get());
        QVERIFY(products->products.get().isEmpty());
        QVERIFY(products->cachedProducts.isEmpty());
        QVERIFY(console.contains(
            QStringLiteral("initProduct: exception: the reply's product 2 has no price, stack: ")));
        scene->state().setProducts({product(1, vuraze::types::MONTH, 1, {30})});
        QCOMPARE(ids(runTask(products->getProducts())), (QList<int>{1}));
        // The failed reply left the cache empty, so the call above went to the service again,
        // which makes two.
        QCOMPARE(scene->service().callCount("GetProducts"), 2);
    }

    void anEmptyAnswerOnlyMarksTheListLoaded() {
        ConsoleCapture console;
        scene->state().setProducts({});
        // Product 9 is put in beforehand as a marker: if the empty answer were stored, it would be
        // gone.
        products->products.set({product(9, vuraze::types::MONTH, 1, {1})});
        products->initGetProduct();
        QVERIFY(waitUntil([&] { return products->productsLoaded.get(); }));
        QCOMPARE(ids(products->products.get()), (QList<int>{9}));
        QVERIFY(console.contains(QStringLiteral("Get Product is Empty")));
    }

    void aFailedRequestIsReportedAfterItsPause() {
        ConsoleCapture console;
        scene->service().failNext("GetProducts", 14, QStringLiteral("down"));
        scene->clock().drivePauses();
        bool done = false;
        // Starts with one product in it, so an empty list at the end proves that the call's answer
        // was assigned.
        QList<Product> list{Product()};
        // The lambda captures by reference, so it and these locals must live until the task ends;
        // the wait for done below sees to that.
        auto get = [&]() -> QCoro::Task<> {
            list = co_await products->getProducts();
            done = true;
        };
        detach(get(), QStringLiteral("getProducts"));
        // Reported after a pause of 3 s.
        QVERIFY(testing_support::passPause(scene->clock(), 2999ms));
        // Gives the task a chance to run at 2999 ms; without this a report that came too early
        // could go unnoticed.
        QCoreApplication::processEvents();
        QVERIFY(!console.contains(QStringLiteral("initProduct: exception")));
        // This last millisecond completes the 3000 ms, and the report and the empty answer follow.
        scene->clock().advance(1);
        QTRY_VERIFY(done);
        QVERIFY(list.isEmpty());
        QVERIFY(console.contains(QStringLiteral(
            "initProduct: exception: gRPC Error (code: 14, codeName: UNAVAILABLE, message: down)"
            ", stack: ")));
    }

    // A request cut short because the app ends is reported at once: its task does not hold the
    // closing program for the pause.
    void aRequestCutByTheEndIsReportedWithoutAPause() {
        ConsoleCapture console;
        scene->service().hold("GetProducts");
        // Everything the task uses lives in its frame: it may outlive the test.
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies parameters into its frame, while captures stay in the lambda object and go with
        // it.
        auto get = [](ProductController* controller, std::shared_ptr<bool> ended) -> QCoro::Task<> {
            co_await controller->getProducts();
            *ended = true;
        };
        detach(get(products, done), QStringLiteral("getProducts"));
        // The request must have reached the service, which holds it, before the scene goes;
        // otherwise no running call would be cut.
        QVERIFY(scene->waitForCalls("GetProducts", 1));
        // The pointers are dropped before the scene they were looked up in. cleanup() runs
        // afterwards as well and finds everything empty, which does no harm.
        products = nullptr;
        orders = nullptr;
        scene.reset();
        // The limit of 1500 ms is half the usual pause of 3 s, so a task that sat out the pause
        // would fail here.
        QVERIFY(waitUntil([&] { return *done; }, 1500));
        QVERIFY(console.contains(QStringLiteral("initProduct: exception")));
    }

    void defaultSelection_data() {
        QTest::addColumn<QList<Product>>("first");
        QTest::addColumn<QList<Product>>("second");
        QTest::addColumn<int>("selected");
        const Product a = product(1, vuraze::types::MONTH, 1, {10});
        const Product b = product(2, vuraze::types::MONTH, 3, {25}, {{"default", "1"}});
        const Product c = product(3, vuraze::types::YEAR, 1, {90});
        const Product c1 = product(3, vuraze::types::YEAR, 1, {90}, {{"default", "1"}});
        QTest::newRow("the marked product") << QList<Product>{a, b, c} << QList<Product>{} << 2;
        // First means first in the answer, not the lowest id: the list holds 3 and then 1, and 3
        // is selected.
        QTest::newRow("no mark: the first") << QList<Product>{c, a} << QList<Product>{} << 3;
        QTest::newRow("a later mark keeps the earlier choice")
            << QList<Product>{a, b, c} << QList<Product>{a, b, c1} << 2;
        // With nothing selected the current product is a default one, whose id is 0.
        QTest::newRow("an empty answer selects nothing")
            << QList<Product>{} << QList<Product>{} << 0;
    }
    void defaultSelection() {
        QFETCH(QList<Product>, first);
        QFETCH(QList<Product>, second);
        QFETCH(int, selected);
        products->applyProducts(first);
        // The second answer must leave the choice made by the first in place. In the rows where it
        // is empty, this also shows that an empty answer does not clear the selection.
        products->applyProducts(second);
        QCOMPARE(products->curProduct.get().id(), selected);
        QVERIFY(products->productsLoaded.get());
    }

    void paymentGathers() {
        using namespace vuraze::types;
        scene->state().setPayGathers(
            {gather(STRIPE, {CARD, PAYPAL}), gather(OTHER, {ALI}), gather(OTHER, {IAPGOOGLE})});
        products->initGetPaymentMethod();
        QVERIFY(waitUntil([&] { return products->paymentMethodsLoaded.get(); }));
        QCOMPARE(products->payGathers.get().size(), 3);  // store methods are passed on too
        // The selection is the first method of the first gather, together with that gather's
        // vendor: CARD of STRIPE, not PAYPAL or ALI.
        QCOMPARE(products->curPayMethod.get(), CARD);
        QCOMPARE(products->curOrderVendor.get(), STRIPE);
        const auto requests =
            scene->service().requests<vuraze::services::app_local::GetPaymentMethods_Request>(
                "GetPaymentMethods");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].maxmethodnumber(), 9);

        // A first gather without any method changes nothing.
        products->curPayMethod.set(ALI);
        // The second gather does have a method, but it is not used in place of the first: ALI
        // stays selected and the list keeps its 3 gathers instead of these 2.
        products->applyPayGathers({gather(CRYPTOMUS, {}), gather(OTHER, {WECHAT})});
        QCOMPARE(products->curPayMethod.get(), ALI);
        QCOMPARE(products->payGathers.get().size(), 3);

        // Gathers without a tile (a method the page cannot name) are left out; the first one
        // with a tile is selected. With none left, nothing changes.
        QVERIFY(products->applyPayGathers(
            {gather(V_PAYPAL, {PAYPAL}), gather(STRIPE, {CARD}), gather(OTHER, {APPLE})}));
        // Of the three gathers given, V_PAYPAL with PAYPAL and OTHER with APPLE go, and STRIPE
        // with CARD stays.
        QCOMPARE(products->payGathers.get().size(), 1);
        QCOMPARE(products->curPayMethod.get(), CARD);
        QCOMPARE(products->curOrderVendor.get(), STRIPE);
        // The false tells the caller that nothing was taken over; the one gather from before is
        // still there.
        QVERIFY(!products->applyPayGathers({gather(V_PAYPAL, {PAYPAL})}));
        QCOMPARE(products->payGathers.get().size(), 1);

        // A failed request is answered with an empty list, so the caller has no exception to
        // handle.
        scene->service().failNext("GetPaymentMethods", 13, QStringLiteral("broken"));
        QVERIFY(runTask(orders->getPaymentMethod()).isEmpty());
    }

    void planTexts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Product>("product");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 month") << "en" << product(1, vuraze::types::MONTH, 1, {}) << "1 Month";
        QTest::newRow("3 months") << "en" << product(1, vuraze::types::MONTH, 3, {}) << "3 Months";
        QTest::newRow("2 weeks") << "en" << product(1, vuraze::types::WEEK, 2, {}) << "2 Weeks";
        QTest::newRow("7 days") << "en" << product(1, vuraze::types::DAY, 7, {}) << "7 Days";
        // The blank after the number stays even though no word follows it.
        QTest::newRow("a year has no unit word")
            << "en" << product(1, vuraze::types::YEAR, 1, {}) << "1 ";
        // {month} stands for the month word of the loaded language. The test fills it in after
        // loading Chinese, so the row does not have to spell it out.
        QTest::newRow("Chinese: no plural")
            << "zh" << product(1, vuraze::types::MONTH, 3, {}) << "3 {month}";
    }
    void planTexts() {
        QFETCH(QString, locale);
        QFETCH(Product, product);
        QFETCH(QString, text);
        const S& s = S::load(locale == "en" ? AppLocale::fromSubtags("en", std::nullopt, "US")
                                            : AppLocale::fromSubtags("zh", std::nullopt, "CN"));
        text.replace("{month}", s.PriceMonthB());
        QCOMPARE(products->getCurPlanItem(nullptr, product), text);
        // Other tests read the current strings without choosing a language, so English is put
        // back.
        S::load(AppLocale::fromSubtags("en", std::nullopt, "US"));
    }

    void pricePerDayIsCutToTheCent() {
        const Product month = product(1, vuraze::types::MONTH, 1, {5.10});
        QCOMPARE(ProductController::formatNum(0.999), QStringLiteral("0.99"));
        // 510 cents over 30 days are exactly 17 cents.
        QCOMPARE(money::formatCents(ProductController::getPricePerDay(month, 510)),
                 QStringLiteral("0.17"));
    }

    // ---- the limited-time discount ----

    void discountIsJudgedPerProduct_data() {
        // The rows hold offsets and not times, because Qt Test fills the table before init() has
        // made the scene whose clock they count from.
        QTest::addColumn<qint64>("startOffset");
        QTest::addColumn<qint64>("endOffset");
        QTest::addColumn<std::string>("discount");
        QTest::addColumn<bool>("promotion");
        QTest::newRow("starts in a minute")
            << qint64(60) << qint64(3600) << std::string("20") << false;
        QTest::newRow("runs for another hour")
            << qint64(-60) << qint64(3600) << std::string("20") << true;
        QTest::newRow("starts this second") << qint64(0) << qint64(10) << std::string("20") << true;
        QTest::newRow("ends this second") << qint64(-10) << qint64(0) << std::string("20") << true;
        QTest::newRow("ended two seconds ago")
            << qint64(-60) << qint64(-2) << std::string("20") << false;
        QTest::newRow("discount of 100")
            << qint64(-60) << qint64(60) << std::string("100") << false;
        QTest::newRow("discount not a number")
            << qint64(-60) << qint64(60) << std::string("lots") << false;
    }
    void discountIsJudgedPerProduct() {
        QFETCH(qint64, startOffset);
        QFETCH(qint64, endOffset);
        QFETCH(std::string, discount);
        QFETCH(bool, promotion);
        // Read once and used for both bounds and the check below. The scene's clock stands still
        // unless a test moves it, so the rows for "this second" are exact.
        const qint64 now = scene->nowSeconds();
        const Product p = product(1, vuraze::types::MONTH, 1, {12},
                                  {{"discount", discount},
                                   {"discount_start", std::to_string(now + startOffset)},
                                   {"discount_end", std::to_string(now + endOffset)}});
        // Both fields start with wrong values, the opposite flag and a made-up end, so the test
        // passes only if setIsPromotion writes both, also when the window is closed.
        products->isPromotion.set(!promotion);
        products->promotionEnd.set(12345);
        products->setIsPromotion(p);
        QCOMPARE(products->isPromotion.get(), promotion);
        // An open window stores its end, such as now + 3600; a closed one resets the field to 0.
        QCOMPARE(products->promotionEnd.get(), promotion ? now + endOffset : 0);
        QCOMPARE(products->activeDiscount(p).has_value(), promotion);

        // Another product's open window says nothing about this one.
        const Product plain = product(2, vuraze::types::MONTH, 1, {12}, {{"discount", "30"}});
        // Product 2 has a discount of 30 but neither start nor end, so it has no window, whatever
        // the product before it had.
        QVERIFY(!products->activeDiscount(plain).has_value());
        products->setIsPromotion(plain);
        QVERIFY(!products->isPromotion.get());
    }

    void countdownBlocksStopAtZeroAndTheBannerHides() {
        const S& s = S::current();
        scene->clock().drivePauses();  // the countdown's seconds tick on the scene's clock
        const qint64 now = scene->nowSeconds();
        // 86400 + 7200 + 180 + 4 = 93784 seconds, which the blocks must split into 1 day, 2 hours,
        // 3 minutes and 4 seconds.
        const qint64 end = now + 86400 + 2 * 3600 + 3 * 60 + 4;
        const Product p = product(1, vuraze::types::MONTH, 1, {12},
                                  {{"discount", "20"},
                                   {"discount_start", std::to_string(now - 10)},
                                   {"discount_end", std::to_string(end)}});
        // Sets the countdown's own time to the scene's before the blocks are read, so that exactly
        // 93784 seconds are left.
        products->now.set(scene->clock().now());
        products->setIsPromotion(p);
        QCOMPARE(products->getBlockTime(nullptr, end, s.daysleft()), 1);
        QCOMPARE(products->getBlockTime(nullptr, end, s.hoursleft()), 2);
        QCOMPARE(products->getBlockTime(nullptr, end, s.minutesleft()), 3);
        QCOMPARE(products->getBlockTime(nullptr, end, s.secondsleft()), 4);
        // A unit that is none of the four gives 0 and no error.
        QCOMPARE(products->getBlockTime(nullptr, end, QStringLiteral("Weeks")), 0);

        // The countdown's clock ticks once a second.
        const QDateTime started = products->now.get();
        scene->clock().advance(999);
        // Lets waiting events run first; a tick that came too early would show as a changed time
        // in the next line.
        QVERIFY(testing_support::turn());
        QCOMPARE(products->now.get(), started);
        scene->clock().advance(1);
        QVERIFY(waitUntil([&] { return products->now.get() == scene->clock().now(); }));
        QCOMPARE(products->getBlockTime(nullptr, end, s.secondsleft()), 3);

        // Half an hour after the end every block reads 0, and at the clock's next tick the offer
        // is over.
        scene->clock().advance((end - now + 1800) * 1000 - 1000);
        // Nothing here calls setIsPromotion again: the countdown's tick itself has to notice the
        // end, lower the flag and clear the stored end.
        QVERIFY(waitUntil([&] { return !products->isPromotion.get(); }, 3000));
        QCOMPARE(products->promotionEnd.get(), 0);
        QCOMPARE(products->now.get(), scene->clock().now());
        for (const QString& unit :
             {s.daysleft(), s.hoursleft(), s.minutesleft(), s.secondsleft()}) {
            // The time left is -1800 s by now; without a floor at 0 the minutes would read -30.
            QCOMPARE(products->getBlockTime(nullptr, end, unit), 0);
        }
    }

    // ---- orders ----

    void voucherRefusalsOfAnOrder_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");  // empty: none
        QTest::newRow("invalid voucher") << "invalid_voucher" << S::current().voucherInvalid();
        QTest::newRow("voucher in use") << "inused_voucher_time_out" << S::current().voucherInuse();
        // The message names the voucher in use first, yet the toast speaks of the invalid one: the
        // order in which the words are checked decides, not their place in the message.
        QTest::newRow("both words: the first wins")
            << "inused_voucher_time_out invalid_voucher" << S::current().voucherInvalid();
        QTest::newRow("anything else") << "product_not_found" << QString();
    }
    void voucherRefusalsOfAnOrder() {
        QFETCH(QString, message);
        QFETCH(QString, toast);
        ConsoleCapture console;
        scene->service().failNext("CreateOrder", 3, message);
        const auto order = runTask(
            orders->createOrder(1, vuraze::types::CARD, vuraze::types::STRIPE, "USD,discount", 7));
        // A refusal comes back as an empty optional with a line on the console; a toast is added
        // just for the voucher cases.
        QVERIFY(!order.has_value());
        QCOMPARE(scene->shownToast(), toast);
        QVERIFY(console.contains(QStringLiteral("createOrder error. ")));
        const auto requests =
            scene->service().requests<vuraze::services::app_local::CreateOrder_Request>(
                "CreateOrder");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].product_id(), 1);
        QCOMPARE(requests[0].pay_method(), vuraze::types::CARD);
        QCOMPARE(requests[0].order_vendor(), vuraze::types::STRIPE);
        QCOMPARE(requests[0].currency(), "USD,discount");
        QCOMPARE(requests[0].voucher_id(), 7);
    }

    // An order is answered whole; its payment secret never reaches the console.
    void ordersAreCreatedAndLookedUpWithoutPrintingSecrets() {
        ConsoleCapture console;
        // The account gets a state and no id here, so the id that addAccount returns is what signs
        // it in.
        const QString id = scene->state().addAccount([] {
            vuraze::types::User u;
            u.set_state(vuraze::types::ENABLE);
            return u;
        }());
        scene->state().setCurrentUser(id);
        scene->state().setProducts({product(1, vuraze::types::MONTH, 1, {12})});
        const auto created =
            runTask(orders->createOrder(1, vuraze::types::CARD, vuraze::types::STRIPE, "USD"));
        QVERIFY(created.has_value());
        QVERIFY(created->id() != 0);
        const auto again = runTask(orders->getOrder(created->id()));
        QVERIFY(again.has_value());
        QCOMPARE(again->id(), created->id());

        scene->service().failNext("GetOrder", 5, QStringLiteral("order_not_found"));
        // The order exists, as the lookup before showed, so the empty answer comes from the
        // refusal set for this call.
        QVERIFY(!runTask(orders->getOrder(created->id())).has_value());
        QVERIFY(console.contains(QStringLiteral("getOrder error. ")));
        // The check makes sense only for a secret that has characters, because every text contains
        // the empty text and the search would then fail.
        if (!created->payment_secret().empty()) {
            // The captured lines are joined so that one search covers the whole output.
            QVERIFY(!console.lines().join('\n').contains(
                QString::fromStdString(created->payment_secret())));
        }
    }

    void aRefusedReceiptReachesTheCaller() {
        scene->service().failNext("VerifyOrder", 9, QStringLiteral("receipt_invalid"));
        // Unlike createOrder and getOrder, which turn a refusal into an empty optional,
        // verifyOrder lets the error through, so its caller has to catch GrpcError.
        QVERIFY_THROWS_EXCEPTION(GrpcError, runTask(orders->verifyOrder(5, "receipt")));
        const auto requests =
            scene->service().requests<vuraze::services::app_local::VerifyOrder_Request>(
                "VerifyOrder");
        // The refused receipt was sent a single time: the call does not try again by itself.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].order_id(), 5);
        QCOMPARE(requests[0].receipt(), "receipt");
    }
};

ZENT_TEST_MAIN(PurchaseTest)
#include "test_purchase.moc"
