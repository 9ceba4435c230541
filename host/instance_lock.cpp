#include "host/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

InstanceLock::InstanceLock(QString path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor releases the lock
    }
}

InstanceLock::State InstanceLock::acquire() {
    if (fd_ >= 0) {
        return State::held;
    }
    if (path_.isEmpty()) {
        return State::unavailable;
    }
    // Close-on-exec: a program the host launches (the service, a browser) must not inherit the
    // descriptor and keep the lock after the host has ended.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return State::unavailable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return State::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? State::taken : State::unavailable;
    }
    fd_ = fd;
    return State::held;
}

QString InstanceLock::defaultPath() {
    // The runtime folder is the user's own (mode 0700), so the lock is per user and no other
    // user can hold or replace it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("zent.lock"));
}

}  // namespace host
