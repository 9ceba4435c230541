/*
 * Converts protobuf messages to and from JSON objects whose keys are field numbers, and clears
 * enum numbers that the schema does not list. Both directions work by reflection, so they serve
 * any message type: toFieldNumberJson and scalarToJson call each other on the way out, mergeObject
 * and readValue on the way in. Reading ends with normalizeEnums, which uses holdsField to skip
 * types without enums. Input of the wrong kind raises FieldJsonError. The one state shared between
 * calls is the locked memo in holdsField.
 */
#include "app/pages/model/proto_decoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace proto_decoding {

// Tells whether a type, or a message type nested in it at any depth, has a field that satisfies
// the predicate. It looks at the schema and not at a message's contents, so the answer for a type
// can be kept for good. False is exact; true may be a cautious answer for types that contain each
// other, so callers should take it as "may hold one".
bool holdsField(const Descriptor* type, bool (*matches)(const FieldDescriptor*)) {
    // Decoding runs on gRPC's threads, so the memo is locked.
    static std::mutex mutex;
    // The predicate is part of the key because the same type can give different answers to
    // different predicates.
    static std::map<std::pair<const Descriptor*, bool (*)(const FieldDescriptor*)>, bool> memo;
    const auto key = std::make_pair(type, matches);
    {
        // The lock ends with this block: the loop below calls holdsField again, and std::mutex
        // must not be locked twice by the same thread. Two threads may therefore work on the same
        // type at once. The second may meet the provisional true, which costs it a needless visit
        // but hides no field.
        std::lock_guard lock(mutex);
        const auto found = memo.find(key);
        if (found != memo.end()) {
            return found->second;
        }
        // A type that contains itself counts as holding one while it is being looked at.
        memo[key] = true;
    }
    bool result = false;
    for (int i = 0; i < type->field_count() && !result; ++i) {
        const FieldDescriptor* field = type->field(i);
        result = matches(field) || (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
                                    holdsField(field->message_type(), matches));
    }
    std::lock_guard lock(mutex);
    // Replaces the provisional true. Without this store, a type with no match would go on being
    // reported as holding one.
    memo[key] = result;
    return result;
}

namespace {

bool isEnum(const FieldDescriptor* field) {
    return field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM;
}

// Most nested types hold no enumeration, and their contents need no visit.
bool containsEnum(const Descriptor* type) {
    return holdsField(type, &isEnum);
}

// Enum fields can carry a number that the schema has no name for, for instance one added by a
// newer sender; this is the test for it.
bool listed(const FieldDescriptor* field, int number) {
    return field->enum_type()->FindValueByNumber(number) != nullptr;
}

}  // namespace

// Changes the message in place, going down into nested messages. A single enum field with an
// unlisted number is set to 0, and a repeated one loses such elements. Numbers that are listed
// stay as they are.
void normalizeEnums(Message& message) {
    const Descriptor* type = message.GetDescriptor();
    if (!containsEnum(type)) {
        return;
    }
    const Reflection* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // ListFields gives only the fields that are present, so the MutableMessage call further down
    // does not create submessages that were absent. The list is taken before any change, and the
    // loop works from that copy.
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
            if (!field->is_repeated()) {
                if (!listed(field, reflection->GetEnumValue(message, field))) {
                    reflection->SetEnumValue(&message, field, 0);
                }
                continue;
            }
            const int size = reflection->FieldSize(message, field);
            std::vector<int> kept;
            kept.reserve(static_cast<size_t>(size));
            // With 9 unlisted, the elements 1, 9, 2 become 1, 2. Later elements move up, so an
            // index into this list is not stable across the call.
            for (int i = 0; i < size; ++i) {
                const int number = reflection->GetRepeatedEnumValue(message, field, i);
                if (listed(field, number)) {
                    kept.push_back(number);
                }
            }
            // Rebuilds the field only if something was dropped. Reflection has no call to remove
            // an element from the middle, so the field is emptied and refilled in the old order.
            if (static_cast<int>(kept.size()) != size) {
                reflection->ClearField(&message, field);
                for (const int number : kept) {
                    reflection->AddEnumValue(&message, field, number);
                }
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
                   containsEnum(field->message_type())) {
            if (field->is_repeated()) {
                const int size = reflection->FieldSize(message, field);
                for (int i = 0; i < size; ++i) {
                    // Map fields come this way too, as repeated entry messages. An unlisted enum
                    // value in a map is therefore set to 0 and its key stays, unlike an element of
                    // a plain repeated enum.
                    normalizeEnums(*reflection->MutableRepeatedMessage(&message, field, i));
                }
            } else {
                normalizeEnums(*reflection->MutableMessage(&message, field));
            }
        }
    }
}

