#include "app/shared/outside_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

}  // namespace

OutsideFile readOutsideFile(const QString& path, qint64 maxBytes) {
    OutsideFile out;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
    Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int error = errno;
        out.status = error == ENOENT || error == ENOTDIR ? OutsideFile::Status::missing
                                                         : OutsideFile::Status::unreadable;
        out.problem = systemError(error);
        return out;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        out.status = OutsideFile::Status::unreadable;
        out.problem = systemError(errno);
        return out;
    }
    if (!S_ISREG(info.st_mode)) {
        out.status = OutsideFile::Status::notRegular;
        out.problem = QStringLiteral("not a regular file");
        return out;
    }
    if (info.st_size > maxBytes) {
        out.status = OutsideFile::Status::tooLarge;
        out.problem = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return out;
    }
    // The size seen by fstat may change while reading: the bound holds for what is read. The
    // buffer starts at the size seen (one more byte tells a grown file) and grows only while the
    // file does, so a small file never costs a buffer of the whole bound.
    const qsizetype limit = static_cast<qsizetype>(maxBytes) + 1;
    QByteArray bytes(std::min<qsizetype>(static_cast<qsizetype>(info.st_size) + 1, limit),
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
