#pragma once

#include "app/l10n/app_locale.h"

#include <QList>
#include <QStringList>

class S;

// How the UI loads the text catalogue: the supported locales, in their order, and the load.
// The language always follows the system; nothing else calls S::load.
class AppLocalizationDelegate {
public:
    // en, zh, zh_Hans, zh_Hans_CN, zh_Hant, zh_Hant_CN, zh_Hant_HK.
    static const QList<AppLocale>& supportedLocales();
    // Whether the language code is that of a supported locale ("en" or "zh").
    static bool isSupported(const AppLocale& locale);
    static const S& load(const AppLocale& locale);
    static bool shouldReload() { return false; }
};

// Resolves the system's preferred languages, best first, to one of the supported locales. For
// each preferred language in turn: a supported locale with the same language, script and
// country; else one with the same language and script; else one with the same language and
// country. A locale that matches by language alone is taken when nothing later in the list
// matches better: at once for the first preferred language (unless the next one has the same
// language and may match better), else when the next preferred language brings no better
// match. Nothing matching at all gives the first supported locale, English.
AppLocale resolveLocale(const QStringList& preferredLanguages);
