#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// In-app purchases through a platform store. Store builds prepare it with the store's details
// of the products on offer; this build has no store and never prepares it, so every purchase
// fails at once and the caller reports the failure. The rules a store purchase follows once
// bought (the verification's growing pause, the copy of the purchase kept across restarts) are
// kept here, apart from any store.
class IAPController {
public:
    IAPController() = default;

    // The store's record of one purchase, as kept under "LastPurchase".
    struct StorePurchase {
        enum class Status { pending = 0, purchased = 1, error = 2, restored = 3, canceled = 4 };
        std::optional<QString> purchaseId;
        QString productId;
        QString serverVerificationData;
        QString localVerificationData;
        std::optional<QString> transactionDate;
        Status status = Status::pending;
        bool pendingCompletePurchase = false;
        bool operator==(const StorePurchase&) const = default;
    };

    // The upper bound of the pause between two verification attempts.
    static constexpr std::chrono::seconds maxRetryDelay{86400};

    // Buys the store product for the order, as a consumable product (purchase) or a
    // non-consumable one (subscript); the outcome would arrive later from the store. Throws at
    // once while the store's product details were never loaded, as always here.
    QCoro::Task<> purchase(QString storeProductId, qint64 orderId, std::function<void()> onVerified,
                           std::function<void()> onFailed);
    QCoro::Task<> subscript(QString storeProductId, qint64 orderId,
                            std::function<void()> onVerified, std::function<void()> onFailed);

    // The pause after the n-th failed verification (n from 1): 5 s, doubled each time, at most
    // maxRetryDelay.
    static std::chrono::seconds retryDelay(int failedAttempts);

    // "LastPurchase" as text: a JSON object with "purchaseID", "productID",
    // "serverVerificationData", "localVerificationData", "source" (the local data again),
    // "transactionDate" and "status", in this order.
    static QString encodeLastPurchase(const StorePurchase& purchase);
    // The purchase kept in that text; none for anything else (bad JSON, a member missing or of
    // the wrong type, a status outside 0 to 4). The source is not carried over; the record does
    // not await completion.
    static std::optional<StorePurchase> decodeLastPurchase(const QString& text);

private:
    QCoro::Task<> buy(const char* what, const QString& storeProductId, qint64 orderId);
};
