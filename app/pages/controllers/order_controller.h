#pragma once

#include "vuraze/types/order.pb.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The door to the order calls of the local service: payment gathers, order creation, one
// order's state, receipt verification, and the web checkout handed to the browser.
class OrderController : public QObject {
    Q_OBJECT
public:
    explicit OrderController(QString checkoutUrl = QString(), bool purchaseFinished = false);

    // The web checkout of the order being paid; written by the checkout before it opens it.
    QString checkoutUrl;
    // A payment web page has seen the provider's return page (phones).
    bool purchaseFinished = false;

    // Every gather the service offers, in its order; empty on failure.
    QCoro::Task<QList<vuraze::types::PayGather>> getPaymentMethod();
    // The created order, or nothing on failure (the voucher refusals are shown to the user).
    QCoro::Task<std::optional<vuraze::types::Order>> createOrder(
        int productId, vuraze::types::PayMethod payMethod, vuraze::types::OrderVendor vendor,
        const QString& currency, std::optional<int> voucherId = std::nullopt);
    // The order as the service knows it now, or nothing on failure.
    QCoro::Task<std::optional<vuraze::types::Order>> getOrder(qint64 orderId);
    // Submits a store receipt; a failure reaches the caller.
    QCoro::Task<> verifyOrder(qint64 orderId, const QString& receipt);
    // Opens checkoutUrl in the external browser; answers once the launcher knows whether it
    // opened (false when nothing took it or the desktop's opener failed).
    QCoro::Task<bool> toVureSite();
};
