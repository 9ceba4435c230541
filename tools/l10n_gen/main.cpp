// l10n_gen: turns the catalogue data of app/l10n/ into the C++ of the text catalogue.
//
//   l10n_gen --data <dir with keysets.json and one <table>.json per table> --out <dir>
//
// keysets.json names the tables (the first one is the reference table that every other table
// is measured against), the keys that the app reads (one getter each) and the keys that nothing
// reads, the keys each table lacks, and the parameters of the getters whose messages take
// arguments. A table is one JSON object from key to message: a string is a plain text, kept
// exactly; {"args": N, "text": "..."} is a function of N arguments placed as {0}, {1}, ...
//
// Every fault in the data is reported (all of them, not only the first) and the tool exits
// with status 1 without writing anything, so a wrong table can never reach the build.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Names that cannot be used as a member function of S: C++ keywords and alternative tokens,
// the macros Qt defines in lower case, and the static members of S itself.
const QSet<QString>& reservedNames() {
    static const QSet<QString> names{
        "alignas",       "alignof",     "and",
        "and_eq",        "asm",         "auto",
        "bitand",        "bitor",       "bool",
        "break",         "case",        "catch",
        "char",          "char8_t",     "char16_t",
        "char32_t",      "class",       "compl",
        "concept",       "const",       "consteval",
        "constexpr",     "constinit",   "const_cast",
        "continue",      "co_await",    "co_return",
        "co_yield",      "decltype",    "default",
        "delete",        "do",          "double",
        "dynamic_cast",  "else",        "enum",
        "explicit",      "export",      "extern",
        "false",         "float",       "for",
        "friend",        "goto",        "if",
        "inline",        "int",         "long",
        "mutable",       "namespace",   "new",
        "noexcept",      "not",         "not_eq",
        "nullptr",       "operator",    "or",
        "or_eq",         "private",     "protected",
        "public",        "register",    "reinterpret_cast",
        "requires",      "return",      "short",
        "signed",        "sizeof",      "static",
        "static_assert", "static_cast", "struct",
        "switch",        "template",    "this",
        "thread_local",  "throw",       "true",
        "try",           "typedef",     "typeid",
        "typename",      "union",       "unsigned",
        "using",         "virtual",     "void",
        "volatile",      "wchar_t",     "while",
        "xor",           "xor_eq",      "signals",
        "slots",         "emit",        "foreach",
        "forever",       "of",          "maybeOf",
        "current",       "load",
    };
    return names;
}

bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch() && !name.contains(QStringLiteral("__"));
}

// The name of the getter of a key: the key itself, or the key with a trailing underscore
// where the key is a reserved name (`and` becomes S::and_()).
QString getterName(const QString& key) {
    return reservedNames().contains(key) ? key + QLatin1Char('_') : key;
}

struct Piece {
    bool isArgument = false;
    int index = 0;
    QString literal;
};

struct Message {
    bool isFunction = false;
    int args = 0;
    QString text;
    QList<Piece> pieces;  // only for functions
};

struct Parameter {
    QString type;  // "int" or "QString"
    QString name;
};

struct TableKeyset {
    QString name;
    int keys = 0;
    QStringList missing;
};

struct Keysets {
    QList<TableKeyset> tables;
    QStringList read;
    QStringList unread;
    QMap<QString, QList<Parameter>> parameters;
};

class Errors {
public:
    void add(const QString& where, const QString& what) {
        list_ << where + QStringLiteral(": ") + what;
    }
    bool empty() const { return list_.isEmpty(); }
    void print() const {
        for (const QString& e : list_)
            std::fprintf(stderr, "l10n_gen: %s\n", qPrintable(e));
    }

private:
    QStringList list_;
};

// QJsonDocument keeps one value of a key that stands twice in an object and says nothing;
// a table with a key written twice is a fault in the data, so look for such keys here.
// `json` has already been parsed successfully.
QStringList duplicateKeys(const QByteArray& json) {
    QStringList dups;
    QList<std::optional<QSet<QString>>> stack;  // one entry per open object (a set) or array
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = json.at(i);
        if (c == '{') {
            stack.append(QSet<QString>());
        } else if (c == '[') {
            stack.append(std::nullopt);
        } else if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (c == '"') {
            qsizetype j = i + 1;
            while (j < n && json.at(j) != '"')
                j += json.at(j) == '\\' ? 2 : 1;
            const QByteArray token = json.mid(i, j - i + 1);
            i = j;
            qsizetype k = j + 1;
            while (k < n && QChar::isSpace(uchar(json.at(k))))
                ++k;
            const bool isKey = k < n && json.at(k) == ':';
            if (!isKey || stack.isEmpty() || !stack.last().has_value())
                continue;
            const QJsonArray decoded =
                QJsonDocument::fromJson(QByteArray("[") + token + QByteArray("]")).array();
            const QString key = decoded.at(0).toString();
            if (stack.last()->contains(key))
                dups << key;
            stack.last()->insert(key);
        }
    }
    return dups;
}

