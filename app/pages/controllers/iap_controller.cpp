/*
 * Refuses store purchases on this platform and holds the store-independent rules: the pause
 * between verification attempts and the text form of the last purchase. Both purchase calls go
 * through buy(), whose exception reaches the caller when the task is awaited. The encoder and
 * decoder must agree on member names and on the status numbers, since the text is meant to be read
 * back later.
 */
#include "app/pages/controllers/iap_controller.h"

#include "app/shared/console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const QString kPurchaseId = QStringLiteral("purchaseID");
const QString kProductId = QStringLiteral("productID");
const QString kServerData = QStringLiteral("serverVerificationData");
const QString kLocalData = QStringLiteral("localVerificationData");
const QString kSource = QStringLiteral("source");
const QString kTransactionDate = QStringLiteral("transactionDate");
const QString kStatus = QStringLiteral("status");

QByteArray jsonString(const QString& text) {
    // A one-element array is the shortest way to have Qt quote a string as JSON does.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets and keeps the quotes: the text a"b becomes ["a\"b"] and then
    // "a\"b". This relies on the compact form, which adds no spaces or line breaks.
    return array.mid(1, array.size() - 2);
}

// Keeps an absent value apart from an empty one: absent is written as null, empty as a pair of
// quotes.
QByteArray jsonTextOrNull(const std::optional<QString>& text) {
    return text ? jsonString(*text) : QByteArrayLiteral("null");
}

}  // namespace

QCoro::Task<> IAPController::purchase(QString storeProductId, qint64 orderId, std::function<void()>,
                                      std::function<void()>) {
    co_await buy("IAP Purchase Product ", storeProductId, orderId);
}

QCoro::Task<> IAPController::subscript(QString storeProductId, qint64 orderId,
                                       std::function<void()>, std::function<void()>) {
    co_await buy("IAP Subscript Product ", storeProductId, orderId);
}

QCoro::Task<> IAPController::buy(const char* what, const QString& storeProductId, qint64 orderId) {
    console::printLine(QString::fromLatin1(what) + storeProductId + QStringLiteral(" OrderId ") +
                       QString::number(orderId) + QLatin1Char(' '));
    // No store was ever asked for its product details: there is none on this platform.
    throw std::runtime_error("store purchases are not available here");
    // This statement makes the function a coroutine, so the exception above is stored in the task
    // and thrown again at the co_await in purchase() or subscript().
    co_return;
}

// Gives 5, 10 and 20 s for attempts 1, 2 and 3. Attempt 15 gives 81920 s; attempt 16 would give
// 163840 s and is cut to 86400. The loop ends once the bound is passed, so a huge count cannot
// overflow, and a count of zero or less gives 5 s.
std::chrono::seconds IAPController::retryDelay(int failedAttempts) {
    std::chrono::seconds pause{5};
    for (int i = 1; i < failedAttempts && pause < maxRetryDelay; ++i) {
        pause *= 2;
    }
    return std::min(pause, maxRetryDelay);
}

QString IAPController::encodeLastPurchase(const StorePurchase& p) {
    // Written by hand: QJsonObject would sort the members, and their order is part of the slot.
    QByteArray out = "{";
    out += "\"purchaseID\":" + jsonTextOrNull(p.purchaseId);
    out += ",\"productID\":" + jsonString(p.productId);
    out += ",\"serverVerificationData\":" + jsonString(p.serverVerificationData);
    out += ",\"localVerificationData\":" + jsonString(p.localVerificationData);
    out += ",\"source\":" + jsonString(p.localVerificationData);
    out += ",\"transactionDate\":" + jsonTextOrNull(p.transactionDate);
    // The enum's numbers are part of the stored format; renumbering them would change the meaning
    // of purchases already kept.
    out += ",\"status\":" + QByteArray::number(static_cast<int>(p.status));
    out += "}";
    return QString::fromUtf8(out);
}

std::optional<IAPController::StorePurchase> IAPController::decodeLastPurchase(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    // The source must be present as a string although it is not copied into the result.
    for (const QString& key : {kLocalData, kServerData, kSource, kProductId}) {
        if (!o.value(key).isString()) {
            return std::nullopt;
        }
    }
    const auto textOrNull = [&o](const QString& key, std::optional<QString>& into) {
        const QJsonValue v = o.value(key);
        if (v.isString()) {
            into = v.toString();
            return true;
        }
        return v.isNull();  // present and null; a missing member is undefined, not null
    };
    StorePurchase p;
    if (!textOrNull(kPurchaseId, p.purchaseId) ||
        !textOrNull(kTransactionDate, p.transactionDate)) {
        return std::nullopt;
    }
    const QJsonValue status = o.value(kStatus);
    const double number = status.toDouble(-1);
    // The default of -1 makes a non-number fail the range test as well. A value of 3 is accepted
    // as restored, while 2.5 and 5 are refused, so the cast below yields a declared status.
    if (!status.isDouble() || !(number >= 0 && number <= 4) || number != std::floor(number)) {
        return std::nullopt;
    }
    p.productId = o.value(kProductId).toString();
    p.serverVerificationData = o.value(kServerData).toString();
    p.localVerificationData = o.value(kLocalData).toString();
    p.status = static_cast<StorePurchase::Status>(static_cast<int>(number));
    return p;
}
