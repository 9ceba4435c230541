#pragma once

#include "app/l10n/catalogue.h"

#include <QString>

// Language codes and localized pictures derived from the catalogue's current locale name.
// Every call reads the name anew, so the answers follow a change of locale.
class AppLocalizations {
public:
    // The local service's code of the current locale: "en", "zhs" or "zht".
    static QString getLanguage();
    // Asset path of the refer button picture for that code.
    static QString getReferHomeBtn();
    // Asset path of the share button picture for that code (Simplified and Traditional share
    // one picture).
    static QString getShareHomeBtn();
};

// The language codes that the requests and pages derive from a locale name, each by its own
// rule. They default to the current locale name.
namespace lang_codes {

// The rule of AppLocalizations::getLanguage, used by the promotion requests and the vouchers:
// "en" without "zh" in the name, else "zht" with a lower-case "t" or "HK" in it, else "zhs".
QString serviceLanguage(const QString& localeName = l10n::currentLocaleName());

// The account requests (registration, binding, verification link, password reset): "zhs"
// when the name contains "zh" (Traditional Chinese included), else "en".
QString accountRequestLanguage(const QString& localeName = l10n::currentLocaleName());

// The product list sends this code whatever the locale.
inline QString productRequestLanguage() {
    return QStringLiteral("ZHS");
}

// The notification request: "zhs" when the name contains "zh_Hans", else "zht" when it
// contains "zh", else "en".
QString notifyLanguage(const QString& localeName = l10n::currentLocaleName());

// The help article's file code: "zhs" for "zh_Hans", "zht" for "zh_Hant", "vi" for "vi", else
// the name itself; a result outside zhs, zht, en, ar, th, ru, vi becomes "zhs".
QString helpArticleLanguage(const QString& localeName = l10n::currentLocaleName());

// The privacy and terms pages' file code: "zhs" for "zh_Hans", "zht" for "zh_Hant" or any
// other "zh", "vi" for "vi", else the name itself; a result outside zhs, zht, en, ar, th, ru,
// vi becomes "en".
QString policyPageLanguage(const QString& localeName = l10n::currentLocaleName());

}  // namespace lang_codes
