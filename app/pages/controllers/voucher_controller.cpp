/*
 * Merges the user's own vouchers with the public promotions into one list and answers which of
 * them a product or an order can use. refreshAllPromotions builds the list aside: the user's
 * vouchers first, since their codes tell which public promotions are already claimed, then the
 * promotions in front of them, and with a user present only a full success replaces `vouchers`. A
 * card action leads either to a claim, followed by another refresh, or to selecting the voucher
 * and opening the VIP page. generation_, raised by init, keeps the list of a former user from
 * being published for the next one.
 */
#include "app/pages/controllers/voucher_controller.h"

#include "app/lang/app_localizations.h"
#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/misc_util.h"
#include "app/shared/notice.h"

#include "l10n.h"

#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QMap<vuraze::types::Period, QString> unitLetters() {
    QMap<vuraze::types::Period, QString> units;
    for (const auto period : {vuraze::types::HOUR, vuraze::types::DAY, vuraze::types::WEEK,
                              vuraze::types::MONTH, vuraze::types::YEAR}) {
        units.insert(period, voucher_rules::periodUnit(period));
    }
    return units;
}

}  // namespace

// The account and the widget controller are looked up once and held as references, so both must
// outlive this object; pickBestVoucher looks the product controller up at each call instead.
VoucherController::VoucherController()
    : periodUnits(unitLetters()),
      userController_(UserAccount::current()),
      widgetController_(controller<WidgetController>()) {}

VoucherController::~VoucherController() = default;

void VoucherController::warn(const QString& prefix, const QString& error) {
    logger.warning(prefix + error + QStringLiteral(", stack: "));
}

void VoucherController::showToast(const QString& text, int ms) {
    notice::showToast(text, std::chrono::milliseconds(ms));
}

QCoro::Task<> VoucherController::init() {
    // There is no wait in this method, so a pending refresh resumes only after the whole reset,
    // and the raised generation then tells it to publish nothing.
    ++generation_;
    vouchers.clear();
    hasNewCommon.set(false);
    unclaimedCount.set(0);
    unclaimedOrUsableCount.set(0);
    selectedVoucher.set(nullptr);
    // A refresh of the previous account may still be waiting; the next one must not wait for it.
    isRefreshing.set(false);
    co_return;
}

// ---- the full refresh -----------------------------------------------------------------------

QCoro::Task<bool> VoucherController::refreshAllPromotions() {
    ++refreshCount;
    // A second caller is turned away with false at once and does not wait for the running refresh.
    if (isRefreshing.get()) {
        co_return false;
    }
    QPointer<VoucherController> self(this);
    const quint64 generation = generation_;
    // `self` is tested first: once the controller is gone, generation_ may not be read.
    const auto stale = [&] { return !self || generation_ != generation; };
    // A stale run must leave the flag alone, as it may belong to a newer one: run A starts at
    // generation 4, init raises it to 5 and clears the flag, run B sets it again; when A ends, B
    // is still refreshing.
    const auto finish = [&](bool result) {
        if (!stale()) {
            isRefreshing.set(false);
        }
        return result;
    };
    isRefreshing.set(true);

    // Filled aside, so a failed request leaves the previous vouchers in place.
    QList<VoucherPtr> list;
    if (!userController_.hasUser.get()) {
        // The desktop frame refreshes before the service has named the account; a signed-in
        // user is never asked to sign in (the first user's arrival refreshes the list).
        if (userController_.userKnown()) {
            showToast(S::current().voucherloginFirst(), 4000);
        }
        vouchers.clear();
        onUpdate();
        co_return finish(false);
    }
    const bool userOk = co_await refreshUserPromition(list);
    if (stale()) {
        co_return finish(false);
    }
    if (!userOk) {
        showToast(S::current().voucherRefreshFail(), 3000);
        co_return finish(false);
    }
    // Needs the user's vouchers in `list` and no public promotions yet, hence the order of the two
    // requests.
    const QList<int> ids = voucher_rules::claimedPromotionIds(list, [this](const QString& code) {
        warn(QStringLiteral("error: "),
             QStringLiteral("malformed promotion code \"") + code + QStringLiteral("\" skipped"));
    });
    const bool commonOk = co_await refreshCommonPromition(list, ids);
    if (stale()) {
        co_return finish(false);
    }
    if (!commonOk) {
        showToast(S::current().voucherRefreshFail(), 3000);
        co_return finish(false);
    }
    // A public promotion marked NOTE_CLAIMED counts in neither sum, so it is not counted beside
    // the user's own copy. With 3 unclaimed and 2 usable, the published counts become 3 and 5.
    int unclaimed = 0;
    int usable = 0;
    for (const VoucherPtr& v : list) {
        unclaimed += v->status == VoucherStatus::UNCLAIMED ? 1 : 0;
        usable += v->status == VoucherStatus::TOUSE ? 1 : 0;
    }
    unclaimedCount.set(unclaimed);
    unclaimedOrUsableCount.set(unclaimed + usable);
    vouchers = list;
    // The counts are set before this call and the refreshing flag is cleared after it: onUpdate
    // sees the new list and counts, but a refresh asked for inside it is refused.
    onUpdate();
    co_return finish(true);
}