bool hasLoneSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// Splits a function text into literal pieces and argument places {0}, {1}, ... Any other
// brace is a literal character. A place beyond the argument count is a fault.
std::optional<QList<Piece>> splitPlaces(const QString& text, int args, QString* error) {
    static const QRegularExpression place(QStringLiteral("\\{([0-9]+)\\}"));
    QList<Piece> pieces;
    qsizetype from = 0;
    auto it = place.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        bool ok = false;
        const int index = m.captured(1).toInt(&ok);
        if (!ok || index >= args) {
            *error = QStringLiteral("place %1 is beyond its %2 argument(s)")
                         .arg(m.captured(0))
                         .arg(args);
            return std::nullopt;
        }
        if (m.capturedStart() > from)
            pieces.append({false, 0, text.mid(from, m.capturedStart() - from)});
        pieces.append({true, index, {}});
        from = m.capturedEnd();
    }
    if (from < text.size())
        pieces.append({false, 0, text.mid(from)});
    return pieces;
}

std::optional<QJsonDocument> readJson(const QString& path, Errors& errors) {
    QFile file(path);
    if (!file.exists()) {
        errors.add(path, QStringLiteral("missing"));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        errors.add(path, QStringLiteral("cannot be read: ") + file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        errors.add(path, QStringLiteral("not valid JSON at offset %1: %2")
                             .arg(parseError.offset)
                             .arg(parseError.errorString()));
        return std::nullopt;
    }
    if (!doc.isObject()) {
        errors.add(path, QStringLiteral("not a JSON object"));
        return std::nullopt;
    }
    const QStringList dups = duplicateKeys(bytes);
    if (!dups.isEmpty()) {
        errors.add(path, QStringLiteral("keys written more than once: ") + dups.join(u", "));
        return std::nullopt;
    }
    return doc;
}

std::optional<QStringList> stringList(const QJsonValue& v, const QString& where, Errors& errors) {
    if (!v.isArray()) {
        errors.add(where, QStringLiteral("must be an array of strings"));
        return std::nullopt;
    }
    QStringList out;
    QSet<QString> seen;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) {
            errors.add(where, QStringLiteral("must be an array of strings"));
            return std::nullopt;
        }
        if (seen.contains(e.toString()))
            errors.add(where, QStringLiteral("names \"%1\" twice").arg(e.toString()));
        seen.insert(e.toString());
        out << e.toString();
    }
    return out;
}

