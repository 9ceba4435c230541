#include "app/shared/outside_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace misc {

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor when the read is over, whichever way it ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opens the file without blocking and checks what it is on the descriptor: a regular file of at
// most maxBytes. Answers the descriptor and the size seen, or -1 with status and problem set.
int openChecked(const QString& path, qint64 maxBytes, OutsideFile::Status& status, QString& problem,
                qint64& size) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
    Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int error = errno;
        status = error == ENOENT || error == ENOTDIR ? OutsideFile::Status::missing
                                                     : OutsideFile::Status::unreadable;
        problem = systemError(error);
        return -1;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        status = OutsideFile::Status::unreadable;
        problem = systemError(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        status = OutsideFile::Status::notRegular;
        problem = QStringLiteral("not a regular file");
        return -1;
    }
    if (info.st_size > maxBytes) {
        status = OutsideFile::Status::tooLarge;
        problem = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return -1;
    }
    status = OutsideFile::Status::read;
    size = info.st_size;
    return std::exchange(file.fd, -1);
}

}  // namespace

OpenedOutsideFile openOutsideFile(const QString& path, qint64 maxBytes) {
    OpenedOutsideFile out;
    qint64 size = 0;
    const int fd = openChecked(path, maxBytes, out.status, out.problem, size);
    if (fd < 0) {
        return out;
    }
    out.file = std::make_unique<QFile>();
    if (!out.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        out.status = OutsideFile::Status::unreadable;
        out.problem = out.file->errorString();
        out.file.reset();
    }
    return out;
}

OutsideFile readOutsideFile(const QString& path, qint64 maxBytes) {
    OutsideFile out;
    qint64 size = 0;
    Descriptor file{openChecked(path, maxBytes, out.status, out.problem, size)};
    if (file.fd < 0) {
        return out;
    }
    // The size seen by fstat may change while reading: the bound holds for what is read. The
    // buffer starts at the size seen (one more byte tells a grown file) and grows only while the
    // file does, so a small file never costs a buffer of the whole bound.
    const qsizetype limit = static_cast<qsizetype>(maxBytes) + 1;
    QByteArray bytes(std::min<qsizetype>(static_cast<qsizetype>(size) + 1, limit),
                     Qt::Uninitialized);
    qsizetype total = 0;
    while (total < limit) {
        if (total == bytes.size()) {
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, limit));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            out.status = OutsideFile::Status::unreadable;
            out.problem = systemError(errno);
            return out;
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    if (total > maxBytes) {
        out.status = OutsideFile::Status::tooLarge;
        out.problem = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return out;
    }
    bytes.truncate(total);
    out.status = OutsideFile::Status::read;
    out.bytes = std::move(bytes);
    return out;
}

}  // namespace misc