// `list` is a reference to the caller's object, which must stay alive until the task ends. The
// generation is not checked here because the vouchers go only into that list, which
// refreshAllPromotions drops when stale.
QCoro::Task<bool> VoucherController::refreshUserPromition(QList<VoucherPtr>& list) {
    QPointer<VoucherController> self(this);
    try {
        auto client = co_await MiscUtil::getApiClient();
        const auto reply = co_await client->getUserPromotions(google::protobuf::Empty());
        if (!self) {
            co_return false;
        }
        logger.info(QStringLiteral("getPromitions: ") + ProtobufUtils::toLogText(reply));
        const QString language = AppLocalizations::getLanguage();
        const qint64 now = appClock().wallMs();
        for (const auto& userVoucher : reply.promotions()) {
            try {
                list.append(std::make_shared<Voucher>(
                    Voucher::fromUserPromotion(userVoucher, language, now)));
            } catch (const std::exception& e) {
                // A voucher of a kind this client does not know is left out, not the list.
                warn(QStringLiteral("error: "), QString::fromStdString(e.what()));
            }
        }
        co_return true;
    } catch (...) {
        if (self) {
            warn(QStringLiteral("error: "), describeError(std::current_exception()));
        }
        co_return false;
    }
}

// Adds to the front of `list`, which turns the service's order round: promotions A, B, C and a
// user voucher U end as C, B, A, U. claimedIds is taken by value, so the coroutine keeps its own
// copy across the waits.
QCoro::Task<bool> VoucherController::refreshCommonPromition(QList<VoucherPtr>& list,
                                                            QList<int> claimedIds) {
    QPointer<VoucherController> self(this);
    const quint64 generation = generation_;
    try {
        auto client = co_await MiscUtil::getApiClient();
        vuraze::services::app_local::GetPromotions::Request request;
        const QString language = AppLocalizations::getLanguage();
        request.set_language(language.toStdString());
        const auto reply = co_await client->getPromotions(request);
        // Checked here as well as in the caller, since hasNewCommon is set below and would
        // otherwise carry a former user's result.
        if (!self || generation_ != generation) {
            co_return false;
        }
        logger.info(QStringLiteral("getPromitions: ") + ProtobufUtils::toLogText(reply));
        const qint64 now = appClock().wallMs();
        bool newCommon = false;
        for (const auto& promotion : reply.promotions()) {
            VoucherPtr v;
            try {
                v = std::make_shared<Voucher>(Voucher::fromPromotion(promotion, language, now));
            } catch (const std::exception& e) {
                warn(QStringLiteral("refreshCommonPromition error: "),
                     QString::fromStdString(e.what()));
                continue;
            }
            // A claimed promotion stays in the list under its own status; a single one not yet
            // claimed is enough for hasNewCommon. One that could not be converted was skipped
            // above and does not count.
            if (claimedIds.contains(v->id)) {
                v->status = VoucherStatus::NOTE_CLAIMED;
            } else {
                newCommon = true;
            }
            list.prepend(v);
        }
        hasNewCommon.set(newCommon);
        co_return true;
    } catch (...) {
        if (self) {
            warn(QStringLiteral("refreshCommonPromition error: "),
                 describeError(std::current_exception()));
        }
        co_return false;
    }
}

// ---- the overview ---------------------------------------------------------------------------

QCoro::Task<bool> VoucherController::refreshVoucherOverview() {
    ++overviewCount;
    const auto& held = voucherOverview.get();
    // An overview with an image is kept and nothing is fetched; the false returned for this looks
    // the same to the caller as a failure.
    if (held && !held->image.isEmpty()) {
        co_return false;
    }
    QPointer<VoucherController> self(this);
    try {
        auto client = co_await MiscUtil::getApiClient();
        vuraze::services::app_local::GetPromotionOverview::Request request;
        request.set_language(AppLocalizations::getLanguage().toStdString());
        const auto reply = co_await client->getPromotionOverview(request);
        if (!self) {
            co_return false;
        }
        const auto path = co_await controller<AssetsController>().getImagePath(
            QString::fromStdString(reply.overview().image()));
        // Without an image path nothing is published, so a later call can ask the service again.
        if (!self || !path || path->isEmpty()) {
            co_return false;
        }
        voucherOverview.set(VoucherOverview{QString::fromStdString(reply.overview().content()),
                                            QString::fromStdString(reply.overview().title()),
                                            *path});
        co_return true;
    } catch (...) {
        if (self) {
            warn(QStringLiteral("getVoucherOverview error: "),
                 describeError(std::current_exception()));
        }
        co_return false;
    }
}

