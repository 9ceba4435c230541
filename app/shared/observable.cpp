#include "app/shared/observable.h"

#include <QMetaObject>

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
    pending_ = false;
    if (refresh_) {
        refresh_();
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
