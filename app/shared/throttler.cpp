/*
 * Gates an operation by its last start and end times: with intervalMs 1000, a start at 5000 allows
 * the next from 6001, once ended.
 */
#include "app/shared/throttler.h"

#include "app/shared/app_context.h"

bool Throttler::running() const {
    return lastStart_ && (!lastEnd_ || *lastStart_ > *lastEnd_);
}

bool Throttler::canStart() {
    if (running()) {
        return false;
    }
    const qint64 now = appClock().monotonicMs();
    if (lastStart_ && now - *lastStart_ <= intervalMs) {
        return false;
    }
    lastStart_ = now;
    return true;
}

void Throttler::recordEnd() {
    lastEnd_ = appClock().monotonicMs();
}
