#include "host/process_table.h"

#include <QFile>
#include <QFileInfo>

#include <QScopeGuard>

#include <cstdlib>

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

namespace host {
namespace {
// The real user id of the "Uid:" line of a status file; empty when it cannot be read.
std::optional<uid_t> realUid(const QByteArray& statusPath) {
    QFile status(QFile::decodeName(statusPath));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The line stands near the top; the bound keeps a strange file from being read whole.
    const QList<QByteArray> lines = status.read(4096).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const uint uid = line.mid(4).simplified().split(' ').value(0).toUInt(&ok);
            return ok ? std::optional<uid_t>(static_cast<uid_t>(uid)) : std::nullopt;
        }
    }
    return std::nullopt;
}
}  // namespace

ProcessTable::ProcessTable(QString procRoot) : procRoot_(std::move(procRoot)) {}

std::optional<bool> ProcessTable::isRunning(const QString& programName,
                                            std::optional<uid_t> owner) const {
    DIR* proc = ::opendir(QFile::encodeName(procRoot_).constData());
    if (proc == nullptr) {
        return std::nullopt;
    }
    const auto closeProc = qScopeGuard([proc] { ::closedir(proc); });
    const QByteArray root = QFile::encodeName(procRoot_);
    const pid_t own = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const unsigned long long pid = std::strtoull(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == 0 ||
            pid == static_cast<unsigned long long>(own)) {
            continue;
        }
        // Another user's process, or one that ended meanwhile, has no readable link: skip it.
        const QByteArray link = root + '/' + entry->d_name + "/exe";
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
        if (length <= 0) {
            continue;
        }
        QString target = QFile::decodeName(QByteArray(buffer, length));
        // A program replaced on disk while it runs still counts under its name.
        const QLatin1String deleted(" (deleted)");
        if (target.endsWith(deleted)) {
            target.chop(deleted.size());
        }
        if (QFileInfo(target).fileName().compare(programName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (!owner || realUid(root + '/' + entry->d_name + "/status") == owner) {
            return true;
        }
    }
    return false;
}

}  // namespace host
