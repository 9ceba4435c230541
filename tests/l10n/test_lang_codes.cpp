// The language codes that requests, notifications and the packaged pages derive from the
// current locale name, each by its own rule.
#include "app/l10n/app_locale.h"
#include "app/lang/app_localizations.h"
#include "l10n.h"
#include "tests/support/test_env.h"

#include <functional>

using Rule = std::function<QString(const QString&)>;
// QTest stores column values by metatype, so a std::function needs this declaration before it can
// be a column.
Q_DECLARE_METATYPE(Rule)

class LangCodesTest : public QObject {
    Q_OBJECT

private slots:
    // The first column holds the rule itself, which lets one slot check five rules. The row name
    // repeats the rule and the locale name, so a failure tells which pair broke.
    void rules_data() {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // Declared as Rule and not with auto: the type streamed into a row must be that of its
        // column, and each lambda has a type of its own.
        const Rule service = [](const QString& n) { return lang_codes::serviceLanguage(n); };
        const Rule account = [](const QString& n) { return lang_codes::accountRequestLanguage(n); };
        const Rule notify = [](const QString& n) { return lang_codes::notifyLanguage(n); };
        const Rule help = [](const QString& n) { return lang_codes::helpArticleLanguage(n); };
        const Rule policy = [](const QString& n) { return lang_codes::policyPageLanguage(n); };

        // Promotions and vouchers: a lower-case "t" or "HK" makes Traditional.
        QTest::newRow("service en_US") << service << "en_US"
                                       << "en";
        // Neither a "t" nor "HK" occurs in the name, so Chinese falls to Simplified.
        QTest::newRow("service zh") << service << "zh"
                                    << "zhs";
        QTest::newRow("service zh_Hans_CN") << service << "zh_Hans_CN"
                                            << "zhs";
        // The "t" that counts here is the last letter of "Hant"; no country is needed.
        QTest::newRow("service zh_Hant") << service << "zh_Hant"
                                         << "zht";
        QTest::newRow("service zh_Hant_HK") << service << "zh_Hant_HK"
                                            << "zht";
        // The "T" of "TW" is a capital and does not match the lower-case "t", and "HK" is absent,
        // so this name gives Simplified although "zh_Hant" gives Traditional.
        QTest::newRow("service zh_TW") << service << "zh_TW"
                                       << "zhs";
        // No script here: "HK" alone decides.
        QTest::newRow("service zh_HK") << service << "zh_HK"
                                       << "zht";
        QTest::newRow("service fr_FR") << service << "fr_FR"
                                       << "en";
        // Account requests never send Traditional.
        QTest::newRow("account zh_Hant_TW") << account << "zh_Hant_TW"
                                            << "zhs";
        // The same name without a script gives "zht" under the service rule, so the two rules
        // cannot be swapped for one another.
        QTest::newRow("account zh_HK") << account << "zh_HK"
                                       << "zhs";
        QTest::newRow("account zh_CN") << account << "zh_CN"
                                       << "zhs";
        QTest::newRow("account en_US") << account << "en_US"
                                       << "en";
        QTest::newRow("account ja_JP") << account << "ja_JP"
                                       << "en";
        // Notifications: only "zh_Hans" is Simplified; any other "zh" is Traditional.
        QTest::newRow("notify zh_Hans_CN") << notify << "zh_Hans_CN"
                                           << "zhs";
        // The country does not help: without "Hans" in the name even "zh_CN" is sent as
        // Traditional, where the account rule gives "zhs".
        QTest::newRow("notify zh_CN") << notify << "zh_CN"
                                      << "zht";
        QTest::newRow("notify zh") << notify << "zh"
                                   << "zht";
        QTest::newRow("notify zh_Hant_HK") << notify << "zh_Hant_HK"
                                           << "zht";
        QTest::newRow("notify en_US") << notify << "en_US"
                                      << "en";
        // Help article: a bare "zh" and any name outside the seven codes give "zhs".
        QTest::newRow("help zh_Hans") << help << "zh_Hans"
                                      << "zhs";
        // The script decides and not the country, so "CN" does not turn this into Simplified.
        QTest::newRow("help zh_Hant_CN") << help << "zh_Hant_CN"
                                         << "zht";
        QTest::newRow("help zh") << help << "zh"
                                 << "zhs";
        QTest::newRow("help en") << help << "en"
                                 << "en";
        // "en" by itself is one of the codes, but with a country it is not recognised and takes
        // the fallback, which for this rule is Simplified Chinese and not English.
        QTest::newRow("help en_US") << help << "en_US"
                                    << "zhs";
        // Unlike "en_US", Vietnamese is recognised with its country and the code comes back
        // without it.
        QTest::newRow("help vi_VN") << help << "vi_VN"
                                    << "vi";
        QTest::newRow("help ar") << help << "ar"
                                 << "ar";
        QTest::newRow("help fr_FR") << help << "fr_FR"
                                    << "zhs";
        // Privacy and terms pages: a bare "zh" gives "zht", names outside the list "en".
        QTest::newRow("policy zh_Hans_CN") << policy << "zh_Hans_CN"
                                           << "zhs";
        QTest::newRow("policy zh_Hant_HK") << policy << "zh_Hant_HK"
                                           << "zht";
        QTest::newRow("policy zh") << policy << "zh"
                                   << "zht";
        // Without a script, "TW" is treated like the bare "zh" and gives "zht"; the service rule
        // gives "zhs" for both.
        QTest::newRow("policy zh_TW") << policy << "zh_TW"
                                      << "zht";
        // English with a country gives "en" here, in contrast to the help rule.
        QTest::newRow("policy en_US") << policy << "en_US"
                                      << "en";
        QTest::newRow("policy ru") << policy << "ru"
                                   << "ru";
        QTest::newRow("policy vi_VN") << policy << "vi_VN"
                                      << "vi";
        // The fallback is "en", while the help rule sends the same name to "zhs".
        QTest::newRow("policy fr_FR") << policy << "fr_FR"
                                      << "en";
    }
    // The name is handed to the rule as an argument, so no locale has to be loaded and the rows do
    // not depend on one another.
    void rules() {
        QFETCH(Rule, rule);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(rule(name), code);
    }

