// Checks the local service API schema as compiled into zent_api: call names, kinds and message
// types, and the field numbers, types and enum values that the service's wire format depends on.

#include <QtTest>

#include <google/protobuf/descriptor.h>

#include "vuraze/services/app-local/api.grpc.pb.h"
#include "vuraze/services/nodes/api.pb.h"

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::MethodDescriptor;
using google::protobuf::ServiceDescriptor;

namespace {

// Gives the pool in which the generated descriptors are registered, so the tests read the schema
// as linked and need no .proto files or running service. The pool owns the descriptors it returns,
// so callers keep plain pointers and never delete them.
const DescriptorPool* pool() {
    // Touching a generated type makes sure the library's descriptors are loaded and registered.
    return vuraze::services::app_local::GetUrl_Request::descriptor()->file()->pool();
}

// The lookup takes the full name, package included and without a leading dot, and yields null when
// nothing matches.
const ServiceDescriptor* api() {
    return pool()->FindServiceByName("vuraze.services.app_local.Api");
}

// QCOMPARE wants the same type on both sides and prints both values on failure, so descriptor
// strings are converted before they are compared with the QString columns.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The type of a field as the schema writes it: a scalar's name, a message's or enum's full name,
// or "map<K, V>"; repeated fields are prefixed with "repeated ".
QString schemaType(const FieldDescriptor* field) {
    // This test has to come first. A map field is also a repeated message field of a synthetic
    // entry type, so without the early return LocaleName.names would come out as a repeated
    // NamesEntry message instead of "map<uint32, string>".
    if (field->is_map()) {
        const Descriptor* entry = field->message_type();
        // The entry type has exactly the fields "key" and "value", and protobuf allows neither to
        // be a map or repeated, so the recursion ends after one level and adds no "repeated "
        // prefix inside the brackets.
        return QStringLiteral("map<%1, %2>")
            .arg(schemaType(entry->FindFieldByName("key")),
                 schemaType(entry->FindFieldByName("value")));
    }
    QString type;
    // For messages and enums type_name() would say only "message" or "enum", so these two cases
    // take the full name of the referenced type. The default case covers the scalars, where
    // type_name() is the schema keyword, such as "int64".
    switch (field->type()) {
        case FieldDescriptor::TYPE_MESSAGE:
            type = qs(field->message_type()->full_name());
            break;
        case FieldDescriptor::TYPE_ENUM:
            type = qs(field->enum_type()->full_name());
            break;
        default:
            type = QString::fromLatin1(field->type_name());
    }
    // Tls.alpn, a repeated string field, becomes "repeated string". The table rows must use this
    // exact spelling, with one space.
    return field->is_repeated() ? QStringLiteral("repeated ") + type : type;
}

}  // namespace

// Qt Test runs the private slots in declaration order. A slot with a partner named with the suffix
// _data runs once for each row that the partner adds, so the two names must stay matched. The
// slots share no members, and each one looks up its own descriptors.
class TestApiSchema : public QObject {
    Q_OBJECT

private slots:
    void serviceHasAllCalls();
    void call_data();
    void call();
    void field_data();
    void field();
    void enumValue_data();
    void enumValue();
    void typeFile_data();
    void typeFile();
    void filesAreProto3();
};

