// The preference store file: whatever it holds, opening it answers a store or PrefsStoreError,
// every getter answers a value of its type or nothing, and the notification counters kept in it
// answer an allowance or PrefsTypeError.

#include "fuzz_support.h"

#include "app/pages/model/notify_rules.h"
#include "app/shared/prefs_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// In memory where the system offers it: rewriting a file on disk thousands of times a second
// waits on the disk, not on the parser.
const QString& storePath() {
    static const QDir folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QDir(QStringLiteral("/dev/shm")) : QDir::temp();
    static const QString path = folder.filePath(
        QStringLiteral("zent-fuzz-prefs-%1.json").arg(QCoreApplication::applicationPid()));
    static const int removedAtExit = std::atexit([] { QFile::remove(path); });
    Q_UNUSED(removedAtExit);
    return path;
}

// The notification whose counters a key belongs to, if it is one of them.
std::optional<QString> notifyIdOf(const QString& key) {
    for (const QString& suffix :
         {notify_rules::dailyCounterKey({}), notify_rules::dailyRefillKey({}),
          notify_rules::totalCounterKey({})}) {
        if (key.endsWith(suffix)) {
            return key.chopped(suffix.size());
        }
    }
    return std::nullopt;
}

void checkAllowances(PrefsStore& store, const QString& id) {
    for (const bool daily : {true, false}) {
        vuraze::types::Notify notify;
        notify.set_id(id.toStdString());
        (daily ? notify.set_daily_click(3) : notify.set_total_click(-1));
        try {
            const auto allowance = notify_rules::checkAllowance(store, notify, QDate(2026, 12, 17));
            notify_rules::spend(store, allowance);
        } catch (const notify_rules::PrefsTypeError&) {
            // a counter of the wrong type: the message controller skips the notification
        }
    }
}

}  // namespace

ZENT_FUZZ_TARGET {
    {
        QFile file(storePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    std::unique_ptr<PrefsStore> store;
    try {
        store = PrefsStore::open(storePath());
    } catch (const PrefsStoreError&) {
        return 0;
    }
    FUZZ_ASSERT(store != nullptr);
    for (const QString& key : store->keys()) {
        FUZZ_ASSERT(store->containsKey(key));
        if (const auto n = store->getInt(key)) {
            const auto d = store->getDouble(key);
            FUZZ_ASSERT(d && static_cast<double>(*n) == *d);
        }
        if (const auto d = store->getDouble(key)) {
            FUZZ_ASSERT(!store->getBool(key) && !store->getString(key));
        }
        store->getStringList(key);
        if (const auto id = notifyIdOf(key)) {
            checkAllowances(*store, *id);
        }
    }
    return 0;
}
