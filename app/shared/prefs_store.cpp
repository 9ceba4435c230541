#include "app/shared/prefs_store.h"

#include "app/shared/clock.h"
#include "app/shared/console.h"
#include "app/shared/outside_file.h"

#include <QDateTime>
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
    using Status = misc::OutsideFile::Status;
    const misc::OutsideFile file = misc::readOutsideFile(path, kMaxFileBytes);
    switch (file.status) {
        case Status::missing:
            return std::unique_ptr<PrefsStore>(new PrefsStore(path, {}));
        case Status::read:
            return std::unique_ptr<PrefsStore>(new PrefsStore(path, decode(file.bytes)));
        case Status::tooLarge:
            throw PrefsStoreError(PrefsStoreError::Kind::damaged,
                                  "the preference file is " + file.problem.toStdString());
        case Status::notRegular:
            throw PrefsStoreError(PrefsStoreError::Kind::notRegular,
                                  path.toStdString() + " is " + file.problem.toStdString());
        case Status::unreadable:
            break;
    }
    throw PrefsStoreError(PrefsStoreError::Kind::unreadable,
                          "cannot read " + path.toStdString() + ": " + file.problem.toStdString());
}

QJsonObject PrefsStore::decode(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw PrefsStoreError(PrefsStoreError::Kind::damaged,
                              "FormatException: " + error.errorString().toStdString() +
                                  " at offset " + std::to_string(error.offset));
    }
    if (!doc.isObject()) {
        throw PrefsStoreError(PrefsStoreError::Kind::damaged,
                              "FormatException: the preference file does not hold an object");
    }
    return doc.object();
}

std::unique_ptr<PrefsStore> PrefsStore::inMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore(QString(), {}));
}

namespace {

// Renames the file to "<path>.damaged-<UTC time>" (a number added when that name is taken);
// answers the new name, or nothing when the file could not be moved.
QString keepAside(const QString& path) {
    const QDateTime now =
        Clock::current() != nullptr ? Clock::current()->now() : QDateTime::currentDateTime();
    const QString stem = path + QStringLiteral(".damaged-") +
                         now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString aside = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink()) {
            continue;
        }
        return QFile::rename(path, aside) ? aside : QString();
    }
    return {};
}

void printFallback(const std::string& why) {
    // Without a usable file the app still has to run: this run keeps its preferences in memory
    // rather than leaving the window blank.
    console::printLine(QStringLiteral("sharedpref unavailable, preferences kept in memory: ") +
                       QString::fromStdString(why));
}

}  // namespace

std::unique_ptr<PrefsStore> PrefsStore::openGuarded(const QString& path) {
    try {
        return open(path);
    } catch (const PrefsStoreError& first) {
        if (first.kind() == PrefsStoreError::Kind::notRegular) {
            // Not ours to move or delete (a folder, a FIFO, a device): left as it is.
            console::printLine(QStringLiteral("sharedpref get instance error: ") +
                               QString::fromStdString(first.what()));
            printFallback(first.what());
            return inMemory();
        }
        // The file is kept, never deleted: the values it still holds can be recovered by hand.
        console::printLine(QStringLiteral("sharedpref keeping the damaged file aside"));
        const QString aside = keepAside(path);
        console::printLine(aside.isEmpty()
                               ? QStringLiteral("sharedpref damaged file could not be moved")
                               : QStringLiteral("sharedpref damaged file kept as ") + aside);
        console::printLine(QStringLiteral("sharedpref get instance error: ") +
                           QString::fromStdString(first.what()));
        try {
            return open(path);
        } catch (const std::exception& second) {
            printFallback(second.what());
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
    // A value the file already holds is not written again: every write replaces the file and
    // waits for the disk, on the event loop (the home page clears a pause time at each opening).
    if (fileCurrent_) {
        const auto it = values_.constFind(key);
        if (it != values_.constEnd() && *it == value) {
            return true;
        }
    }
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
    fileCurrent_ = file.open(QIODevice::WriteOnly) &&
                   file.write(QJsonDocument(values_).toJson(QJsonDocument::Compact)) >= 0 &&
                   file.commit();
    return fileCurrent_;
}
