#include "app/l10n/message_lookup.h"

MessageLookup::MessageLookup(QString localeName,
                             std::initializer_list<std::pair<QString, Message>> entries)
    : localeName_(std::move(localeName)) {
    messages_.reserve(qsizetype(entries.size()));
    for (const auto& [key, message] : entries)
        messages_.insert(key, message);
}

const MessageLookup::Message* MessageLookup::find(const QString& key) const {
    const auto it = messages_.constFind(key);
    return it == messages_.cend() ? nullptr : &it.value();
}