std::optional<Keysets> readKeysets(const QString& path, Errors& errors) {
    const auto doc = readJson(path, errors);
    if (!doc)
        return std::nullopt;
    const QJsonObject root = doc->object();
    Keysets ks;
    bool ok = true;

    for (const QString& member : root.keys()) {
        if (member != u"tables" && member != u"read" && member != u"unread" &&
            member != u"parameters") {
            errors.add(path, QStringLiteral("unknown member \"%1\"").arg(member));
            ok = false;
        }
    }

    const auto read = stringList(root.value(u"read"), path + QStringLiteral(" read"), errors);
    const auto unread = stringList(root.value(u"unread"), path + QStringLiteral(" unread"), errors);
    if (!read || !unread)
        return std::nullopt;
    ks.read = *read;
    ks.unread = *unread;
    for (const QString& k : ks.read + ks.unread) {
        if (!isIdentifier(k)) {
            errors.add(path, QStringLiteral("\"%1\" is not a valid key name").arg(k));
            ok = false;
        }
    }
    const QSet<QString> readSet(ks.read.begin(), ks.read.end());
    for (const QString& k : ks.unread) {
        if (readSet.contains(k)) {
            errors.add(path, QStringLiteral("\"%1\" is listed as read and as unread").arg(k));
            ok = false;
        }
    }
    QHash<QString, QString> getterOwner;
    for (const QString& k : ks.read) {
        const QString g = getterName(k);
        if (getterOwner.contains(g) || (g != k && readSet.contains(g))) {
            errors.add(path, QStringLiteral("getter name \"%1\" of \"%2\" is taken").arg(g, k));
            ok = false;
        }
        getterOwner.insert(g, k);
    }

    const QJsonValue tables = root.value(u"tables");
    if (!tables.isArray() || tables.toArray().isEmpty()) {
        errors.add(path, QStringLiteral("tables must be a non-empty array"));
        return std::nullopt;
    }
    const qsizetype allKeys = ks.read.size() + ks.unread.size();
    QSet<QString> allSet(readSet);
    for (const QString& k : ks.unread)
        allSet.insert(k);
    QSet<QString> names;
    for (const QJsonValue& t : tables.toArray()) {
        const QJsonObject o = t.toObject();
        TableKeyset entry;
        entry.name = o.value(u"name").toString();
        const QString where = path + QStringLiteral(" table \"%1\"").arg(entry.name);
        if (!t.isObject() || !isIdentifier(entry.name) || !o.value(u"keys").isDouble() ||
            o.size() != 3) {
            errors.add(where, QStringLiteral("must be {\"name\", \"keys\", \"missing\"}"));
            ok = false;
            continue;
        }
        if (names.contains(entry.name)) {
            errors.add(where, QStringLiteral("listed twice"));
            ok = false;
        }
        names.insert(entry.name);
        entry.keys = o.value(u"keys").toInt(-1);
        const auto missing =
            stringList(o.value(u"missing"), where + QStringLiteral(" missing"), errors);
        if (!missing) {
            ok = false;
            continue;
        }
        entry.missing = *missing;
        for (const QString& k : entry.missing) {
            if (!allSet.contains(k)) {
                errors.add(where, QStringLiteral("lacks \"%1\", which is no key at all").arg(k));
                ok = false;
            }
        }
        if (ks.tables.isEmpty() && !entry.missing.isEmpty()) {
            errors.add(where, QStringLiteral("is the reference table and cannot lack keys"));
            ok = false;
        }
        if (entry.keys != allKeys - entry.missing.size()) {
            errors.add(where, QStringLiteral("says %1 keys, but %2 keys less %3 missing make %4")
                                  .arg(entry.keys)
                                  .arg(allKeys)
                                  .arg(entry.missing.size())
                                  .arg(allKeys - entry.missing.size()));
            ok = false;
        }
        ks.tables.append(entry);
    }

    const QJsonValue params = root.value(u"parameters");
    if (!params.isObject()) {
        errors.add(path, QStringLiteral("parameters must be an object"));
        return std::nullopt;
    }
    const QJsonObject po = params.toObject();
    for (auto it = po.begin(); it != po.end(); ++it) {
        const QString where = path + QStringLiteral(" parameters of \"%1\"").arg(it.key());
        if (!readSet.contains(it.key())) {
            errors.add(where, QStringLiteral("the key is not a read key"));
            ok = false;
            continue;
        }
        QList<Parameter> list;
        QSet<QString> seen;
        for (const QJsonValue& p : it.value().toArray()) {
            const QJsonObject po2 = p.toObject();
            Parameter param{po2.value(u"type").toString(), po2.value(u"name").toString()};
            if ((param.type != u"int" && param.type != u"QString") || !isIdentifier(param.name) ||
                reservedNames().contains(param.name) || seen.contains(param.name) ||
                po2.size() != 2) {
                errors.add(where, QStringLiteral("each must be {\"type\": \"int\" or \"QString\", "
                                                 "\"name\": a distinct identifier}"));
                ok = false;
            }
            seen.insert(param.name);
            list.append(param);
        }
        if (!it.value().isArray() || list.isEmpty()) {
            errors.add(where, QStringLiteral("must be a non-empty array"));
            ok = false;
        }
        ks.parameters.insert(it.key(), list);
    }
    if (!ok)
        return std::nullopt;
    return ks;
}

