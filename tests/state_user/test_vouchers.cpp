// The voucher list against the stand-in service: merging, counts, claimed promotions, refreshes
// that fail or come too late, claims, the best pick and the promotion overview.
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/shared/detach.h"
#include "tests/state_user/scene.h"

using state_user_testing::Scene;
using state_user_testing::turn;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::waitUntil;
using vuraze::types::Promotion;
using vuraze::types::UserPromotion;

namespace {

constexpr qint64 kDay = 86400;

// The voucher's amount equals the id, so promotion 2 is worth 2 USD. An end of 0 stands for no
// end: the tests expect such a promotion to stay claimable.
Promotion promotion(int id, qint64 start = 0, qint64 end = 0, int type = 0) {
    Promotion p;
    p.set_id(id);
    p.set_promotype(type);
    p.set_title("Promotion " + std::to_string(id));
    p.set_start_time(start);
    p.set_end_time(end);
    auto* price = p.add_voucher();
    price->set_amount(id);
    price->set_currency("USD");
    return p;
}

// An empty code or products string leaves its key out of the extends map altogether, so the client
// meets a missing entry and not an empty one.
UserPromotion userVoucher(int id, const std::string& code = {}, double usd = 5,
                          vuraze::types::VoucherStatus status = vuraze::types::AVAILABLE,
                          const std::string& products = {}, qint64 end = 0) {
    UserPromotion v;
    v.set_id(id);
    v.set_status(status);
    v.set_end_time(end);
    if (!code.empty()) {
        (*v.mutable_extends())["promotion_code"] = code;
    }
    if (!products.empty()) {
        (*v.mutable_extends())["products"] = products;
    }
    auto* price = v.add_voucher();
    price->set_amount(usd);
    price->set_currency("USD");
    return v;
}

// The ids keep the order of the list, so comparing them checks the merge order as well as which
// vouchers are there.
QList<int> idsOf(const QList<VoucherPtr>& list) {
    QList<int> out;
    for (const VoucherPtr& v : list) {
        out << v->id;
    }
    return out;
}

}  // namespace

// Each test, and each data row, runs between its own init() and cleanup(), so no list, count or
// toast carries over. Most tests set the service up through arrange(), run a refresh to its end,
// then compare the controller's cells with what the service was given.
class VoucherTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;
    // Borrowed, not owned: it is looked up anew after each Scene is built and must not be used
    // once that scene is gone.
    VoucherController* vouchers = nullptr;
    QString userId;

    // A signed-in user holding these vouchers, with these public promotions on offer.
    void arrange(std::vector<UserPromotion> own, std::vector<Promotion> offered) {
        vuraze::types::User u;
        u.set_state(vuraze::types::ENABLE);
        userId = scene->state().addAccount(u);
        scene->state().setUserPromotions(userId, std::move(own));
        scene->state().setPromotions(std::move(offered));
        scene->state().setCurrentUser(userId);
        // The user stream is not running in these tests, so the flag it would set is set by hand.
        // Without it a refresh stops at the sign-in toast.
        controller<UserController>().hasUser.set(true);
    }

