#pragma once

#include <QString>

namespace google::protobuf {
class Message;
}

// Messages as log lines and diagnostics show them. Secrets never reach either: every string field
// whose name holds "password", "secret" or "receipt", at any depth, shows as "<redacted>" when it
// is set.
class ProtobufUtils {
public:
    // The runtime's JSON layout keyed by field numbers (see proto_decoding.h), on one line.
    static QString protobufToJson(const google::protobuf::Message& message);

    // The proto3 JSON form (the protocol-buffers JSON mapping), on one line.
    static QString toProto3Json(const google::protobuf::Message& message);

    // The text form, on one line.
    static QString toText(const google::protobuf::Message& message);
};
