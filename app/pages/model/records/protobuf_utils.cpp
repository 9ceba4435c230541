/*
 * Turns a protobuf message into a string for display without its secrets. The two JSON forms and
 * the text form pass the message through printable, which hands on either the original or a
 * redacted copy before a printer sees it. The log form walks the fields by reflection itself and
 * writes the mark where a secret would stand. Both ways rest on isSecret, so a change to what
 * counts as secret belongs there.
 */
#include "app/pages/model/records/protobuf_utils.h"

#include "app/pages/model/proto_decoding.h"

#include <QJsonDocument>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>

#include <memory>
#include <vector>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// CPPTYPE_STRING covers string and bytes fields alike, so a bytes receipt counts too. The words
// match anywhere in the lowercased name: user_password_hash is as secret as password.
bool isSecret(const FieldDescriptor* field) {
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
        return false;
    }
    const std::string& name = field->lowercase_name();
    for (const char* word : {"password", "secret", "receipt"}) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Only the types that can hold a secret are copied and redacted.
bool holdsSecret(const Descriptor* type) {
    return proto_decoding::holdsField(type, &isSecret);
}

// What a secret is printed as.
const std::string& redactedMark() {
    static const std::string mark = "<redacted>";
    return mark;
}

// Overwrites the message it is given, so the caller passes a copy. ListFields yields only fields
// that are set or non-empty, so an absent secret stays absent instead of showing the mark.
void redact(Message& message) {
    const auto* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        if (isSecret(field)) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                    reflection->SetRepeatedString(&message, field, i, redactedMark());
                }
            } else {
                reflection->SetString(&message, field, redactedMark());
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
                   holdsSecret(field->message_type())) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
                    redact(*reflection->MutableRepeatedMessage(&message, field, i));
                }
            } else {
                // MutableMessage would create an absent submessage, but ListFields has named only
                // those that are present.
                redact(*reflection->MutableMessage(&message, field));
            }
        }
    }
}

// The message itself when it holds no secret, else a redacted copy kept in `copy`.
const Message& printable(const Message& message, std::unique_ptr<Message>& copy) {
    if (!holdsSecret(message.GetDescriptor())) {
        return message;
    }
    // The result refers into `copy`, so the caller must keep that pointer alive for as long as it
    // reads the reference.
    copy.reset(message.New());
    copy->CopyFrom(message);
    redact(*copy);
    return *copy;
}

// The fields of a message as toLogText writes them: a list by its count, a secret by the mark,
// so that the message is read in place (a copy to redact would double a reply of thousands).
std::string countedText(const Message& message) {
    const auto* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    std::string out;
    for (const FieldDescriptor* field : fields) {
        if (!out.empty()) {
            out += ' ';
        }
        // Lists are tested first, so a repeated secret shows its count and its entries are not
        // read. Two zones and then a password give: zones: [2] password: "<redacted>".
        if (field->is_repeated()) {
            out +=
                field->name() + ": [" + std::to_string(reflection->FieldSize(message, field)) + "]";
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            out +=
                field->name() + " { " + countedText(reflection->GetMessage(message, field)) + " }";
        } else if (isSecret(field)) {
            out += field->name() + ": \"" + redactedMark() + "\"";
        } else {
            std::string value;
            // Index -1 is for a field that is not repeated; the printer also quotes and escapes
            // strings.
            printer.PrintFieldValueToString(message, field, -1, &value);
            out += field->name() + ": " + value;
        }
    }
    return out;
}

}  // namespace

QString ProtobufUtils::protobufToJson(const Message& message) {
    std::unique_ptr<Message> copy;
    const QJsonObject json = proto_decoding::toFieldNumberJson(printable(message, copy));
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

QString ProtobufUtils::toProto3Json(const Message& message) {
    std::unique_ptr<Message> copy;
    std::string out;
    // When the conversion fails, whatever out holds is dropped for an empty object, so the caller
    // still gets valid JSON.
    if (!google::protobuf::util::MessageToJsonString(printable(message, copy), &out).ok()) {
        return QStringLiteral("{}");
    }
    return QString::fromStdString(out);
}

QString ProtobufUtils::toText(const Message& message) {
    std::unique_ptr<Message> copy;
    return QString::fromStdString(printable(message, copy).ShortDebugString());
}

QString ProtobufUtils::toLogText(const Message& message) {
    return QString::fromStdString(countedText(message));
}