    // This rule takes no locale name, and its code is in capitals, unlike the lower-case "zhs" of
    // the other rules.
    void productRequestsAlwaysSendZHS() {
        QCOMPARE(lang_codes::productRequestLanguage(), QStringLiteral("ZHS"));
    }

    // AppLocalizations follows the loaded locale at each call.
    void pictures_data() {
        // An empty script or country in a row means that the locale has none. The last three
        // columns are what the getters must give once that locale is loaded.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("refer");
        QTest::addColumn<QString>("share");
        // The pictures do not follow the code in the same way: for "zht" the refer button has a
        // "tc" picture of its own, while the share button uses the "cn" one, as it does for "zhs".
        QTest::newRow("zh_Hant_HK") << "zh"
                                    << "Hant"
                                    << "HK"
                                    << "zht"
                                    << "assets/refer_home_btn_tc.webp"
                                    << "assets/share_home_btn_cn.webp";
        QTest::newRow("zh") << "zh"
                            << ""
                            << ""
                            << "zhs"
                            << "assets/refer_home_btn_cn.webp"
                            << "assets/share_home_btn_cn.webp";
        QTest::newRow("en") << "en"
                            << ""
                            << ""
                            << "en"
                            << "assets/refer_home_btn_en.webp"
                            << "assets/share_home_btn_en.webp";
        // An unsupported language takes the English code and the English pictures.
        QTest::newRow("fr_FR") << "fr"
                               << ""
                               << "FR"
                               << "en"
                               << "assets/refer_home_btn_en.webp"
                               << "assets/share_home_btn_en.webp";
    }
    void pictures() {
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        QFETCH(QString, code);
        QFETCH(QString, refer);
        QFETCH(QString, share);
        // Turns the empty cells into std::nullopt, because an optional that holds an empty string
        // is still a subtag that is present.
        const auto opt = [](const QString& s) {
            return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
        };
        // The getters below have no parameter and depend on this call. The loaded locale outlives
        // the row, but each row loads its own first, so their order does not matter.
        S::load(AppLocale::fromSubtags(language, opt(script), opt(country)));
        QCOMPARE(AppLocalizations::getLanguage(), code);
        QCOMPARE(AppLocalizations::getReferHomeBtn(), refer);
        QCOMPARE(AppLocalizations::getShareHomeBtn(), share);
    }
};

ZENT_TEST_MAIN(LangCodesTest)
#include "test_lang_codes.moc"
