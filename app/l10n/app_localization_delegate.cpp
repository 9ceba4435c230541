/*
 * Holds the list of supported locales and picks one of them for the user's preferred languages.
 * resolveLocale indexes the list under four keys, from a full match down to language alone, then
 * walks the parsed tags in order and returns at the first good match, holding back a match by
 * language alone. load passes its locale straight to S::load without checking that it is
 * supported.
 */
#include "app/l10n/app_localization_delegate.h"

#include "l10n.h"

#include <QHash>

const QList<AppLocale>& AppLocalizationDelegate::supportedLocales() {
    // The order carries meaning: the first entry is the default of resolveLocale, and the earliest
    // entry wins each partial match. Plain zh therefore answers for the language, and Hans before
    // Hant makes "zh-CN" resolve to zh_Hans_CN.
    static const QList<AppLocale> locales{
        AppLocale::fromSubtags(QStringLiteral("en")),
        AppLocale::fromSubtags(QStringLiteral("zh")),
        AppLocale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hans")),
        AppLocale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")),
        AppLocale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hant")),
        AppLocale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("CN")),
        AppLocale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("HK")),
    };
    return locales;
}

bool AppLocalizationDelegate::isSupported(const AppLocale& locale) {
    for (const AppLocale& supported : supportedLocales())
        if (supported.languageCode == locale.languageCode)
            return true;
    return false;
}

const S& AppLocalizationDelegate::load(const AppLocale& locale) {
    return S::load(locale);
}

namespace {

QString key(const QString& a, const std::optional<QString>& b) {
    return a + QLatin1Char('|') + b.value_or(QStringLiteral("-"));
}

}  // namespace

AppLocale resolveLocale(const QStringList& preferredLanguages) {
    const QList<AppLocale>& supported = AppLocalizationDelegate::supportedLocales();
    // The first supported locale under each kind of match.
    QHash<QString, AppLocale> byAll, byScript, byCountry, byLanguage;
    for (const AppLocale& l : supported) {
        byAll.insert(key(key(l.languageCode, l.scriptCode), l.countryCode), l);
        if (!byScript.contains(key(l.languageCode, l.scriptCode)))
            byScript.insert(key(l.languageCode, l.scriptCode), l);
        if (!byCountry.contains(key(l.languageCode, l.countryCode)))
            byCountry.insert(key(l.languageCode, l.countryCode), l);
        if (!byLanguage.contains(l.languageCode))
            byLanguage.insert(l.languageCode, l);
    }

    QList<AppLocale> preferred;
    for (const QString& tag : preferredLanguages)
        if (const auto locale = AppLocale::fromLanguageTag(tag))
            preferred.append(*locale);

    std::optional<AppLocale> languageMatch;
    for (qsizetype i = 0; i < preferred.size(); ++i) {
        const AppLocale& p = preferred.at(i);
        const QString all = key(key(p.languageCode, p.scriptCode), p.countryCode);
        if (byAll.contains(all))
            return byAll.value(all);
        // Without the test for a script, "zh-CN" would hit the key "zh|-" that plain zh left in
        // byScript and would not reach its country match.
        if (p.scriptCode && byScript.contains(key(p.languageCode, p.scriptCode)))
            return byScript.value(key(p.languageCode, p.scriptCode));
        if (p.countryCode && byCountry.contains(key(p.languageCode, p.countryCode)))
            return byCountry.value(key(p.languageCode, p.countryCode));
        // A language match held back from an earlier tag beats this tag's own: "fr", "zh-TW",
        // "en-US" gives zh.
        if (languageMatch)
            return *languageMatch;
        if (byLanguage.contains(p.languageCode)) {
            languageMatch = byLanguage.value(p.languageCode);
            // With "zh-TW" followed by "zh-HK" the answer waits one round, and the second tag
            // finds zh_Hant_HK by country.
            const bool nextHasSameLanguage =
                i + 1 < preferred.size() && preferred.at(i + 1).languageCode == p.languageCode;
            if (i == 0 && !nextHasSameLanguage)
                return *languageMatch;
        }
    }
    return languageMatch.value_or(supported.first());
}
