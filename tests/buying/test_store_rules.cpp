// The rules of a store purchase that stand apart from any store: the growing pause between
// verification attempts and the copy of the purchase kept under "LastPurchase".
#include "app/pages/controllers/iap_controller.h"
#include "tests/support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Purchase = IAPController::StorePurchase;

// The purchaseId and date columns hold this type, and Qt Test identifies a column's type by its
// metatype. The declaration has to stand at namespace scope, ahead of the slots that use it.
Q_DECLARE_METATYPE(std::optional<QString>)

class StoreRulesTest : public QObject {
    Q_OBJECT
private slots:
    // 5 s, doubled after each failure, one day at most: the fifteenth pause is 81920 s, the
    // sixteenth and later 86400 s.
    void retryDelay_data() {
        QTest::addColumn<int>("failed");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("first") << 1 << qint64(5);
        QTest::newRow("second") << 2 << qint64(10);
        QTest::newRow("third") << 3 << qint64(20);
        // 5 * 2^14 = 81920, the last doubling that stays under a day; one more gives 163840, which
        // the next row expects cut to 86400.
        QTest::newRow("fifteenth") << 15 << qint64(81920);
        QTest::newRow("sixteenth") << 16 << qint64(86400);
        // 999 doublings fit no integer type, so the cap must hold without first computing the full
        // product.
        QTest::newRow("thousandth") << 1000 << qint64(86400);
    }
    void retryDelay() {
        QFETCH(int, failed);
        QFETCH(qint64, seconds);
        // count() is a bare number, so the unit is checked too: a result in milliseconds would
        // give 5000 for the first row.
        QCOMPARE(qint64(IAPController::retryDelay(failed).count()), seconds);
    }

    // Written with its members in their order, the source repeating the local data; read back
    // as it was, absent ids and dates as null, quotes and non-ASCII text intact.
    void roundTrip_data() {
        QTest::addColumn<std::optional<QString>>("purchaseId");
        QTest::addColumn<std::optional<QString>>("date");
        QTest::addColumn<int>("status");
        QTest::newRow("purchased") << std::optional<QString>(QStringLiteral("GPA.1-2"))
                                   << std::optional<QString>(QStringLiteral("1700000000000")) << 1;
        QTest::newRow("no id, no date, canceled")
            << std::optional<QString>() << std::optional<QString>() << 4;
        // The id needs JSON escapes for its quote, backslash and line break. The date is present
        // though its string is null, unlike the absent date of the row above.
        QTest::newRow("odd text") << std::optional<QString>(QStringLiteral("a\"b\\c\n€"))
                                  << std::optional<QString>(QString()) << 0;
    }
    void roundTrip() {
        QFETCH(std::optional<QString>, purchaseId);
        QFETCH(std::optional<QString>, date);
        QFETCH(int, status);
        Purchase p;
        p.purchaseId = purchaseId;
        p.productId = QStringLiteral("plan-b");
        p.serverVerificationData = QStringLiteral("server\"data");
        p.localVerificationData = QStringLiteral("local{data}");
        p.transactionDate = date;
        p.status = static_cast<Purchase::Status>(status);
        const QString text = IAPController::encodeLastPurchase(p);
        // Member order is checked on the raw text, because a parsed QJsonObject does not keep the
        // order in which members were written.
        QVERIFY(text.startsWith(QStringLiteral("{\"purchaseID\":")));
        QVERIFY(text.indexOf(QStringLiteral("\"productID\"")) <
                text.indexOf(QStringLiteral("\"serverVerificationData\"")));
        QVERIFY(text.indexOf(QStringLiteral("\"source\"")) <
                text.indexOf(QStringLiteral("\"transactionDate\"")));
        QVERIFY(text.endsWith(QStringLiteral(",\"status\":") + QString::number(status) + '}'));
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("source")).toString(), p.localVerificationData);
        // value() gives Undefined for a missing key, and isNull() is false for that: an absent id
        // must be written as an explicit null, not left out.
        QCOMPARE(o.value(QStringLiteral("purchaseID")).isNull(), !purchaseId.has_value());
        const auto back = IAPController::decodeLastPurchase(text);
        QVERIFY(back.has_value());
        QCOMPARE(*back, p);
        QVERIFY(!back->pendingCompletePurchase);
    }

    // Anything but such an object gives no purchase to resume.
    void rejected_data() {
        QTest::addColumn<QString>("text");
        // A valid body lacking only productID and status, so that each row built on it has a
        // single defect.
        const QString good = QStringLiteral(
            "\"purchaseID\":null,\"serverVerificationData\":\"s\",\"localVerificationData\":\"l\","
            "\"source\":\"l\",\"transactionDate\":null");
        QTest::newRow("status 7") << "{" + good + ",\"productID\":\"p\",\"status\":7}";
        QTest::newRow("status -1") << "{" + good + ",\"productID\":\"p\",\"status\":-1}";
        // Plain truncation would turn 1.5 into 1, a status the round trip accepts.
        QTest::newRow("status 1.5") << "{" + good + ",\"productID\":\"p\",\"status\":1.5}";
        // Valid JSON, but far outside int: converting such a double is undefined in C++, so the
        // range has to be checked before the cast.
        QTest::newRow("status huge") << "{" + good + ",\"productID\":\"p\",\"status\":1e300}";
        QTest::newRow("status as text") << "{" + good + ",\"productID\":\"p\",\"status\":\"1\"}";
        QTest::newRow("no productID") << "{" + good + ",\"status\":1}";
        QTest::newRow("productID a number") << "{" + good + ",\"productID\":5,\"status\":1}";
        // Spelled out because the shared body already holds purchaseID. A null id is accepted, a
        // missing key is not.
        QTest::newRow("no purchaseID") << QStringLiteral(
            "{\"productID\":\"p\",\"serverVerificationData\":\"s\","
            "\"localVerificationData\":\"l\",\"source\":\"l\","
            "\"transactionDate\":null,\"status\":1}");
        QTest::newRow("an array") << QStringLiteral("[1,2]");
        QTest::newRow("not JSON") << QStringLiteral("{\"productID\":");
        QTest::newRow("empty") << QString();
    }
    void rejected() {
        QFETCH(QString, text);
        QVERIFY(!IAPController::decodeLastPurchase(text).has_value());
    }
};

// The Q_OBJECT class is defined in this source file, so moc's output for it is included after the
// class.
ZENT_TEST_MAIN(StoreRulesTest)
#include "test_store_rules.moc"
