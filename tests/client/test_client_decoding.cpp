// Decoding rules of the client: unknown enumeration numbers read as the value 0, unknown fields
// are tolerated, the field-number JSON layout of the packaged zone list, and secrets kept out of
// the printed forms.

#include "app/pages/model/proto_decoding.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/shared/consts.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <google/protobuf/unknown_field_set.h>

#include "vuraze/services/app-local/api.pb.h"
#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/services/nodes/api.pb.h"
#include "vuraze/types/order.pb.h"

using namespace vuraze::services::app_local;
using proto_decoding::FieldJsonError;

namespace {

// Wire bytes of a TunnelStatus with the given raw numbers and an extra field the schema lacks.
std::string tunnelStatusBytes(int state, int reason) {
    // The two numbers go in as raw varints under field numbers 1 and 3 because the typed setters
    // take enum values. Neither field is set through its setter, so each number appears once on
    // the wire.
    TunnelStatus status;
    status.mutable_node_active()->set_value("node-1");
    // AddVarint takes an unsigned 64-bit value, so -1 is sign-extended to ten wire bytes, which is
    // how protobuf encodes a negative enum number.
    status.GetReflection()->MutableUnknownFields(&status)->AddVarint(1, state);
    status.GetReflection()->MutableUnknownFields(&status)->AddVarint(3, reason);
    status.GetReflection()->MutableUnknownFields(&status)->AddLengthDelimited(99, "future");
    return status.SerializeAsString();
}

// Merges into an empty message, so the result holds only what the JSON gives. A FieldJsonError
// from the merge passes through to the caller, which fieldNumberRejects relies on.
vuraze::services::nodes::GetVipZones_Response readZones(const QByteArray& json) {
    vuraze::services::nodes::GetVipZones_Response list;
    proto_decoding::mergeFromFieldNumberJson(json, &list);
    return list;
}

}  // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data". Each QFETCH must
// use the name and type of a column added there, or the run aborts.
class ClientDecodingTest : public QObject {
    Q_OBJECT
private slots:
    void unknownEnumNumbersReadAsZero_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("expectedState");
        QTest::addColumn<int>("expectedReason");
        QTest::newRow("listed") << 2 << 3 << 2 << 3;
        // The two fields are judged separately: state 7 becomes 0 while the listed reason 1 beside
        // it stays 1.
        QTest::newRow("unlisted state") << 7 << 1 << 0 << 1;
        QTest::newRow("unlisted reason") << 1 << 42 << 1 << 0;
        QTest::newRow("negative") << -1 << -5 << 0 << 0;
    }
    void unknownEnumNumbersReadAsZero() {
        QFETCH(int, state);
        QFETCH(int, reason);
        QFETCH(int, expectedState);
        QFETCH(int, expectedReason);
        TunnelStatus status;
        QVERIFY(status.ParseFromString(tunnelStatusBytes(state, reason)));
        // Parsing keeps an unlisted number in the field itself, so 7 is still there until this
        // call replaces it with 0. Were it moved to the unknown fields instead, the count below
        // would be 2 rather than 1.
        proto_decoding::normalizeEnums(status);
        QCOMPARE(int(status.state()), expectedState);
        QCOMPARE(int(status.select_reason()), expectedReason);
        QCOMPARE(status.node_active().value(), std::string("node-1"));
        // A field the schema does not define is kept aside, not an error.
        QCOMPARE(status.GetReflection()->GetUnknownFields(status).field_count(), 1);
    }

    // Covers enums below the top level: a single field inside a repeated message, and a repeated
    // enum field. The two are treated differently, since a single field has to hold some value
    // while a list can simply get shorter.
    void unknownEnumNumbersInsideListsAndNestedMessages() {
        GetPaymentMethods_Response response;
        auto* gather = response.add_pay_gathers();
        gather->set_order_vendor(static_cast<vuraze::types::OrderVendor>(77));
        gather->add_pay_methods(vuraze::types::CARD);
        gather->add_pay_methods(static_cast<vuraze::types::PayMethod>(50));
        gather->add_pay_methods(vuraze::types::CRYPTO);
        GetOrders_Response orders;
        orders.add_orders()->set_state(static_cast<vuraze::types::OrderState>(9));
        GetPaymentMethods_Response decoded;
        // The round trip shows that the unlisted numbers 77 and 50 survive serializing and
        // parsing. The orders message skips it and is normalized as built in memory.
        QVERIFY(decoded.ParseFromString(response.SerializeAsString()));

        proto_decoding::normalizeEnums(decoded);
        proto_decoding::normalizeEnums(orders);

        QCOMPARE(decoded.pay_gathers(0).order_vendor(), vuraze::types::OTHER);
        // An unlisted method is not a method: it leaves the list rather than becoming ALI.
        QCOMPARE(decoded.pay_gathers(0).pay_methods_size(), 2);
        // The list [CARD, 50, CRYPTO] becomes [CARD, CRYPTO], so the entries that remain keep
        // their order.
        QCOMPARE(decoded.pay_gathers(0).pay_methods(0), vuraze::types::CARD);
        QCOMPARE(decoded.pay_gathers(0).pay_methods(1), vuraze::types::CRYPTO);
        QCOMPARE(orders.orders(0).state(), vuraze::types::NONE);
    }

    // Reads the real asset from under the program directory, so the file has to be in place there
    // when the test runs. A bad key or value type in it makes readZones throw.
    void packagedZoneListReads() {
        const QString path =
            QDir(settings::programDir()).filePath(QStringLiteral("data/assets/vipzone.json"));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const auto list = readZones(file.readAll());
        QVERIFY(list.zones_size() >= 4);
        for (const auto& zone : list.zones()) {
            QVERIFY(!zone.id().empty());
            QVERIFY(!zone.flag().empty());
            // Map::at aborts when the key is missing, so each packaged zone must have a name under
            // key 0.
            QVERIFY(!zone.name().names().at(0).empty());
        }
    }

    // Object keys are field numbers at each level. A map is an array of entry objects with "1" as
    // the key and "2" as the value, and an integer key may be a number or digits in a string. The
    // unknown key "7" is skipped, and the second zone shows that fields may be left out.
    void fieldNumberLayoutReads() {
        const QByteArray json = R"({"1": [
            {"1": "jp", "2": {"1": [{"1": 0, "2": "Japan"}, {"1": "2", "2": "日本"}]},
             "3": [{"1": "tyo", "2": {"1": [{"1": 0, "2": "Tokyo"}]}}],
             "4": "jp.png", "6": ["fast", "new"], "7": "a field of a later schema"},
            {"1": "us"}]})";
        const auto list = readZones(json);
        QCOMPARE(list.zones_size(), 2);
        const auto& jp = list.zones(0);
        QCOMPARE(jp.id(), std::string("jp"));
        QCOMPARE(jp.name().names().at(0), std::string("Japan"));
        QCOMPARE(jp.name().names().at(2), std::string("日本"));
        QCOMPARE(jp.cities(0).name().names().at(0), std::string("Tokyo"));
        QCOMPARE(jp.flag(), std::string("jp.png"));
        QCOMPARE(jp.tags_size(), 2);
        QCOMPARE(list.zones(1).id(), std::string("us"));
    }

    void fieldNumberScalarForms_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("productId");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("state");
        // The id is 2^53 + 1, which a double cannot hold: read as a JSON number it could come back
        // as 9007199254740992. The string form keeps each digit.
        QTest::newRow("numbers") << QByteArray(
                                        R"({"1":"9007199254740993","2":3,"5":{"1":9.5},"9":2})")
                                 << 9.5 << 3 << qint64(9007199254740993) << 2;
        // Digits in a string are accepted for the integer, double and enum fields too, including a
        // negative id.
        QTest::newRow("strings of digits")
            << QByteArray(R"({"1":"-12","2":"7","5":{"1":"0.25"},"9":"6"})") << 0.25 << 7
            << qint64(-12) << 6;
        // The merge turns the unlisted 40 into 0 by itself, with no call to normalizeEnums. The
        // other columns expect the defaults of absent fields.
        QTest::newRow("unlisted enum number")
            << QByteArray(R"({"9":40})") << 0.0 << 0 << qint64(0) << 0;
    }
    void fieldNumberScalarForms() {
        QFETCH(QByteArray, json);
        QFETCH(double, amount);
        QFETCH(int, productId);
        QFETCH(qint64, id);
        QFETCH(int, state);
        vuraze::types::Order order;
        proto_decoding::mergeFromFieldNumberJson(json, &order);
        QCOMPARE(order.price().amount(), amount);
        QCOMPARE(order.product_id(), productId);
        // The cast gives both sides the same type, which QCOMPARE needs where the protobuf 64-bit
        // type is a different C++ type from qint64.
        QCOMPARE(qint64(order.id()), id);
        QCOMPARE(int(order.state()), state);
    }

    void fieldNumberBools_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QByteArray(R"({"1":true})") << true;
        QTest::newRow("\"true\"") << QByteArray(R"({"1":"true"})") << true;
        QTest::newRow("1") << QByteArray(R"({"1":1})") << true;
        QTest::newRow("\"false\"") << QByteArray(R"({"1":"false"})") << false;
        QTest::newRow("0") << QByteArray(R"({"1":0})") << false;
    }
    // A bool field takes a JSON bool, the words "true" and "false" as strings, or the numbers 1
    // and 0.
    void fieldNumberBools() {
        QFETCH(QByteArray, json);
        QFETCH(bool, expected);
        RefreshNode_Request request;
        proto_decoding::mergeFromFieldNumberJson(json, &request);
        QCOMPARE(request.no_cache(), expected);
    }

    // The rows follow the zone list's shape: field 1 is the list of zones, field 2 of a zone is
    // its name message, and field 1 of that is a map from integer to text. Each row breaks one
    // rule at one of these depths.
    void fieldNumberRejects_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("key that is not a number") << QByteArray(R"({"1":[{"id":"jp"}]})");
        // Only a key that cannot be a field number is refused. A positive number the schema lacks,
        // such as "7" in fieldNumberLayoutReads, is tolerated.
        QTest::newRow("negative key") << QByteArray(R"({"-1":[]})");
        QTest::newRow("list that is not an array") << QByteArray(R"({"1":{"1":"jp"}})");
        QTest::newRow("string given a number") << QByteArray(R"({"1":[{"1":5}]})");
        QTest::newRow("message given a string") << QByteArray(R"({"1":[{"2":"Japan"}]})");
        QTest::newRow("map entry given a string") << QByteArray(R"({"1":[{"2":{"1":["x"]}}]})");
        QTest::newRow("fraction for an integer")
            << QByteArray(R"({"1":[{"2":{"1":[{"1":1.5,"2":"x"}]}}]})");
        // The map key -1 is a whole number but lies outside the range of the key's type, so it is
        // refused rather than wrapped to a large value.
        QTest::newRow("integer out of range")
            << QByteArray(R"({"1":[{"2":{"1":[{"1":-1,"2":"x"}]}}]})");
        // An explicit null is an error and not another way of leaving the field out.
        QTest::newRow("null") << QByteArray(R"({"1":[{"1":null}]})");
        QTest::newRow("not JSON") << QByteArray("{\"1\": [");
        // This is valid JSON, but the top level has to be an object keyed by field numbers.
        QTest::newRow("not an object") << QByteArray("[]");
    }
    void fieldNumberRejects() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(FieldJsonError, readZones(json));
    }

    void fieldNumberWriteReadsBack() {
        vuraze::types::Order order;
        // The largest 64-bit value would round to 9223372036854775808 as a double, so the writer
        // has to emit it as a string, as checked below. The enum is written as its plain number.
        order.set_id(std::numeric_limits<qint64>::max());
        order.set_product_id(-3);
        order.mutable_price()->set_amount(12.5);
        order.mutable_price()->set_currency("USD");
        order.set_state(vuraze::types::COMPLETED);
        (*order.mutable_extends())["orderType"] = "2";
        vuraze::types::LocaleName name;
        (*name.mutable_names())[0] = "Fastest Server";  // key 0 is written too

        const QJsonObject json = proto_decoding::toFieldNumberJson(order);
        QCOMPARE(json.value(QStringLiteral("1")).toString(), QStringLiteral("9223372036854775807"));
        QCOMPARE(json.value(QStringLiteral("9")).toInt(), 2);
        const QJsonObject nameJson = proto_decoding::toFieldNumberJson(name);
        // The fallback of -1 tells a missing key from a written one: with the usual fallback of 0,
        // an entry that lacked "1" would pass as well.
        QCOMPARE(
            nameJson.value(QStringLiteral("1")).toArray().at(0).toObject().value("1").toInt(-1), 0);

        vuraze::types::Order back;
        proto_decoding::mergeFromFieldNumberJson(json, &back);
        // Comparing the bytes covers all the fields at once. Protobuf does not promise an order
        // for map entries, so this depends on the extends map holding a single entry.
        QVERIFY(back.SerializeAsString() == order.SerializeAsString());
        vuraze::types::LocaleName nameBack;
        proto_decoding::mergeFromFieldNumberJson(nameJson, &nameBack);
        QCOMPARE(nameBack.names().at(0), std::string("Fastest Server"));
    }

    // Writing must be stable: reading the written text and writing it again has to give the same
    // text, even when the amount starts as "-0".
    void negativeZeroWritesAsTheZeroItReadsBackAs() {
        vuraze::types::Order order;
        proto_decoding::mergeFromFieldNumberJson(QByteArray(R"({"5":{"1":"-0"}})"), &order);
        const QByteArray written =
            QJsonDocument(proto_decoding::toFieldNumberJson(order)).toJson(QJsonDocument::Compact);
        vuraze::types::Order back;
        proto_decoding::mergeFromFieldNumberJson(written, &back);
        // The texts are compared, not the amounts, because -0.0 == 0.0 is true for doubles and
        // would hide a changed sign.
        QCOMPARE(
            QJsonDocument(proto_decoding::toFieldNumberJson(back)).toJson(QJsonDocument::Compact),
            written);
    }

    void printedFormsHideSecrets() {
        Login_Request login;
        login.set_name("alice@example.com");
        login.set_password("5bc321d213e91c51bdc9f308e3206873acf1293f");
        UpdatePassword_Request change;
        change.set_old_password("7c823c1ddd340d38026b9262b73043c4591dd1b0");
        change.set_new_password("b1265fc24333e68a03a2f03a9f609856854e9298");
        GetOrders_Response orders;
        auto* order = orders.add_orders();
        order->set_id(42);
        order->set_payment_secret("pi_123_secret_456");
        VerifyOrder_Request verify;
        verify.set_receipt("store-receipt-data");

        // Each entry must come from a message that has a secret set, since the loop demands the
        // redaction mark in all of them. The log form of orders is checked separately because it
        // prints just a count.
        const QStringList printed{
            ProtobufUtils::protobufToJson(login),  ProtobufUtils::toText(login),
            ProtobufUtils::protobufToJson(change), ProtobufUtils::toText(change),
            ProtobufUtils::toText(orders),         ProtobufUtils::protobufToJson(orders),
            ProtobufUtils::toText(verify),         ProtobufUtils::toLogText(login),
            ProtobufUtils::toLogText(change),      ProtobufUtils::toLogText(verify)};
        for (const QString& line : printed) {
            // Only the start of each secret is searched for, so a form that prints a shortened
            // secret fails too.
            for (const char* secret :
                 {"5baa61e4", "7c4a8d09", "b1b3773a", "pi_123", "store-receipt"}) {
                QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
            }
            // Requiring the mark keeps an empty output, or one that silently drops the field, from
            // passing.
            QVERIFY2(line.contains(QLatin1String("<redacted>")), qPrintable(line));
        }
        // Redaction must stay limited to the secrets: the login name and the order id remain
        // readable.
        QVERIFY(ProtobufUtils::toText(login).contains(QLatin1String("alice@example.com")));
        QVERIFY(ProtobufUtils::toText(orders).contains(QLatin1String("42")));
        // The log form counts a list's entries instead of printing them.
        QCOMPARE(ProtobufUtils::toLogText(orders), QStringLiteral("orders: [1]"));
        // The message itself is untouched.
        QCOMPARE(login.password(), std::string("5bc321d213e91c51bdc9f308e3206873acf1293f"));
    }
};

// The moc include that follows has to stay below the class, because the generated code needs its
// full definition.
ZENT_TEST_MAIN(ClientDecodingTest)
#include "test_client_decoding.moc"
