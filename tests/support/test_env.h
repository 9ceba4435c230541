#pragma once

#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "tests/support/qtry.h"

#include <QApplication>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

// A fresh, empty XDG_DATA_HOME (the app's data folder lies below it) for as long as it lives.
class TempDataHome {
public:
    TempDataHome();
    ~TempDataHome();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// Qt's global thread pool held at one thread, as the program keeps it, with that thread busy for
// as long as this lives: as during a long paint. Work that may block must go on meanwhile on
// threads of its own.
class BusyQtPool {
public:
    BusyQtPool();
    ~BusyQtPool();
    BusyQtPool(const BusyQtPool&) = delete;
    BusyQtPool& operator=(const BusyQtPool&) = delete;

private:
    int maxThreads_;
    QSemaphore release_;
};

// Collects every console line while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    const QStringList& lines() const { return lines_; }
    bool contains(const QString& text) const;  // any line containing text
    void clear() { lines_.clear(); }

private:
    QStringList lines_;
    console::Sink previous_;
};

// Makes tag ("en-US", "zh-HK", ...) the device's locale for the current context (the platform's
// locale, which the name maps of the service follow) until the context ends.
void setDeviceLocale(const QString& tag);

// Runs the event loop until pred holds or the time is up; answers pred's last value.
[[nodiscard]] bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// How long a fixture waits for the scene it sets up (the client's channel, the first mirrors, a
// loaded page). Longer than a check's wait: on a loaded machine a scene's start can take more
// than five seconds, and a fixture that gives up early fails a test that checks nothing yet.
inline constexpr int kSetUpWaitMs = 30000;

// Lets the timers that a clock's last move made due fire: they fire on the next event-loop turn,
// before a zero timer started after the move.
bool turn();

// Gives the context a clock the test moves (ManualClock), which drives the app's pauses from now
// on: they end only when the test moves the clock past them.
ManualClock& driveClock(AppContext& context);

// On a clock that drives the app's pauses (ManualClock::drivePauses): waits until a pause is
// under way, then moves the clock by `by` (a pause ends once the clock has passed its end).
// Answers whether a pause was under way.
bool passPause(ManualClock& clock, std::chrono::milliseconds by, int timeoutMs = 5000);

// On a clock that drives the app's pauses: waits until a pause of `length`, begun at the clock's
// present time, is under way (whatever other pauses wait beside it). Answers whether one came.
// For a test that passes one pause of several exactly.
bool pauseUnderWay(ManualClock& clock, std::chrono::milliseconds length, int timeoutMs = 5000);

// Lets `span` of the app's time pass on a clock that drives its pauses, `step` at a time, each
// step once the app has come to a pause (work between pauses takes none of the clock's time).
// Answers false if the app was still busy after timeoutMs of real time at some step.
bool runClockFor(ManualClock& clock, std::chrono::milliseconds span,
                 std::chrono::milliseconds step = std::chrono::milliseconds(10),
                 int timeoutMs = 5000);

// On a clock that drives the app's pauses: lets the app's time run on, 100 ms whenever the app
// is pausing, until pred holds (for at most timeoutMs of real time). For waits whose length is
// not under test, such as the start-up's retries.
bool runClockUntil(ManualClock& clock, const std::function<bool()>& pred, int timeoutMs = 8000);

// Runs a task to its end on the event loop and answers its value; fails the test (throws) if it
// does not end within the time. An exception of the task is rethrown here.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 10000) {
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value = true;
            } else {
                value = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    if (!waitUntil([&] { return done; }, timeoutMs)) {
        throw std::runtime_error("task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

// Something other than a regular file at path, as outside files are sometimes found: kind "fifo"
// (a FIFO without writer), "zero" (a symbolic link to /dev/zero) or "directory". Answers whether
// it was made.
bool makeSpecialFile(const QString& kind, const QString& path);
// Removes what makeSpecialFile made.
bool removeSpecialFile(const QString& path);
// Lets the detached tasks that are still running come to their end on the event loop (their
// owners' scopes have cancelled their streams and ended their pauses), for at most timeoutMs;
// answers whether all ended. Run once after the tests, so nothing is left suspended when the
// process exits. Nothing runs while a context is still current.
bool finishDetachedTasks(int timeoutMs = 8000);

// Prepares the process for a test executable: offscreen platform, the app's organisation and
// name, a temporary data folder for the whole run. The card service is each context's own
// (`ui_services::install()` once the context exists).
void prepareTestProcess();

}  // namespace testing_support

// main() of a test executable: a QApplication on the offscreen platform with a temporary data
// folder, then the test class's slots.
#define ZENT_TEST_MAIN(TestClass)                         \
    int main(int argc, char** argv) {                     \
        testing_support::prepareTestProcess();            \
        testing_support::TempDataHome dataHome;           \
        QApplication app(argc, argv);                     \
        QApplication::setOrganizationName("diz.irozari"); \
        QApplication::setApplicationName("Zent");         \
        TestClass tc;                                     \
        QTEST_SET_MAIN_SOURCE_PATH                        \
        const int failed = QTest::qExec(&tc, argc, argv); \
        testing_support::finishDetachedTasks();           \
        return failed;                                    \
    }
