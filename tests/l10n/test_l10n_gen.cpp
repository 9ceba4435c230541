// The catalogue generator accepts sound data and rejects a malformed table or a wrong key set,
// writing nothing then.
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A small catalogue: a reference table "en" and a table "xx" that lacks the unread key "c".
const QByteArray kKeysets = R"({
  "tables": [
    {"name": "en", "keys": 4, "missing": []},
    {"name": "xx", "keys": 3, "missing": ["c"]}
  ],
  "parameters": {"fn": [{"type": "int", "name": "n"}]},
  "read": ["a", "and", "fn"],
  "unread": ["c"]
})";
const QByteArray kEn =
    R"({"a": "A", "and": " and ", "c": "C", "fn": {"args": 1, "text": "N={0}"}})";
const QByteArray kXx = R"({"a": "", "and": "&", "fn": {"args": 1, "text": "{0}!"}})";

struct Run {
    int exitCode = -1;
    QString errors;
};

Run runGenerator(const QString& dataDir, const QString& outDir) {
    QProcess p;
    p.start(QStringLiteral(L10N_GEN),
            {QStringLiteral("--data"), dataDir, QStringLiteral("--out"), outDir});
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

}  // namespace

class GeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void soundDataIsGenerated() {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("keysets.json"), kKeysets));
        QVERIFY(writeFile(dir.filePath("en.json"), kEn));
        QVERIFY(writeFile(dir.filePath("xx.json"), kXx));
        const Run run = runGenerator(dir.path(), dir.filePath("out"));
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);
        QFile header(dir.filePath("out/l10n.h"));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QByteArray h = header.readAll();
        QVERIFY(h.contains("QString a() const;"));
        QVERIFY(h.contains("QString and_() const;"));
        QVERIFY(h.contains("QString fn(int n) const;"));
        QVERIFY(!h.contains("QString c("));  // unread keys have no getter
        for (const char* file :
             {"out/l10n.cpp", "out/intl/messages_tables.h", "out/intl/messages_all.cpp",
              "out/intl/messages_en.cpp", "out/intl/messages_xx.cpp"})
            QVERIFY2(QFile::exists(dir.filePath(file)), file);
    }

    void faultyDataIsRejected_data() {
        QTest::addColumn<QString>("file");  // replaced in the sound data; "-" deletes xx.json
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << "xx.json" << QByteArray(R"({"a": })") << "not valid JSON";
        QTest::newRow("not an object") << "xx.json" << QByteArray("[]") << "not a JSON object";
        QTest::newRow("key twice")
            << "xx.json"
            << QByteArray(R"({"a": "1", "and": "&", "a": "2", "fn": {"args": 1, "text": "{0}"}})")
            << "keys written more than once: a";
        QTest::newRow("key it must not hold")
            << "xx.json"
            << QByteArray(R"({"a": "", "and": "&", "c": "C", "fn": {"args": 1, "text": "{0}"}})")
            << "holds keys it must not hold: c";
        QTest::newRow("key it must hold")
            << "xx.json" << QByteArray(R"({"and": "&", "fn": {"args": 1, "text": "{0}"}})")
            << "lacks keys it must hold: a";
        QTest::newRow("unknown key")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "zz": "?", "fn": "x"})")
            << "holds keys it must not hold: zz";
        QTest::newRow("table missing") << "-" << QByteArray() << "xx.json: missing";
        QTest::newRow("plain where a function is due")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": "x"})")
            << "\"fn\" is a plain text, but in en a function of 1 argument(s)";
        QTest::newRow("other argument count")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": {"args": 2, "text": "{1}"}})")
            << "\"fn\" is a function of 2 argument(s), but in en a function of 1 argument(s)";
        QTest::newRow("place beyond the arguments")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": {"args": 1, "text": "{1}"}})")
            << "place {1} is beyond its 1 argument(s)";
        QTest::newRow("function without text")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": {"args": 1}})")
            << "a function must be";
        QTest::newRow("number as message")
            << "xx.json" << QByteArray(R"({"a": 3, "and": "&", "fn": {"args": 1, "text": "x"}})")
            << "must be a string or";
        QTest::newRow("unpaired surrogate")
            << "xx.json"
            << QByteArray(R"({"a": "\ud800", "and": "&", "fn": {"args": 1, "text": "x"}})")
            << "unpaired surrogate";
        QTest::newRow("wrong count in the key sets")
            << "keysets.json" << QByteArray(kKeysets).replace("\"keys\": 3", "\"keys\": 4")
            << "says 4 keys, but 4 keys less 1 missing make 3";
        QTest::newRow("getter parameters do not fit")
            << "keysets.json"
            << QByteArray(kKeysets).replace(
                   R"({"type": "int", "name": "n"})",
                   R"({"type": "int", "name": "n"}, {"type": "int", "name": "m"})")
            << "\"fn\" takes 1 argument(s), its getter 2";
        QTest::newRow("reference table lacks a key")
            << "en.json"
            << QByteArray(R"({"a": "A", "and": " and ", "fn": {"args": 1, "text": "{0}"}})")
            << "lacks keys it must hold: c";
    }
    void faultyDataIsRejected() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("keysets.json"), kKeysets));
        QVERIFY(writeFile(dir.filePath("en.json"), kEn));
        QVERIFY(writeFile(dir.filePath("xx.json"), kXx));
        if (file == u"-")
            QVERIFY(QFile::remove(dir.filePath("xx.json")));
        else
            QVERIFY(writeFile(dir.filePath(file), content));
        const Run run = runGenerator(dir.path(), dir.filePath("out"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
        QVERIFY(!QFile::exists(dir.filePath("out/l10n.h")));
    }
};

ZENT_TEST_MAIN(GeneratorTest)
#include "test_l10n_gen.moc"
