#pragma once

// The one implementation of Service that a higher layer installed for the process, where a lower
// layer asks for it (nullptr: none installed, and the asker does without).
template <class Service>
class ServiceSlot {
public:
    static void set(Service* service) { slot() = service; }
    static Service* get() { return slot(); }

private:
    static Service*& slot() {
        static Service* current = nullptr;
        return current;
    }
};
