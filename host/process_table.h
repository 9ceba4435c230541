#pragma once

#include <QString>

#include <optional>

namespace host {

// The running processes, read from /proc. A process's program name is the file name of the
// program it runs (the target of /proc/<pid>/exe, read where this user may), never the kernel's
// short name, which is cut at 15 characters.
class ProcessTable {
public:
    explicit ProcessTable(QString procRoot = QStringLiteral("/proc"));

    // Whether another process (this one skipped) runs a program of that name, letter case
    // ignored; empty when the table cannot be read at all.
    std::optional<bool> isRunning(const QString& programName) const;

private:
    QString procRoot_;
};

}  // namespace host
