#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <typeindex>
#include <typeinfo>

namespace engine {

// The native plug-ins the host registered, found by their interface type. The registry does
// not own them: the host (or a test) keeps them alive for the life of the application.
class PluginRegistry {
public:
    template <class Interface>
    void add(const QString& name, Interface* plugin) {
        plugins_[std::type_index(typeid(Interface))] = plugin;
        names_.append(name);
    }

    template <class Interface>
    Interface* get() const {
        auto it = plugins_.find(std::type_index(typeid(Interface)));
        return it == plugins_.end() ? nullptr : static_cast<Interface*>(it->second);
    }

    // The plug-in names in the order they were registered.
    QStringList names() const { return names_; }

private:
    std::map<std::type_index, void*> plugins_;
    QStringList names_;
};

}  // namespace engine
