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

    // The text form for a log line about an answer that may carry a long list: every repeated
    // field, at any depth, stands as its count ("zones: [10000]"), never as its entries, so the
    // line stays short whatever the service sends.
    static QString toLogText(const google::protobuf::Message& message);
};