std::optional<QMap<QString, Message>> readTable(const QString& path, Errors& errors) {
    const auto doc = readJson(path, errors);
    if (!doc)
        return std::nullopt;
    const QJsonObject root = doc->object();
    QMap<QString, Message> table;
    bool ok = true;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString where = path + QStringLiteral(" \"%1\"").arg(it.key());
        Message m;
        if (it.value().isString()) {
            m.text = it.value().toString();
        } else if (it.value().isObject()) {
            const QJsonObject o = it.value().toObject();
            const QJsonValue args = o.value(u"args");
            const QJsonValue text = o.value(u"text");
            if (o.size() != 2 || !args.isDouble() || !text.isString() ||
                args.toDouble() != double(args.toInt()) || args.toInt() < 1 || args.toInt() > 9) {
                errors.add(where, QStringLiteral("a function must be {\"args\": 1 to 9, "
                                                 "\"text\": a string}"));
                ok = false;
                continue;
            }
            m.isFunction = true;
            m.args = args.toInt();
            m.text = text.toString();
            QString error;
            const auto pieces = splitPlaces(m.text, m.args, &error);
            if (!pieces) {
                errors.add(where, error);
                ok = false;
                continue;
            }
            m.pieces = *pieces;
        } else {
            errors.add(where, QStringLiteral("must be a string or {\"args\", \"text\"}"));
            ok = false;
            continue;
        }
        if (hasLoneSurrogate(m.text)) {
            errors.add(where, QStringLiteral("holds an unpaired surrogate"));
            ok = false;
            continue;
        }
        table.insert(it.key(), m);
    }
    if (!ok)
        return std::nullopt;
    return table;
}

// A C++ string literal: printable ASCII as it is (a question mark after another escaped, so
// that no trigraph can stand), control characters as octal escapes of three digits, everything
// else as universal character names.
QString cppLiteral(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    const QList<uint> ucs4 = s.toUcs4();
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        const uint c = ucs4.at(i);
        if (c == '"' || c == '\\' || (c == '?' && i > 0 && ucs4.at(i - 1) == '?')) {
            out += QLatin1Char('\\');
            out += QChar(c);
        } else if (c == '\n') {
            out += QStringLiteral("\\n");
        } else if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
            out += QStringLiteral("\\%1").arg(c, 3, 8, QLatin1Char('0'));
        } else if (c < 0x7f) {
            out += QChar(c);
        } else if (c <= 0xffff) {
            out += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\U%1").arg(c, 8, 16, QLatin1Char('0'));
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString literal(const QString& s) {
    return QStringLiteral("QStringLiteral(%1)").arg(cppLiteral(s));
}

// The expression that joins a function's pieces, reading its arguments from `args`.
QString joinExpression(const Message& m, const QString& argsAccess) {
    QStringList parts;
    for (const Piece& p : m.pieces)
        parts << (p.isArgument ? argsAccess.arg(p.index) : literal(p.literal));
    if (parts.isEmpty())
        return QStringLiteral("QString()");
    if (parts.size() == 1 && m.pieces.first().isArgument)
        return QStringLiteral("QString(%1)").arg(parts.first());
    return parts.join(QStringLiteral(" + "));
}

const QString kHeader =
    QStringLiteral("// Generated by l10n_gen from the catalogue data in app/l10n/. Do not edit.\n");

bool writeFile(const QString& path, const QString& text, Errors& errors) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        errors.add(path, QStringLiteral("cannot be written: ") + file.errorString());
        return false;
    }
    return true;
}

QString parameterList(const QList<Parameter>& params) {
    QStringList list;
    for (const Parameter& p : params)
        list << (p.type == u"int" ? QStringLiteral("int ") : QStringLiteral("const QString& ")) +
                    p.name;
    return list.join(QStringLiteral(", "));
}

struct Catalogue {
    Keysets keysets;
    QList<QMap<QString, Message>> tables;  // in the order of keysets.tables
    QStringList functionKeys;              // of the reference table, in key order
};