// Checks the service as a whole. call() looks only at the names in its own table, so a call added
// to the schema without a row would go unnoticed there; the count here catches it.
void TestApiSchema::serviceHasAllCalls() {
    const ServiceDescriptor* service = api();
    QVERIFY(service);
    QCOMPARE(qs(service->file()->name()), QStringLiteral("vuraze/services/app-local/api.proto"));
    // The left side is the constant that the gRPC plugin generates, while api() found the service
    // through its descriptor. gRPC builds request paths from this name, as in
    // /vuraze.services.app_local.Api/GetUrl, so a renamed package or service breaks existing
    // clients.
    QCOMPARE(qs(vuraze::services::app_local::Api::service_full_name()),
             QStringLiteral("vuraze.services.app_local.Api"));
    // Equals the number of rows in call_data(); a call added or removed means changing both
    // places.
    QCOMPARE(service->method_count(), 43);

    // Names are gathered in declaration order and the list comparison respects order, so moving a
    // streaming call past another one fails even though the set is the same.
    QStringList streaming;
    for (int i = 0; i < service->method_count(); ++i) {
        const MethodDescriptor* method = service->method(i);
        // The method name serves as the failure message, since the loop would otherwise not show
        // which call failed.
        QVERIFY2(!method->client_streaming(), method->name().c_str());
        if (method->server_streaming()) {
            streaming << qs(method->name());
        }
    }
    QCOMPARE(streaming, (QStringList{"WatchTunnelStatus", "WatchNodeConf", "WatchAssetsVersion",
                                     "WatchPrefs", "WatchAppVersion", "DownloadApp", "WatchUser"}));
}

// Column names and types must match the QFETCH lines in call(), and the columns must be added
// before the first row.
void TestApiSchema::call_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<int>("index");

    // The prefixes are joined with nested message names: local + "GetUrl.Request" gives
    // vuraze.services.app_local.GetUrl.Request. Schema names use dots where the generated C++
    // class is called GetUrl_Request.
    const QString empty = QStringLiteral("google.protobuf.Empty");
    const QString local = QStringLiteral("vuraze.services.app_local.");
    const QString types = QStringLiteral("vuraze.types.");
    // Rows follow the call table, whose order the service keeps.
    int index = 0;
    // The counter is captured by reference, so each row takes the next position: StartTunnel gets
    // 0, StopTunnel 1, WatchTunnelStatus 2. A row inserted in the middle shifts the expected index
    // of every row after it, so it must sit where the schema declares the call.
    const auto row = [&index](const char* name, const QString& request, const QString& response,
                              bool stream) {
        QTest::newRow(name) << request << response << stream << index++;
    };

    row("StartTunnel", empty, empty, false);
    row("StopTunnel", empty, empty, false);
    row("WatchTunnelStatus", empty, local + "TunnelStatus", true);
    row("CheckAppInit", empty, empty, false);
    row("WaitAppInit", empty, empty, false);
    row("WatchNodeConf", empty, local + "NodeConf", true);
    // A GetVipZones message also exists in the vuraze.services.nodes package. The local prefix
    // pins this call to the app-local one.
    row("GetVipZones", empty, local + "GetVipZones.Response", false);
    row("RefreshNode", local + "RefreshNode.Request", empty, false);
    row("GetNodeQuality", local + "GetNodeQuality.Request", local + "NodeQuality", false);
    row("WatchAssetsVersion", empty, local + "WatchAssetsVersion.Response", true);
    row("GetAssetsFile", local + "GetAssetsFile.Request", local + "GetAssetsFile.Response", false);
    row("GetPrefs", empty, local + "config.Prefs", false);
    row("SetPrefs", local + "SetPrefs.Request", empty, false);
    row("WatchPrefs", empty, local + "config.Prefs", true);
    row("GetAppInfo", empty, types + "AppInfo", false);
    row("GetAppState", empty, types + "AppState", false);
    row("GetDebugInfo", empty, local + "GetDebugInfo.Response", false);
    row("GetUrl", local + "GetUrl.Request", local + "GetUrl.Response", false);
    row("WatchAppVersion", empty, types + "AppVersion", true);
    // The one call whose request comes from vuraze.types: it takes the Package message nested in
    // AppVersion.
    row("DownloadApp", types + "AppVersion.Package", local + "DownloadApp.Response", true);
    row("WatchUser", empty, types + "User", true);
    row("GetUser", local + "GetUser.Request", empty, false);
    row("Login", local + "Login.Request", empty, false);
    row("Logout", empty, empty, false);
    row("CreateUser", local + "CreateUser.Request", empty, false);
    row("UserBind", local + "UserBind.Request", empty, false);
    row("CreateVerifylink", local + "CreateVerifylink.Request", empty, false);
    row("ResetPassword", local + "ResetPassword.Request", empty, false);
    row("UpdatePassword", local + "UpdatePassword.Request", empty, false);
    row("DeleteUser", empty, empty, false);
    row("GetUserDevices", empty, local + "GetUserDevices.Response", false);
    row("UnbindDevice", local + "UnbindDevice.Request", empty, false);
    row("GetOrders", local + "GetOrders.Request", local + "GetOrders.Response", false);
    row("GetProducts", local + "GetProducts.Request", local + "GetProducts.Response", false);
    row("GetPaymentMethods", local + "GetPaymentMethods.Request",
        local + "GetPaymentMethods.Response", false);
    row("CreateOrder", local + "CreateOrder.Request", types + "Order", false);
    row("GetOrder", local + "GetOrder.Request", types + "Order", false);
    row("VerifyOrder", local + "VerifyOrder.Request", empty, false);
    row("GetPromotions", local + "GetPromotions.Request", local + "GetPromotions.Response", false);
    row("GetUserPromotions", empty, local + "GetUserPromotions.Response", false);
    row("ClaimPromotion", local + "ClaimPromotion.Request", empty, false);
    row("GetPromotionOverview", local + "GetPromotionOverview.Request",
        local + "GetPromotionOverview.Response", false);
    row("GetNotify", local + "GetNotify.Request", local + "GetNotify.Response", false);
}

