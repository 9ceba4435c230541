/*
 * Prints a protobuf message as JSON from a scrubbed copy. The message is cloned, the clone is
 * walked by reflection with matching strings overwritten, and only then is it serialised, so the
 * caller's message stays unchanged.
 */
#include "app/shared/log_json.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <memory>
#include <string>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The match is a case-sensitive substring of the name declared in the schema: "old_password_hash"
// matches, "Password" does not.
bool isSecretName(const std::string& name) {
    return name.find("password") != std::string::npos || name.find("secret") != std::string::npos ||
           name.find("receipt") != std::string::npos;
}

void redact(Message& message) {
    const auto* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // ListFields yields only fields that are set, so an unset password is not shown as redacted.
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        // CPPTYPE_STRING covers bytes fields as well as string fields.
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_STRING && isSecretName(field->name())) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                    reflection->SetRepeatedString(&message, field, i, "<redacted>");
                }
            } else {
                reflection->SetString(&message, field, "<redacted>");
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                    redact(*reflection->MutableRepeatedMessage(&message, field, i));
                }
            } else {
                redact(*reflection->MutableMessage(&message, field));
            }
        }
    }
}

}  // namespace

QString logJson(const Message& message) {
    // New creates an empty message of the same concrete type, which the abstract Message cannot do
    // by plain copying.
    std::unique_ptr<Message> copy(message.New());
    copy->CopyFrom(message);
    redact(*copy);
    std::string out;
    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = false;
    if (!google::protobuf::util::MessageToJsonString(*copy, &out, options).ok()) {
        return QStringLiteral("{}");
    }
    return QString::fromStdString(out);
}
