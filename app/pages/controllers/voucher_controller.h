#pragma once

#include "app/pages/model/voucher.h"
#include "app/shared/logger.h"
#include "app/shared/observable.h"

#include "vuraze/types/common.pb.h"
#include "vuraze/types/order.pb.h"
#include "vuraze/types/product.pb.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class UserAccount;
class WidgetController;

// The user's vouchers and the service's public promotions as one list: what the user can still
// claim or use, the promotion overview, which voucher applies to which product, the best
// voucher for the chosen product, claims, and the voucher handed to the next order.
class VoucherController : public QObject {
    Q_OBJECT
public:
    VoucherController();
    ~VoucherController() override;

    Logger logger{QStringLiteral("VoucherController")};
    // Called after `vouchers` was replaced or emptied.
    std::function<void()> onUpdate = [] {};
    // The voucher chosen for the next order; null for none.
    Observable<VoucherPtr> selectedVoucher;
    void selectVoucher(const VoucherPtr& voucher) { selectedVoucher.set(voucher); }
    void clearVoucher() { selectedVoucher.set(nullptr); }
    // A tap on a voucher's card: chosen, or no longer chosen when it was.
    void toggleVoucher(const VoucherPtr& voucher) {
        selectedVoucher.set(selectedVoucher.get() == voucher ? nullptr : voucher);
    }
    // Common promotions first, then the user's vouchers.
    QList<VoucherPtr> vouchers;
    Observable<bool> isRefreshing{false};
    Observable<std::optional<VoucherOverview>> voucherOverview;
    Observable<bool> selectMode{false};
    // The voucher page is opened to look, not to choose one for an order.
    void leaveSelectMode() { selectMode.set(false); }
    Observable<bool> hasNewCommon{false};
    Observable<int> unclaimedCount{0};
    Observable<int> unclaimedOrUsableCount{0};
    Observable<bool> bigIcon{false};
    // How often a full refresh and an overview refresh were asked for.
    int refreshCount = 0;
    int overviewCount = 0;
    // Unit letters of the period keys (voucher_rules::periodUnit); minutes have none.
    const QMap<vuraze::types::Period, QString> periodUnits;

    // Forgets the vouchers of the user who has gone. A refresh still waiting for the service
    // will not bring them back.
    QCoro::Task<> init();
    QCoro::Task<bool> refreshVoucherOverview();
    QCoro::Task<bool> refreshAllPromotions();
    QCoro::Task<bool> refreshUserPromition(QList<VoucherPtr>& list);
    QCoro::Task<bool> refreshCommonPromition(QList<VoucherPtr>& list, QList<int> claimedIds);

    QString buildPeriodString(const vuraze::types::TimePeriod& period, const QString& prefix) const;
    bool verifyProduct(const Voucher& voucher, const vuraze::types::Product& product) const;
    // Whether the voucher may reduce an order of this product paid this way: the user may use
    // it, it serves the product, and the payment is not made through a store.
    bool appliesToOrder(const Voucher& voucher, const vuraze::types::Product& product,
                        vuraze::types::PayMethod payMethod) const;
    // The usable voucher that serves the product and takes the most off, or null.
    VoucherPtr bestVoucherFor(const vuraze::types::Product& product) const;
    // Selects the best voucher for the product chosen on the subscription page.
    void pickBestVoucher();

    QCoro::Task<bool> doVoucherAction(QWidget* context, VoucherPtr voucher);
    QCoro::Task<bool> claimVoucher(QWidget* context, VoucherPtr voucher);
    QCoro::Task<bool> useVoucher(VoucherPtr voucher);
    void updateVoucherBig();

private:
    void showToast(const QString& text, int ms);
    // A warning line: the prefix, the error and ", stack: ".
    void warn(const QString& prefix, const QString& error);

    UserAccount& userController_;
    WidgetController& widgetController_;
    // Bumped by init(): a refresh that began under an earlier value is stale.
    quint64 generation_ = 0;
};