// Checks one call against its row. The lookup uses the row's tag, so a tag in call_data() must be
// the exact call name and not a free label.
void TestApiSchema::call() {
    QFETCH(QString, request);
    QFETCH(QString, response);
    QFETCH(bool, stream);
    QFETCH(int, index);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const ServiceDescriptor* service = api();
    QVERIFY(service);
    const MethodDescriptor* method = service->FindMethodByName(name.toStdString());
    // A failed QVERIFY2 returns from the slot, which keeps the lines below from using a null
    // method.
    QVERIFY2(method, "no such call");
    // index() is the zero-based place of the call in the service declaration, so this fails when
    // calls are reordered even if their names and types are unchanged.
    QCOMPARE(method->index(), index);
    QCOMPARE(qs(method->input_type()->full_name()), request);
    QCOMPARE(qs(method->output_type()->full_name()), response);
    // The two streaming flags together fix the kind of call: both false is a plain request and
    // reply, and server streaming alone is one request with many replies.
    QCOMPARE(method->server_streaming(), stream);
    QCOMPARE(method->client_streaming(), false);
}

// Each row pins one field by message and number. The type column uses the notation of
// schemaType(). A field without a row is not checked by field(), so a new field that clients
// depend on needs its own row.
void TestApiSchema::field_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("jsonName");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("oneof");

    // Leaving out the last argument is itself an expectation: the field must not belong to a
    // oneof. The tag is only a label for the test output and plays no part in the lookup.
    const auto row = [](const char* tag, const char* message, int number, const char* jsonName,
                        const char* type, const char* oneof = "") {
        QTest::newRow(tag) << QString::fromLatin1(message) << number
                           << QString::fromLatin1(jsonName) << QString::fromLatin1(type)
                           << QString::fromLatin1(oneof);
    };
    // An empty jsonName marks a number that the message must not define.
    row("User.email", "vuraze.types.User", 4, "email", "string");
    row("User has no 3", "vuraze.types.User", 3, "", "");
    row("User.vipExpireTime", "vuraze.types.User", 14, "vipExpireTime", "int64");
    row("User.vipType", "vuraze.types.User", 12, "vipType", "vuraze.types.VipType");
    // The JSON name drops underscores and capitalises the letter after each, but leaves the first
    // letter alone. The capital C therefore means that the schema name itself starts with a
    // capital, as with MaxMethodNumber further down.
    row("Price.Currency", "vuraze.types.Price", 2, "Currency", "string");
    row("LocaleName.names", "vuraze.types.LocaleName", 1, "names", "map<uint32, string>");
    row("Node.nodeType", "vuraze.types.Node", 9, "nodeType", "vuraze.types.VipType");
    row("Node has no 2", "vuraze.types.Node", 2, "", "");
    row("Tls.sni", "vuraze.types.Node.Protocol.Tls", 3, "sni", "string");
    row("Tls.alpn", "vuraze.types.Node.Protocol.Tls", 4, "alpn", "repeated string");
    row("IpAddr.values", "vuraze.types.IpAddr", 1, "values", "repeated uint32");
    row("Dev.windows", "vuraze.types.AppInfo.Dev", 4, "windows", "vuraze.types.AppInfo.Dev.Windows",
        "os");
    row("Dev.ios", "vuraze.types.AppInfo.Dev", 7, "ios", "vuraze.types.AppInfo.Dev.IOS", "os");
    // Number 8 follows directly after a member of the "os" oneof, yet oldId stands outside it.
    // Moving it inside would make setting it clear the chosen platform.
    row("Dev.oldId", "vuraze.types.AppInfo.Dev", 8, "oldId", "string");
    row("App.ios", "vuraze.types.AppInfo.App", 4, "ios", "vuraze.types.AppInfo.App.IOS", "os");
    row("App.version", "vuraze.types.AppInfo.App", 5, "version",
        "vuraze.types.AppInfo.App.Version");
    row("Android.flavor", "vuraze.types.AppInfo.App.Android", 4, "flavor",
        "vuraze.types.AppInfo.App.Android.Flavor");
    row("IOS.bundle", "vuraze.types.AppInfo.App.IOS", 4, "bundle", "string");
    row("AppState.Prefs.zoneSelected", "vuraze.types.AppState.Prefs", 2, "zoneSelected",
        "google.protobuf.StringValue");
    row("AppVersion.Android.default", "vuraze.types.AppVersion.Android", 1, "default",
        "vuraze.types.AppVersion.Android.Default");
    row("Package.downloadUrl", "vuraze.types.AppVersion.Package", 2, "downloadUrl",
        "repeated string");
    row("Notify.template", "vuraze.types.Notify", 8, "template", "vuraze.types.Template");
    row("Notify.startTime", "vuraze.types.Notify", 13, "startTime", "int32");
    row("Product.extends", "vuraze.types.Product", 14, "extends", "map<string, string>");
    row("Product.netWorkFlow", "vuraze.types.Product", 8, "netWorkFlow",
        "vuraze.types.NetWorkFlow");
    row("PayGather.payMethods", "vuraze.types.PayGather", 2, "payMethods",
        "repeated vuraze.types.PayMethod");
    row("Order.payUrl", "vuraze.types.Order", 14, "payUrl", "string");
    // The same field name has different types in two messages: a plain int32 here and the
    // PromotionType enum in UserPromotion. Both rows must keep their own type.
    row("Promotion.promotype", "vuraze.types.Promotion", 2, "promotype", "int32");
    row("Promotion.endTime", "vuraze.types.Promotion", 12, "endTime", "int64");
    row("UserPromotion.promotype", "vuraze.types.UserPromotion", 2, "promotype",
        "vuraze.types.PromotionType");
    row("UserPromotion.status", "vuraze.types.UserPromotion", 8, "status",
        "vuraze.types.VoucherStatus");
    row("TunnelStatus.nodeActive", "vuraze.services.app_local.TunnelStatus", 2, "nodeActive",
        "google.protobuf.StringValue");
    row("NodeQuality.delay", "vuraze.services.app_local.NodeQuality", 1, "delay", "uint32");
    row("Internal has no 1", "vuraze.services.app_local.config.Prefs.Internal", 1, "", "");
    row("Internal.debugUi", "vuraze.services.app_local.config.Prefs.Internal", 3, "debugUi",
        "bool");
    row("Internal.requestModel", "vuraze.services.app_local.config.Prefs.Internal", 5,
        "requestModel", "vuraze.services.app_local.config.DebugRequestModel");
    row("AppointRequest.apiIpv4Addrs", "vuraze.services.app_local.config.AppointRequest", 5,
        "apiIpv4Addrs", "repeated string");
    row("SetPrefs.updateMask", "vuraze.services.app_local.SetPrefs.Request", 2, "updateMask",
        "google.protobuf.FieldMask");
    row("GetPaymentMethods.MaxMethodNumber", "vuraze.services.app_local.GetPaymentMethods.Request",
        1, "MaxMethodNumber", "int64");
    row("GetProducts.productUnit", "vuraze.services.app_local.GetProducts.Request", 3,
        "productUnit", "vuraze.services.app_local.ProductUnit");
    row("CreateOrder.voucherId", "vuraze.services.app_local.CreateOrder.Request", 5, "voucherId",
        "int32");
    row("GetOrder.orderId", "vuraze.services.app_local.GetOrder.Request", 1, "orderId", "int64");
    row("UserBind.referCode", "vuraze.services.app_local.UserBind.Request", 5, "referCode",
        "string");
    row("UpdatePassword.resetId", "vuraze.services.app_local.UpdatePassword.Request", 3, "resetId",
        "string");
    row("UnbindDevice.devId", "vuraze.services.app_local.UnbindDevice.Request", 1, "devId",
        "string");
    row("GetUserDevices.devs", "vuraze.services.app_local.GetUserDevices.Response", 1, "devs",
        "repeated vuraze.types.AppInfo.Dev");
    row("ClaimPromotion.promoteId", "vuraze.services.app_local.ClaimPromotion.Request", 1,
        "promoteId", "int32");
    row("GetNotify.notify", "vuraze.services.app_local.GetNotify.Response", 1, "notify",
        "repeated vuraze.types.Notify");
    row("DownloadApp.percentage", "vuraze.services.app_local.DownloadApp.Response", 1, "percentage",
        "uint32");
    // This message can be found only when the nodes schema is linked into the test.
    // filesAreProto3() refers to its generated type, which keeps that file in the program.
    row("nodes GetVipZones.zones", "vuraze.services.nodes.GetVipZones.Response", 1, "zones",
        "repeated vuraze.types.Zone");
}

