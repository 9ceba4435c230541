#include "app/shared/blocking_work.h"

#include <QThreadPool>

#include <utility>

namespace blocking_work {

void start(std::function<void()> fn) {
    // Up to one thread per core, each ended after 30 s without work (the pool's defaults); the
    // pool waits for what still runs when the process ends, as Qt's global pool does.
    static QThreadPool pool;
    pool.start(std::move(fn));
}

}  // namespace blocking_work
