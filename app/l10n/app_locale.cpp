/*
 * Turns language tags and single codes into an AppLocale and writes one back as a name. A tag is
 * cut at its codeset or modifier and split at "-" and "_"; the pieces are recognised by length and
 * characters alone, put into their usual case and passed to fromSubtags, which swaps withdrawn
 * codes for current ones. The swap compares case-sensitively, so the casing has to come first.
 */
#include "app/l10n/app_locale.h"

#include <QHash>
#include <QList>

namespace {

QString currentLanguageCode(const QString& code) {
    // The two-letter codes that ISO 639 withdrew in favour of new ones.
    static const QHash<QString, QString> replaced{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return replaced.value(code, code);
}

QString currentCountryCode(const QString& code) {
    static const QHash<QString, QString> replaced{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return replaced.value(code, code);
}

bool allLetters(QStringView s) {
    for (QChar c : s)
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z'))
            return false;
    return true;
}

bool allDigits(QStringView s) {
    for (QChar c : s)
        if (!(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

}  // namespace

AppLocale AppLocale::fromSubtags(const QString& language, const std::optional<QString>& script,
                                 const std::optional<QString>& country) {
    // An absent country stays absent and an empty one stays empty, since the table has no entry
    // for it; the two differ in comparisons and in the name that localeNameOf gives.
    return AppLocale{currentLanguageCode(language), script,
                     country ? std::optional<QString>(currentCountryCode(*country)) : std::nullopt};
}

std::optional<AppLocale> AppLocale::fromLanguageTag(QStringView tag) {
    // POSIX names carry a codeset after "." and a modifier after "@"; neither names a language.
    const qsizetype end = [&] {
        qsizetype e = tag.size();
        for (QChar stop : {u'.', u'@'}) {
            const qsizetype at = tag.indexOf(stop);
            if (at >= 0 && at < e)
                e = at;
        }
        return e;
    }();
    QList<QStringView> parts;
    qsizetype from = 0;
    // The loop includes end so that the last piece is closed too; i == end is tested first, which
    // keeps tag.at() in range. An empty tag gives one empty piece, which the size check below
    // rejects.
    for (qsizetype i = 0; i <= end; ++i) {
        if (i == end || tag.at(i) == u'-' || tag.at(i) == u'_') {
            parts.append(tag.mid(from, i - from));
            from = i + 1;
        }
    }
    const QStringView language = parts.value(0);
    if (language.size() < 2 || language.size() > 3 || !allLetters(language))
        return std::nullopt;

    std::optional<QString> script, country;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView p = parts.at(i);
        // The first fitting piece wins, and a script counts only before the country: "zh-TW-Hant"
        // gives zh and TW without a script, and "es-419" takes the three digits as its country.
        if (!script && !country && p.size() == 4 && allLetters(p)) {
            script = p.left(1).toString().toUpper() + p.mid(1).toString().toLower();
        } else if (!country &&
                   ((p.size() == 2 && allLetters(p)) || (p.size() == 3 && allDigits(p)))) {
            country = p.toString().toUpper();
        }
        // Anything else (variants, extensions, a stray codeset) plays no part.
    }
    return fromSubtags(language.toString().toLower(), script, country);
}

QString AppLocale::toString() const {
    QString name = languageCode;
    if (scriptCode && !scriptCode->isEmpty())
        name += QLatin1Char('_') + *scriptCode;
    if (countryCode && !countryCode->isEmpty())
        name += QLatin1Char('_') + *countryCode;
    return name;
}
