#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace detach_detail {
void reportEscaped(const QString& what, const std::exception_ptr& error);

template <class T>
QCoro::Task<> guard(QCoro::Task<T> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportEscaped(what, std::current_exception());
    }
}
}  // namespace detach_detail

// Starts a task that nobody awaits. Whatever escapes it is printed as one line and goes no
// further: nothing ever reaches the event loop.
template <class T>
void detach(QCoro::Task<T> task, const QString& what) {
    detach_detail::guard(std::move(task), what);
}

// Runs a synchronous handler (a slot, an event handler) the same way: whatever it throws is
// printed as one line and never reaches the event loop.
void runGuarded(const QString& what, const std::function<void()>& handler);

// The console line for an error that escaped a task nobody awaited.
QString describeError(const std::exception_ptr& error);
