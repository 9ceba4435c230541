// The messages of the local service, as the client decodes them: the wire form, then the
// normalising of enumeration numbers the schema does not list, then the log forms. The first
// byte chooses the message: t tunnel status, u user, n node configuration, p preferences,
// a assets version, v app version (the streams), o an order and l a sign-in (they hold secrets);
// any other byte one of the requests and answers of the service's other calls, which the client
// writes to its log in the same forms.

#include "fuzz_support.h"

#include "app/pages/model/proto_decoding.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/pages/model/user_level.h"

#include "vuraze/services/app-local/api.pb.h"
#include "vuraze/services/app-local/config/prefs.pb.h"
#include "vuraze/services/app-local/types.pb.h"
#include "vuraze/types/app.pb.h"
#include "vuraze/types/order.pb.h"
#include "vuraze/types/user.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <memory>
#include <vector>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// The request and answer types of every call of the local service, in the schema's order, each
// once.
const std::vector<const Descriptor*>& callTypes() {
    static const std::vector<const Descriptor*> types = [] {
        std::vector<const Descriptor*> out;
        const auto* service = google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
            "vuraze.services.app_local.Api");
        FUZZ_ASSERT(service != nullptr);
        for (int i = 0; i < service->method_count(); ++i) {
            for (const Descriptor* type :
                 {service->method(i)->input_type(), service->method(i)->output_type()}) {
                if (std::find(out.begin(), out.end(), type) == out.end()) {
                    out.push_back(type);
                }
            }
        }
        return out;
    }();
    return types;
}

std::unique_ptr<Message> messageFor(char selector) {
    namespace local = vuraze::services::app_local;
    switch (selector) {
        case 't':
            return std::make_unique<local::TunnelStatus>();
        case 'u':
            return std::make_unique<vuraze::types::User>();
        case 'n':
            return std::make_unique<local::NodeConf>();
        case 'p':
            return std::make_unique<local::config::Prefs>();
        case 'a':
            return std::make_unique<local::WatchAssetsVersion_Response>();
        case 'v':
            return std::make_unique<vuraze::types::AppVersion>();
        case 'o':
            return std::make_unique<vuraze::types::Order>();
        case 'l':
            return std::make_unique<local::Login::Request>();
        default: {
            const auto& types = callTypes();
            const Descriptor* type = types[static_cast<unsigned char>(selector) % types.size()];
            return std::unique_ptr<Message>(
                google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
        }
    }
}

// After normalising, every enumeration number at any depth is one the schema lists.
void checkEnumsListed(const Message& message) {
    const auto* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        const int size = field->is_repeated() ? reflection->FieldSize(message, field) : 1;
        for (int i = 0; i < size; ++i) {
            if (field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
                const int number = field->is_repeated()
                                       ? reflection->GetRepeatedEnumValue(message, field, i)
                                       : reflection->GetEnumValue(message, field);
                FUZZ_ASSERT(field->enum_type()->FindValueByNumber(number) != nullptr);
            } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                checkEnumsListed(field->is_repeated()
                                     ? reflection->GetRepeatedMessage(message, field, i)
                                     : reflection->GetMessage(message, field));
            }
        }
    }
}

// Puts a marker into every set text field whose name says it holds a secret, at any depth;
// answers how many it marked.
constexpr const char* kSecretMark = "zent-fuzz-secret-mark";

int markSecrets(Message& message) {
    const auto* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    reflection->ListFields(message, &fields);
    int marked = 0;
    for (const FieldDescriptor* field : fields) {
        const int size = field->is_repeated() ? reflection->FieldSize(message, field) : 1;
        const std::string& name = field->lowercase_name();
        const bool secret =
            field->cpp_type() == FieldDescriptor::CPPTYPE_STRING &&
            (name.find("password") != std::string::npos ||
             name.find("secret") != std::string::npos || name.find("receipt") != std::string::npos);
        for (int i = 0; i < size; ++i) {
            if (secret) {
                field->is_repeated()
                    ? reflection->SetRepeatedString(&message, field, i, kSecretMark)
                    : reflection->SetString(&message, field, kSecretMark);
                ++marked;
            } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                marked += markSecrets(field->is_repeated()
                                          ? *reflection->MutableRepeatedMessage(&message, field, i)
                                          : *reflection->MutableMessage(&message, field));
            }
        }
    }
    return marked;
}

// No log form of a message shows a secret it holds.
void checkSecretsRedacted(Message& message) {
    // Skipped when the input itself carries the marker in a field that is no secret.
    if (message.SerializeAsString().find(kSecretMark) != std::string::npos ||
        markSecrets(message) == 0) {
        return;
    }
    for (const QString& line :
         {ProtobufUtils::protobufToJson(message), ProtobufUtils::toProto3Json(message),
          ProtobufUtils::toText(message)}) {
        FUZZ_ASSERT(!line.contains(QLatin1String(kSecretMark)));
    }
}

}  // namespace

ZENT_FUZZ_TARGET {
    const fuzz::Selected input = fuzz::select(data, size);
    const std::unique_ptr<Message> message = messageFor(input.selector);
    if (!message || !fuzz::parseWire(input.rest, message.get())) {
        return 0;
    }
    proto_decoding::normalizeEnums(*message);
    checkEnumsListed(*message);
    // Normalising twice changes nothing.
    const std::string once = message->SerializeAsString();
    proto_decoding::normalizeEnums(*message);
    FUZZ_ASSERT(message->SerializeAsString() == once);

    ProtobufUtils::protobufToJson(*message);
    ProtobufUtils::toProto3Json(*message);
    ProtobufUtils::toText(*message);
    checkSecretsRedacted(*message);

    if (const auto* user = dynamic_cast<const vuraze::types::User*>(message.get())) {
        user_level::kindOf(*user);
        // The VIP countdown of any expiry, seen from a day in 2026.
        const TimeLeft left = TimeLeft::fromSeconds(user_level::secondsLeft(*user, 1797465600));
        FUZZ_ASSERT(left.days >= 0 && left.hours >= 0 && left.minutes >= 0 && left.seconds >= 0);
    }
    return 0;
}
