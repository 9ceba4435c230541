#include "app/shared/prefs_store.h"

#include "app/shared/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>

std::unique_ptr<PrefsStore> PrefsStore::open(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return std::unique_ptr<PrefsStore>(new PrefsStore(path, {}));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PrefsStoreError("cannot read " + path.toStdString() + ": " +
                              file.errorString().toStdString());
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw PrefsStoreError("FormatException: " + error.errorString().toStdString() +
                              " at offset " + std::to_string(error.offset));
    }
    if (!doc.isObject()) {
        throw PrefsStoreError("FormatException: the preference file does not hold an object");
    }
    return std::unique_ptr<PrefsStore>(new PrefsStore(path, doc.object()));
}

std::unique_ptr<PrefsStore> PrefsStore::inMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore(QString(), {}));
}

std::unique_ptr<PrefsStore> PrefsStore::openGuarded(const QString& path) {
    try {
        return open(path);
    } catch (const std::exception& first) {
        if (QFile::exists(path)) {
            console::printLine(QStringLiteral("sharedpref deleting file"));
            QFile::remove(path);
            console::printLine(QStringLiteral("sharedpref file deleted"));
        }
        console::printLine(QStringLiteral("sharedpref get instance error: ") +
                           QString::fromStdString(first.what()));
        try {
            return open(path);
        } catch (const std::exception& second) {
            // Without a usable file the app still has to run: this run keeps its preferences
            // in memory rather than leaving the window blank.
            console::printLine(
                QStringLiteral("sharedpref unavailable, preferences kept in memory: ") +
                QString::fromStdString(second.what()));
            return inMemory();
        }
    }
}

QString PrefsStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("shared_preferences.json"));
}

std::optional<bool> PrefsStore::getBool(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isBool()) {
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<qint64> PrefsStore::getInt(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isDouble()) {
        return std::nullopt;
    }
    const double d = v.toDouble();
    // 2^63 itself is the first double above the range (the largest qint64 rounds up to it).
    constexpr double beyond = 9223372036854775808.0;
    if (!std::isfinite(d) || d != std::trunc(d) || d >= beyond || d < -beyond) {
        return std::nullopt;
    }
    return v.toInteger();
}

std::optional<double> PrefsStore::getDouble(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isDouble()) {
        return std::nullopt;
    }
    return v.toDouble();
}

std::optional<QString> PrefsStore::getString(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isString()) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<QStringList> PrefsStore::getStringList(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isArray()) {
        return std::nullopt;
    }
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString()) {
            return std::nullopt;
        }
        out.append(item.toString());
    }
    return out;
}

bool PrefsStore::setBool(const QString& key, bool value) {
    return put(key, value);
}
bool PrefsStore::setInt(const QString& key, qint64 value) {
    return put(key, value);
}
bool PrefsStore::setDouble(const QString& key, double value) {
    return put(key, value);
}
bool PrefsStore::setString(const QString& key, const QString& value) {
    return put(key, value);
}
bool PrefsStore::setStringList(const QString& key, const QStringList& value) {
    return put(key, QJsonArray::fromStringList(value));
}

bool PrefsStore::remove(const QString& key) {
    values_.remove(key);
    return write();
}

bool PrefsStore::clear() {
    values_ = {};
    return write();
}

bool PrefsStore::put(const QString& key, const QJsonValue& value) {
    values_.insert(key, value);
    return write();
}

bool PrefsStore::write() const {
    if (path_.isEmpty()) {
        return true;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // QSaveFile writes a temporary file and renames it over the old one only when all of it
    // was written, so readers see the old file or the new one, never a part.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(values_).toJson(QJsonDocument::Compact));
    return file.commit();
}
