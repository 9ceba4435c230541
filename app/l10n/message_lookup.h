#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One locale's table of the text catalogue: its locale name and its messages by key. The
// tables are generated from app/l10n/<name>.json as constant data, so nothing is built at run
// time: a run of UTF-16 text with the keys (one run shared by every table), a run with the
// table's plain texts, the entries sorted by key with the offsets and sizes of their key and
// text in those runs, and the functions of the messages with arguments. Offsets rather than
// pointers keep the data free of load-time relocations, so its pages stay clean and shared.
class MessageLookup {
public:
    using Function = QString (*)(const QStringList& args);

    // A plain text, given back exactly as stored (also when empty), or a function of the
    // getter's arguments.
    class Message {
    public:
        constexpr explicit Message(std::u16string_view text) : text_(text) {}
        constexpr explicit Message(Function function) : function_(function) {}

        bool isFunction() const { return function_ != nullptr; }
        QString evaluate(const QStringList& args) const;

    private:
        std::u16string_view text_;
        Function function_ = nullptr;
    };

    // One message as the generator writes it: offsets and sizes in UTF-16 code units.
    struct Entry {
        std::uint32_t keyOffset;
        std::uint32_t keySize;
        std::uint32_t textOffset;
        std::uint32_t textSize;
        std::int32_t function;  // index in the table's functions, or -1 for a plain text
    };

    // The one order of keys: code unit by code unit in UTF-16, the order the generator sorts
    // the entries in and the binary search of find() relies on.
    static constexpr bool keyLess(std::u16string_view a, std::u16string_view b) { return a < b; }

    constexpr MessageLookup(std::u16string_view localeName, std::u16string_view keys,
                            std::u16string_view texts, std::span<const Entry> entries,
                            std::span<const Function> functions)
        : localeName_(localeName),
          keys_(keys),
          texts_(texts),
          entries_(entries),
          functions_(functions) {}

    // Whether every entry's key and text stand inside their runs, its function exists and its
    // key sorts after the one before it; each generated table asserts this at compile time.
    constexpr bool isWellFormed() const {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (!inside(keys_, e.keyOffset, e.keySize))
                return false;
            if (e.function < 0 ? !inside(texts_, e.textOffset, e.textSize)
                               : std::size_t(e.function) >= functions_.size())
                return false;
            if (i > 0 && !keyLess(keyOf(entries_[i - 1]), keyOf(e)))
                return false;
        }
        return true;
    }

    QString localeName() const;
    // The message of a key, or nothing when the table has none.
    std::optional<Message> find(const QString& key) const;
    qsizetype size() const { return qsizetype(entries_.size()); }
    // The keys in the table's order.
    QStringList keys() const;

private:
    static constexpr bool inside(std::u16string_view run, std::uint32_t offset,
                                 std::uint32_t size) {
        return offset <= run.size() && size <= run.size() - offset;
    }
    constexpr std::u16string_view keyOf(const Entry& e) const {
        return keys_.substr(e.keyOffset, e.keySize);
    }

    std::u16string_view localeName_;
    std::u16string_view keys_;
    std::u16string_view texts_;
    std::span<const Entry> entries_;
    std::span<const Function> functions_;
};
