#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// One locale's table of the text catalogue: its locale name and a map from message key to
// message. The tables are generated from app/l10n/<name>.json.
class MessageLookup {
public:
    using Function = QString (*)(const QStringList& args);

    // A plain text, given back exactly as stored (also when empty), or a function of the
    // getter's arguments.
    class Message {
    public:
        explicit Message(QString text) : text_(std::move(text)) {}
        explicit Message(Function function) : function_(function) {}

        bool isFunction() const { return function_ != nullptr; }
        QString evaluate(const QStringList& args) const {
            return function_ ? function_(args) : text_;
        }

    private:
        QString text_;
        Function function_ = nullptr;
    };

    MessageLookup(QString localeName, std::initializer_list<std::pair<QString, Message>> entries);

    const QString& localeName() const { return localeName_; }
    // The entry of a key, or nullptr when the table has none.
    const Message* find(const QString& key) const;
    qsizetype size() const { return messages_.size(); }
    QStringList keys() const { return messages_.keys(); }

private:
    QString localeName_;
    QHash<QString, Message> messages_;
};