// ---- writing the field-number layout ----

namespace {

// Converts one value of a field. An index of 0 or more picks an element of a repeated field; -1
// stands for a single field, which needs the other set of reflection getters because protobuf
// rejects a getter of the wrong kind.
QJsonValue scalarToJson(const Message& message, const FieldDescriptor* field, int index) {
    const Reflection* r = message.GetReflection();
    const bool rep = index >= 0;
    switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return rep ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field);
        case FieldDescriptor::CPPTYPE_UINT32:
            // Widened to a signed 64-bit number so that values above 2,147,483,647 keep their
            // sign: 4,294,967,295 is written as just that and not as -1.
            return static_cast<qint64>(rep ? r->GetRepeatedUInt32(message, field, index)
                                           : r->GetUInt32(message, field));
        case FieldDescriptor::CPPTYPE_INT64:
            // Written as text because many JSON readers hold numbers as doubles, which are exact
            // only up to 2^53: 9,007,199,254,740,993 would come back as 9,007,199,254,740,992.
            // readInteger accepts this form.
            return QString::number(rep ? r->GetRepeatedInt64(message, field, index)
                                       : r->GetInt64(message, field));
        case FieldDescriptor::CPPTYPE_UINT64:
            return QString::number(rep ? r->GetRepeatedUInt64(message, field, index)
                                       : r->GetUInt64(message, field));
        case FieldDescriptor::CPPTYPE_DOUBLE:
        case FieldDescriptor::CPPTYPE_FLOAT: {
            const double value = field->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE
                                     ? (rep ? r->GetRepeatedDouble(message, field, index)
                                            : r->GetDouble(message, field))
                                     : (rep ? r->GetRepeatedFloat(message, field, index)
                                            : r->GetFloat(message, field));
            if (std::isfinite(value)) {
                return value;
            }
            // JSON has no numbers for these; the reader takes them back from text.
            return std::isnan(value)
                       ? QStringLiteral("NaN")
                       : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        }
        case FieldDescriptor::CPPTYPE_BOOL:
            return rep ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field);
        case FieldDescriptor::CPPTYPE_ENUM:
            // The number is written and not the name, so a value the schema does not list can be
            // written as well.
            return rep ? r->GetRepeatedEnumValue(message, field, index)
                       : r->GetEnumValue(message, field);
        case FieldDescriptor::CPPTYPE_STRING: {
            const std::string value =
                rep ? r->GetRepeatedString(message, field, index) : r->GetString(message, field);
            if (field->type() == FieldDescriptor::TYPE_BYTES) {
                // Bytes need not be valid UTF-8, so they travel as Base64, which readString undoes
                // for the same field type.
                return QString::fromLatin1(QByteArray::fromStdString(value).toBase64());
            }
            return QString::fromStdString(value);
        }
        case FieldDescriptor::CPPTYPE_MESSAGE: {
            const Message& inner =
                rep ? r->GetRepeatedMessage(message, field, index) : r->GetMessage(message, field);
            QJsonObject object = toFieldNumberJson(inner);
            if (field->is_map()) {
                // A map entry always names both its key and its value.
                const Descriptor* entry = field->message_type();
                for (const int n : {1, 2}) {
                    const QString key = QString::number(n);
                    // The object made from an entry may lack a key or value that equals its
                    // default. An entry from 0 to false is completed here to {"1":0,"2":false},
                    // and a missing message value becomes an empty object.
                    if (!object.contains(key)) {
                        object.insert(key, scalarToJson(inner, entry->FindFieldByNumber(n), -1));
                    }
                }
            }
            return object;
        }
    }
    return QJsonValue();
}

}  // namespace

// A message with field 1 set to 5 and field 3 repeating "a" and "b" becomes {"1":5,"3":["a","b"]}.
// Absent fields are left out, including plain fields at their default value, and so are unknown
// fields, which ListFields does not report. A map becomes an array of entry objects with the key
// under "1" and the value under "2".
QJsonObject toFieldNumberJson(const Message& message) {
    const Reflection* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    QJsonObject object;
    for (const FieldDescriptor* field : fields) {
        const QString key = QString::number(field->number());
        if (field->is_repeated()) {
            QJsonArray array;
            const int size = reflection->FieldSize(message, field);
            for (int i = 0; i < size; ++i) {
                array.append(scalarToJson(message, field, i));
            }
            object.insert(key, array);
        } else {
            object.insert(key, scalarToJson(message, field, -1));
        }
    }
    return object;
}

// ---- reading the field-number layout ----

