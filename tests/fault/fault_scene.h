#pragma once

// What the fault suite's cases share: the stand-in service's data folder with the client pointed
// at it, the app started the way the entry starts it, a control client of the test's own, and
// the streams the running app keeps.

#include "app/main/init_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/model/api_client.h"
#include "app/shared/channel.h"
#include "app/shared/detach.h"
#include "app/shared/logger.h"
#include "app/shared/misc_util.h"
#include "app/shared/prefs_store.h"
#include "tests/client/client_test_util.h"
#include "tests/fault/service_process.h"
#include "tests/shell/shell_env.h"
#include "tests/support/sanitized.h"
#include "tests/support/test_env.h"
#include "tools/devservice/dev_server.h"
#include "tools/devservice/pki.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace fault {

using testing_support::kSanitized;
using testing_support::kSlowdown;

using testing_support::runTask;
using testing_support::waitUntil;

// Every server stream the running client keeps open.
inline const QStringList keptStreams = {
    QStringLiteral("WatchTunnelStatus"),  QStringLiteral("WatchPrefs"),
    QStringLiteral("WatchAssetsVersion"), QStringLiteral("WatchNodeConf"),
    QStringLiteral("WatchUser"),          QStringLiteral("WatchAppVersion")};

// How long the client may take to come back once the service is.
inline constexpr int recoveryLimitMs = 2000;
// How long a killed service stays away before it is started again (a service manager's restart
// takes about that long). The client's watches pause 2 s after a stream fails, so a service back
// at once would find them still pausing for nearly the whole 2 s.
inline constexpr int restartGapMs = 500;

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether this process reads a file that grants it no read permission (root with the
// capabilities that override file modes), tried on a file of its own in folder.
inline bool readsAnyFile(const QString& folder) {
    const QString probe = folder + QStringLiteral("/mode-probe");
    if (!writeFile(probe, "x") || !QFile::setPermissions(probe, QFileDevice::WriteOwner)) {
        return true;
    }
    QFile file(probe);
    const bool reads = file.open(QIODevice::ReadOnly);
    file.close();
    QFile::remove(probe);
    return reads;
}

// A data folder for the stand-in service, with the client pointed at it through its settings.
struct ServiceData {
    QTemporaryDir dir;
    EnvScope env;
    ServiceProcess service{QStringLiteral(ZENT_DEVSERVICE), dir.path()};

    ServiceData() {
        env.set("ZENT_SERVICE_DATA", dir.path());
        env.set("ZENT_CLIENT_P12", service.certFile(QStringLiteral("client.p12")));
        env.set("ZENT_ROOT_P12", service.certFile(QStringLiteral("root.p12")));
    }
};

// The application as the entry builds it, without screens: fake plug-ins, an in-memory
// preference store, the English catalogue; start() runs the real start-up and the version watch
// the home page starts. The app's own pauses (its retries, resubscriptions and the start-up's
// pause) run on a clock the test moves, its wall time the real one: the service's deaths and
// starts and every connection stay real, the app's waits of seconds take no real time.
struct RunningClient {
    ShellEnv env{false};
    ManualClock& clock = testing_support::driveClock(env.ctx);
    QWidget page;
    std::optional<QCoro::Task<>> startUp;

    RunningClient() { clock.setWallMs(QDateTime::currentMSecsSinceEpoch()); }

    void start() {
        startUp.emplace(init_controller::initApp());
        detach(init_controller::upgradeC().watchAppVersion(&page), QStringLiteral("version watch"));
    }
    // Whether the start-up finished within timeoutMs of real time, the app's time running on
    // while it pauses (how long it pauses is not under test here).
    bool started(int timeoutMs) {
        return runUntil([] { return init_controller::appInitialized().get(); }, timeoutMs);
    }
    // Whether done came true within timeoutMs of real time, the app's time running on while it
    // pauses.
    bool runUntil(const std::function<bool()>& done, int timeoutMs) {
        return testing_support::runClockUntil(clock, done, timeoutMs);
    }
    // Whether the start-up was still waiting after `span` of the app's time, which passes 100 ms
    // at a time whenever the app pauses (every step a retry or resubscription of its own).
    bool stillStartingAfter(std::chrono::milliseconds span) {
        return testing_support::runClockFor(clock, span, std::chrono::milliseconds(100)) &&
               !init_controller::appInitialized().get();
    }
};

// A client of our own, outside the app's cache, on a port file of its own: it changes the
// service's state so the app's streams have something to carry.
struct ControlClient {
    QTemporaryDir dir;
    std::shared_ptr<FileClientChannel> channel;
    std::unique_ptr<ApiClient> api;

    explicit ControlClient(int port) {
        const QString path = dir.filePath(QStringLiteral("f"));
        writeFile(path, QByteArray::number(port));
        channel = FileClientChannel::create(path);
        detach(channel->initChannel(), QStringLiteral("control channel"));
        api = std::make_unique<ApiClient>(channel);
    }
    bool ready() const { return client_test::channelReady(*api); }
};

// The status code of a call through the app's cached client: 0 for an answer.
inline QCoro::Task<int> appInfoCode() {
    const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
    try {
        co_await client->getAppInfo(google::protobuf::Empty());
        co_return 0;
    } catch (const GrpcError& e) {
        co_return e.code();
    }
}

inline int appInfoCodeNow() {
    return runTask(appInfoCode(), 30000);
}

// Times the event loop's turns, so a case can tell a waiting window from a frozen one: a timer
// due every 20 ms notes the longest stretch between two of its runs.
struct LoopTicker {
    QTimer timer;
    QElapsedTimer sinceLast;
    qint64 longestMs = 0;
    LoopTicker() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { longestMs = std::max(longestMs, sinceLast.restart()); });
        sinceLast.start();
        timer.start();
    }
    // The longest stretch without a turn so far, the one under way included.
    qint64 longestStallMs() const { return std::max(longestMs, sinceLast.elapsed()); }
};
// The longest stretch without an event-loop turn that still counts as a responsive window.
inline constexpr qint64 stallLimitMs = 750;