void checkTables(Catalogue& cat, const QString& dataDir, Errors& errors) {
    const Keysets& ks = cat.keysets;
    QSet<QString> all;
    for (const QString& k : ks.read + ks.unread)
        all.insert(k);
    for (const TableKeyset& entry : ks.tables) {
        const QString path = QDir(dataDir).filePath(entry.name + QStringLiteral(".json"));
        auto table = readTable(path, errors);
        if (!table) {
            cat.tables.append(QMap<QString, Message>());
            continue;
        }
        QSet<QString> expected(all);
        for (const QString& k : entry.missing)
            expected.remove(k);
        QStringList extra, absent;
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            if (!expected.contains(it.key()))
                extra << it.key();
        for (const QString& k : expected)
            if (!table->contains(k))
                absent << k;
        absent.sort();
        if (!extra.isEmpty())
            errors.add(path, QStringLiteral("holds keys it must not hold: ") + extra.join(u", "));
        if (!absent.isEmpty())
            errors.add(path, QStringLiteral("lacks keys it must hold: ") + absent.join(u", "));
        if (table->size() != entry.keys)
            errors.add(
                path,
                QStringLiteral("holds %1 keys, must hold %2").arg(table->size()).arg(entry.keys));
        cat.tables.append(*table);
    }
    if (!errors.empty())
        return;

    const QMap<QString, Message>& ref = cat.tables.first();
    const QString refName = ks.tables.first().name;
    for (auto it = ref.cbegin(); it != ref.cend(); ++it)
        if (it->isFunction)
            cat.functionKeys << it.key();
    // Every table gives a key the same kind of message as the reference table.
    for (qsizetype t = 1; t < ks.tables.size(); ++t) {
        const QString path = QDir(dataDir).filePath(ks.tables.at(t).name + QStringLiteral(".json"));
        for (auto it = cat.tables.at(t).cbegin(); it != cat.tables.at(t).cend(); ++it) {
            const Message& r = ref.value(it.key());
            if (it->isFunction != r.isFunction || it->args != r.args) {
                const auto kind = [](const Message& m) {
                    return m.isFunction ? QStringLiteral("a function of %1 argument(s)").arg(m.args)
                                        : QStringLiteral("a plain text");
                };
                errors.add(path, QStringLiteral("\"%1\" is %2, but in %3 %4")
                                     .arg(it.key(), kind(*it), refName, kind(r)));
            }
        }
    }
    // A read key with arguments has a getter with as many parameters.
    const QString refPath = QDir(dataDir).filePath(refName + QStringLiteral(".json"));
    for (const QString& k : ks.read) {
        const Message& r = ref.value(k);
        const qsizetype params = ks.parameters.value(k).size();
        if (r.isFunction && params != r.args)
            errors.add(refPath, QStringLiteral("\"%1\" takes %2 argument(s), its getter %3")
                                    .arg(k)
                                    .arg(r.args)
                                    .arg(params));
        if (!r.isFunction && params != 0)
            errors.add(
                refPath,
                QStringLiteral("\"%1\" is a plain text, but its getter has parameters").arg(k));
    }
}

// A run of UTF-16 text written as adjacent u"..." literals, each distinct string once, with
// where each string starts in it.
class TextRun {
public:
    qsizetype place(const QString& s) {
        if (s.isEmpty())
            return 0;
        const auto it = offsets_.constFind(s);
        if (it != offsets_.cend())
            return it.value();
        const qsizetype offset = size_;
        literals_ += QStringLiteral("\n    u") + cppLiteral(s);
        size_ += s.size();
        offsets_.insert(s, offset);
        return offset;
    }
    qsizetype offset(const QString& s) const { return offsets_.value(s); }

    // The definition of the array `name`, with a check that the compiler made of the literals
    // as many code units as the offsets count.
    QString definition(const QString& name, const QString& qualifiers) const {
        return QStringLiteral(
                   "%1 char16_t %2[] =%3;\nstatic_assert(std::size(%2) == %4 + 1, "
                   "\"%2 holds %4 code units\");\n")
            .arg(qualifiers, name, size_ == 0 ? QStringLiteral(" u\"\"") : literals_)
            .arg(size_);
    }
    QString view(const QString& name) const {
        return QStringLiteral("{%1, %2}").arg(name).arg(size_);
    }

private:
    QString literals_;
    qsizetype size_ = 0;
    QHash<QString, qsizetype> offsets_;
};

