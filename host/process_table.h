#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

namespace host {

// The running processes, read from /proc. A process's program name is the file name of the
// program it runs (the target of /proc/<pid>/exe, read where this user may), never the kernel's
// short name, which is cut at 15 characters.
class ProcessTable {
public:
    explicit ProcessTable(QString procRoot = QStringLiteral("/proc"));

    // Whether another process (this one skipped) runs a program of that name, letter case
    // ignored; with an owner, only a process whose real user id is that one counts (from the
    // "Uid:" line of /proc/<pid>/status; a process whose owner cannot be read does not).
    // Empty when the table cannot be read at all.
    std::optional<bool> isRunning(const QString& programName,
                                  std::optional<uid_t> owner = std::nullopt) const;

private:
    QString procRoot_;
};

}  // namespace host
