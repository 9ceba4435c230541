#pragma once

#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/voucher.h"
#include "app/shared/app_context.h"
#include "app/shared/observable.h"

#include <optional>

#include <qcoro/qcorotask.h>

// The user's and the common promotions as vouchers.
class VoucherController {
public:
    VoucherController() {
        controller<UserController>();
        controller<WidgetController>();
    }

    Observable<bool> hasNewCommon{false};
    Observable<bool> selectMode{false};
    // The voucher chosen for the next order; null: none.
    Observable<VoucherPtr> selectedVoucher;

    QCoro::Task<bool> refreshAllPromotions() {
        ++refreshCount;
        co_return false;
    }
    QCoro::Task<bool> refreshVoucherOverview() {
        ++overviewCount;
        co_return false;
    }
    int refreshCount = 0;
    int overviewCount = 0;
};