private slots:
    // The scene has to exist before the controller is looked up.
    void init() {
        scene = std::make_unique<Scene>();
        vouchers = &controller<VoucherController>();
    }
    void cleanup() {
        vouchers = nullptr;
        scene.reset();
    }

    // The offers 1, 2, 3 are turned round and put ahead of the user's own vouchers, which keep the
    // service's order: 3, 2, 1, 101, 102.
    void commonPromotionsComeFirstInReverseOrder() {
        // The service still offers promotion 3; by the app's clock it has ended.
        const qint64 serviceNow = QDateTime::currentSecsSinceEpoch();
        arrange({userVoucher(101), userVoucher(102)},
                {promotion(1), promotion(2), promotion(3, 0, serviceNow + 3600)});
        // Promotion 3 ends at serviceNow + 3600. The app's clock is put at serviceNow + 7200, an
        // hour past that end, while the service's time still lies before it. The clock takes
        // milliseconds, hence the factor of 1000.
        scene->clock().setWallMs((serviceNow + 7200) * 1000);
        int updates = 0;
        vouchers->onUpdate = [&] { ++updates; };
        QVERIFY(runTask(vouchers->refreshAllPromotions()));
        QCOMPARE(idsOf(vouchers->vouchers), (QList<int>{3, 2, 1, 101, 102}));
        QCOMPARE(vouchers->vouchers[0]->status, VoucherStatus::EXPIRED);
        // Promotions 1 and 2 are unclaimed; 3 has expired and does not count.
        QCOMPARE(vouchers->unclaimedCount.get(), 2);
        // The two unclaimed promotions plus the usable vouchers 101 and 102.
        QCOMPARE(vouchers->unclaimedOrUsableCount.get(), 4);
        QVERIFY(vouchers->hasNewCommon.get());  // an expired promotion nobody claimed counts
        // One refresh changes the list, the counts and the flag, yet listeners are told once.
        QCOMPARE(updates, 1);
        QVERIFY(!vouchers->isRefreshing.get());
        const auto requests =
            scene->service().requests<vuraze::services::app_local::GetPromotions_Request>(
                "GetPromotions");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].language(), "en");
    }

    // A usable voucher "P<n>" marks promotion n as held; a malformed code marks nothing and
    // fails nothing; nor does a promotion of a kind this client does not know.
    void claimedPromotions_data() {
        QTest::addColumn<QList<int>>("ownStatus");  // wire status of the own voucher P12
        QTest::addColumn<QString>("code");
        QTest::addColumn<VoucherStatus>("promotionStatus");
        QTest::addColumn<bool>("hasNew");
        // Wire status 0 is the usable voucher and 1 the used one. With promotion 12 marked as
        // held, nothing new is left on offer, so hasNew is false; in the other rows 12 is still
        // open and hasNew is true.
        QTest::newRow("usable P12 marks 12")
            << QList<int>{0} << "P12" << VoucherStatus::NOTE_CLAIMED << false;
        QTest::newRow("a used one marks nothing")
            << QList<int>{1} << "P12" << VoucherStatus::UNCLAIMED << true;
        QTest::newRow("P alone is skipped")
            << QList<int>{0} << "P" << VoucherStatus::UNCLAIMED << true;
        QTest::newRow("Pabc is skipped")
            << QList<int>{0} << "Pabc" << VoucherStatus::UNCLAIMED << true;
    }
    void claimedPromotions() {
        QFETCH(QList<int>, ownStatus);
        QFETCH(QString, code);
        QFETCH(VoucherStatus, promotionStatus);
        QFETCH(bool, hasNew);
        arrange({userVoucher(101, code.toStdString(), 5,
                             static_cast<vuraze::types::VoucherStatus>(ownStatus[0]))},
                {promotion(12), promotion(13, 0, 0, /*type=*/7)});
        QVERIFY(runTask(vouchers->refreshAllPromotions()));
        // Promotion 13 has type 7 and is left out of the list entirely, so it can affect neither
        // the count nor the flag below.
        QCOMPARE(idsOf(vouchers->vouchers), (QList<int>{12, 101}));
        QCOMPARE(vouchers->vouchers[0]->status, promotionStatus);
        QCOMPARE(vouchers->hasNewCommon.get(), hasNew);
        // Promotion 12 is the only one that can be unclaimed, so the count is 1 when it is and 0
        // when it is held.
        QCOMPARE(vouchers->unclaimedCount.get(), promotionStatus == VoucherStatus::UNCLAIMED);
    }

    void anEmptyOfferClearsTheNewFlag() {
        arrange({userVoucher(101)}, {});
        // The flag is raised by hand first, so only a refresh that actively lowers it can pass.
        vouchers->hasNewCommon.set(true);
        QVERIFY(runTask(vouchers->refreshAllPromotions()));
        QCOMPARE(idsOf(vouchers->vouchers), (QList<int>{101}));
        QVERIFY(!vouchers->hasNewCommon.get());
    }

    void failedRefreshes_data() {
        QTest::addColumn<QString>("failing");  // the call that fails; empty: no user
        QTest::addColumn<QString>("toast");
        QTest::newRow("no user") << "" << S::current().voucherloginFirst();
        QTest::newRow("user vouchers fail")
            << "GetUserPromotions" << S::current().voucherRefreshFail();
        QTest::newRow("promotions fail") << "GetPromotions" << S::current().voucherRefreshFail();
    }
    void failedRefreshes() {
        QFETCH(QString, failing);
        QFETCH(QString, toast);
        arrange({userVoucher(101)}, {promotion(1)});
        // A successful refresh fills the list with 1 and 101 first. Otherwise a list that was kept
        // could not be told from one that was never filled.
        QVERIFY(runTask(vouchers->refreshAllPromotions()));
        // Any toast read further down must come from the failing refresh.
        scene->clearToast();
        if (failing.isEmpty()) {
            controller<UserController>().hasUser.set(false);
        } else {
            scene->service().failNext(failing, 14, QStringLiteral("down"));
        }
        QVERIFY(!runTask(vouchers->refreshAllPromotions()));
        QCOMPARE(scene->shownToast(), toast);
        // A missing user empties the list, while a failed call leaves the earlier one in place:
        // promotion 1, then voucher 101.
        const QList<int> kept = failing.isEmpty() ? QList<int>() : QList<int>{1, 101};
        QCOMPARE(idsOf(vouchers->vouchers), kept);
        // The 1 is promotion 1, counted by the first refresh. It stays even in the row where the
        // list itself is emptied.
        QCOMPARE(vouchers->unclaimedCount.get(), 1);  // counts keep their values
        // The flag must come down on failure too, since a refresh that finds it raised is dropped.
        QVERIFY(!vouchers->isRefreshing.get());
    }

    // The desktop frame refreshes the list before the service has named the account. A signed-in
    // subscriber is never asked to sign in: the list arrives with the first user. Once the
    // service has said that nobody is signed in, a refresh asks for a sign-in as before.
    void aRefreshBeforeTheFirstUser_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("paid account") << true;
        QTest::newRow("nobody signed in") << false;
    }
    void aRefreshBeforeTheFirstUser() {
        QFETCH(bool, signedIn);
        auto& users = controller<UserController>();
        if (signedIn) {
            vuraze::types::User u;
            u.set_state(vuraze::types::ENABLE);
            u.set_product_level(vuraze::types::COMBO_B);
            u.set_expire_time(scene->nowSeconds() + 30 * kDay);
            userId = scene->state().addAccount(u);
            scene->state().setUserPromotions(userId, {userVoucher(101)});
            scene->state().setPromotions({});
            scene->state().setCurrentUser(userId);
        }
        scene->clearToast();
        // The stream has not been started, so in both rows the client does not yet know who is
        // signed in. The refresh gives false but stays silent.
        QVERIFY(!runTask(vouchers->refreshAllPromotions()));
        QCOMPARE(scene->shownToast(), QString());
        // This comes before the stream starts, so that the pause set off by the first user is
        // ended by the test and not by real time.
        scene->clock().drivePauses();
        detach(users.init(), QStringLiteral("user stream"));
        if (signedIn) {
            // The list comes with the refresh 2 s after the first user.
            QVERIFY(waitUntil([&] { return users.hasUser.get(); }));
            // The user is there but the list is still empty, which shows that it is filled by the
            // delayed refresh and not by the user's arrival.
            QVERIFY(vouchers->vouchers.isEmpty());
            scene->clock().advance(2000);
            QVERIFY(waitUntil([&] { return idsOf(vouchers->vouchers) == QList<int>{101}; }));
            QCOMPARE(scene->shownToast(), QString());
        } else {
            // Here hasUser stays false, so the wait is on userKnown(), which turns true once the
            // service has answered, even with nobody.
            QVERIFY(waitUntil([&] { return users.userKnown(); }));
            QVERIFY(!runTask(vouchers->refreshAllPromotions()));
            QCOMPARE(scene->shownToast(), S::current().voucherloginFirst());
        }
    }

    void aSecondRefreshWhileOneRunsIsDropped() {
        arrange({userVoucher(101)}, {});
        // Holding the answer keeps the first refresh under way until release(), so the second is
        // sure to overlap it.
        scene->service().hold("GetUserPromotions");
        bool firstDone = false;
        bool firstResult = false;
        // The coroutine reaches its captures through the closure, so the lambda must be a named
        // local: a temporary would be gone after the first suspension. The wait for firstDone
        // below also keeps the method from returning while the captured flags are still in use.
        auto first = [&]() -> QCoro::Task<> {
            firstResult = co_await vouchers->refreshAllPromotions();
            firstDone = true;
        };
        detach(first(), QStringLiteral("first refresh"));
        QVERIFY(waitUntil([&] { return vouchers->isRefreshing.get(); }));
        QVERIFY(!runTask(vouchers->refreshAllPromotions()));
        scene->service().release("GetUserPromotions");
        QVERIFY(waitUntil([&] { return firstDone; }));
        QVERIFY(firstResult);
        // One request in total: the second refresh was neither sent nor queued for later.
        QCOMPARE(scene->service().callCount("GetUserPromotions"), 1);
    }

    // The previous account's vouchers never come back after a sign-out.
    void aRefreshThatOutlivesItsUserIsDropped() {
        arrange({userVoucher(101), userVoucher(102)}, {promotion(1)});
        scene->service().hold("GetPromotions");
        bool done = false;
        // Starts as true, so the false checked at the end has to come from the refresh itself.
        bool result = true;
        auto refresh = [&]() -> QCoro::Task<> {
            result = co_await vouchers->refreshAllPromotions();
            done = true;
        };
        detach(refresh(), QStringLiteral("refresh"));
        // The request must have arrived before the reset below; otherwise the refresh might not
        // have begun and would not be overtaken by it.
        QVERIFY(scene->waitForCalls("GetPromotions", 1));
        runTask(vouchers->init());  // the user stream saw the user go
        // The reset lowers the flag while the old refresh still waits for its answer, so the next
        // user's refresh is not blocked by it.
        QVERIFY(!vouchers->isRefreshing.get());
        scene->service().release("GetPromotions");
        QVERIFY(waitUntil([&] { return done; }));
        QVERIFY(!result);
        QVERIFY(vouchers->vouchers.isEmpty());
        // Had the late answer been taken in, promotion 1 would make this count 1, and vouchers 101
        // and 102 would bring the next one to 3.
        QCOMPARE(vouchers->unclaimedCount.get(), 0);
        QCOMPARE(vouchers->unclaimedOrUsableCount.get(), 0);
        QVERIFY(!vouchers->hasNewCommon.get());
    }

    // The toast follows from whether the claim was refused and whether a user is present at that
    // moment.
    void claims_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("toast");
        QTest::newRow("accepted") << false << true << S::current().voucherClaimSuccess();
        QTest::newRow("refused while signed in")
            << true << true << S::current().voucherClaimFailedFullyRedeem();
        QTest::newRow("refused without a user")
            << true << false << S::current().voucherClaimFailedUser();
    }
    void claims() {
        QFETCH(bool, refused);
        QFETCH(bool, signedIn);
        QFETCH(QString, toast);
        arrange({}, {promotion(12)});
        QVERIFY(runTask(vouchers->refreshAllPromotions()));
        const VoucherPtr offer = vouchers->vouchers.first();
        // The user is taken away only after the list is filled, because a refresh without a user
        // would leave no offer to claim.
        controller<UserController>().hasUser.set(signedIn);
        if (refused) {
            // The message is arbitrary: the expected toasts are the app's own texts and do not
            // repeat it.
            scene->service().failNext("ClaimPromotion", 8, QStringLiteral("anything"));
        }
        // The refresh above has already been counted, so the later check is made relative to this
        // number.
        const int refreshesBefore = scene->service().callCount("GetUserPromotions");
        scene->clock().drivePauses();
        QCOMPARE(runTask(vouchers->doVoucherAction(nullptr, offer)), !refused);
        QCOMPARE(scene->shownToast(), toast);
        const auto requests =
            scene->service().requests<vuraze::services::app_local::ClaimPromotion_Request>(
                "ClaimPromotion");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].promote_id(), 12);
        // An accepted claim refreshes the list 2 s later.
        QCOMPARE(scene->clock().timersWaiting(), int(!refused));
        // One millisecond short of the delay the timer must still be waiting; the next step of 1
        // ms completes the 2000 and ends it.
        scene->clock().advance(1999);
        QVERIFY(turn());
        QCOMPARE(scene->clock().timersWaiting(), int(!refused));
        scene->clock().advance(1);
        QVERIFY(turn());
        QCOMPARE(scene->clock().timersWaiting(), 0);
        // After an accepted claim one more request is expected. After a refused one the target is
        // already met, and it is the timer checks above that show no refresh was planned.
        QVERIFY(scene->waitForCalls("GetUserPromotions", refreshesBefore + int(!refused)));
    }

    // doVoucherAction() goes by the voucher's status: an unclaimed offer is claimed, a usable
    // voucher is selected and a page opened, and a used one gives false without asking the
    // service.
    void onlyUnclaimedOffersCanBeClaimedAndOnlyUsableVouchersUsed() {
        auto used = std::make_shared<Voucher>();
        used->status = VoucherStatus::USED;
        QVERIFY(!runTask(vouchers->claimVoucher(nullptr, used)));
        QVERIFY(!runTask(vouchers->doVoucherAction(nullptr, used)));
        QCOMPARE(scene->service().callCount("ClaimPromotion"), 0);

        auto usable = std::make_shared<Voucher>();
        usable->status = VoucherStatus::TOUSE;
        QVERIFY(runTask(vouchers->doVoucherAction(nullptr, usable)));
        QCOMPARE(vouchers->selectedVoucher.get(), usable);
        QCOMPARE(controller<HomeController>().pageIndex.get(), 1);
    }

    void bestPickFollowsTheSelectedProduct() {
        const qint64 now = scene->nowSeconds();
        // Vouchers 101 and 102 both serve "1m" for 5 USD, and 102 wins because it ends two days
        // sooner. 103 is worth 9 but used, and 104 is worth 7 but serves only "1y".
        arrange({userVoucher(101, {}, 5, vuraze::types::AVAILABLE, "1m", now + 3 * kDay),
                 userVoucher(102, {}, 5, vuraze::types::AVAILABLE, "1m", now + kDay),
                 userVoucher(103, {}, 9, vuraze::types::USED, "1m"),
                 userVoucher(104, {}, 7, vuraze::types::AVAILABLE, "1y")},
                {});
        QVERIFY(runTask(vouchers->refreshAllPromotions()));
        vuraze::types::Product month;
        month.set_id(1);
        // A count of 1 with the period MONTH is the plan that vouchers name as "1m".
        month.mutable_normal_time_period()->set_num(1);
        month.mutable_normal_time_period()->set_period(vuraze::types::MONTH);
        controller<ProductController>().curProduct.set(month);
        vouchers->pickBestVoucher();
        QCOMPARE(vouchers->selectedVoucher.get()->id, 102);

        // No voucher serves a week: the earlier choice stays.
        vuraze::types::Product week = month;
        week.mutable_normal_time_period()->set_period(vuraze::types::WEEK);
        controller<ProductController>().curProduct.set(week);
        vouchers->pickBestVoucher();
        QCOMPARE(vouchers->selectedVoucher.get()->id, 102);
    }

    // A voucher applies when three things hold: its status is TOUSE, the payment is not a store
    // payment, and its product list is empty or names the plan. An empty list serves every plan.
    // Each false row breaks just one of these.
    void appliesToOrder_data() {
        QTest::addColumn<VoucherStatus>("status");
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("serves");
        QTest::addColumn<bool>("applies");
        using vuraze::types::CARD;
        using vuraze::types::CRYPTO;
        using vuraze::types::IAPAPPLE;
        QTest::newRow("usable, card, all products")
            << VoucherStatus::TOUSE << int(CARD) << QStringList{} << true;
        QTest::newRow("usable, crypto, this plan")
            << VoucherStatus::TOUSE << int(CRYPTO) << QStringList{"1m"} << true;
        QTest::newRow("another plan")
            << VoucherStatus::TOUSE << int(CARD) << QStringList{"1y"} << false;
        QTest::newRow("store payment")
            << VoucherStatus::TOUSE << int(IAPAPPLE) << QStringList{} << false;
        QTest::newRow("used") << VoucherStatus::USED << int(CARD) << QStringList{} << false;
        QTest::newRow("not yet valid")
            << VoucherStatus::COMING << int(CARD) << QStringList{} << false;
        QTest::newRow("unclaimed")
            << VoucherStatus::UNCLAIMED << int(CARD) << QStringList{} << false;
    }
    void appliesToOrder() {
        QFETCH(VoucherStatus, status);
        QFETCH(int, method);
        QFETCH(QStringList, serves);
        QFETCH(bool, applies);
        Voucher v;
        v.status = status;
        v.products = serves;
        vuraze::types::Product month;
        month.mutable_normal_time_period()->set_num(1);
        month.mutable_normal_time_period()->set_period(vuraze::types::MONTH);
        QCOMPARE(vouchers->appliesToOrder(v, month, static_cast<vuraze::types::PayMethod>(method)),
                 applies);
    }

    void theButtonPulsesOnlyWhileOffersWait_data() {
        QTest::addColumn<int>("unclaimed");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("offers: small to big") << 2 << false << true;
        QTest::newRow("offers: big to small") << 2 << true << false;
        QTest::newRow("none: stays small") << 0 << false << false;
        QTest::newRow("none: big becomes small") << 0 << true << false;
    }
    // Each call flips bigIcon while unclaimedCount is above 0 and sets it to false at 0. An icon
    // that is big when the last offer goes therefore still shrinks.
    void theButtonPulsesOnlyWhileOffersWait() {
        QFETCH(int, unclaimed);
        QFETCH(bool, before);
        QFETCH(bool, after);
        vouchers->unclaimedCount.set(unclaimed);
        vouchers->bigIcon.set(before);
        vouchers->updateVoucherBig();
        QCOMPARE(vouchers->bigIcon.get(), after);
    }

    void theOverviewIsFetchedOnce() {
        QVERIFY(runTask(vouchers->refreshVoucherOverview()));
        const auto overview = vouchers->voucherOverview.get();
        QVERIFY(overview.has_value());
        QVERIFY(!overview->title.isEmpty());
        QVERIFY(!overview->image.isEmpty());
        // The overview is already held, so the second call gives false and sends no request,
        // leaving the service's count at 1.
        QVERIFY(!runTask(vouchers->refreshVoucherOverview()));
        QCOMPARE(scene->service().callCount("GetPromotionOverview"), 1);
    }
};

ZENT_TEST_MAIN(VoucherTest)
#include "test_vouchers.moc"
