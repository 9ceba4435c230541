#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

class PrefsStoreError : public std::runtime_error {
public:
    // damaged: the file's content is no preference object (or too large to be one);
    // unreadable: a regular file that cannot be read; notRegular: no regular file at the path.
    enum class Kind { damaged, unreadable, notRegular };

    PrefsStoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The local preference store: one JSON object in one file, rewritten whole and atomically on
// every change (a crash mid-write leaves the previous file, never a truncated one). A store
// without a path lives in memory only.
class PrefsStore {
public:
    // The largest preference file read; the store's keys need a few kilobytes.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // Opens the store kept at path; a missing file is an empty store. Only a regular file of at
    // most kMaxFileBytes is read (a FIFO or a device in its place neither blocks nor floods).
    // Throws PrefsStoreError when the file cannot be read or does not hold a JSON object.
    static std::unique_ptr<PrefsStore> open(const QString& path);
    static std::unique_ptr<PrefsStore> inMemory();

    // The values of a preference file's bytes: one JSON object. Throws PrefsStoreError (damaged)
    // for anything else.
    static QJsonObject decode(const QByteArray& bytes);

    // Opens the store the app's own way: a damaged or unreadable file is kept aside (renamed to
    // "<file>.damaged-<UTC time>", so none of its values is lost) and the store opened once more,
    // empty. Something other than a regular file at the path is left alone. When the store still
    // cannot be opened, the app runs on a memory store for this run.
    static std::unique_ptr<PrefsStore> openGuarded(const QString& path);

    // <application data folder>/shared_preferences.json
    static QString defaultPath();

    QString path() const { return path_; }

    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    bool containsKey(const QString& key) const { return values_.contains(key); }
    QStringList keys() const { return values_.keys(); }

    // Each answers whether the change reached the file.
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);
    bool remove(const QString& key);
    bool clear();

private:
    explicit PrefsStore(QString path, QJsonObject values)
        : path_(std::move(path)), values_(std::move(values)) {}
    bool put(const QString& key, const QJsonValue& value);
    bool write() const;

    QString path_;
    QJsonObject values_;
    // Whether the file holds values_: false after a write that failed, so the same value set
    // again is written again.
    mutable bool fileCurrent_ = true;
};
