// Lines composed from several catalogue texts.
#include "app/l10n/app_locale.h"
#include "app/l10n/composed_texts.h"
#include "l10n.h"
#include "tests/support/test_env.h"

#include <QDateTime>

namespace {

// The tag is dereferenced unchecked, so the name must parse. The composed functions take no S and
// read the texts of the locale loaded last.
void load(const char* tableName) {
    S::load(*AppLocale::fromLanguageTag(QString::fromLatin1(tableName)));
}

}  // namespace

// The functions under test join texts of the current locale with values passed in, so no account,
// clock or order object is needed. Blanks and line breaks between the parts are compared too, so
// the expected strings hold them exactly.
class ComposedTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and before each of its data rows, so a test
    // that loads another locale, such as linesInTheCurrentLocale, leaves nothing behind for the
    // next.
    void init() { load("en"); }

    void appBarTitle_data() {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("svip");
        QTest::addColumn<QString>("title");
        QTest::newRow("guest") << true << false << false << "Zent (Guest)";
        QTest::newRow("free or no user") << false << false << false << "Zent";
        // The SVIP type counts only together with paid: a free user of that type gets the bare
        // name, the same as no user at all.
        QTest::newRow("free with SVIP type") << false << false << true << "Zent";
        QTest::newRow("svip") << false << true << true << "Zent SVIP";
        QTest::newRow("vip") << false << true << false << "Zent VIP";
    }
    void appBarTitle() {
        QFETCH(bool, guest);
        QFETCH(bool, paid);
        QFETCH(bool, svip);
        QFETCH(QString, title);
        QCOMPARE(composed::appBarTitle(guest, paid, svip), title);
    }

    void linesInTheCurrentLocale() {
        QCOMPARE(composed::versionLine(QStringLiteral("1.2.3")), QStringLiteral("Zent v1.2.3"));
        QCOMPARE(composed::registerHeading(), QStringLiteral("Zent Sign Up"));
        QCOMPARE(composed::registerIdLine(QStringLiteral("123")), QStringLiteral("Your ID: 123"));
        QCOMPARE(composed::zoneLine(false, QString()), QStringLiteral("  Select node"));
        QCOMPARE(composed::zoneLine(true, QStringLiteral("Japan")), QStringLiteral("  Japan"));
        QCOMPARE(composed::inboxCountLine(3), QStringLiteral("3 Unread"));
        QCOMPARE(composed::deviceRowTitle(1), QStringLiteral("Device 1"));
        QCOMPARE(composed::verifiedEmailLine(QStringLiteral("a@b.c")),
                 QStringLiteral("Email: a@b.c"));
        QCOMPARE(composed::accountStatusRowTitle(false), QStringLiteral("VIP Starting"));
        QCOMPARE(composed::accountStatusRowTitle(true), QStringLiteral("VIP Ending"));
        // The text's own trailing blank stays before " 00:".
        QCOMPARE(composed::resendCountdownLine(5),
                 QStringLiteral("Didn't receive the email?  00:05"));
        // Seconds are padded to two digits: 5 gives 05 and 0 gives 00, so the line keeps its width
        // at the end of a countdown.
        QCOMPARE(composed::resendCountdownLine(0),
                 QStringLiteral("Didn't receive the email?  00:00"));

        load("zh_Hans");
        QCOMPARE(composed::appBarTitle(true, false, false), QString::fromUtf8("Zent (游客)"));
        QCOMPARE(composed::accountIdLine(true, true, QStringLiteral("42")),
                 QString::fromUtf8("ID: 42 (游客)"));
    }

    void accountHeader_data() {
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("svip");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("no user") << false << false << false << false << false << "Sign In to Zent"
                                 << "Sign in/Sign Up";
        QTest::newRow("guest") << true << true << false << false << false << "ID: 7 (Guest)"
                               << "Sign in/Sign Up";
        QTest::newRow("free") << true << false << false << false << false << "ID: 7"
                              << "Free User";
        // A verified email takes the place of the plan: the free user here and the SVIP user below
        // both get the address.
        QTest::newRow("free verified") << true << false << true << false << false << "ID: 7"
                                       << "a@b.c";
        QTest::newRow("vip") << true << false << false << true << false << "ID: 7"
                             << "VIP User";
        QTest::newRow("svip") << true << false << false << true << true << "ID: 7"
                              << "SVIP User";
        QTest::newRow("svip verified") << true << false << true << true << true << "ID: 7"
                                       << "a@b.c";
    }
    void accountHeader() {
        QFETCH(bool, hasUser);
        QFETCH(bool, guest);
        QFETCH(bool, verified);
        QFETCH(bool, paid);
        QFETCH(bool, svip);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QCOMPARE(composed::accountIdLine(hasUser, guest, QStringLiteral("7")), first);
        // The address is passed in each row, verified or not, so the rows without it in their
        // second text show that the flag decides and not whether the address is empty.
        QCOMPARE(composed::accountStatusLine(hasUser, guest, verified, QStringLiteral("a@b.c"),
                                             paid, svip),
                 second);
    }

    void registrationResult() {
        // An empty email leaves out both its label and its value; the message then ends at the ID
        // with no trailing line break.
        QCOMPARE(composed::registrationResultMessage(QStringLiteral("99"), QString()),
                 QStringLiteral("You have successfully register your account with Zent.\n"
                                "Your ID\n99"));
        QCOMPARE(composed::registrationResultMessage(QStringLiteral("99"), QStringLiteral("x@y.z")),
                 QStringLiteral("You have successfully register your account with Zent.\n"
                                "Your ID\n99\nEmail\nx@y.z"));
    }

    void newVersionIsFilledLiterally_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("filled");
        QTest::newRow("one place") << "Install v%s"
                                   << "1.0"
                                   << "Install v1.0";
        QTest::newRow("only the first") << "%s or %s"
                                        << "2"
                                        << "2 or %s";
        QTest::newRow("no place") << "Update"
                                  << "3"
                                  << "Update";
        // The version goes in as plain text and isn't scanned again: its own "%1", "%s" and "%d"
        // stay as they are. A chain of QString::arg calls or a printf-style format could read such
        // signs as places to fill.
        QTest::newRow("version with signs") << "v%s!"
                                            << "%1%s%d"
                                            << "v%1%s%d!";
        QTest::newRow("other percent signs") << "100% v%s %d"
                                             << "4"
                                             << "100% v4 %d";
    }
    void newVersionIsFilledLiterally() {
        QFETCH(QString, message);
        QFETCH(QString, version);
        QFETCH(QString, filled);
        QCOMPARE(composed::fillNewVersion(message, version), filled);
    }

    void planText_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        // Units go through the data columns as int, a type that needs no metatype declaration, and
        // planText() casts them back.
        const int day = int(composed::PlanUnit::day), week = int(composed::PlanUnit::week),
                  month = int(composed::PlanUnit::month), other = int(composed::PlanUnit::other);
        QTest::newRow("1 Month") << 1 << month << "en"
                                 << "1 Month";
        QTest::newRow("3 Months") << 3 << month << "en"
                                  << "3 Months";
        QTest::newRow("7 Days") << 7 << day << "en"
                                << "7 Days";
        QTest::newRow("2 Weeks") << 2 << week << "en"
                                 << "2 Weeks";
        // The language argument decides about the plural "s". The word itself comes from the
        // loaded locale, still en here, which is why the result is "3 Month" and not Chinese.
        QTest::newRow("no plural outside en") << 3 << month << "zhs"
                                              << "3 Month";
        QTest::newRow("year") << 1 << other << "en"
                              << "1 ";
        // An empty unit word gets no lone plural "s".
        QTest::newRow("2 years") << 2 << other << "en"
                                 << "2 ";
    }
    void planText() {
        QFETCH(int, number);
        QFETCH(int, unit);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(composed::planText(number, composed::PlanUnit(unit), language), text);
    }

    void planTextInTraditional() {
        // init() has loaded en already; this replaces it, as the code "zht" passed below doesn't
        // choose the table.
        load("zh_Hant");
        QCOMPARE(composed::planText(3, composed::PlanUnit::month, QStringLiteral("zht")),
                 QString::fromUtf8("3 個月"));
    }

    void orderPlanText_data() {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("usageTime");
        QTest::addColumn<QString>("freeTime");
        QTest::addColumn<QString>("usageUnit");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        // Times and unit arrive as strings. Unit "2" is the month, and a free time of "0" adds no
        // bonus part.
        QTest::newRow("1 Month") << ""
                                 << "1"
                                 << "0"
                                 << "2"
                                 << "en"
                                 << "1 Month";
        QTest::newRow("bonus") << ""
                               << "3"
                               << "7"
                               << "2"
                               << "en"
                               << "3 Months Free 7 Months";
        QTest::newRow("bonus not en") << ""
                                      << "3"
                                      << "7"
                                      << "2"
                                      << "zh"
                                      << "3 Month Free 7 Month";
        // Each number gets its own plural: 2 gives "Weeks" and 1 gives "Week", with the one unit
        // code "1" used for both.
        QTest::newRow("one bonus unit") << ""
                                        << "2"
                                        << "1"
                                        << "1"
                                        << "en"
                                        << "2 Weeks Free 1 Week";
        // An order type with a label puts it in front and leaves out the free time: the "3"
        // doesn't appear in the text.
        QTest::newRow("labelled award") << "4"
                                        << "7"
                                        << "3"
                                        << "0"
                                        << "en"
                                        << "Bonus 7 Days";
        // Unit "3" has the word "Year" here, whereas planText() gives PlanUnit::other no word.
        QTest::newRow("compensate") << "2"
                                    << "1"
                                    << ""
                                    << "3"
                                    << "en"
                                    << "Compensate 1 Year";
        // An unknown unit code falls back to the day, the same word that "0" gives.
        QTest::newRow("unknown unit") << ""
                                      << "5"
                                      << ""
                                      << "9"
                                      << "en"
                                      << "5 Days";
        // Text that isn't a number is printed as it is and gets no plural, instead of turning into
        // 0.
        QTest::newRow("not a number") << ""
                                      << "x"
                                      << ""
                                      << "0"
                                      << "en"
                                      << "x Day";
        QTest::newRow("absent time") << ""
                                     << ""
                                     << ""
                                     << "2"
                                     << "en"
                                     << " Month";
        // The language must equal "en"; a longer tag such as "en_US" gets no plural "s".
        QTest::newRow("en only exactly") << ""
                                         << "2"
                                         << ""
                                         << "0"
                                         << "en_US"
                                         << "2 Day";
    }
    void orderPlanText() {
        QFETCH(QString, orderType);
        QFETCH(QString, usageTime);
        QFETCH(QString, freeTime);
        QFETCH(QString, usageUnit);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(composed::orderPlanText(orderType, usageTime, freeTime, usageUnit, language),
                 text);
    }

    void voucherValidity_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("usedOrExpired");
        QTest::addColumn<qint64>("startOffset");  // from now, ms
        QTest::addColumn<qint64>("endOffset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        // qint64 matters here: a value streamed into a row must have exactly the type of its
        // column, so a plain int would fail. That is also why the offset of the "ended" row is
        // written qint64(-1).
        const qint64 hour = 3'600'000, day = 24 * hour;
        // Whole hours are shown, rounded down: 1,800,000 ms divided by 3,600,000 ms gives 0.
        QTest::newRow("30 minutes")
            << "en" << false << -day << hour / 2 << "Use in 0 hour(s)" << true;
        QTest::newRow("30 minutes zh_Hans_CN") << "zh_Hans_CN" << false << -day << hour / 2
                                               << QString::fromUtf8("0小时后过期") << true;
        QTest::newRow("30 minutes zh")
            << "zh" << false << -day << hour / 2 << QString::fromUtf8("0小時後過期") << true;
        // The 24-hour limit is inclusive: at exactly 86,400,000 ms the text still counts hours and
        // is urgent, and one more millisecond switches to the date.
        QTest::newRow("exactly 24 hours")
            << "en" << false << -day << day << "Use in 24 hour(s)" << true;
        QTest::newRow("24 hours and 1 ms")
            << "en" << false << -day << day + 1 << "Valid till 2024-05-31" << false;
        QTest::newRow("not started") << "en" << false << hour << day << "" << false;
        // Now is 1 ms past the end, so the text is empty even though the flag doesn't say used or
        // expired.
        QTest::newRow("ended, status not yet expired")
            << "en" << false << -day << qint64(-1) << "" << false;
        // The flag wins over the times: an hour is left, yet nothing is shown.
        QTest::newRow("used") << "en" << true << -day << hour << "" << false;
    }
    void voucherValidity() {
        QFETCH(QString, table);
        QFETCH(bool, usedOrExpired);
        QFETCH(qint64, startOffset);
        QFETCH(qint64, endOffset);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        // qPrintable points into a temporary that lives until the end of this statement, so the
        // pointer can be passed on but not kept.
        load(qPrintable(table));
        // Noon UTC, so the local date of the end is 2024-05-31 in nearly every time zone.
        const qint64 end = QDateTime(QDate(2024, 5, 31), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        // The end stays fixed and now moves, so the date in the text is the same for each row. For
        // 24 hours and 1 ms, now is 11:59:59.999 UTC on 30 May. The start is then counted from
        // now.
        const qint64 now = end - endOffset;
        const auto v = composed::voucherValidity(usedOrExpired, now, now + startOffset, end);
        QCOMPARE(v.text, text);
        QCOMPARE(v.urgent, urgent);
    }
};

ZENT_TEST_MAIN(ComposedTest)
#include "test_composed.moc"
