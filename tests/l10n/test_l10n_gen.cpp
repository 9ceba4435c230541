// The catalogue generator accepts sound data and rejects a malformed table or a wrong key set,
// writing nothing then; the tables it writes give every text back exactly as the data holds it.
#include "gen_fixture/intl/messages_tables.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The tables of tests/l10n/gen_fixture, generated at build time: fx is the reference table,
// fy lacks "Zulu" and "fnQuote", fz lacks both functions and holds only empty texts.
const MessageLookup& fixtureTable(const QString& name) {
    // Names other than "fy" and "fz" fall through to the reference table, so a data row has to
    // spell its table exactly as it stands here.
    if (name == u"fy")
        return messages_fy::messages();
    if (name == u"fz")
        return messages_fz::messages();
    return messages_fx::messages();
}

using Entries = QList<MessageLookup::Entry>;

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
// The reference data holds four keys, as "keys" says for "en", including the unread "c". The key
// "and" is also a C++ operator word, so its getter cannot bear the plain name.
const QByteArray kEn =
    R"({"a": "A", "and": " and ", "c": "C", "fn": {"args": 1, "text": "N={0}"}})";
// Three keys: the four of "en" less the one listed as missing. The empty text of "a" counts as a
// held key, not as a missing one.
const QByteArray kXx = R"({"a": "", "and": "&", "fn": {"args": 1, "text": "{0}!"}})";

// The default of -1 stands for a run that gave no result. It differs from both 0 and 1, the codes
// the slots expect, so such a run cannot pass for a success or for a rejection.
struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs the generator as a child process and waits for it, so its files can be looked at as soon as
// this returns. Standard output is not passed on; the messages come from standard error.
Run runGenerator(const QString& dataDir, const QString& outDir) {
    QProcess p;
    p.start(QStringLiteral(L10N_GEN),
            {QStringLiteral("--data"), dataDir, QStringLiteral("--out"), outDir});
    // False both when the program could not be started and when it is still running after 30
    // seconds. In the second case the destructor of QProcess kills it.
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// Opening for writing truncates, so a second call on the same path replaces the content. The file
// is closed when the function returns, before the generator reads it. Empty content succeeds as
// well, since 0 bytes written equals its size.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

}  // namespace

// Needed for the Entries column below: Qt builds the metatype of a QList from that of its element.
Q_DECLARE_METATYPE(MessageLookup::Entry)

class GeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void soundDataIsGenerated() {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("keysets.json"), kKeysets));
        QVERIFY(writeFile(dir.filePath("en.json"), kEn));
        QVERIFY(writeFile(dir.filePath("xx.json"), kXx));
        const Run run = runGenerator(dir.path(), dir.filePath("out"));
        // Compared ahead of the exit code because QCOMPARE leaves the slot at the first mismatch;
        // a failing run thus prints the generator's own message and not just a number.
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);
        QFile header(dir.filePath("out/l10n.h"));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QByteArray h = header.readAll();
        QVERIFY(h.contains("QString a() const;"));
        // "and" is an alternative spelling of && in C++, so a function of that name would not
        // compile; the underscore makes it usable.
        QVERIFY(h.contains("QString and_() const;"));
        // The type and the name of the parameter come from "parameters" in the key sets, while the
        // table gives just the argument count.
        QVERIFY(h.contains("QString fn(int n) const;"));
        QVERIFY(!h.contains("QString c("));  // unread keys have no getter
        for (const char* file :
             {"out/l10n.cpp", "out/intl/messages_tables.h", "out/intl/messages_all.cpp",
              "out/intl/messages_en.cpp", "out/intl/messages_xx.cpp"})
            QVERIFY2(QFile::exists(dir.filePath(file)), file);
    }

    // Each row spoils one file of the data that soundDataIsGenerated accepts. The "error" column
    // holds a part of the expected message, not the whole of it.
    void faultyDataIsRejected_data() {
        QTest::addColumn<QString>("file");  // replaced in the sound data; "-" deletes xx.json
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << "xx.json" << QByteArray(R"({"a": })") << "not valid JSON";
        QTest::newRow("not an object") << "xx.json" << QByteArray("[]") << "not a JSON object";
        // This is well-formed JSON syntax, and a parser that fills a map would keep one of the two
        // values without a word, so the repetition has to be noticed separately.
        QTest::newRow("key twice")
            << "xx.json"
            << QByteArray(R"({"a": "1", "and": "&", "a": "2", "fn": {"args": 1, "text": "{0}"}})")
            << "keys written more than once: a";
        // "c" exists in the reference table, but the key sets list it as missing from "xx", so
        // holding it is an error too.
        QTest::newRow("key it must not hold")
            << "xx.json"
            << QByteArray(R"({"a": "", "and": "&", "c": "C", "fn": {"args": 1, "text": "{0}"}})")
            << "holds keys it must not hold: c";
        QTest::newRow("key it must hold")
            << "xx.json" << QByteArray(R"({"and": "&", "fn": {"args": 1, "text": "{0}"}})")
            << "lacks keys it must hold: a";
        // "fn" is a plain text here as well, a fault of its own. The row asks just for the message
        // about "zz", which may stand among others.
        QTest::newRow("unknown key")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "zz": "?", "fn": "x"})")
            << "holds keys it must not hold: zz";
        QTest::newRow("table missing") << "-" << QByteArray() << "xx.json: missing";
        QTest::newRow("plain where a function is due")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": "x"})")
            << "\"fn\" is a plain text, but in en a function of 1 argument(s)";
        // The text is sound in itself, as place {1} is within two arguments; what is refused is
        // the difference from "en".
        QTest::newRow("other argument count")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": {"args": 2, "text": "{1}"}})")
            << "\"fn\" is a function of 2 argument(s), but in en a function of 1 argument(s)";
        // Places count from 0, so a function of one argument can name {0} and nothing higher.
        QTest::newRow("place beyond the arguments")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": {"args": 1, "text": "{1}"}})")
            << "place {1} is beyond its 1 argument(s)";
        QTest::newRow("function without text")
            << "xx.json" << QByteArray(R"({"a": "", "and": "&", "fn": {"args": 1}})")
            << "a function must be";
        QTest::newRow("number as message")
            << "xx.json" << QByteArray(R"({"a": 3, "and": "&", "fn": {"args": 1, "text": "x"}})")
            << "must be a string or";
        // In the raw string the backslash reaches the file as it is, making a JSON escape for a
        // high surrogate with no low one after it, which is not valid UTF-16 text.
        QTest::newRow("unpaired surrogate")
            << "xx.json"
            << QByteArray(R"({"a": "\ud800", "and": "&", "fn": {"args": 1, "text": "x"}})")
            << "unpaired surrogate";
        // The replacement hits "xx", the one table that says 3. The true count is 4 keys of the
        // reference less 1 missing, which makes 3, so a stated 4 contradicts it.
        QTest::newRow("wrong count in the key sets")
            << "keysets.json" << QByteArray(kKeysets).replace("\"keys\": 3", "\"keys\": 4")
            << "says 4 keys, but 4 keys less 1 missing make 3";
        // The getter would become fn(int n, int m), while the text of "fn" still declares one
        // argument.
        QTest::newRow("getter parameters do not fit")
            << "keysets.json"
            << QByteArray(kKeysets).replace(
                   R"({"type": "int", "name": "n"})",
                   R"({"type": "int", "name": "n"}, {"type": "int", "name": "m"})")
            << "\"fn\" takes 1 argument(s), its getter 2";
        // "c" is unread and gets no getter, yet the reference table has an empty "missing" list
        // and must hold it.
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
        // The content column of a "-" row stays unused; otherwise the file written above is
        // overwritten.
        if (file == u"-")
            QVERIFY(QFile::remove(dir.filePath("xx.json")));
        else
            QVERIFY(writeFile(dir.filePath(file), content));
        const Run run = runGenerator(dir.path(), dir.filePath("out"));
        // A run that did not finish gives -1 and fails here, so a crash at start or a timeout is
        // not taken for a rejection.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
        QVERIFY(!QFile::exists(dir.filePath("out/l10n.h")));
    }

    // Texts that a literal can get wrong, keys in every corner of the binary search.
    void generatedTablesGiveTextsBack_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");  // "text", "function" or "absent"
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("text");
        // An absent key and an empty text are different cases: std::nullopt makes the kind
        // "absent", while an empty QString stays "text". The empty string stored for an absent key
        // is a filler that the test does not compare.
        const auto row = [](const char* table, const char* key, std::optional<QString> text) {
            QTest::addRow("%s \"%s\"", table, key) << table << key << (text ? "text" : "absent")
                                                   << QStringList() << text.value_or(QString());
        };
        // The plain texts of fx and of fy (which lacks "Zulu"); fz holds every one empty.
        struct Texts {
            const char* key;
            QString fx;
            // Empty optional: the table lacks the key. An empty string here would mean that the
            // table holds it with an empty text.
            std::optional<QString> fy;
        };
        // In "ctl" the character 0x01 stands before a "7", which a hexadecimal escape in a literal
        // would swallow, and a NUL stands in the middle, where a search for a terminator would
        // stop. The emoji takes two UTF-16 units. "same1" and "same2" share a text in fx but
        // differ by case in fy. The backslashes in "trig" keep this source itself free of
        // trigraphs.
        const QList<Texts> texts{
            {"Alpha", "Alpha", "Alpha fy"},
            {"Zulu", "Zulu", std::nullopt},
            {"a", "", "not empty"},
            {"a0", "say \"hi\"", "\""},
            {"aB", "C:\\dir\\n", "\\"},
            {"a_b", QString::fromUtf8("a😀b"), QString::fromUtf8("😀")},
            {"alpha", "one\ntwo\r\n", "\n"},
            {"ctl",
             QString(QChar(0x01) + QStringLiteral("7\t") + QChar(0x7f) + QChar(0x85) + QChar(0) +
                     QStringLiteral("b")),
             QString(QChar(0))},
            {"cjk", QString::fromUtf8("中文éabc"), "same"},
            {"trig", QStringLiteral("?\?=?\?/?\?'"), "?"},
            {"same1", "same", "same"},
            {"same2", "same", "Same"},
        };
        for (const Texts& t : texts) {
            row("fx", t.key, t.fx);
            row("fy", t.key, t.fy);
            row("fz", t.key, QString());
        }
        // The quotes, the backslash and the emoji lie right beside the places, so escaping has to
        // work in the pieces around an argument too.
        QTest::newRow("fx fnQuote")
            << "fx"
            << "fnQuote"
            << "function" << QStringList{"A", "B"} << QString::fromUtf8("\"A\" \\ B😀");
        QTest::newRow("fx fnLast") << "fx"
                                   << "fnLast"
                                   << "function" << QStringList{"x"} << "<x>";
        // fy's only function is the reference table's second.
        QTest::newRow("fy fnLast") << "fy"
                                   << "fnLast"
                                   << "function" << QStringList{"x"} << "[x]";
        row("fy", "fnQuote", std::nullopt);
        row("fz", "fnLast", std::nullopt);
        row("fz", "fnQuote", std::nullopt);
        // Near misses of the search: "" sorts before the first key and "zzz" after the last, "a1"
        // falls between "a0" and "aB", "Alph" and "alph" are beginnings of keys, "alphaX" is
        // longer than one, and "ALPHA" differs by case.
        for (const char* key : {"", "A", "Alph", "alph", "alphaX", "a1", "ALPHA", "zzz"})
            row("fx", key, std::nullopt);
    }
    void generatedTablesGiveTextsBack() {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, kind);
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        const auto message = fixtureTable(table).find(key);
        QCOMPARE(message.has_value(), kind != u"absent");
        if (!message)
            return;
        QCOMPARE(message->isFunction(), kind == u"function");
        const QString got = message->evaluate(args);
        // Sizes first, since a NUL can cut a printed string short. The fx text of "ctl" has 7
        // units; a table that stopped at the NUL would give 5.
        QCOMPARE(got.size(), text.size());
        QCOMPARE(got, text);
    }

    // The generator sorts code unit by code unit, not as a locale or case-blind order would (an
    // upper-case key before every lower-case one, "_" between), and the search finds every key
    // in that order.
    void generatedTablesInKeyOrder() {
        const QStringList fx{"Alpha", "Zulu", "a",      "a0",      "aB",    "a_b",   "alpha",
                             "cjk",   "ctl",  "fnLast", "fnQuote", "same1", "same2", "trig"};
        QCOMPARE(fixtureTable("fx").keys(), fx);
        // Leaving out keys must not move the others, so the expected list is that of fx with two
        // entries taken out.
        QStringList fy = fx;
        fy.removeAll("Zulu");
        fy.removeAll("fnQuote");
        QCOMPARE(fixtureTable("fy").keys(), fy);
        // The 14 keys of fx less its two functions.
        QCOMPARE(fixtureTable("fz").size(), 12);
        for (const char* name : {"fx", "fy", "fz"}) {
            const MessageLookup& table = fixtureTable(name);
            QCOMPARE(table.localeName(), QString::fromLatin1(name));
            for (const QString& key : table.keys())
                QVERIFY2(table.find(key), qPrintable(table.localeName() + u' ' + key));
        }
    }

    // The check each generated table passes at compile time refuses entries out of order or
    // beyond their data.
    void wellFormedTables_data() {
        // An entry reads: key offset, key size, text offset, text size, function index, with -1
        // for a plain text. Offsets point into the joined strings "Aab" and "xyz" of the slot
        // below, and keys may overlap there: {1, 1} is "a" and {1, 2} is "ab".
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("wellFormed");
        // The keys "A", "a", "ab" and the texts "x", "yz"; one function.
        QTest::newRow("in order") << Entries{{0, 1, 0, 1, -1}, {1, 1, 1, 2, -1}, {1, 2, 0, 0, 0}}
                                  << true;
        QTest::newRow("no entries") << Entries{} << true;
        // Offset 3 is just past the last of three units, which is allowed when the size is 0;
        // offset 4 further down is not.
        QTest::newRow("empty text at the end") << Entries{{0, 1, 3, 0, -1}} << true;
        QTest::newRow("out of order") << Entries{{1, 1, 0, 1, -1}, {0, 1, 0, 1, -1}} << false;
        QTest::newRow("key twice") << Entries{{1, 1, 0, 1, -1}, {1, 1, 1, 2, -1}} << false;
        // 2 + 2 = 4, one more than the three units of key data.
        QTest::newRow("key beyond") << Entries{{2, 2, 0, 1, -1}} << false;
        QTest::newRow("key offset beyond") << Entries{{4, 0, 0, 1, -1}} << false;
        QTest::newRow("text beyond") << Entries{{0, 1, 2, 2, -1}} << false;
        QTest::newRow("text offset beyond") << Entries{{0, 1, 4, 0, -1}} << false;
        // In 32 bits 1 + 0xffffffff wraps round to 0, so comparing a plain 32-bit sum with the
        // data size would let this entry through.
        QTest::newRow("size wraps") << Entries{{0, 1, 1, 0xffffffff, -1}} << false;
        // With a single function the one valid index is 0.
        QTest::newRow("function beyond") << Entries{{0, 1, 0, 0, 1}} << false;
    }
    void wellFormedTables() {
        QFETCH(Entries, entries);
        QFETCH(bool, wellFormed);
        // One function is enough, as the check concerns its index; it is not called here.
        static constexpr MessageLookup::Function functions[] = {
            [](const QStringList&) { return QString(); }};
        const MessageLookup table(u"t", u"Aab", u"xyz",
                                  {entries.constData(), std::size_t(entries.size())}, functions);
        QCOMPARE(table.isWellFormed(), wellFormed);
    }
};

ZENT_TEST_MAIN(GeneratorTest)
#include "test_l10n_gen.moc"
