// The field-number JSON layout of the packaged zone list: whatever the text holds, reading it
// answers a message or FieldJsonError, and what was read writes back to text that reads back to
// the same message. The order type is read as well: it holds the scalar kinds (64-bit integers,
// doubles, enumerations, maps of text) that the zone list does not.

#include "fuzz_support.h"

#include "app/pages/model/proto_decoding.h"
#include "app/pages/model/records/protobuf_utils.h"

#include "vuraze/services/nodes/api.pb.h"
#include "vuraze/types/order.pb.h"

#include <QJsonDocument>

namespace {

template <class Message>
void readAndWriteBack(const QByteArray& json) {
    Message message;
    try {
        proto_decoding::mergeFromFieldNumberJson(json, &message);
    } catch (const proto_decoding::FieldJsonError&) {
        return;
    }
    const QByteArray written =
        QJsonDocument(proto_decoding::toFieldNumberJson(message)).toJson(QJsonDocument::Compact);
    Message again;
    try {
        proto_decoding::mergeFromFieldNumberJson(written, &again);
    } catch (const proto_decoding::FieldJsonError& e) {
        std::fprintf(stderr, "written text does not read back: %s\n", e.what());
        FUZZ_ASSERT(false);
    }
    // Compared as written text: a NaN is never equal to itself, its text is.
    FUZZ_ASSERT(
        QJsonDocument(proto_decoding::toFieldNumberJson(again)).toJson(QJsonDocument::Compact) ==
        written);
    ProtobufUtils::protobufToJson(message);
}

}  // namespace

ZENT_FUZZ_TARGET {
    const QByteArray json = fuzz::bytes(data, size);
    readAndWriteBack<vuraze::services::nodes::GetVipZones::Response>(json);
    readAndWriteBack<vuraze::types::Order>(json);
    return 0;
}
