/*
 * Turns bursts of change signals into one queued callback. A source's signal leads to schedule(),
 * which posts run() to the event loop unless one is already pending. PartRefresh also gathers a
 * mask of parts along the way.
 */
#include "app/shared/observable.h"

#include <QMetaObject>
#include <utility>

CoalescedRefresh::CoalescedRefresh(QObject* context, std::function<void()> refresh)
    : QObject(context), refresh_(std::move(refresh)) {}

void CoalescedRefresh::watch(const ObservableBase* source) {
    connect(source, &ObservableBase::changed, this, &CoalescedRefresh::schedule);
}

void CoalescedRefresh::schedule() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(this, &CoalescedRefresh::run, Qt::QueuedConnection);
}

void CoalescedRefresh::run() {
    // Cleared before the callback, so a source that changes during the refresh queues another run
    // instead of being ignored.
    pending_ = false;
    if (refresh_) {
        refresh_();
    }
}

// The exchange empties the mask before redraw starts, so parts marked during a redraw are kept for
// the next run.
PartRefresh::PartRefresh(QObject* context, std::function<void(unsigned parts)> redraw)
    : CoalescedRefresh(context,
                       [this, redraw = std::move(redraw)] { redraw(std::exchange(dirty_, 0u)); }) {}

void PartRefresh::follow(std::initializer_list<const ObservableBase*> sources, unsigned parts) {
    for (const ObservableBase* source : sources) {
        connect(source, &ObservableBase::changed, this, [this, parts] {
            dirty_ |= parts;
            schedule();
        });
    }
}

CoalescedRefresh* bindRefresh(QObject* context,
                              std::initializer_list<const ObservableBase*> sources,
                              std::function<void()> refresh) {
    auto* binding = new CoalescedRefresh(context, std::move(refresh));
    for (const ObservableBase* source : sources) {
        binding->watch(source);
    }
    return binding;
}