// ---- products and the best pick ------------------------------------------------------------

QString VoucherController::buildPeriodString(const vuraze::types::TimePeriod& period,
                                             const QString& prefix) const {
    return voucher_rules::buildPeriodString(period, prefix);
}

bool VoucherController::verifyProduct(const Voucher& voucher,
                                      const vuraze::types::Product& product) const {
    return voucher_rules::servesProduct(voucher, product);
}

bool VoucherController::appliesToOrder(const Voucher& voucher,
                                       const vuraze::types::Product& product,
                                       vuraze::types::PayMethod payMethod) const {
    // VIPPageReactions::judgeVoucher lists the same four store methods for the voucher bar; a
    // change to one list has to reach the other, or the bar and the order disagree.
    const bool storePayment =
        payMethod == vuraze::types::APPLE || payMethod == vuraze::types::GOOGLE ||
        payMethod == vuraze::types::IAPAPPLE || payMethod == vuraze::types::IAPGOOGLE;
    return voucher.status == VoucherStatus::TOUSE && !storePayment &&
           verifyProduct(voucher, product);
}

VoucherPtr VoucherController::bestVoucherFor(const vuraze::types::Product& product) const {
    return voucher_rules::bestVoucher(vouchers, product);
}

void VoucherController::pickBestVoucher() {
    // When no voucher fits, the earlier selection stays; it is not cleared.
    if (VoucherPtr best = bestVoucherFor(controller<ProductController>().curProduct.get())) {
        selectedVoucher.set(best);
    }
}

// ---- card actions ---------------------------------------------------------------------------

QCoro::Task<bool> VoucherController::doVoucherAction(QWidget* context, VoucherPtr voucher) {
    if (voucher && voucher->status == VoucherStatus::UNCLAIMED) {
        co_return co_await claimVoucher(context, voucher);
    }
    if (voucher && voucher->status == VoucherStatus::TOUSE) {
        co_return co_await useVoucher(voucher);
    }
    // Reached for a null voucher too, and for a public promotion marked NOTE_CLAIMED.
    logger.info(QStringLiteral("unexpected action on used/expired voucher"));
    co_return false;
}

QCoro::Task<bool> VoucherController::claimVoucher(QWidget* context, VoucherPtr voucher) {
    if (!voucher || voucher->status != VoucherStatus::UNCLAIMED) {
        co_return false;
    }
    QPointer<VoucherController> self(this);
    QPointer<QWidget> ctx(context);
    try {
        auto client = co_await MiscUtil::getApiClient();
        vuraze::services::app_local::ClaimPromotion::Request request;
        request.set_promote_id(voucher->id);
        const auto answer = co_await client->claimPromotion(request);
        if (!self) {
            // The service has answered the claim without an error, so the result is true even if
            // the controller has gone and neither the toast nor the refresh follows.
            co_return true;
        }
        logger.info(ProtobufUtils::toProto3Json(answer));
        // The claimed voucher's status is not changed here; the list catches up through this later
        // refresh.
        appSingleShot(2s, self, [self] {
            if (self) {
                detach(self->refreshAllPromotions(), QStringLiteral("refreshAllPromotions"));
            }
        });
        showToast(S::of(ctx).voucherClaimSuccess(), 4000);
        co_return true;
    } catch (...) {
        const QString error = describeError(std::current_exception());
        // Printed without the controller's logger, so it can come before the check of `self`.
        console::printLine(QStringLiteral("claim Voucher error: ") + error +
                           QStringLiteral(", stack: "));
        if (!self) {
            co_return false;
        }
        const S& s = S::of(ctx);
        showToast(userController_.hasUser.get() ? s.voucherClaimFailedFullyRedeem()
                                                : s.voucherClaimFailedUser(),
                  4000);
        co_return false;
    }
}

QCoro::Task<bool> VoucherController::useVoucher(VoucherPtr voucher) {
    try {
        // Selected before the page opens, because VIPPageReactions judges the selected voucher as
        // soon as it is constructed.
        selectedVoucher.set(voucher);
        widgetController_.goToVIPPage(nullptr);
        co_return true;
    } catch (...) {
        console::printLine(QStringLiteral("use Voucher error: ") +
                           describeError(std::current_exception()) + QStringLiteral(", stack: "));
        co_return false;
    }
}

void VoucherController::updateVoucherBig() {
    // Flips on each call while something is unclaimed and falls to false once nothing is: starting
    // from false with 2 unclaimed, three calls give true, false, true; with 0 the result is false.
    bigIcon.set(unclaimedCount.get() != 0 && !bigIcon.get());
}
