#include "app/shared/misc_util.h"

#include "app/pages/model/api_client.h"
#include "app/shared/app_context.h"
#include "app/shared/channel.h"
#include "app/shared/console.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

MiscUtil::MiscUtil() = default;
MiscUtil::~MiscUtil() = default;

MiscUtil& MiscUtil::instance() {
    if (MiscUtil* found = registry().tryFind<MiscUtil>()) {
        return *found;
    }
    return registry().emplace<MiscUtil>(QStringLiteral("MiscUtil"));
}

QCoro::Task<std::shared_ptr<ApiClient>> MiscUtil::getApiClient() {
    MiscUtil& self = instance();
    if (!self.apiClient) {
        self.apiClient = std::make_shared<ApiClient>(self.getClientChannel());
    }
    // A copy: QCoro moves from any lvalue given to co_return, and the cache must keep its client.
    std::shared_ptr<ApiClient> client = self.apiClient;
    co_return client;
}

std::shared_ptr<FileClientChannel> MiscUtil::getClientChannel() {
    std::shared_ptr<FileClientChannel> channel = misc::getClientChannel();
    const QString portFile = settings::portFilePath();
    watchClientChange(QFileInfo(portFile).absolutePath(), portFile);
    return channel;
}

void MiscUtil::watchClientChange(const QString& folder, const QString& portFile) {
    if (isWatching) {
        return;
    }
    isWatching = true;
    folder_ = QDir::cleanPath(folder);
    portFile_ = QDir::cleanPath(portFile);
    watcher_ = std::make_unique<QFileSystemWatcher>();
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                     [this](const QString& path) {
                         onWatchEvent(QStringLiteral("directory changed: ") + path);
                     });
    QObject::connect(
        watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(),
        [this](const QString& path) { onWatchEvent(QStringLiteral("file changed: ") + path); });
    arm();
}

// Watches the folder and the port file when they exist. A folder that does not exist yet is
// awaited by watching its nearest existing parent; a port file that was replaced (written to a
// new file and renamed) has left the watch and is added again.
void MiscUtil::arm() {
    QStringList wanted;
    if (QFileInfo(folder_).isDir()) {
        wanted << folder_;
        if (QFileInfo::exists(portFile_)) {
            wanted << portFile_;
        }
    } else {
        QString parent = folder_;
        do {
            parent = QFileInfo(parent).absolutePath();
        } while (!QFileInfo(parent).isDir() && parent != QFileInfo(parent).absolutePath());
        wanted << parent;
    }
    QStringList watched = watcher_->directories() + watcher_->files();
    for (const QString& path : watched) {
        if (!wanted.contains(path)) {
            watcher_->removePath(path);
        }
    }
    for (const QString& path : wanted) {
        if (!watched.contains(path)) {
            watcher_->addPath(path);
        }
    }
}

void MiscUtil::onWatchEvent(const QString& what) {
    arm();
    // Any change counts, whatever it names: only the port file's presence is looked at.
    if (!QFileInfo::exists(portFile_)) {
        return;
    }
    console::printLine(QStringLiteral("watchClientChange is running: ") + what);
    // The previous channel and client are left as they are: whatever still runs on them goes on.
    apiClient = std::make_shared<ApiClient>(misc::getClientChannel());
}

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
    // The size seen by fstat may change while reading: the bound holds for what is read.
    QByteArray bytes(static_cast<qsizetype>(maxBytes) + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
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

QCoro::Task<std::shared_ptr<ApiClient>> getApiClient() {
    MiscUtil& holder = MiscUtil::instance();
    if (!holder.miscApiClient) {
        holder.miscApiClient = std::make_shared<ApiClient>(getClientChannel());
    }
    std::shared_ptr<ApiClient> client = holder.miscApiClient;
    co_return client;
}

std::shared_ptr<FileClientChannel> getClientChannel() {
    std::shared_ptr<FileClientChannel> channel =
        FileClientChannel::create(settings::portFilePath());
    detach(channel->initChannel(), QStringLiteral("initChannel"));
    return channel;
}

}  // namespace misc
