#include "host/process_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace host {

ProcessTable::ProcessTable(QString procRoot) : procRoot_(std::move(procRoot)) {}

std::optional<bool> ProcessTable::isRunning(const QString& programName) const {
    QDir proc(procRoot_);
    if (!proc.exists() || !proc.isReadable()) {
        return std::nullopt;
    }
    const QString own = QString::number(::getpid());
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qulonglong pid = entry.toULongLong(&isPid);
        if (!isPid || pid == 0 || entry == own) {
            continue;
        }
        // Another user's process, or one that ended meanwhile, has no readable link: skip it.
        QString target = QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/exe")));
        if (target.isEmpty()) {
            continue;
        }
        // A program replaced on disk while it runs still counts under its name.
        const QLatin1String deleted(" (deleted)");
        if (target.endsWith(deleted)) {
            target.chop(deleted.size());
        }
        if (QFileInfo(target).fileName().compare(programName, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace host
