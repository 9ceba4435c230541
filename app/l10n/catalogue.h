#pragma once

#include "app/l10n/message_lookup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct AppLocale;

namespace l10n {

// The process-wide current locale name: the canonical name of the locale that the catalogue
// last loaded. Reading it before the first load sets it to "en_US".
QString currentLocaleName();

// The name that loading a locale gives it: the language code alone when the locale has a
// country code that is empty, else the codes joined by "_" (before the canonical form).
QString localeNameOf(const AppLocale& locale);

// "C" becomes "en_ISO"; a name of five or more characters whose third character is "-" or
// "_" becomes its first two characters, "_" and the rest, the rest upper-cased when it has at
// most three characters ("zh-cn" gives "zh_CN"); any other name stays as it is.
QString canonicalizedLocale(const QString& name);

// The first two characters, lower-cased; a shorter name stays as it is.
QString shortLocale(const QString& name);

// The first known name of: the name itself, its canonical form, its short form, "fallback".
std::optional<QString> verifiedLocale(const QString& name,
                                      const std::function<bool(const QString&)>& isKnown);

// The text of a key under the current locale name: the current table's entry (a plain text as
// it stands, a function applied to `args`), or `englishText` when there is no table or the
// table has no entry for the key. Tables never fall back on one another.
QString lookupMessage(const QString& key, const QString& englishText, const QStringList& args = {});

}  // namespace l10n

namespace messages_all {

// Registers the table for a locale name; false when no table fits the name.
bool initializeMessages(const QString& name);

// The table whose name equals `name` exactly; nullptr for any other name.
// Generated from the catalogue data.
const MessageLookup* findExact(const QString& name);
// The names of all tables. Generated from the catalogue data.
const QStringList& deferredLibraries();

bool messagesExistFor(const QString& name);
const MessageLookup* findGeneratedMessagesFor(const QString& name);

// The names under which tables are registered so far, sorted (empty before the first
// successful registration).
QStringList registeredLocaleNames();

}  // namespace messages_all
