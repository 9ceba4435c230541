// The pure rules of the account forms: referral codes in base 62, the referral text, lengths in
// UTF-16 units, the digest, trimming, and the words of the service's refusals.

#include "app/l10n/app_locale.h"
#include "app/pages/model/account_forms.h"
#include "app/pages/model/account_status.h"
#include "app/shared/qiv_base62.h"

#include "l10n.h"

#include <QTest>

// The tests pass plain values to free functions and compare what comes back, so no page or service
// takes part. Where a test has a _data function, Qt Test runs the test once per row, and QFETCH
// reads the columns by name and type, so both must match addColumn. The US English text is loaded
// before the first test, because the refusal and countdown tests compare whole sentences taken
// through S::current(). The date test changes the time zone and the default locale of the whole
// process, and restores the zone before it compares, since a failed comparison leaves the
// function.
class TestForms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        S::load(AppLocale::fromSubtags(QStringLiteral("en"), std::nullopt, QStringLiteral("US")));
    }

    // The input is decimal text, not a number, so the rows cover the parsing as well as the
    // arithmetic. Zero, negative, unreadable and too large values share one answer, the empty
    // code, so a caller cannot tell them apart by the result.
    void encode_data() {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("code");
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("negative") << "-5"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a number") << "abc"
                                      << "";
        // This is 2^63, one above the largest signed 64-bit value. It would fit an unsigned
        // integer, so the row fixes that the number is read as signed.
        QTest::newRow("above 64 bits") << "9223372036854775808"
                                       << "";
        QTest::newRow("61") << "61"
                            << "z";
        QTest::newRow("62") << "62"
                            << "10";
        // 12345 = 3*62^2 + 13*62 + 7. The digits run 0-9, then A-Z, then a-z, so 13 is D and the
        // code is 3D7.
        QTest::newRow("12345") << "12345"
                               << "3D7";
        // 1000000 = 4*238328 + 12*3844 + 9*62 + 2, which gives 4, C, 9, 2. The most significant
        // digit comes first.
        QTest::newRow("1000000") << "1000000"
                                 << "4C92";
        QTest::newRow("largest") << "9223372036854775807"
                                 << "AzL8n0Y58m7";
        // An optional sign, then digits only: a blank is no part of a number.
        QTest::newRow("plus sign") << "+12"
                                   << "C";
        QTest::newRow("leading blank") << " 12"
                                       << "";
        QTest::newRow("trailing blank") << "12 "
                                        << "";
        QTest::newRow("trailing line break") << "12\n"
                                             << "";
        QTest::newRow("sign alone") << "+"
                                    << "";
        QTest::newRow("minus zero") << "-0"
                                    << "";
    }
    void encode() {
        QFETCH(QString, decimal);
        QFETCH(QString, code);
        QCOMPARE(QivBase62::encode(decimal), code);
    }

    // Decoding takes value*62 + index for each UTF-16 unit and gives the result as decimal text.
    // Zero becomes the empty text, the counterpart of encoding zero to an empty code. Characters
    // outside the alphabet do not stop it: they count as index -1.
    void decode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("0") << "0"
                           << "";
        QTest::newRow("00") << "00"
                            << "";
        QTest::newRow("z") << "z"
                           << "61";
        QTest::newRow("3D7") << "3D7"
                             << "12345";
        // Lower-case letters follow the upper-case ones, so a is 36 and A is 10. Folding the case
        // of a code before decoding would change the number.
        QTest::newRow("case counts") << "a"
                                     << "36";
        QTest::newRow("upper A") << "A"
                                 << "10";
        QTest::newRow("outside the alphabet") << "!"
                                              << "-1";
        // The a gives 36, then the foreign character adds its -1: 36*62 - 1 = 2231. A bad code can
        // therefore decode to a plausible positive number.
        QTest::newRow("digit then outside") << "a!"
                                            << "2231";
        QTest::newRow("largest") << "AzL8n0Y58m7"
                                 << "9223372036854775807";
        // One past the largest signed value wraps to the smallest.
        QTest::newRow("wraps to negative") << "AzL8n0Y58m8"
                                           << "-9223372036854775808";
        // 62^11 = 52036560683837093888 mod 2^64 = 15143072536417990656, read signed.
        QTest::newRow("wraps past 64 bits") << "100000000000"
                                            << "-3303671537291560960";
        // The emoji is two UTF-16 units, both outside the alphabet: -1, then -1*62 - 1 = -63.
        // Decoding by whole characters would give -1.
        QTest::newRow("a surrogate pair counts per unit") << QString::fromUtf8("😀") << "-63";
    }
    void decode() {
        QFETCH(QString, code);
        QFETCH(QString, decimal);
        QCOMPARE(QivBase62::decode(code), decimal);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("decimal");
        // The values sit on both sides of a change in code length: 61 is z and 62 is 10, 3843 is
        // zz and 3844 is 100. Zero is left out because its code is empty.
        for (const char* id : {"1", "61", "62", "3843", "3844", "4294967296", "1700000000",
                               "9223372036854775806", "9223372036854775807"}) {
            QTest::newRow(id) << QString::fromLatin1(id);
        }
    }
    void roundTrip() {
        QFETCH(QString, decimal);
        const QString code = QivBase62::encode(decimal);
        // A leading zero digit would still decode to the same number, so the comparison below
        // could not notice it. This check keeps the code in its shortest form.
        QVERIFY(!code.startsWith(QLatin1Char('0')));
        QCOMPARE(QivBase62::decode(code), decimal);
    }

    // The code is what stands between a known label with its colon and the next semicolon. Blanks
    // after the colon are dropped, while blanks before the semicolon stay in the result, so a
    // caller that needs a bare code has to trim it.
    void referralText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("english") << "Referral Code: 3D7;"
                                 << "3D7";
        QTest::newRow("simplified, no space") << QString::fromUtf8("推荐码:3D7;") << "3D7";
        QTest::newRow("traditional inside text")
            << QString::fromUtf8("Join us! 推薦碼: 3D7; see you.") << "3D7";
        QTest::newRow("catalogue form keeps the trailing space") << "Referral Code:  3D7 ;"
                                                                 << "3D7 ";
        QTest::newRow("no semicolon") << "Referral Code: 3D7"
                                      << "";
        // A colon and a semicolon are not enough: without one of the known labels the result is
        // empty.
        QTest::newRow("no label") << "abc:def;"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("first of two") << "Referral Code: AB; Referral Code: CD;"
                                      << "AB";
    }
    void referralText() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(QivBase62::extractReferralCode(text), code);
    }

    // A password passes with 8 to 16 units, both ends included, so 7 and 17 are the nearest
    // refusals. The unit is what QString::size() counts, not what a user sees as a character.
    void lengthsInUtf16Units_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("7") << "1234567" << false;
        QTest::newRow("8") << "12345678" << true;
        QTest::newRow("16") << "1234567890123456" << true;
        QTest::newRow("17") << "12345678901234567" << false;
        // Eight blanks pass, so the length rule neither trims the password nor looks at what it
        // contains.
        QTest::newRow("spaces count") << "        " << true;
        // Four emoji are four characters but eight UTF-16 units.
        QTest::newRow("surrogates count twice") << QString::fromUtf8("😀😀😀😀") << true;
        QTest::newRow("nine emoji are 18 units") << QString::fromUtf8("😀😀😀😀😀😀😀😀😀") << false;
    }
    void lengthsInUtf16Units() {
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QCOMPARE(account_forms::passwordLengthOk(password), ok);
    }

    // The digest is compared as text, so letter case and encoding are part of the rule: 40 hex
    // digits in lower case, taken over the UTF-8 bytes. Upper-case hex or another encoding would
    // give a different string for the same password.
    void digestIsLowerHexSha1OfUtf8() {
        QCOMPARE(account_forms::passwordDigest(QStringLiteral("password")),
                 QStringLiteral("5baa61e4c9b93f3f0682250b6cf8331b7ee68fd8"));
        // "é" is two UTF-8 bytes (c3 a9), not one Latin-1 byte.
        QCOMPARE(account_forms::passwordDigest(QString::fromUtf8("\xc3\xa9")),
                 QStringLiteral("bf15be717ac1b080b4f1c456692825891ff5073d"));
    }

    // QString::trimmed() does not count U+FEFF as a blank. At the end a blank, a tab and the mark
    // stand in one run, so marks and blanks have to be removed together; taking blanks first and
    // marks afterwards would leave the tab behind.
    void trimmingIncludesByteOrderMark() {
        QCOMPARE(account_forms::trimmed(QString::fromUtf8("\xef\xbb\xbf 3D7 \t\xef\xbb\xbf")),
                 QStringLiteral("3D7"));
        // Blanks inside the text stay.
        QCOMPARE(account_forms::trimmed(QStringLiteral("a b")), QStringLiteral("a b"));
    }

    // The refusal is found by searching the message for known words, so a message may hold several
    // and the order of the checks decides. The rows fix that order: device limit, then deleted or
    // too many tries, then wrong account, then no network, and unable for the rest.
    void loginWords_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("failure");
        using F = account_forms::LoginFailure;
        QTest::newRow("device limit") << "user_device_binding_max_num" << int(F::maxDevices);
        // The word that wins stands second in the message, so the result comes from the order of
        // the checks and not from the position in the text.
        QTest::newRow("device limit beats others")
            << "password_incorrect user_device_binding_max_num" << int(F::maxDevices);
        QTest::newRow("max try") << "login_password_max_try" << int(F::maxPassword);
        QTest::newRow("deleted") << "user_deleted" << int(F::maxPassword);
        QTest::newRow("disabled") << "user_disabled" << int(F::maxPassword);
        QTest::newRow("deleted beats incorrect")
            << "password_incorrect user_deleted" << int(F::maxPassword);
        QTest::newRow("incorrect") << "password_incorrect" << int(F::wrongAccount);
        QTest::newRow("not found") << "user_not_found" << int(F::wrongAccount);
        QTest::newRow("incorrect beats network")
            << "password_incorrect Internet is not connected" << int(F::wrongAccount);
        QTest::newRow("network") << "Internet is not connected" << int(F::noNetwork);
        QTest::newRow("case counts") << "USER_NOT_FOUND" << int(F::unable);
        QTest::newRow("other") << "boom" << int(F::unable);
    }
    // The enum travels as int on both sides, so the column needs no metatype and a failure prints
    // the two numbers.
    void loginWords() {
        QFETCH(QString, message);
        QFETCH(int, failure);
        QCOMPARE(int(account_forms::loginFailure(message)), failure);
    }

    // These texts are compared with whole English sentences, so a change in the English catalogue
    // shows up here. std::nullopt stands for a failure without any message and must give the
    // general sentence of its form.
    void otherWords() {
        const S& s = S::current();
        QCOMPARE(account_forms::loginFailureText(s, account_forms::loginFailure(std::nullopt)),
                 QStringLiteral("Temporarily unable to log in"));
        // Both words are in the message and the used address wins over the referral code.
        QCOMPARE(account_forms::registerFailureText(
                     s, QStringLiteral("already_registered invalid_ref_userId")),
                 QStringLiteral("This email address had been used. Please use a different email!"));
        QCOMPARE(account_forms::registerFailureText(s, QStringLiteral("invalid_channel_name")),
                 QStringLiteral("Referral code error, please enter again"));
        QCOMPARE(account_forms::registerFailureText(s, std::nullopt),
                 QStringLiteral("Registration failed, please try again later!"));
        // A deleted account gets the same text object as the login form's maxPassword case, so the
        // expectation is read from the catalogue rather than written out.
        QCOMPARE(account_forms::resetMailFailureText(s, QStringLiteral("user_deleted")),
                 s.maxpassword());
        QCOMPARE(account_forms::resetMailFailureText(s, QStringLiteral("invalid_email")),
                 QStringLiteral("Please enter a valid email!"));
        QCOMPARE(account_forms::resetMailFailureText(s, std::nullopt),
                 QStringLiteral("Sending failed, please try again later!"));
    }

    // The seconds are padded to two digits after a fixed 00: part, and two blanks separate the
    // sentence from the time.
    void countdownText() {
        const S& s = S::current();
        QCOMPARE(account_forms::resendCountdownText(s, 5),
                 QStringLiteral("Didn't receive the email?  00:05"));
        QCOMPARE(account_forms::resendCountdownText(s, 12),
                 QStringLiteral("Didn't receive the email?  00:12"));
    }

    // The zones are POSIX TZ strings, whose sign counts west of Greenwich: EST5 is five hours
    // behind UTC and JST-9 nine hours ahead. No zone database is needed to read them.
    void accountStatusDate_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("date");
        QTest::newRow("epoch at Greenwich") << QByteArray("UTC0") << qint64(0) << "1970-01-01";
        // Second 0 is 19:00 on the previous day at five hours west, so the local date is
        // 1969-12-31.
        QTest::newRow("epoch west of it") << QByteArray("EST5") << qint64(0) << "1969-12-31";
        // 1700006399 is one second before 19676*86400 = 1700006400, so it is 23:59:59 UTC on 14
        // November. Nine hours east it is already 08:59:59 on the 15th.
        QTest::newRow("late UTC day, UTC")
            << QByteArray("UTC0") << qint64(1'700'006'399) << "2023-11-14";
        QTest::newRow("late UTC day, east")
            << QByteArray("JST-9") << qint64(1'700'006'399) << "2023-11-15";
    }
    void accountStatusDate() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, seconds);
        QFETCH(QString, date);
        // qgetenv gives an empty array both for an unset and for an empty variable. The flag keeps
        // the two apart, so that an unset TZ is removed again and not left behind as an empty one.
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so it is told to read TZ again, here and after
        // the restore.
        tzset();
        // Western digits whatever the application's language.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString shown = account_status::getTime(seconds);
        QLocale::setDefault(QLocale::c());
        if (wasSet) {
            qputenv("TZ", before);
        } else {
            qunsetenv("TZ");
        }
        tzset();
        // The comparison comes last because QCOMPARE returns from the function on failure, which
        // would leave the changed zone to later tests.
        QCOMPARE(shown, date);
    }
};

QTEST_MAIN(TestForms)
#include "test_forms.moc"
