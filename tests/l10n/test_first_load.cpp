// The catalogue before its first load and the first loads themselves. Each slot relies on what
// the slots before it did in this process, so this test has an executable of its own.
#include "app/l10n/app_locale.h"
#include "app/l10n/catalogue.h"
#include "app/lang/app_localizations.h"
#include "l10n.h"
#include "tests/support/test_env.h"

#include <stdexcept>

class FirstLoadTest : public QObject {
    Q_OBJECT

private slots:
    void beforeTheFirstLoad() {
        QVERIFY(S::maybeOf(nullptr) == nullptr);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, S::current());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, S::of(nullptr));
        // No table registry yet: every getter gives its English text.
        QCOMPARE(S().alert(), QStringLiteral("Notice"));
        QCOMPARE(S().voucherUseInHour(3), QStringLiteral("Use in 3 hour(s)"));
        QVERIFY(messages_all::registeredLocaleNames().isEmpty());

        QCOMPARE(l10n::currentLocaleName(), QStringLiteral("en_US"));
        QCOMPARE(l10n::currentLocaleName(), QStringLiteral("en_US"));
        QCOMPARE(AppLocalizations::getLanguage(), QStringLiteral("en"));
        QCOMPARE(AppLocalizations::getReferHomeBtn(),
                 QStringLiteral("assets/refer_home_btn_en.webp"));
        QCOMPARE(AppLocalizations::getShareHomeBtn(),
                 QStringLiteral("assets/share_home_btn_en.webp"));
    }

    // A locale without a table: nothing is registered, yet the name and S::current are set.
    void firstLoadWithoutTable() {
        QVERIFY(!messages_all::initializeMessages(QStringLiteral("fr_FR")));
        const S& s = S::load(
            AppLocale::fromSubtags(QStringLiteral("fr"), std::nullopt, QStringLiteral("FR")));
        QCOMPARE(l10n::currentLocaleName(), QStringLiteral("fr_FR"));
        QCOMPARE(&S::current(), &s);
        QCOMPARE(S::maybeOf(nullptr), &s);
        QVERIFY(messages_all::registeredLocaleNames().isEmpty());
        QCOMPARE(s.purchaseunsuccessful(), QStringLiteral("Purchase Unsuccessful"));
        QCOMPARE(s.VoucherTitle(), QStringLiteral("Voucher"));
    }

    // A locale outside the list takes the table of its short form, under its own name.
    void loadOfAnUnlistedChineseLocale() {
        const S& before = S::current();
        const S& s = S::load(
            AppLocale::fromSubtags(QStringLiteral("zh"), std::nullopt, QStringLiteral("TW")));
        QVERIFY(&s != &before);
        QCOMPARE(l10n::currentLocaleName(), QStringLiteral("zh_TW"));
        QCOMPARE(messages_all::registeredLocaleNames(), QStringList{QStringLiteral("zh")});
        QCOMPARE(s.voucherUseInHour(5), QString::fromUtf8("5小時後過期"));
        QCOMPARE(s.guest(), QString::fromUtf8("遊客"));
        // Earlier references stay usable and give the same texts.
        QCOMPARE(before.guest(), s.guest());
        QCOMPARE(AppLocalizations::getLanguage(), QStringLiteral("zhs"));
    }
};

ZENT_TEST_MAIN(FirstLoadTest)
#include "test_first_load.moc"
