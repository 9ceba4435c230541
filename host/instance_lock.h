#pragma once

#include <QString>

namespace host {

// The lock that the running copy of the host holds for its whole run, one per user: a file in
// the user's runtime folder, locked with flock(). Taking it is the one atomic step that decides
// which of several copies started at the same moment runs; the kernel drops it when the holder
// ends, however it ends, so a crashed copy never blocks the next start.
class InstanceLock {
public:
    enum class State {
        held,         // this copy holds it (again): it is the running copy
        taken,        // another live process holds it: another copy runs
        unavailable,  // the lock file cannot be used (no runtime folder, not a regular file)
    };

    // path: the lock file; empty for no lock at all.
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting.
    State acquire();

    // <the user's runtime folder>/zent.lock; empty when the runtime folder cannot be had.
    static QString defaultPath();

private:
    QString path_;
    int fd_ = -1;
};

}  // namespace host