namespace {

// Because it never returns, the readers below can end in a call to it without a return value of
// their own.
[[noreturn]] void wrongKind(const FieldDescriptor* field, const char* expected) {
    throw FieldJsonError("field " + std::to_string(field->number()) + " (" + field->full_name() +
                         ") expects " + expected);
}

// Accepts ASCII digits with one optional leading minus. Empty text, a lone "-", "+5", " 5" and
// "5.0" are refused before a Qt conversion sees them.
bool isDigits(const QString& text) {
    const QString body = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (body.isEmpty()) {
        return false;
    }
    for (const QChar c : body) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// Takes an integer as digits in text or as a JSON number and checks it against the range of T, so
// nothing is cut off silently. Null, a bool, an array or an object is refused.
template <class T>
T readInteger(const QJsonValue& value, const FieldDescriptor* field) {
    constexpr bool isSigned = std::numeric_limits<T>::is_signed;
    if (value.isString()) {
        const QString text = value.toString();
        bool ok = false;
        if (isDigits(text)) {
            if constexpr (isSigned) {
                const qint64 n = text.toLongLong(&ok);
                // The text is parsed at 64 bits and then held against the narrower type:
                // "3000000000" parses, but is above 2,147,483,647 and so is refused for a 32-bit
                // signed field.
                if (ok && n >= std::numeric_limits<T>::min() &&
                    n <= std::numeric_limits<T>::max()) {
                    return static_cast<T>(n);
                }
            } else {
                const quint64 n = text.toULongLong(&ok);
                if (ok && n <= std::numeric_limits<T>::max()) {
                    return static_cast<T>(n);
                }
            }
        }
        wrongKind(field, "an integer");
    }
    if (!value.isDouble()) {
        wrongKind(field, "an integer");
    }
    const double d = value.toDouble();
    // JSON does not tell 5 from 5.0, so both pass; 5.5 has a fraction and fails.
    if (!std::isfinite(d) || d != std::trunc(d)) {
        wrongKind(field, "an integer");
    }
    // toInteger returns 0 for a number that does not fit 64 signed bits, so 1e30 yields 0 and the
    // comparison with the double exposes it. As a result, an unsigned 64-bit value of 2^63 or more
    // can be read only from text.
    const qint64 n = value.toInteger();
    if (static_cast<double>(n) != d) {
        wrongKind(field, "an integer in range");
    }
    if constexpr (isSigned) {
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
            wrongKind(field, "an integer in range");
        }
    } else {
        // The sign is tested first because the cast would turn -1 into 18,446,744,073,709,551,615,
        // which passes the upper limit for a 64-bit field.
        if (n < 0 || static_cast<quint64>(n) > std::numeric_limits<T>::max()) {
            wrongKind(field, "an integer in range");
        }
    }
    return static_cast<T>(n);
}

double readDouble(const QJsonValue& value, const FieldDescriptor* field) {
    // A negative zero is read as zero: written out it would read back as the integer 0, so the
    // text would not survive a round trip.
    auto plainZero = [](double d) { return d == 0 ? 0.0 : d; };
    if (value.isDouble()) {
        return plainZero(value.toDouble());
    }
    // The three names are the ones scalarToJson writes for values JSON cannot express. Other text
    // is tried as a decimal number, so "1.5" is read as 1.5. Surrounding spaces are dropped here,
    // whereas readInteger refuses them.
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text == QLatin1String("NaN")) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == QLatin1String("Infinity")) {
            return std::numeric_limits<double>::infinity();
        }
        if (text == QLatin1String("-Infinity")) {
            return -std::numeric_limits<double>::infinity();
        }
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok) {
            return plainZero(d);
        }
    }
    wrongKind(field, "a number");
}

// Takes true, "true" and 1, and likewise for false. The text must match exactly, so "True" and "1"
// in quotes are refused, as is the number 2.
bool readBool(const QJsonValue& value, const FieldDescriptor* field) {
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isString()) {
        if (value.toString() == QLatin1String("true")) {
            return true;
        }
        if (value.toString() == QLatin1String("false")) {
            return false;
        }
    }
    if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1)) {
        return value.toDouble() == 1;
    }
    wrongKind(field, "a bool");
}

std::string readString(const QJsonValue& value, const FieldDescriptor* field) {
    if (!value.isString()) {
        wrongKind(field, "a string");
    }
    if (field->type() == FieldDescriptor::TYPE_BYTES) {
        // Without the abort option, Qt skips characters outside the Base64 alphabet and would
        // return wrong bytes instead of an error.
        const auto decoded = QByteArray::fromBase64Encoding(
            value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            wrongKind(field, "Base64 text");
        }
        return decoded.decoded.toStdString();
    }
    return value.toString().toStdString();
}

