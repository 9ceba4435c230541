/*
 * Sends the order calls to the local service and turns their failures into answers a page can use.
 * Each request obtains its client through MiscUtil::getApiClient inside the call, so nothing is
 * kept between calls. Fetching payment methods, creating an order and reading one catch their
 * errors, log them and return an empty value, while verifyOrder lets the error pass to its caller.
 * The web checkout depends on checkoutUrl having been set beforehand.
 */
#include "app/pages/controllers/order_controller.h"

#include "app/pages/model/api_client.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/misc_util.h"
#include "app/shared/notice.h"
#include "app/shared/qiv_toast.h"

#include "l10n.h"

#include <chrono>

using namespace std::chrono_literals;
using vuraze::types::Order;

// Inside the parentheses the names mean the parameters, so the string is moved from the argument
// into the member of the same name.
OrderController::OrderController(QString checkoutUrl, bool purchaseFinished)
    : checkoutUrl(std::move(checkoutUrl)), purchaseFinished(purchaseFinished) {}

QCoro::Task<QList<vuraze::types::PayGather>> OrderController::getPaymentMethod() {
    try {
        auto client = co_await MiscUtil::getApiClient();
        vuraze::services::app_local::GetPaymentMethods::Request request;
        request.set_maxmethodnumber(9);
        const auto reply = co_await client->getPaymentMethods(request);
        co_return QList<vuraze::types::PayGather>(reply.pay_gathers().begin(),
                                                  reply.pay_gathers().end());
    } catch (...) {
        const auto error = std::current_exception();
        console::printLine(QStringLiteral("getPaymentMethod error. ") + describeError(error));
        // The toast is detached because co_await is not allowed inside a catch handler; the empty
        // list is returned without waiting for it.
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get payment method")),
               QStringLiteral("QivToast"));
        co_return {};
    }
}

QCoro::Task<std::optional<Order>> OrderController::createOrder(int productId,
                                                               vuraze::types::PayMethod payMethod,
                                                               vuraze::types::OrderVendor vendor,
                                                               const QString& currency,
                                                               std::optional<int> voucherId) {
    // The arguments are copied before the first wait: the caller's values may be gone by then.
    vuraze::services::app_local::CreateOrder::Request request;
    request.set_product_id(productId);
    request.set_pay_method(payMethod);
    request.set_order_vendor(vendor);
    request.set_currency(currency.toStdString());
    // Without a voucher the field stays unset, which is different from sending the number 0.
    if (voucherId) {
        request.set_voucher_id(*voucherId);
    }
    try {
        auto client = co_await MiscUtil::getApiClient();
        co_return co_await client->createOrder(request);
    } catch (...) {
        const auto error = std::current_exception();
        const QString text = describeError(error);
        // The error text only: an order, and so its payment secret, is never printed.
        console::printLine(QStringLiteral("createOrder error. ") + text);
        // The refusal is recognised by a substring of the error text, so these two literals must
        // match what describeError yields. A match shows a five-second notice; other failures go
        // to the debug network toast. In each case the caller gets nothing back.
        if (text.contains(QLatin1String("invalid_voucher"))) {
            notice::showToast(S::current().voucherInvalid(), 5000ms);
        } else if (text.contains(QLatin1String("inused_voucher_time_out"))) {
            notice::showToast(S::current().voucherInuse(), 5000ms);
        } else {
            detach(QivToast::showDebugNetWorkError(error, QStringLiteral("create order")),
                   QStringLiteral("QivToast"));
        }
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Order>> OrderController::getOrder(qint64 orderId) {
    vuraze::services::app_local::GetOrder::Request request;
    request.set_order_id(orderId);
    try {
        auto client = co_await MiscUtil::getApiClient();
        co_return co_await client->getOrder(request);
    } catch (...) {
        const auto error = std::current_exception();
        console::printLine(QStringLiteral("getOrder error. ") + describeError(error));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get order")),
               QStringLiteral("QivToast"));
        co_return std::nullopt;
    }
}

QCoro::Task<> OrderController::verifyOrder(qint64 orderId, const QString& receipt) {
    vuraze::services::app_local::VerifyOrder::Request request;
    request.set_order_id(orderId);
    // The receipt is a reference, so it is copied into the request before the first wait, after
    // which the caller's string may be gone.
    request.set_receipt(receipt.toStdString());
    auto client = co_await MiscUtil::getApiClient();
    co_await client->verifyOrder(request);
}

QCoro::Task<bool> OrderController::toVureSite() {
    // The address is read at the moment of the call, so checkoutUrl must be written first.
    return misc::openUrl(checkoutUrl);
}
