#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A locale as the catalogue sees it: a language code, an optional script code and an optional
// country code. A country code can be present and empty, which names the locale by its
// language alone.
struct AppLocale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    // Builds a locale from its codes, replacing deprecated language and country codes by
    // their current ones ("iw" becomes "he", "BU" becomes "MM").
    static AppLocale fromSubtags(const QString& language,
                                 const std::optional<QString>& script = std::nullopt,
                                 const std::optional<QString>& country = std::nullopt);

    // Reads a language tag as the system lists its preferred languages ("zh-Hant-TW", "en_US",
    // "zh_CN.UTF-8", "sr@latin"). Answers nothing when the tag names no language ("C").
    static std::optional<AppLocale> fromLanguageTag(QStringView tag);

    // The codes joined by "_", leaving out a script or country that is absent or empty
    // ("zh_Hant_HK", "en").
    QString toString() const;

    friend bool operator==(const AppLocale&, const AppLocale&) = default;
};
