// Loading locales, the lookup with its English fallback, and the texts the tables give.
#include "app/l10n/app_locale.h"
#include "app/l10n/catalogue.h"
#include "app/l10n/composed_texts.h"
#include "intl/messages_tables.h"
#include "l10n.h"
#include "tests/support/test_env.h"

namespace {

using Getter = QString (S::*)() const;

// "-" stands for an absent code; an empty text for a code that is present and empty.
std::optional<QString> code(const QString& s) {
    // The second arm is wrapped in std::optional because std::nullopt and a QString share no
    // common type. So "-" gives no value, while "" gives an optional that holds an empty string;
    // the "empty country" row of loadNamesAndTables depends on that difference.
    return s == u"-" ? std::nullopt : std::optional<QString>(s);
}

// Exact lookup with no shortening of the name: "zh_TW" gives null here, though S::load finds the
// zh table for the same name. Callers that dereference the result must pass one of the names in
// kTables.
const MessageLookup* tableNamed(const QString& name) {
    return messages_all::findExact(name);
}

// Loads the locale whose codes make up a table name ("zh_Hant_HK").
void loadTable(const QString& name) {
    // The result of fromLanguageTag is dereferenced unchecked, so the name has to parse as a
    // language tag, here with underscores between the subtags. Getters read whatever locale was
    // loaded last, hence the check of the current name; on a mismatch QCOMPARE leaves this helper,
    // not the test that called it.
    S::load(*AppLocale::fromLanguageTag(name));
    QCOMPARE(l10n::currentLocaleName(), name);
}

// The order matters: tableObjects pairs these names with its key counts by index and compares the
// list in order with deferredLibraries(), and emptyTextsStayEmpty skips the first entry to leave
// out English.
const QStringList kTables{"en",      "zh",         "zh_Hans",   "zh_Hans_CN",
                          "zh_Hant", "zh_Hant_CN", "zh_Hant_HK"};

}  // namespace

// Lets a pointer to a getter travel through a test data column, which stores its values by
// metatype. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Getter)

