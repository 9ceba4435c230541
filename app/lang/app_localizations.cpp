/*
 * Maps a locale name to the short codes used by requests, pages and pictures. Each rule is a chain
 * of case-sensitive substring tests, not a parse of the name, so the order of the tests decides
 * the result. The rules are separate on purpose of their callers: "zh_Hant" is "zht" to
 * serviceLanguage but "zhs" to accountRequestLanguage. The picture getters go through getLanguage,
 * so they follow serviceLanguage.
 */
#include "app/lang/app_localizations.h"

#include <QStringList>

QString AppLocalizations::getLanguage() {
    return lang_codes::serviceLanguage();
}

QString AppLocalizations::getReferHomeBtn() {
    const QString code = getLanguage();
    if (code == u"zht")
        return QStringLiteral("assets/refer_home_btn_tc.webp");
    if (code == u"zhs")
        return QStringLiteral("assets/refer_home_btn_cn.webp");
    return QStringLiteral("assets/refer_home_btn_en.webp");
}

QString AppLocalizations::getShareHomeBtn() {
    const QString code = getLanguage();
    if (code == u"zht" || code == u"zhs")
        return QStringLiteral("assets/share_home_btn_cn.webp");
    return QStringLiteral("assets/share_home_btn_en.webp");
}

namespace lang_codes {

namespace {

// The codes of the packaged pages.
bool isPageLanguage(const QString& code) {
    // Matched as whole strings: "en" is in the list, "en_US" is not.
    static const QStringList codes{
        QStringLiteral("zhs"), QStringLiteral("zht"), QStringLiteral("en"), QStringLiteral("ar"),
        QStringLiteral("th"),  QStringLiteral("ru"),  QStringLiteral("vi"),
    };
    return codes.contains(code);
}

}  // namespace

QString serviceLanguage(const QString& localeName) {
    if (!localeName.contains(u"zh"))
        return QStringLiteral("en");
    // The lower-case "t" is the one in "zh_Hant"; "zh_Hans" has none. "zh_HK" needs its own test.
    if (localeName.contains(u't') || localeName.contains(u"HK"))
        return QStringLiteral("zht");
    return QStringLiteral("zhs");
}

QString accountRequestLanguage(const QString& localeName) {
    return localeName.contains(u"zh") ? QStringLiteral("zhs") : QStringLiteral("en");
}

QString notifyLanguage(const QString& localeName) {
    // Must come before the plain "zh" test, which also matches "zh_Hans" and would give "zht".
    if (localeName.contains(u"zh_Hans"))
        return QStringLiteral("zhs");
    if (localeName.contains(u"zh"))
        return QStringLiteral("zht");
    return QStringLiteral("en");
}

QString helpArticleLanguage(const QString& localeName) {
    QString code = localeName;
    if (localeName.contains(u"zh_Hans"))
        code = QStringLiteral("zhs");
    else if (localeName.contains(u"zh_Hant"))
        code = QStringLiteral("zht");
    else if (localeName.contains(u"vi"))
        code = QStringLiteral("vi");
    // A name that no branch rewrote is tested as it stands: "ru" passes, "fr" becomes "zhs".
    return isPageLanguage(code) ? code : QStringLiteral("zhs");
}

QString policyPageLanguage(const QString& localeName) {
    QString code = localeName;
    // Tested first because the bare "zh" below matches Simplified names too.
    if (localeName.contains(u"zh_Hans"))
        code = QStringLiteral("zhs");
    else if (localeName.contains(u"zh_Hant") || localeName.contains(u"zh"))
        code = QStringLiteral("zht");
    else if (localeName.contains(u"vi"))
        code = QStringLiteral("vi");
    return isPageLanguage(code) ? code : QStringLiteral("en");
}

}  // namespace lang_codes