inline QStringList missingStreams(const ServiceProcess& service) {
    QStringList out;
    for (const QString& method : keptStreams) {
        if (service.accepted(method) < 1) {
            out << method;
        }
    }
    return out;
}

inline bool allStreamsOpen(const ServiceProcess& service) {
    return missingStreams(service).isEmpty();
}

// The app's time that passes until `done` holds (at most limitMs), on a clock that drives the
// app's pauses, from a moment when every pause of the app is under way and nothing else of it
// runs (the caller has waited for the real work before, such as the port file's change).
// While a kept stream is missing and the app is at rest, the clock goes straight to the end of
// the first pause waiting: nothing can happen before it. The work an ended pause starts runs in
// real time: it is at rest once each ended pause has become a call the service accepted or a
// failure and a new pause. Work that does not come to rest within 50 ms (a slow connection, or
// work of another kind) makes the clock move 50 ms at a time from then on, each step after a
// short turn of real work, so the app's time does not run ahead of its connections; a step that
// ended pauses with every stream open gives the first status a longer turn.
inline qint64 appTimeUntil(ManualClock& clock, const ServiceProcess& service,
                           const std::function<bool()>& done, qint64 limitMs) {
    constexpr qint64 stepMs = 50;
    const qint64 start = clock.monotonicMs();
    bool atRest = true;
    while (!done() && clock.monotonicMs() - start < limitMs) {
        const int pausing = clock.pausesWaiting();
        const int calls = service.acceptedAll();
        qint64 by = stepMs;
        const std::optional<qint64> due = clock.nextDueMs();
        if (atRest && due && !allStreamsOpen(service)) {
            by = std::clamp(*due - clock.monotonicMs(), qint64(1),
                            limitMs - (clock.monotonicMs() - start));
        }
        // The clock moves once a pause is under way (the work of the last step may end in one).
        if (!waitUntil([&] { return done() || clock.pausesWaiting() > 0; }) || done()) {
            break;
        }
        clock.advance(by);
        const int ended = pausing - clock.pausesWaiting();
        if (ended > 0) {
            const int stillPausing = pausing - ended;
            atRest = atRest && waitUntil(
                                   [&] {
                                       return (service.acceptedAll() - calls) +
                                                  (clock.pausesWaiting() - stillPausing) >=
                                              ended;
                                   },
                                   int(stepMs));
        }
        if (waitUntil(done, ended > 0 && allStreamsOpen(service) ? int(stepMs) : 5)) {
            break;
        }
    }
    return clock.monotonicMs() - start;
}

// Starts the service again until it listens on a port other than `previous` (bounded).
inline bool restartOnNewPort(ServiceProcess& service, int previous) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!service.start()) {
            return false;
        }
        if (service.port() != previous) {
            return true;
        }
    }
    return false;
}

}  // namespace fault
