// Resolution of the system's preferred languages to one of the supported locales, and the
// reload when the system locale changes.
#include "app/l10n/app_locale.h"
#include "app/l10n/app_localization_delegate.h"
#include "app/l10n/catalogue.h"
#include "app/l10n/system_locale_watcher.h"
#include "l10n.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QSignalSpy>

namespace {

// The preferred languages this Qt reports for a system whose only locale setting is LANG.
QStringList uiLanguagesUnder(const QString& lang) {
    // Works on a copy handed to the child process; the environment of the test itself stays as it
    // is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ variables and LANGUAGE take precedence over LANG and would hide the value under test.
    // keys() returns a list of its own, so removing entries inside the loop does not disturb it.
    for (const QString& name : env.keys())
        if (name.startsWith(u"LC_") || name == u"LANGUAGE")
            env.remove(name);
    env.insert(QStringLiteral("LANG"), lang);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PRINT_UI_LANGUAGES), {});
    // The marker cannot be mistaken for a language. An empty list would resolve to "en", and rows
    // such as "fr_FR" would pass although the program had not run.
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {QStringLiteral("<failed>")};
    // One language per line; the empty piece after the last line break is dropped.
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

class ResolutionTest : public QObject {
    Q_OBJECT

private slots:
    void supportedLocales() {
        QStringList names;
        for (const AppLocale& l : AppLocalizationDelegate::supportedLocales())
            names << l.toString();
        // The order is checked along with the names.
        QCOMPARE(names, (QStringList{"en", "zh", "zh_Hans", "zh_Hans_CN", "zh_Hant", "zh_Hant_CN",
                                     "zh_Hant_HK"}));
        // "en_GB" and "zh_Hant_TW" are not in the list above, yet they are supported because their
        // language is.
        QVERIFY(AppLocalizationDelegate::isSupported(AppLocale::fromSubtags("en", {}, "GB")));
        QVERIFY(AppLocalizationDelegate::isSupported(AppLocale::fromSubtags("zh", "Hant", "TW")));
        QVERIFY(!AppLocalizationDelegate::isSupported(AppLocale::fromSubtags("fr")));
        QVERIFY(!AppLocalizationDelegate::shouldReload());
    }

    void languageTags_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("locale");  // empty: no language
        QTest::newRow("bcp47") << "zh-Hant-TW"
                               << "zh_Hant_TW";
        QTest::newRow("posix") << "zh_CN.UTF-8"
                               << "zh_CN";
        // The part after "@" is dropped and not turned into a script, so the result is not
        // "sr_Latn_RS".
        QTest::newRow("modifier") << "sr_RS@latin"
                                  << "sr_RS";
        // "UTF" has three letters, while a script has four and a region two letters or three
        // digits, so it fits neither and is left out.
        QTest::newRow("stray codeset") << "zh-UTF"
                                       << "zh";
        QTest::newRow("case") << "ZH-hant-hk"
                              << "zh_Hant_HK";
        QTest::newRow("region number") << "es-419"
                                       << "es_419";
        // "iw" is the old code for Hebrew and is replaced by "he".
        QTest::newRow("deprecated") << "iw-IL"
                                    << "he_IL";
        QTest::newRow("C") << "C"
                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void languageTags() {
        QFETCH(QString, tag);
        QFETCH(QString, locale);
        const auto parsed = AppLocale::fromLanguageTag(tag);
        // A tag without a language gives no locale, which is compared as an empty string.
        QCOMPARE(parsed ? parsed->toString() : QString(), locale);
    }

