/*
 * Reads a locale's table in place: find() locates a key by binary search over the sorted entries
 * and wraps its text or function in a Message, which evaluate() turns into a QString.
 */
#include "app/l10n/message_lookup.h"

#include <algorithm>

namespace {

// The generated data lives for the whole run, so a QString can refer to it without a copy.
QString rawString(std::u16string_view s) {
    // The QString borrows the characters and copies them only when it is modified.
    return QString::fromRawData(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

}  // namespace

QString MessageLookup::Message::evaluate(const QStringList& args) const {
    return function_ ? function_(args) : rawString(text_);
}

QString MessageLookup::localeName() const {
    return rawString(localeName_);
}

std::optional<MessageLookup::Message> MessageLookup::find(const QString& key) const {
    const std::u16string_view wanted(reinterpret_cast<const char16_t*>(key.constData()),
                                     std::size_t(key.size()));
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), wanted,
        [this](const Entry& e, std::u16string_view k) { return keyLess(keyOf(e), k); });
    // lower_bound stops at the first key not below the wanted one, which may be a different key,
    // so equality is tested as well.
    if (it == entries_.end() || keyOf(*it) != wanted)
        return std::nullopt;
    if (it->function >= 0)
        return Message(functions_[std::size_t(it->function)]);
    return Message(texts_.substr(it->textOffset, it->textSize));
}

QStringList MessageLookup::keys() const {
    QStringList list;
    list.reserve(size());
    for (const Entry& e : entries_)
        list << rawString(keyOf(e));
    return list;
}