// Fields are looked up by number because the number, not the name, identifies a field in the
// encoded bytes. The name, type, oneof and packing are then compared for the field found.
void TestApiSchema::field() {
    QFETCH(QString, message);
    QFETCH(int, number);
    QFETCH(QString, jsonName);
    QFETCH(QString, type);
    QFETCH(QString, oneof);

    const Descriptor* descriptor = pool()->FindMessageTypeByName(message.toStdString());
    QVERIFY2(descriptor, "no such message");
    const FieldDescriptor* field = descriptor->FindFieldByNumber(number);
    // The message lookup above has already succeeded, so a misspelt message name cannot make an
    // absence row pass. A reserved number and one that was never used look the same here, as both
    // give null.
    if (jsonName.isEmpty()) {
        QVERIFY2(!field, "the number must stay undefined");
        return;
    }
    QVERIFY2(field, "no field with that number");
    // The generated lower-camel name is the schema's snake_case name converted; comparing it
    // catches a misspelt schema name as well as a wrong number.
    QCOMPARE(qs(field->json_name()), jsonName);
    QCOMPARE(schemaType(field), type);
    // A null QString equals an empty one, so a field outside a oneof matches the default "". A
    // proto3 field marked optional sits in a synthetic oneof named after it with a leading
    // underscore, so adding that keyword to a listed field fails its row.
    QCOMPARE(field->containing_oneof() ? qs(field->containing_oneof()->name()) : QString(), oneof);
    // Only repeated numbers, bools and enums can be packed. IpAddr.values, a repeated uint32, must
    // be packed into one block, while Tls.alpn holds strings and skips the check. Switching
    // packing off would change the bytes without changing the type name.
    if (field->is_repeated() && field->is_packable()) {
        QVERIFY(field->is_packed());
    }
}

