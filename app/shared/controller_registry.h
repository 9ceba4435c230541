#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

// A lookup of a type the registry does not hold: a fault of the start-up order.
class MissingControllerError : public std::logic_error {
public:
    explicit MissingControllerError(const std::string& typeName)
        : std::logic_error("no controller registered for " + typeName) {}
};

// One instance per type, kept in the order they were put in and destroyed in reverse order.
// Constructors may look up entries put in before them.
class ControllerRegistry {
public:
    ControllerRegistry() = default;
    ControllerRegistry(const ControllerRegistry&) = delete;
    ControllerRegistry& operator=(const ControllerRegistry&) = delete;
    ~ControllerRegistry() { clear(); }

    // Adopts an instance; a second one of the same type replaces nothing and is refused.
    template <class T>
    T& put(std::unique_ptr<T> instance, const QString& name = QString()) {
        if (tryFind<T>() != nullptr) {
            throw std::logic_error(std::string("controller registered twice: ") + typeid(T).name());
        }
        T* raw = instance.get();
        entries_.push_back(Entry{
            std::type_index(typeid(T)),
            name.isEmpty() ? QString::fromLatin1(typeid(T).name()) : name,
            std::shared_ptr<void>(instance.release(), [](void* p) { delete static_cast<T*>(p); })});
        return *raw;
    }

    template <class T, class... Args>
    T& emplace(const QString& name, Args&&... args) {
        return put(std::make_unique<T>(std::forward<Args>(args)...), name);
    }

    template <class T>
    T* tryFind() const {
        for (const Entry& e : entries_) {
            if (e.type == std::type_index(typeid(T))) {
                return static_cast<T*>(e.instance.get());
            }
        }
        return nullptr;
    }

    template <class T>
    T& find() const {
        if (T* found = tryFind<T>()) {
            return *found;
        }
        throw MissingControllerError(typeid(T).name());
    }

    QStringList names() const {
        QStringList out;
        for (const Entry& e : entries_) {
            out.append(e.name);
        }
        return out;
    }

    int size() const { return static_cast<int>(entries_.size()); }

    void clear() {
        while (!entries_.empty()) {
            entries_.pop_back();
        }
    }

private:
    struct Entry {
        std::type_index type;
        QString name;
        std::shared_ptr<void> instance;
    };
    std::vector<Entry> entries_;
};
