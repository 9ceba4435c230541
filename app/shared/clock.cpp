#include "app/shared/clock.h"

#include <QDateTime>

#include <chrono>

qint64 SystemClock::wallMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