// Pins chosen enum values by number, since the number is what gets encoded. The tag is a free
// label, and the lookup uses the enumName column.
void TestApiSchema::enumValue_data() {
    QTest::addColumn<QString>("enumName");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("valueName");

    const auto row = [](const char* tag, const char* enumName, int number, const char* valueName) {
        QTest::newRow(tag) << QString::fromLatin1(enumName) << number
                           << QString::fromLatin1(valueName);
    };
    // An empty valueName marks a number that the enum must not list.
    row("tunnel STOPPING", "vuraze.services.app_local.State", 3, "STOPPING");
    row("Reason Better", "vuraze.services.app_local.Reason", 3, "Better");
    row("Reason None", "vuraze.services.app_local.Reason", 0, "None");
    row("ProductUnit All", "vuraze.services.app_local.ProductUnit", 1, "All");
    row("Kind HELP", "vuraze.services.app_local.GetUrl.Request.Kind", 2, "HELP");
    row("RoutingRule FULL", "vuraze.services.app_local.config.RoutingRule", 1, "FULL");
    row("ONLY_API_IPV4", "vuraze.services.app_local.config.DebugRequestModel", 5, "ONLY_API_IPV4");
    row("account INITED", "vuraze.types.State", 3, "INITED");
    row("COMBO_D", "vuraze.types.ProductLevel", 3, "COMBO_D");
    row("SVIP", "vuraze.types.VipType", 2, "SVIP");
    row("Period HOUR", "vuraze.types.Period", 4, "HOUR");
    row("Period MINUTES", "vuraze.types.Period", 5, "MINUTES");
    row("FlowUnit GBYTE", "vuraze.types.FlowUnit", 2, "GBYTE");
    // The numbering has a gap: ALL is 99, and the next row requires 2 to stay unlisted.
    row("ProductType ALL", "vuraze.types.ProductType", 99, "ALL");
    row("ProductType 2", "vuraze.types.ProductType", 2, "");
    row("AppChannel None", "vuraze.types.AppChannel", 0, "None");
    row("AppChannel WEB", "vuraze.types.AppChannel", 6, "WEB");
    row("CRYPTOMUS", "vuraze.types.OrderVendor", 9, "CRYPTOMUS");
    row("PayMethod CRYPTO", "vuraze.types.PayMethod", 8, "CRYPTO");
    row("COMPLETED", "vuraze.types.OrderState", 2, "COMPLETED");
    row("CANCEL", "vuraze.types.OrderState", 6, "CANCEL");
    row("VoucherStatus USED", "vuraze.types.VoucherStatus", 1, "USED");
    row("FREEVIP", "vuraze.types.PromotionType", 2, "FREEVIP");
    row("POPUP", "vuraze.types.InfoType", 1, "POPUP");
    row("GOTO", "vuraze.types.Template", 1, "GOTO");
    row("PLAY_STORE", "vuraze.types.AppInfo.App.Android.Flavor", 1, "PLAY_STORE");
    // Together with the next row this pins an edge of the listed values: 32 exists and 33 does
    // not.
    row("Flavor 32", "vuraze.types.AppInfo.App.Android.Flavor", 32, "FLAVOR_32");
    row("Flavor 33", "vuraze.types.AppInfo.App.Android.Flavor", 33, "");
    row("DEVELOPMENT", "vuraze.types.AppInfo.App.IOS.Source", 2, "DEVELOPMENT");
    // A separate enum from config.RoutingRule above. FULL is pinned to 1 in each, so the two agree
    // on that value.
    row("AppState FULL", "vuraze.types.AppState.Prefs.RoutingRule", 1, "FULL");
}