// The source of one table: its plain texts in one run of text, each distinct text once; the
// entries in key order (QMap sorts as MessageLookup::keyLess does, code unit by code unit, and
// the compiler checks the order again) with their keys in the catalogue's run of keys; the
// functions of the messages with arguments.
QString tableSource(const QString& name, const QMap<QString, Message>& table,
                    const QStringList& functionKeys, const TextRun& keys, const QString& keysName) {
    TextRun texts;
    QString functions, functionList, entries;
    qsizetype functionCount = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const qsizetype keyOffset = keys.offset(it.key());
        if (it->isFunction) {
            const qsizetype number = functionKeys.indexOf(it.key());
            functions += QStringLiteral(
                             "// %1\nQString m%2([[maybe_unused]] const QStringList& args) {\n"
                             "    return %3;\n}\n\n")
                             .arg(it.key())
                             .arg(number)
                             .arg(joinExpression(*it, QStringLiteral("args.value(%1)")));
            functionList += QStringLiteral("&m%1, ").arg(number);
            entries += QStringLiteral("    {%1, %2, 0, 0, %3},  // %4\n")
                           .arg(keyOffset)
                           .arg(it.key().size())
                           .arg(functionCount++)
                           .arg(it.key());
        } else {
            entries += QStringLiteral("    {%1, %2, %3, %4, -1},  // %5\n")
                           .arg(keyOffset)
                           .arg(it.key().size())
                           .arg(texts.place(it->text))
                           .arg(it->text.size())
                           .arg(it.key());
        }
    }

    QString f = kHeader;
    f += QStringLiteral(
             "#include \"messages_tables.h\"\n\nnamespace messages_%1 {\n\n"
             "namespace {\n\n")
             .arg(name);
    f += functions;
    f += texts.definition(QStringLiteral("kTexts"), QStringLiteral("constexpr")) + u'\n';
    if (functionCount > 0)
        f += QStringLiteral("constexpr MessageLookup::Function kFunctions[] = {%1};\n\n")
                 .arg(functionList.chopped(2));
    f += QStringLiteral("constexpr MessageLookup::Entry kEntries[] = {\n%1};\n\n").arg(entries);
    f += QStringLiteral(
             "constexpr MessageLookup kLookup(u%1, %2, %3, kEntries, %4);\n"
             "static_assert(kLookup.isWellFormed(), \"entries in order and in "
             "range\");\n\n}  // namespace\n\n"
             "const MessageLookup& messages() {\n    return kLookup;\n}\n\n"
             "}  // namespace messages_%5\n")
             .arg(cppLiteral(name), keys.view(keysName), texts.view(QStringLiteral("kTexts")),
                  functionCount > 0 ? QStringLiteral("kFunctions") : QStringLiteral("{}"), name);
    return f;
}

