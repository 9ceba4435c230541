/*
 * Gives tests control over what the program takes from its surroundings: data folder, console,
 * device locale, clock and Qt's thread pool. The scoped types replace something in their
 * constructor and put it back in their destructor, so nested ones must end in reverse order. The
 * helpers that wait share waitUntil, which keeps the event loop running on the calling thread, and
 * the clock helpers move a ManualClock from there, between turns of the loop.
 */
#include "tests/support/test_env.h"

#include "app/lang/translation_service.h"
#include "app/shared/service_slot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>

namespace testing_support {

TempDataHome::TempDataHome() : previous_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
}

TempDataHome::~TempDataHome() {
    // An empty value and an unset variable mean the same under the XDG rules, so no separate mark
    // is kept.
    if (previous_.isEmpty()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", previous_);
    }
}

ConsoleCapture::ConsoleCapture() {
    previous_ = console::setSink([this](const QString& line) { lines_.append(line); });
}

ConsoleCapture::~ConsoleCapture() {
    console::setSink(std::move(previous_));
}

bool ConsoleCapture::contains(const QString& text) const {
    for (const QString& line : lines_) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

bool makeSpecialFile(const QString& kind, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (kind == QLatin1String("fifo")) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    if (kind == QLatin1String("zero")) {
        return QFile::link(QStringLiteral("/dev/zero"), path);
    }
    return kind == QLatin1String("directory") && QDir().mkpath(path);
}

bool removeSpecialFile(const QString& path) {
    const QFileInfo info(path);
    // isDir() follows links, so without the second check a link to a folder would have the
    // target's contents deleted instead of the link.
    if (info.isDir() && !info.isSymLink()) {
        return QDir(path).removeRecursively();
    }
    return QFile::remove(path);
}

namespace {
// Held by the context whose locale it tells.
struct FixedDeviceLocale : translation_service::LocaleSource {
    QString tag;
    QString deviceLocaleTag() const override { return tag; }
};
}  // namespace

void setDeviceLocale(const QString& tag) {
    FixedDeviceLocale& fixed = AppContext::current().state<FixedDeviceLocale>();
    fixed.tag = tag;
    // The slot gets a plain pointer, so the source lives in the context's state; a local object
    // would be gone on return.
    ServiceSlot<translation_service::LocaleSource>::set(&fixed);
}

// pred is asked before any event is handled, so a condition that already holds returns without a
// turn of the loop. After the time is up it is asked once more, to count what the last turn
// brought. The short sleep keeps the loop from spinning.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) {
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

bool turn() {
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    return waitUntil([&turned] { return turned; });
}

ManualClock& driveClock(AppContext& context) {
    auto* clock = new ManualClock();
    context.setClock(std::unique_ptr<Clock>(clock));
    clock->drivePauses();
    return *clock;
}

bool passPause(ManualClock& clock, std::chrono::milliseconds by, int timeoutMs) {
    if (!waitUntil([&] { return clock.pausesWaiting() > 0; }, timeoutMs)) {
        return false;
    }
    clock.advance(by.count());
    return true;
}

bool pauseUnderWay(ManualClock& clock, std::chrono::milliseconds length, int timeoutMs) {
    // The end is fixed before waiting: with the clock at 1000 and a length of 250, only a pause
    // ending at exactly 1250 counts.
    const qint64 end = clock.monotonicMs() + length.count();
    return waitUntil(
        [&] {
            const std::vector<qint64> ends = clock.pauseEnds();
            return std::find(ends.begin(), ends.end(), end) != ends.end();
        },
        timeoutMs);
}

bool runClockUntil(ManualClock& clock, const std::function<bool()>& pred, int timeoutMs) {
    return waitUntil(
        [&] {
            // The clock moves before pred is asked, so it can advance 100 ms even if pred held
            // from the start. Woken work runs between two polls.
            if (clock.pausesWaiting() > 0) {
                clock.advance(100);
            }
            return pred();
        },
        timeoutMs);
}

bool runClockFor(ManualClock& clock, std::chrono::milliseconds span, std::chrono::milliseconds step,
                 int timeoutMs) {
    // Steps are whole: a span of 25 ms in steps of 10 moves the clock 30. timeoutMs applies to
    // each step anew.
    for (std::chrono::milliseconds passed{0}; passed < span; passed += step) {
        if (!passPause(clock, step, timeoutMs)) {
            return false;
        }
    }
    return true;
}

bool finishDetachedTasks(int timeoutMs) {
    if (AppContext::exists()) {
        // A context the program left running still owns its tasks (and what they point to may
        // be gone with the test): they are not woken.
        return false;
    }
    return waitUntil([] { return TaskScope::runningEverywhere() == 0; }, timeoutMs);
}

BusyQtPool::BusyQtPool() : maxThreads_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    QSemaphore started;
    pool->start([this, &started] {
        started.release();
        release_.acquire();
    });
    // Returns only once the pool's one thread is inside the task, so work queued afterwards has to
    // wait.
    started.acquire();
}

BusyQtPool::~BusyQtPool() {
    release_.release();
    // The task uses release_, so it must have ended before the members go.
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(maxThreads_);
}

void prepareTestProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

}  // namespace testing_support