void TestApiSchema::enumValue() {
    QFETCH(QString, enumName);
    QFETCH(int, number);
    QFETCH(QString, valueName);

    const EnumDescriptor* descriptor = pool()->FindEnumTypeByName(enumName.toStdString());
    QVERIFY2(descriptor, "no such enum");
    const auto* value = descriptor->FindValueByNumber(number);
    // The lookup gives null for a number the enum does not list, which becomes an empty string and
    // matches a row with an empty valueName. One comparison thus covers both present and absent
    // values, and prints the unexpected name when there is one.
    QCOMPARE(value ? qs(value->name()) : QString(), valueName);
}

// Pins the schema file that declares each message. The generated header's path follows from the
// file's path, so moving a message to another file breaks the includes of code that uses it. Every
// row names a different file.
void TestApiSchema::typeFile_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");

    const auto row = [](const char* type, const char* file) {
        QTest::newRow(type) << QString::fromLatin1(type) << QString::fromLatin1(file);
    };
    row("vuraze.services.app_local.TunnelStatus", "vuraze/services/app-local/types.proto");
    row("vuraze.services.app_local.config.Prefs", "vuraze/services/app-local/config/prefs.proto");
    row("vuraze.services.app_local.GetUrl", "vuraze/services/app-local/api.proto");
    row("vuraze.services.nodes.GetVipZones", "vuraze/services/nodes/api.proto");
    row("vuraze.types.User", "vuraze/types/user.proto");
    row("vuraze.types.AppVersion", "vuraze/types/app.proto");
    row("vuraze.types.Zone", "vuraze/types/zone.proto");
    row("vuraze.types.Node", "vuraze/types/node.proto");
    row("vuraze.types.Tag", "vuraze/types/tag.proto");
    row("vuraze.types.Price", "vuraze/types/common.proto");
    row("vuraze.types.Product", "vuraze/types/product.proto");
    row("vuraze.types.Order", "vuraze/types/order.proto");
    row("vuraze.types.PromotionOverview", "vuraze/types/promotion.proto");
    row("vuraze.types.Notify", "vuraze/types/notify.proto");
}