    // The lists that QLocale::system().uiLanguages() gives under each LANG.
    void systemLanguages_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US.UTF-8"
                               << "en";
        QTest::newRow("zh_CN") << "zh_CN.UTF-8"
                               << "zh_Hans_CN";
        // No supported locale has "TW", so the match stops at language and script.
        QTest::newRow("zh_TW") << "zh_TW.UTF-8"
                               << "zh_Hant";
        QTest::newRow("zh_HK") << "zh_HK.UTF-8"
                               << "zh_Hant_HK";
        QTest::newRow("zh_SG") << "zh_SG.UTF-8"
                               << "zh_Hans";
        QTest::newRow("bare zh") << "zh"
                                 << "zh";
        QTest::newRow("fr_FR") << "fr_FR.UTF-8"
                               << "en";
        QTest::newRow("C") << "C"
                           << "en";
    }
    void systemLanguages() {
        QFETCH(QString, lang);
        QFETCH(QString, locale);
        const QStringList languages = uiLanguagesUnder(lang);
        // Checked before resolving, so that a printer that did not run is reported as such.
        QVERIFY2(!languages.contains(u"<failed>"), "the language printer did not run");
        QCOMPARE(resolveLocale(languages).toString(), locale);
    }

    void preferenceLists_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("locale");
        QTest::newRow("none") << QStringList{} << "en";
        // "fr-FR" matches nothing and "zh-TW" just the language; "zh-Hant-TW" then matches
        // language and script, which is the better result.
        QTest::newRow("unsupported first")
            << QStringList{"fr-FR", "zh-TW", "zh-Hant-TW"} << "zh_Hant";
        // Both "zh_Hans_CN" and "zh_Hant_CN" have this country; the one listed first is given.
        QTest::newRow("country match later") << QStringList{"fr-FR", "zh-CN"} << "zh_Hans_CN";
        // "en-GB" matches by language alone, yet as the first preference it is not given up for
        // the closer match of "zh-CN".
        QTest::newRow("first language wins") << QStringList{"en-GB", "zh-CN"} << "en";
        // Here the language-only match, "zh-MO", is not the first preference and gives way to the
        // exact match after it.
        QTest::newRow("language only, then better")
            << QStringList{"de", "zh-MO", "zh-Hant-HK"} << "zh_Hant_HK";
        QTest::newRow("language only kept") << QStringList{"de", "zh-SG", "fr"} << "zh";
        QTest::newRow("exact") << QStringList{"zh-Hant-CN"} << "zh_Hant_CN";
        QTest::newRow("script of another country") << QStringList{"zh-Hant-MO"} << "zh_Hant";
        // "CN" occurs in the supported list, but a country counts only together with its language.
        QTest::newRow("no country fallback") << QStringList{"fr-CN"} << "en";
    }
    void preferenceLists() {
        QFETCH(QStringList, languages);
        QFETCH(QString, locale);
        QCOMPARE(resolveLocale(languages).toString(), locale);
    }

    void reloadsWhenTheSystemLocaleChanges() {
        QStringList languages{QStringLiteral("en-US"), QStringLiteral("en")};
        // The lambda refers to the local list, so assigning to it changes what the watcher reads
        // next. The list is declared first and so outlives the watcher.
        SystemLocaleWatcher watcher([&] { return languages; });
        // Attached before start(), which already emits the signal for the first load.
        QSignalSpy changed(&watcher, &SystemLocaleWatcher::localeChanged);
        watcher.start();
        QCOMPARE(l10n::currentLocaleName(), QStringLiteral("en"));
        QCOMPARE(changed.count(), 1);

        languages = {QStringLiteral("zh-HK"), QStringLiteral("zh-Hant-HK")};
        QEvent change(QEvent::LocaleChange);
        // sendEvent delivers before it returns, so the checks can follow at once. It does not take
        // ownership, which lets the same event on the stack be sent again below.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(l10n::currentLocaleName(), QStringLiteral("zh_Hant_HK"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(S::current().voucherUseInHour(1), QString::fromUtf8("1小時後過期"));

        // The same resolution again loads nothing.
        const S* current = &S::current();
        // A different list, but it resolves to "zh_Hant_HK" as before. The unchanged address shows
        // that no new catalogue replaced the current one.
        languages = {QStringLiteral("zh-Hant-HK")};
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(&S::current(), current);
    }
};

ZENT_TEST_MAIN(ResolutionTest)
#include "test_resolution.moc"