// Declared ahead because readValue and mergeObject call each other for nested messages.
void mergeObject(const QJsonObject& object, Message* message);

// Reads one JSON value into a field: add appends to a repeated field, otherwise the single field
// is overwritten. Scalars are converted before they are stored, so a failing one leaves its field
// untouched. JSON null is refused for every type and does not mean "clear the field".
void readValue(const QJsonValue& value, Message* message, const FieldDescriptor* field, bool add) {
    const Reflection* r = message->GetReflection();
    switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: {
            const auto v = readInteger<qint32>(value, field);
            add ? r->AddInt32(message, field, v) : r->SetInt32(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT32: {
            const auto v = readInteger<quint32>(value, field);
            add ? r->AddUInt32(message, field, v) : r->SetUInt32(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT64: {
            const auto v = readInteger<qint64>(value, field);
            add ? r->AddInt64(message, field, v) : r->SetInt64(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT64: {
            const auto v = readInteger<quint64>(value, field);
            add ? r->AddUInt64(message, field, v) : r->SetUInt64(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_DOUBLE: {
            const double v = readDouble(value, field);
            add ? r->AddDouble(message, field, v) : r->SetDouble(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT: {
            // Floats are written widened to double, which is exact, so casting back restores the
            // same float.
            const auto v = static_cast<float>(readDouble(value, field));
            add ? r->AddFloat(message, field, v) : r->SetFloat(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_BOOL: {
            const bool v = readBool(value, field);
            add ? r->AddBool(message, field, v) : r->SetBool(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_ENUM: {
            // Enums are read by number, as 2 or "2"; a name is refused. The number is not checked
            // against the schema at this point, since normalizeEnums does that once the whole
            // object is in.
            const auto v = readInteger<qint32>(value, field);
            add ? r->AddEnumValue(message, field, v) : r->SetEnumValue(message, field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
            std::string v = readString(value, field);
            add ? r->AddString(message, field, std::move(v))
                : r->SetString(message, field, std::move(v));
            break;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE: {
            if (!value.isObject()) {
                wrongKind(field, field->is_map() ? "a map entry object" : "an object");
            }
            // A single submessage that is already set is merged into and not replaced, and even an
            // empty object marks it as present. The element or submessage exists before its
            // contents are read, so an error inside leaves it partly filled.
            Message* inner =
                add ? r->AddMessage(message, field) : r->MutableMessage(message, field);
            mergeObject(value.toObject(), inner);
            break;
        }
    }
}

// Merges one object level. Numbers unknown to the schema are skipped, so data from a newer schema
// can still be read, but a key that is not a number at all is an error.
void mergeObject(const QJsonObject& object, Message* message) {
    const Descriptor* type = message->GetDescriptor();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const int number = it.key().toInt(&ok, 10);
        // isDigits admits a leading minus for integer values, so the minus is ruled out separately
        // for keys. A number too large for an int fails in toInt and also counts as a wrong key.
        if (!ok || !isDigits(it.key()) || it.key().startsWith(QLatin1Char('-'))) {
            throw FieldJsonError("key \"" + it.key().toStdString() + "\" of " + type->full_name() +
                                 " is not a field number");
        }
        const FieldDescriptor* field = type->FindFieldByNumber(number);
        if (field == nullptr) {
            continue;  // a field this schema does not know
        }
        const QJsonValue value = it.value();
        if (field->is_repeated()) {
            if (!value.isArray()) {
                wrongKind(field, "an array");
            }
            // Elements are appended to those already in the message, so merging the same object
            // twice doubles the list. An empty array changes nothing.
            for (const QJsonValue& element : value.toArray()) {
                readValue(element, message, field, true);
            }
        } else {
            readValue(value, message, field, false);
        }
    }
}

}  // namespace

// Enums are cleaned after the merge, over the whole message, which includes values it held before
// the call. If the merge throws, the cleaning does not run and the fields read so far remain, so
// the message should be discarded.
void mergeFromFieldNumberJson(const QJsonObject& object, Message* message) {
    mergeObject(object, message);
    normalizeEnums(*message);
}

// Parses the text first and leaves the message untouched if that fails, as it does for empty
// input. A top-level array is valid JSON but has no field numbers, so it is refused as well.
void mergeFromFieldNumberJson(const QByteArray& json, Message* message) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        throw FieldJsonError("not JSON: " + error.errorString().toStdString() + " at offset " +
                             std::to_string(error.offset));
    }
    if (!document.isObject()) {
        throw FieldJsonError("the text does not hold a JSON object");
    }
    mergeFromFieldNumberJson(document.object(), message);
}

}  // namespace proto_decoding