void TestApiSchema::typeFile() {
    QFETCH(QString, type);
    QFETCH(QString, file);

    const Descriptor* descriptor = pool()->FindMessageTypeByName(type.toStdString());
    QVERIFY2(descriptor, "no such message");
    QCOMPARE(qs(descriptor->file()->name()), file);
}

// Walks the import graph from two starting files and checks each project file that it reaches.
void TestApiSchema::filesAreProto3() {
    // Loading the nodes file too: nothing in the app-local API imports it.
    const FileDescriptor* nodes = vuraze::services::nodes::GetVipZones::descriptor()->file();
    // The list is used as a stack: takeLast() picks the app-local file first, then its imports,
    // and the nodes file last.
    QList<const FileDescriptor*> pending{nodes, api()->file()};
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        const FileDescriptor* file = pending.takeLast();
        const QString name = qs(file->name());
        // The test is made when a file is taken off the stack, so one imported by several others
        // may be queued more than once but is checked and counted once. Protobuf's own files, such
        // as the one for Empty, are neither counted nor followed.
        if (seen.contains(name) || name.startsWith(QStringLiteral("google/protobuf/"))) {
            continue;
        }
        seen.insert(name);
        // Proto3 rules decide the encoding defaults, among them the packing that field() expects,
        // so a single file with another syntax could change the format.
        QVERIFY2(file->syntax() == FileDescriptor::SYNTAX_PROTO3, file->name().c_str());
        for (int i = 0; i < file->dependency_count(); ++i) {
            pending << file->dependency(i);
        }
    }
    // Both starting files are included in the count. It matches the rows of typeFile_data(), one
    // for each file, so a newly imported project file should be added there as well as counted
    // here.
    QCOMPARE(seen.size(), 14);
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it
// supplies the meta-object code, which is required because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_GUILESS_MAIN(TestApiSchema)
#include "test_api_schema.moc"
