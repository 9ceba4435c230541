#pragma once

#include "app/shared/outside_file.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include <functional>

class ApiClient;

// Where a caller takes the service's client from right before a request: MiscUtil::getApiClient
// in the app. Obtaining it may fail (the failure is the caller's to handle).
using ClientSource = std::function<QCoro::Task<std::shared_ptr<ApiClient>>()>;
class FileClientChannel;
class QFileSystemWatcher;

// The process-wide cache of the local service's client, and the watch on the port file's folder
// that replaces the cached client whenever the folder changes while the port file exists. Callers
// take the client right before each call or stream and keep it no longer: a replaced client is
// picked up at the next call, while calls and streams already running stay on their channel.
class MiscUtil {
public:
    MiscUtil();
    ~MiscUtil();
    MiscUtil(const MiscUtil&) = delete;
    MiscUtil& operator=(const MiscUtil&) = delete;

    // The one instance: the one in the current controller registry; the first use puts it there
    // (the start-up calls this at MiscUtil's place in the registry order).
    static MiscUtil& instance();

    // The cached client of MiscUtil::instance(), built on first use. Never fails: calls made
    // through a client whose channel has not read the port file yet fail with UNAVAILABLE.
    static QCoro::Task<std::shared_ptr<ApiClient>> getApiClient();

    // A channel on the port file with its read loop started; also starts the folder watch.
    std::shared_ptr<FileClientChannel> getClientChannel();

    // The folder watch; only the first call does anything. It also sees the port file rewritten in
    // place, and a folder that is created after the watch started.
    void watchClientChange(const QString& folder, const QString& portFile);

    bool isWatching = false;
    std::shared_ptr<ApiClient> apiClient;

private:
    void onWatchEvent(const QString& what);
    void arm();

    std::unique_ptr<QFileSystemWatcher> watcher_;
    QString folder_;
    QString portFile_;
};

namespace misc {

// A channel on the port file with its read loop started (no folder watch).
std::shared_ptr<FileClientChannel> getClientChannel();

}  // namespace misc
