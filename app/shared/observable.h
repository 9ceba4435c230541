#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// Untyped part of an observable: the one signal views and controllers connect to.
class ObservableBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

namespace observable_detail {

template <class T>
struct IsSequence : std::false_type {};
template <class U>
struct IsSequence<QList<U>> : std::true_type {};
template <class U, class A>
struct IsSequence<std::vector<U, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};

template <class T>
bool same(const T& a, const T& b);

template <class T>
bool sameOptional(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || same(*a, *b);
}

template <class T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_base_of_v<google::protobuf::Message, T>) {
        return google::protobuf::util::MessageDifferencer::Equals(a, b);
    } else if constexpr (IsSequence<T>::value) {
        if (a.size() != b.size()) {
            return false;
        }
        for (decltype(a.size()) i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) {
                return false;
            }
        }
        return true;
    } else if constexpr (IsOptional<T>::value) {
        return sameOptional(a, b);
    } else if constexpr (std::is_floating_point_v<T>) {
        return a == b || (a != a && b != b);  // NaN stays NaN without a notification
    } else if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        return false;  // a value that cannot be compared counts as a change
    }
}

}  // namespace observable_detail

// A reactive cell. set() notifies only when the new value differs from the held one, so a
// view that rebuilds on change never rebuilds for a write of the same value.
template <class T>
class Observable : public ObservableBase {
public:
    explicit Observable(T value = T{}, QObject* parent = nullptr)
        : ObservableBase(parent), value_(std::move(value)) {}

    const T& get() const { return value_; }
    const T& operator()() const { return value_; }

    // Answers whether the value changed (and so whether listeners were told).
    bool set(T value) {
        if (observable_detail::same(value_, value)) {
            return false;
        }
        value_ = std::move(value);
        emit changed();
        return true;
    }

    // Changes the value in place and notifies once, whether or not it really changed: for
    // lists and messages edited field by field.
    template <class Edit>
    void update(Edit&& edit) {
        std::forward<Edit>(edit)(value_);
        emit changed();
    }

private:
    T value_;
};

// Refreshes a view once per event-loop turn however many of its sources changed in that turn:
// three writes of one status cause one rebuild. Lives as a child of the view, so it ends with it.
class CoalescedRefresh : public QObject {
    Q_OBJECT
public:
    CoalescedRefresh(QObject* context, std::function<void()> refresh);

    void watch(const ObservableBase* source);
    void schedule();
    bool pending() const { return pending_; }

private:
    void run();

    std::function<void()> refresh_;
    bool pending_ = false;
};

// A refresh of a screen drawn in parts: each source marks the parts it feeds, and the redraw,
// once per turn, is handed the parts marked since the last one (none after a bare schedule()).
class PartRefresh : public CoalescedRefresh {
public:
    PartRefresh(QObject* context, std::function<void(unsigned parts)> redraw);

    void follow(std::initializer_list<const ObservableBase*> sources, unsigned parts);

private:
    unsigned dirty_ = 0;
};

// Watches the sources for the lifetime of context and calls refresh once per turn after changes.
CoalescedRefresh* bindRefresh(QObject* context,
                              std::initializer_list<const ObservableBase*> sources,
                              std::function<void()> refresh);
