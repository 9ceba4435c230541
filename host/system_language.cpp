/*
 * Turns the locale from the environment into the numeric identifier that selects the repair
 * question's language: the first variable that is not empty gives a name, which is cut to its bare
 * form and looked up in a small table.
 */
#include "host/system_language.h"

#include <algorithm>

namespace host {

std::uint16_t languageIdForLocale(const QString& posixLocale) {
    QString name = posixLocale;
    // The codeset and the modifier go ("zh_HK.UTF-8@stroke" -> "zh_HK").
    const auto cut =
        std::find_if(name.cbegin(), name.cend(), [](QChar c) { return c == u'.' || c == u'@'; });
    name.truncate(cut - name.cbegin());
    // "zh-TW" becomes "zh_TW" and so finds 0x0404.
    name.replace(u'-', u'_');
    struct Row {
        const char* name;
        std::uint16_t id;
    };
    static constexpr Row rows[] = {
        {"zh_Hant", langid::chineseTraditional}, {"zh", langid::chineseSimplified},
        {"zh_Hans", langid::chineseSimplified},  {"zh_CN", langid::chineseChina},
        {"zh_TW", langid::chineseTaiwan},        {"zh_HK", langid::chineseHongKong},
    };
    // Names match whole, so "zh_SG" does not fall back to the "zh" row and ends as 0x0409, as "C"
    // does.
    for (const Row& row : rows) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) {
            return row.id;
        }
    }
    return langid::englishUnitedStates;
}

QString systemLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        // A variable set to an empty string counts as unset.
        if (!value.isEmpty()) {
            return value;
        }
    }
    return QStringLiteral("C");
}

std::uint16_t systemDefaultUiLanguage() {
    return languageIdForLocale(systemLocaleName());
}

}  // namespace host