bool generate(const Catalogue& cat, const QString& outDir, Errors& errors) {
    const Keysets& ks = cat.keysets;
    const QMap<QString, Message>& ref = cat.tables.first();
    if (!QDir().mkpath(QDir(outDir).filePath(QStringLiteral("intl")))) {
        errors.add(outDir, QStringLiteral("cannot be created"));
        return false;
    }
    QStringList readSorted = ks.read;
    readSorted.sort();

    // l10n.h: the class S.
    QString h = kHeader;
    h += QStringLiteral(
        "#pragma once\n\n#include <QString>\n\nclass QObject;\nstruct AppLocale;\n\n"
        "// The text catalogue: one getter per message key that the app reads, giving the text "
        "of the\n// current locale's table, or the English text where that table has none.\n"
        "class S {\npublic:\n"
        "    // The catalogue of a screen (every screen shares the one loaded catalogue); throws\n"
        "    // std::logic_error before the first load.\n"
        "    static const S& of(const QObject* context);\n"
        "    // The same, or nullptr before the first load.\n"
        "    static const S* maybeOf(const QObject* context);\n"
        "    // The catalogue made by the last load; throws std::logic_error before the first "
        "load.\n"
        "    static const S& current();\n"
        "    // Makes the locale current and answers the new catalogue.\n"
        "    static const S& load(const AppLocale& locale);\n\n");
    for (const QString& k : readSorted)
        h += QStringLiteral("    QString %1(%2) const;\n")
                 .arg(getterName(k), parameterList(ks.parameters.value(k)));
    h += QStringLiteral("};\n");

    // l10n.cpp: the getters.
    QString c = kHeader;
    c += QStringLiteral("#include \"l10n.h\"\n\n#include \"app/l10n/catalogue.h\"\n\n");
    for (const QString& k : readSorted) {
        const Message& m = ref.value(k);
        const QList<Parameter> params = ks.parameters.value(k);
        c +=
            QStringLiteral("QString S::%1(%2) const {\n").arg(getterName(k), parameterList(params));
        if (!m.isFunction) {
            c += QStringLiteral("    return l10n::lookupMessage(%1, %2);\n}\n\n")
                     .arg(literal(k), literal(m.text));
            continue;
        }
        QStringList args;
        for (const Parameter& p : params)
            args << (p.type == u"int" ? QStringLiteral("QString::number(%1)").arg(p.name) : p.name);
        c += QStringLiteral("    const QStringList args{%1};\n").arg(args.join(u", "));
        c += QStringLiteral("    return l10n::lookupMessage(%1, %2, args);\n}\n\n")
                 .arg(literal(k), joinExpression(m, QStringLiteral("args.at(%1)")));
    }

    // intl/messages_tables.h: one lookup object per table.
    QString th = kHeader;
    th += QStringLiteral("#pragma once\n\n#include \"app/l10n/message_lookup.h\"\n\n");
    // Every table holds a subset of the reference table's keys, so its run of keys serves all.
    TextRun keys;
    for (auto it = ref.cbegin(); it != ref.cend(); ++it)
        keys.place(it.key());
    const QString keysName = QStringLiteral("messages_%1::kKeys").arg(ks.tables.first().name);
    th += QStringLiteral(
              "namespace messages_%1 {\n// The keys of the reference table, one after "
              "another in key order; every\n// table's keys are among them.\n")
              .arg(ks.tables.first().name) +
          keys.definition(QStringLiteral("kKeys"), QStringLiteral("inline constexpr")) +
          QStringLiteral("}  // namespace messages_%1\n\n").arg(ks.tables.first().name);
    for (const TableKeyset& entry : ks.tables)
        th += QStringLiteral(
                  "namespace messages_%1 {\n// The lookup object of the table \"%1\", constant "
                  "data.\nconst MessageLookup& messages();\n}  // namespace "
                  "messages_%1\n\n")
                  .arg(entry.name);

    // intl/messages_all.cpp: finding a table by its exact name.
    QString all = kHeader;
    all += QStringLiteral(
        "#include \"messages_tables.h\"\n#include \"app/l10n/catalogue.h\"\n\n"
        "namespace messages_all {\n\nconst MessageLookup* findExact(const QString& name) {\n");
    QStringList nameLiterals;
    for (const TableKeyset& entry : ks.tables) {
        all += QStringLiteral(
                   "    if (name == QLatin1String(\"%1\"))\n        return "
                   "&messages_%1::messages();\n")
                   .arg(entry.name);
        nameLiterals << literal(entry.name);
    }
    all += QStringLiteral(
               "    return nullptr;\n}\n\nconst QStringList& deferredLibraries() {\n"
               "    static const QStringList names{%1};\n    return names;\n}\n\n"
               "}  // namespace messages_all\n")
               .arg(nameLiterals.join(u", "));

    bool ok =
        writeFile(QDir(outDir).filePath(QStringLiteral("l10n.h")), h, errors) &&
        writeFile(QDir(outDir).filePath(QStringLiteral("l10n.cpp")), c, errors) &&
        writeFile(QDir(outDir).filePath(QStringLiteral("intl/messages_tables.h")), th, errors) &&
        writeFile(QDir(outDir).filePath(QStringLiteral("intl/messages_all.cpp")), all, errors);

    // intl/messages_<table>.cpp: the tables, as constant data. Functions are numbered m0, m1, ...
    // in the key order of the reference table's functions; a table that lacks one keeps the
    // others' numbers.
    for (qsizetype t = 0; ok && t < ks.tables.size(); ++t) {
        const QString name = ks.tables.at(t).name;
        ok = writeFile(QDir(outDir).filePath(QStringLiteral("intl/messages_%1.cpp").arg(name)),
                       tableSource(name, cat.tables.at(t), cat.functionKeys, keys, keysName),
                       errors);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString dataDir, outDir;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--data")
            dataDir = args.at(i + 1);
        else if (args.at(i) == u"--out")
            outDir = args.at(i + 1);
    }
    if (dataDir.isEmpty() || outDir.isEmpty() || args.size() != 5) {
        std::fprintf(stderr, "usage: l10n_gen --data <catalogue data dir> --out <output dir>\n");
        return 2;
    }

    Errors errors;
    Catalogue cat;
    const auto keysets =
        readKeysets(QDir(dataDir).filePath(QStringLiteral("keysets.json")), errors);
    if (keysets) {
        cat.keysets = *keysets;
        checkTables(cat, dataDir, errors);
    }
    if (errors.empty())
        generate(cat, outDir, errors);
    if (!errors.empty()) {
        errors.print();
        return 1;
    }
    return 0;
}