class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void tableObjects() {
        // One count for each name in kTables, in the same order: en has 452 keys, zh 450, zh_Hans
        // 449 and the other four 451. Adding or removing a key in a table means changing its
        // number here.
        const QList<int> keys{452, 450, 449, 451, 451, 451, 451};
        for (qsizetype i = 0; i < kTables.size(); ++i) {
            const MessageLookup* table = tableNamed(kTables.at(i));
            QVERIFY(table);
            QCOMPARE(table->localeName(), kTables.at(i));
            QCOMPARE(table->size(), keys.at(i));
            // The binary search finds every key the table holds.
            for (const QString& key : table->keys())
                QVERIFY2(table->find(key), qPrintable(kTables.at(i) + u' ' + key));
        }
        QCOMPARE(messages_all::deferredLibraries(), kTables);
        QVERIFY(!tableNamed(QStringLiteral("zh_TW")));
        QVERIFY(!tableNamed(QStringLiteral("fallback")));
    }

    void canonicalForm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("shortForm");
        // The short form is taken from the raw name: cut from "en_ISO" it would be "en". Loading
        // goes by the canonical name, so the C row of loadNamesAndTables still ends at the en
        // table.
        QTest::newRow("C") << "C"
                           << "en_ISO"
                           << "C";
        QTest::newRow("zh-cn") << "zh-cn"
                               << "zh_CN"
                               << "zh";
        QTest::newRow("en_us") << "en_us"
                               << "en_US"
                               << "en";
        // A two-letter region is put in upper case, as in "zh-cn", but "Hant_HK" must keep its
        // mixed case, or the name would no longer match a table.
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK"
                                    << "zh_Hant_HK"
                                    << "zh";
        QTest::newRow("short") << "en"
                               << "en"
                               << "en";
        QTest::newRow("four characters") << "zh_T"
                                         << "zh_T"
                                         << "zh";
        // Without a separator after the language the name is returned whole. The short form needs
        // none, as it takes the first two characters.
        QTest::newRow("no separator") << "zhHans"
                                      << "zhHans"
                                      << "zh";
        QTest::newRow("upper language") << "ZH-tw"
                                        << "ZH_TW"
                                        << "zh";
        QTest::newRow("one character") << "x"
                                       << "x"
                                       << "x";
    }
    void canonicalForm() {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        QFETCH(QString, shortForm);
        QCOMPARE(l10n::canonicalizedLocale(name), canonical);
        QCOMPARE(l10n::shortLocale(name), shortForm);
    }

    // The name S::load gives a locale and the table its texts then come from.
    void loadNamesAndTables_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");  // empty: no table, every text English
        QTest::newRow("en") << "en"
                            << "-"
                            << "-"
                            << "en"
                            << "en";
        QTest::newRow("zh") << "zh"
                            << "-"
                            << "-"
                            << "zh"
                            << "zh";
        QTest::newRow("zh_Hans") << "zh"
                                 << "Hans"
                                 << "-"
                                 << "zh_Hans"
                                 << "zh_Hans";
        QTest::newRow("zh_Hans_CN") << "zh"
                                    << "Hans"
                                    << "CN"
                                    << "zh_Hans_CN"
                                    << "zh_Hans_CN";
        QTest::newRow("zh_Hant") << "zh"
                                 << "Hant"
                                 << "-"
                                 << "zh_Hant"
                                 << "zh_Hant";
        QTest::newRow("zh_Hant_CN") << "zh"
                                    << "Hant"
                                    << "CN"
                                    << "zh_Hant_CN"
                                    << "zh_Hant_CN";
        QTest::newRow("zh_Hant_HK") << "zh"
                                    << "Hant"
                                    << "HK"
                                    << "zh_Hant_HK"
                                    << "zh_Hant_HK";
        // A country that is present but empty reduces the name to the bare language and drops the
        // script as well: "zh", not "zh_Hant". An absent country, as in the zh_Hant row, keeps the
        // script.
        QTest::newRow("empty country") << "zh"
                                       << "Hant"
                                       << ""
                                       << "zh"
                                       << "zh";
        QTest::newRow("zh_TW") << "zh"
                               << "-"
                               << "TW"
                               << "zh_TW"
                               << "zh";
        // The fallback goes straight from the full name to the language. It doesn't try "zh_Hant"
        // on the way, so this locale gets the texts of zh even though a zh_Hant table exists.
        QTest::newRow("zh_Hant_TW") << "zh"
                                    << "Hant"
                                    << "TW"
                                    << "zh_Hant_TW"
                                    << "zh";
        QTest::newRow("en_US") << "en"
                               << "-"
                               << "US"
                               << "en_US"
                               << "en";
        // Neither "fr_FR" nor "fr" has a table, and loading still succeeds under the full name.
        // The texts are then the English ones that the caller of the lookup hands in.
        QTest::newRow("fr_FR") << "fr"
                               << "-"
                               << "FR"
                               << "fr_FR"
                               << "";
        QTest::newRow("deprecated codes") << "iw"
                                          << "-"
                                          << "ZR"
                                          << "he_CD"
                                          << "";
        QTest::newRow("C") << "C"
                           << "-"
                           << "-"
                           << "en_ISO"
                           << "en";
    }
    void loadNamesAndTables() {
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        QFETCH(QString, name);
        QFETCH(QString, table);
        // Taken ahead of the load, so that the comparison below shows a new object in place rather
        // than the old one changed. Only the address is used.
        const S* before = S::maybeOf(nullptr);
        const S& s = S::load(AppLocale::fromSubtags(language, code(script), code(country)));
        QVERIFY(&s != before);
        QCOMPARE(&S::current(), &s);
        QCOMPARE(l10n::currentLocaleName(), name);

        // Every key of every table comes from the expected table, or from the getter's
        // English text where that table has no entry.
        const QString absent = QStringLiteral("\x01 english");
        const QStringList args{QStringLiteral("A"), QStringLiteral("B")};
        const MessageLookup* expected = table.isEmpty() ? nullptr : tableNamed(table);
        // The keys come from the English table, the largest one with 452, so keys that a Chinese
        // table lacks are looked up as well.
        for (const QString& key : tableNamed(QStringLiteral("en"))->keys()) {
            // With zh loaded, a key that zh has must give the zh text with A and B applied, and
            // one it lacks must give the fallback unchanged, not the entry of the en table. The
            // control character at the start of the fallback keeps it from being taken for a real
            // text.
            const auto m = expected ? expected->find(key) : std::nullopt;
            QCOMPARE(l10n::lookupMessage(key, absent, args), m ? m->evaluate(args) : absent);
        }
    }

    void secondLoadOfTheSameLocale() {
        loadTable(QStringLiteral("zh_Hant_HK"));
        const QStringList registered = messages_all::registeredLocaleNames();
        // Kept across the next load and used after it, so an earlier instance has to stay alive
        // when a new one becomes current. Both give the same text, as both loads name the same
        // locale.
        const S* first = &S::current();
        loadTable(QStringLiteral("zh_Hant_HK"));
        QCOMPARE(messages_all::registeredLocaleNames(), registered);
        QVERIFY(&S::current() != first);
        QCOMPARE(first->buyVIP(), S::current().buyVIP());
    }

    // Tables never fall back on one another: a key that zh and zh_Hans lack is English there.
    void purchaseUnsuccessful_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en"
                            << "Purchase Unsuccessful";
        QTest::newRow("zh") << "zh"
                            << "Purchase Unsuccessful";
        QTest::newRow("zh_Hans") << "zh_Hans"
                                 << "Purchase Unsuccessful";
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN" << QString::fromUtf8("购买失败");
        QTest::newRow("zh_Hant") << "zh_Hant" << QString::fromUtf8("購買失敗");
        QTest::newRow("zh_Hant_CN") << "zh_Hant_CN" << QString::fromUtf8("購買失敗");
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK" << QString::fromUtf8("購買失敗");
    }
    void purchaseUnsuccessful() {
        QFETCH(QString, table);
        QFETCH(QString, text);
        loadTable(table);
        QCOMPARE(S::current().purchaseunsuccessful(), text);
    }

    // An entry with an empty text counts as found. Only a missing key may give the fallback, so
    // the word "English" here would mean that the lookup took an empty text for no entry.
    void emptyTextsStayEmpty() {
        for (const QString& table : kTables.mid(1)) {
            loadTable(table);
            for (const char* key : {"vipadconnection", "vipadspeed", "vipadsupport"}) {
                const QString text = l10n::lookupMessage(QString::fromLatin1(key), "English");
                QVERIFY2(text.isEmpty(), qPrintable(table + u' ' + QString::fromLatin1(key)));
            }
        }
    }

    void argumentsPerTable_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("useIn");
        QTest::addColumn<QString>("validTill");
        const QString till = QString::fromUtf8("有效期至2024-05-31");
        QTest::newRow("en") << "en" << 5 << "Use in 5 hour(s)"
                            << "Valid till 2024-05-31";
        QTest::newRow("en 0") << "en" << 0 << "Use in 0 hour(s)"
                              << "Valid till 2024-05-31";
        // The zh table writes this text in traditional characters, unlike zh_Hans below, so the
        // bare language doesn't imply one script. Its update message in newVersionMessage_data is
        // in simplified ones.
        QTest::newRow("zh") << "zh" << 5 << QString::fromUtf8("5小時後過期") << till;
        QTest::newRow("zh_Hans") << "zh_Hans" << 5 << QString::fromUtf8("5小时后过期") << till;
        QTest::newRow("zh_Hans_CN 0")
            << "zh_Hans_CN" << 0 << QString::fromUtf8("0小时后过期") << till;
        QTest::newRow("zh_Hant 0") << "zh_Hant" << 0 << QString::fromUtf8("0小時後過期") << till;
        QTest::newRow("zh_Hant_CN")
            << "zh_Hant_CN" << 12 << QString::fromUtf8("12小時後過期") << till;
        QTest::newRow("zh_Hant_HK")
            << "zh_Hant_HK" << 24 << QString::fromUtf8("24小時後過期") << till;
    }
    void argumentsPerTable() {
        QFETCH(QString, table);
        QFETCH(int, hours);
        QFETCH(QString, useIn);
        QFETCH(QString, validTill);
        loadTable(table);
        QCOMPARE(S::current().voucherUseInHour(hours), useIn);
        QCOMPARE(S::current().voucherValidTill(QStringLiteral("2024-05-31")), validTill);
    }

    // Functions nothing reads still apply their arguments per table.
    void unreadFunctions() {
        const QStringList version{QStringLiteral("9.9.9")};
        // The expected text still holds "%s": these three entries don't use the argument, so
        // "9.9.9" must not show up.
        for (const char* table : {"zh_Hant", "zh_Hant_CN", "zh_Hant_HK"})
            QCOMPARE(tableNamed(table)->find("askUpgradeVersion")->evaluate(version),
                     QString::fromUtf8("是否升級 v%s?"));
        const QStringList days{QStringLiteral("7 days")};
        const QString hant = tableNamed("zh_Hant")->find("freeVipDays")->evaluate(days);
        QVERIFY(hant.contains(u"7 days"));
        QCOMPARE(tableNamed("zh_Hant_HK")->find("freeVipDays")->evaluate(days), hant);
        // Sizes are counted in UTF-16 units. The zh_Hant_CN text is one unit shorter than the
        // zh_Hant one, so these two tables can't share the entry as zh_Hant and zh_Hant_HK could.
        QCOMPARE(tableNamed("zh_Hant_CN")->find("freeVipDays")->evaluate(days).size(),
                 hant.size() - 1);
        const QString tips =
            tableNamed("en")->find("permission_denied_tips")->evaluate({QStringLiteral("Photo")});
        QCOMPARE(tips.count(u"Photo"), 2);
        QVERIFY(!tableNamed("zh_Hans")->find("download_reg"));
    }

    // Texts the app shows word for word, blanks, line breaks and typos included: from the
    // English table, and built into the getters for a locale without a table.
    void englishTexts_data() {
        // Rows name getters rather than keys, since the second half of the test needs the English
        // text built into each getter.
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing blank")
            << &S::smartselectnote << "Unable to connect? Switch to the fastest server now! ";
        QTest::newRow("no blank after comma")
            << &S::nodeDownloadErr << "Failed to initialize configuration update,Retrying...";
        QTest::newRow("and") << &S::and_ << " and ";
        QTest::newRow("delete") << &S::delete_ << "Delete";
        QTest::newRow("agreePolicy")
            << &S::agreePolicy << "By connecting to the Zent, you agree to the ";
        QTest::newRow("registerEmailNotReceived")
            << &S::registerEmailNotReceived << "Didn't receive the email? ";
        QTest::newRow("line break") << &S::forgetPwdSendEmail
                                    << "Please check your email/spam mail for your ID.\n"
                                       "Press send button to resend";
        QTest::newRow("placeholder") << &S::newVersion << "Please Install The New Version: v%s";
        QTest::newRow("selector") << &S::freeSVIPselector << QString::fromUtf8("SVIP ⓘ");
        QTest::newRow("typo tune") << &S::noVoucher << "Stay tune for more.";
        QTest::newRow("typo register")
            << &S::registerAsUser << "You have successfully register your account with Zent.";
        QTest::newRow("typo a active")
            << &S::voucherInuse
            << "Failed to pay. The voucher is being paid on a active order, please retry after "
               "few minutes or select another voucher";
        QTest::newRow("title") << &S::VurAZETitle << "Zent";
        QTest::newRow("USDT") << &S::pay_usdt << "USDT(TRC20)";
        QTest::newRow("privacy")
            << &S::privacyPolicyContent
            << "Zent keeps neither the connection logs nor activity logs to ensure your private "
               "data remains confidential. We only collect the bare minimum data needed to offer "
               "you a smooth and stable VPN experience, specifically:\nThe aggregate anonymous "
               "app usage data, Zent app version number. This is needed to maintain the quality "
               "of service and improve our app.";
    }
    void englishTexts() {
        QFETCH(Getter, getter);
        QFETCH(QString, text);
        loadTable(QStringLiteral("en"));
        QCOMPARE((S::current().*getter)(), text);
        // fr has no table, so the same getter now gives its built-in text. Each text listed above
        // exists twice, in the en table and in the getter, and a change has to reach both.
        S::load(AppLocale::fromSubtags(QStringLiteral("fr"), std::nullopt, QStringLiteral("FR")));
        QCOMPARE((S::current().*getter)(), text);
    }

    // Keys whose texts are equal in every table.
    void sameInEveryTable() {
        for (const QString& table : kTables) {
            loadTable(table);
            const S& s = S::current();
            QCOMPARE(s.VurAZETitle(), QStringLiteral("Zent"));
            QCOMPARE(s.freeVIPselector(), QString::fromUtf8("VIP ⓘ"));
            QCOMPARE(s.iOS(), QStringLiteral("iOS"));
            QCOMPARE(s.windows(), QStringLiteral("Windows"));
        }
    }

    // The update message with the version put in place of "%s".
    void newVersionMessage_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << "en"
                            << "Please Install The New Version: v2.0.1";
        // The "v" belongs to the text and isn't added by fillNewVersion, which gets just "2.0.1":
        // en and the zh_Hant texts have it before the placeholder, zh and the zh_Hans ones don't.
        QTest::newRow("zh") << "zh" << QString::fromUtf8("请更新版本: 2.0.1");
        QTest::newRow("zh_Hans") << "zh_Hans" << QString::fromUtf8("请更新版本: 2.0.1");
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN" << QString::fromUtf8("请更新版本: 2.0.1");
        QTest::newRow("zh_Hant") << "zh_Hant" << QString::fromUtf8("請更新版本: v2.0.1");
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK" << QString::fromUtf8("請更新版本: v2.0.1");
    }
    void newVersionMessage() {
        QFETCH(QString, table);
        QFETCH(QString, message);
        loadTable(table);
        // Checked first because fillNewVersion returns a text without "%s" unchanged, and the
        // version would then be missing from the message.
        QVERIFY(S::current().newVersion().contains(u"%s"));
        QCOMPARE(composed::fillNewVersion(S::current().newVersion(), QStringLiteral("2.0.1")),
                 message);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file: the
// generated code has to be compiled where the class is visible.
ZENT_TEST_MAIN(CatalogueTest)
#include "test_catalogue.moc"
