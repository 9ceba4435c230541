// Pure rules of the update check: version precedence, and the installer hand-over that loads
// only the library it names.
#include "app/shared/consts.h"
#include "app/shared/qiv_manager.h"
#include "app/shared/semantic_version.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class UpdateLogicTest : public QObject {
    Q_OBJECT
private slots:
    void versionPrecedence_data() {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("newer");  // 1 newer, 0 not newer, -1 does not parse
        auto row = [](const char* name, const char* local, const char* remote, int newer) {
            QTest::newRow(name) << QString::fromLatin1(local) << QString::fromLatin1(remote)
                                << newer;
        };
        // Numbers compare by value, not as text.
        row("minor 2 < 10", "1.2.0", "1.10.0", 1);
        row("major", "1.9.9", "2.0.0", 1);
        row("patch", "1.2.3", "1.2.4", 1);
        row("older remote", "1.10.0", "1.9.0", 0);
        row("equal", "1.2.3", "1.2.3", 0);
        // Missing parts count as 0; a fourth number is ignored.
        row("missing patch", "1.2", "1.2.0", 0);
        row("missing minor", "1", "1.0.0", 0);
        row("missing part lower", "1.2", "1.2.1", 1);
        row("fourth number ignored", "1.2.3.9", "1.2.3.1", 0);
        row("fourth number only", "1.2.3", "1.2.3.4", 0);
        // Leading zeros do not change the value.
        row("leading zeros equal", "1.02.003", "1.2.3", 0);
        row("leading zeros newer", "1.2.3", "01.002.0010", 1);
        row("long numbers", "1.2.99999999999999999999", "1.2.100000000000000000000", 1);
        // A pre-release is lower than its release.
        row("pre-release below release", "1.2.0", "1.2.0-beta", 0);
        row("release above pre-release", "1.2.0-beta", "1.2.0", 1);
        row("numeric identifiers by value", "1.0.0-alpha.2", "1.0.0-alpha.10", 1);
        row("numeric below alphanumeric", "1.0.0-alpha.beta", "1.0.0-alpha.1", 0);
        row("alphanumeric by character code", "1.0.0-Beta", "1.0.0-alpha", 1);
        row("longer list higher", "1.0.0-alpha", "1.0.0-alpha.1", 1);
        row("numeric identifier leading zero", "1.0.0-rc.01", "1.0.0-rc.1", 0);
        row("semver example chain", "1.0.0-beta.11", "1.0.0-rc.1", 1);
        // Build metadata plays no part.
        row("build metadata", "1.2.3", "1.2.3+7", 0);
        row("build metadata both", "1.2.3+9", "1.2.3+1", 0);
        row("pre-release with build", "1.2.3-rc.1+b5", "1.2.3", 1);
        row("dash in build metadata", "1.2.3", "1.2.3+b-5.x", 0);
        row("dash inside an identifier", "1.0.0-rc-1", "1.0.0", 1);
        // Blanks around the text are trimmed.
        row("blanks", " 1.2.0 ", "1.3.0\t", 1);
        // Texts that do not parse (digits are ASCII ones only).
        QTest::newRow("non-ASCII digit")
            << QStringLiteral("1.2.0") << QStringLiteral("1.\u0663.0") << -1;
        row("remote empty", "1.2.0", "", -1);
        row("remote blanks", "1.2.0", "   ", -1);
        row("local empty", "", "1.2.0", -1);
        row("two dots", "1.2.0", "1..2", -1);
        row("dot after minor", "1.2.0", "1.2.", -1);
        row("dot after major", "1.2.0", "1.", -1);
        row("leading dot", "1.2.0", ".1.2", -1);
        row("letter", "1.2.0", "v1.3.0", -1);
        row("empty pre-release", "1.2.0", "1.3.0-", -1);
        row("empty identifier", "1.2.0", "1.3.0-a..b", -1);
        row("bad pre-release char", "1.2.0", "1.3.0-a_b", -1);
        row("empty build", "1.2.0", "1.3.0+", -1);
        row("two build marks", "1.2.0", "1.3.0+a+b", -1);
        row("bad build char", "1.2.0", "1.3.0+a_b", -1);
        row("no numbers", "1.2.0", "-rc.1", -1);
        row("pre-release before numbers", "1.2.0", "rc-1.3.0", -1);
    }
    void versionPrecedence() {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(int, newer);
        const std::optional<bool> answer = isNewerVersion(local, remote);
        if (newer < 0) {
            QVERIFY(!answer.has_value());
        } else {
            QVERIFY(answer.has_value());
            QCOMPARE(*answer, newer == 1);
        }
    }

    void precedenceIsAnOrder() {
        // Each version is lower than the next: the Semantic Versioning example chain.
        const QStringList chain{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                                "1.1.0",       "2.0.0"};
        for (qsizetype i = 0; i < chain.size(); ++i) {
            for (qsizetype j = 0; j < chain.size(); ++j) {
                const auto a = SemanticVersion::parse(chain[i]);
                const auto b = SemanticVersion::parse(chain[j]);
                QVERIFY(a && b);
                const int expected = (i > j) - (i < j);
                const int got = (a->compare(*b) > 0) - (a->compare(*b) < 0);
                QVERIFY2(got == expected, qPrintable(chain[i] + " vs " + chain[j]));
            }
        }
    }

    void installerAbsentWhereItIsLookedFor() {
        // The installer is the one in the program's own folder. Where the named file is absent,
        // nothing is loaded from anywhere else (a folder of the loader's search path, the working
        // folder), and the answer says why.
        QCOMPARE(qiv_manager::libraryPath(),
                 settings::programDir() + QStringLiteral("/libqiv_manager.so"));
        QTemporaryDir empty;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(settings::programDir()));  // a library of that name lies here
        const QString path = empty.filePath(QStringLiteral("libqiv_manager.so"));
        const qiv_manager::InstallOutcome outcome = qiv_manager::runInstallFrom(path, {});
        QDir::setCurrent(previous);
        QCOMPARE(outcome.result, qiv_manager::InstallResult::libraryMissing);
        QVERIFY(outcome.error.contains(path));
    }

    // The hash of an offer reaches the package's path only as 64 hex digits.
    void packagePathOnlyForAHash_data() {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("path");
        QTest::newRow("sha-256") << QString(64, QLatin1Char('a')) << true;
        QTest::newRow("upper case") << QString(64, QLatin1Char('F')) << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short") << QString(63, QLatin1Char('a')) << false;
        QTest::newRow("a path") << QStringLiteral("../../etc/") + QString(55, QLatin1Char('a'))
                                << false;
        QTest::newRow("not hex") << QString(64, QLatin1Char('g')) << false;
    }
    void packagePathOnlyForAHash() {
        QFETCH(QString, hash);
        QFETCH(bool, path);
        const QString got = qiv_manager::packagePath(hash);
        QCOMPARE(!got.isEmpty(), path);
        if (path) {
            QCOMPARE(got, settings::serviceDataDir() + QStringLiteral("/update/") + hash.toLower() +
                              QStringLiteral(".deb"));
        }
    }
};

ZENT_TEST_MAIN(UpdateLogicTest)
#include "test_update_logic.moc"
