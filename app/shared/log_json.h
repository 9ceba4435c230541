#pragma once

#include <QString>

namespace google::protobuf {
class Message;
}

// The proto3 JSON form of a message for a log line. Secrets never reach a log: every string
// field whose name holds "password", "secret" or "receipt", at any depth, is printed as
// "<redacted>" when it is set.
QString logJson(const google::protobuf::Message& message);
