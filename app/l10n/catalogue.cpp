/*
 * Keeps the text catalogue's process-wide state and answers lookups from it. S::load turns a
 * locale into a canonical name, registers a table that fits it, then makes the name and a new S
 * current; lookupMessage resolves that name among the registered tables and gives the English text
 * when it finds no table or entry. Tables stay registered across loads, so switching back to a
 * locale registers nothing anew. The state has no lock, so loads and lookups belong on one thread.
 */
#include "app/l10n/catalogue.h"

#include "app/l10n/app_locale.h"
#include "l10n.h"

#include <QHash>

#include <deque>
#include <stdexcept>

namespace {

std::optional<QString>& currentName() {
    static std::optional<QString> name;
    return name;
}

// The tables registered by locale name, with a memory of the last lookup's name and table.
struct TableRegistry {
    QHash<QString, const MessageLookup*> tables;
    std::optional<QString> lastName;
    const MessageLookup* lastTable = nullptr;

    bool contains(const QString& name) const { return tables.contains(name); }

    const MessageLookup* tableFor(const QString& name) {
        // A miss is remembered like a hit, with a null table, so repeated lookups under one name
        // skip the search.
        if (lastName == name)
            return lastTable;
        const auto verified =
            l10n::verifiedLocale(name, [this](const QString& n) { return contains(n); });
        lastName = name;
        lastTable = verified ? tables.value(*verified) : nullptr;
        return lastTable;
    }

    void add(const QString& name, const QString& canonical, const MessageLookup* table) {
        // Both spellings lead to the same table, so a lookup under either one succeeds at the
        // first test of verifiedLocale.
        tables.insert(name, table);
        tables.insert(canonical, table);
        // A lookup remembered before this registration may have found no table.
        lastName.reset();
        lastTable = nullptr;
    }
};

// Made by the first successful registration and kept until the process ends.
std::optional<TableRegistry>& registry() {
    static std::optional<TableRegistry> r;
    return r;
}

}  // namespace

namespace l10n {

QString currentLocaleName() {
    if (!currentName())
        currentName() = QStringLiteral("en_US");
    return *currentName();
}

QString localeNameOf(const AppLocale& locale) {
    // An empty country drops the script too: zh, Hant and "" give "zh", where toString() would
    // give "zh_Hant".
    if (locale.countryCode && locale.countryCode->isEmpty())
        return locale.languageCode;
    return locale.toString();
}

QString canonicalizedLocale(const QString& name) {
    if (name == u"C")
        return QStringLiteral("en_ISO");
    if (name.size() < 5)
        return name;
    if (name.at(2) != u'-' && name.at(2) != u'_')
        return name;
    QString rest = name.mid(3);
    // Only a short rest is upper-cased as a country; "zh_Hant" keeps its case. A second separator
    // stays as written, so "zh-Hant-HK" gives "zh_Hant-HK".
    if (rest.size() <= 3)
        rest = rest.toUpper();
    return name.left(2) + QLatin1Char('_') + rest;
}

QString shortLocale(const QString& name) {
    if (name.size() < 2)
        return name;
    return name.left(2).toLower();
}

std::optional<QString> verifiedLocale(const QString& name,
                                      const std::function<bool(const QString&)>& isKnown) {
    if (isKnown(name))
        return name;
    // With only "en" known, "en_US" fails as itself and in canonical form, then succeeds as "en".
    for (const QString& candidate :
         {canonicalizedLocale(name), shortLocale(name), QStringLiteral("fallback")}) {
        if (isKnown(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString lookupMessage(const QString& key, const QString& englishText, const QStringList& args) {
    if (!registry())
        return englishText;
    const MessageLookup* table = registry()->tableFor(currentLocaleName());
    if (!table)
        return englishText;
    const auto message = table->find(key);
    // An empty text is still a message and is returned as such; only a missing entry gives the
    // English text.
    if (!message)
        return englishText;
    return message->evaluate(args);
}

}  // namespace l10n

namespace messages_all {

bool messagesExistFor(const QString& name) {
    return findExact(name) != nullptr;
}

const MessageLookup* findGeneratedMessagesFor(const QString& name) {
    const auto verified = l10n::verifiedLocale(name, messagesExistFor);
    return verified ? findExact(*verified) : nullptr;
}

bool initializeMessages(const QString& name) {
    const QStringList& known = deferredLibraries();
    const auto verified =
        l10n::verifiedLocale(name, [&known](const QString& n) { return known.contains(n); });
    if (!verified)
        return false;
    if (!registry())
        registry().emplace();
    if (!registry()->contains(*verified)) {
        const QString canonical = l10n::canonicalizedLocale(*verified);
        if (const MessageLookup* table = findGeneratedMessagesFor(canonical))
            registry()->add(*verified, canonical, table);
    }
    return true;
}

QStringList registeredLocaleNames() {
    if (!registry())
        return {};
    QStringList names = registry()->tables.keys();
    names.sort();
    return names;
}

}  // namespace messages_all

namespace {

// Every S that a load made; they hold no state, but a reference once handed out stays valid.
std::deque<S>& instances() {
    // A deque leaves its elements in place when it grows at the end; a vector could move them and
    // break references handed out earlier.
    static std::deque<S> made;
    return made;
}

const S*& currentS() {
    static const S* s = nullptr;
    return s;
}

}  // namespace

const S& S::load(const AppLocale& locale) {
    const QString name = l10n::canonicalizedLocale(l10n::localeNameOf(locale));
    // Whether or not a table fits the name, the name becomes current; with no table every
    // text comes out in English.
    messages_all::initializeMessages(name);
    // lookupMessage reads this name at each call, so the change takes effect with the next text
    // looked up.
    currentName() = name;
    currentS() = &instances().emplace_back();
    return *currentS();
}

const S& S::current() {
    if (!currentS())
        throw std::logic_error("S::current read before the text catalogue was loaded");
    return *currentS();
}

// The object plays no part. Before the first load this answers nullptr, where current() and of()
// throw.
const S* S::maybeOf(const QObject*) {
    return currentS();
}

const S& S::of(const QObject*) {
    if (!currentS())
        throw std::logic_error("S::of used before the text catalogue was loaded");
    return *currentS();
}
