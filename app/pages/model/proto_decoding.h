#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <stdexcept>

// How the client reads what it receives beyond the standard wire decoding.
namespace proto_decoding {

// Whether a message type has, at any depth, a field for which matches holds. Remembered per type
// and question; safe on any thread.
bool holdsField(const google::protobuf::Descriptor* type,
                bool (*matches)(const google::protobuf::FieldDescriptor*));

// An enumeration number that the schema does not list reads as the enumeration's value 0: in a
// single field it becomes 0, from a list it is dropped. Applied to the message and to every
// message inside it. The C++ runtime keeps such numbers as they came, so every decoded message
// goes through here.
void normalizeEnums(google::protobuf::Message& message);

// The runtime's JSON layout keyed by field numbers (the packaged zone list is stored in it):
// every message is an object whose keys are its field numbers in decimal; a list is an array; a
// map is an array of {"1": key, "2": value}; 64-bit integers are written as strings of digits,
// other integers and enumeration numbers as numbers, bytes as Base64.
class FieldJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QJsonObject toFieldNumberJson(const google::protobuf::Message& message);

// Reads the layout above into message (merged). Keys with numbers the message does not define
// are skipped; a key that is not a number, a value of the wrong kind or text that is not a JSON
// object throws FieldJsonError. Integers may also be strings of digits, doubles strings holding
// a number, bools the strings "true"/"false" or the numbers 1/0.
void mergeFromFieldNumberJson(const QByteArray& json, google::protobuf::Message* message);
void mergeFromFieldNumberJson(const QJsonObject& object, google::protobuf::Message* message);

}  // namespace proto_decoding
