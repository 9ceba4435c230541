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

std::shared_ptr<FileClientChannel> getClientChannel() {
    std::shared_ptr<FileClientChannel> channel =
        FileClientChannel::create(settings::portFilePath());
    detach(channel->initChannel(), QStringLiteral("initChannel"));
    return channel;
}

}  // namespace misc
