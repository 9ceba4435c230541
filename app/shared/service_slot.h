#pragma once

#include "app/shared/app_context.h"

#include <memory>
#include <utility>

// The one way a lower layer reaches a higher one. The lower layer declares what it needs as a
// small interface (`Service`) and asks its slot for it at call time; the higher layer implements
// the interface and fills the slot when it is built (the start-up, as it fills the registry).
// The slot belongs to the current app context: each context (each test scene) starts empty and
// takes its services with it when it ends, so none answers in the next one. nullptr: none
// filled, or no context; the asker then does without.
template <class Service>
class ServiceSlot {
    struct Held {
        Service* service = nullptr;
    };

public:
    // Fills the current context's slot (nothing without a context). The service outlives the
    // context, or empties the slot before it ends; an installer that may end first holds an
    // `Installed` instead.
    static void set(Service* service) {
        if (AppContext::exists()) {
            AppContext::current().state<Held>().service = service;
        }
    }
    static Service* get() {
        return AppContext::exists() ? AppContext::current().state<Held>().service : nullptr;
    }

    // Fills the current context's slot while it lives; when it ends, it empties the slot it
    // filled (unless another service has filled it since), whichever context is current then.
    class Installed {
    public:
        Installed() = default;
        explicit Installed(Service* service)
            : service_(service),
              held_(AppContext::exists() ? AppContext::current().sharedState<Held>() : nullptr) {
            if (held_) {
                held_->service = service;
            }
        }
        ~Installed() { release(); }
        Installed(Installed&& other) noexcept
            : service_(std::exchange(other.service_, nullptr)), held_(std::move(other.held_)) {}
        Installed& operator=(Installed&& other) noexcept {
            if (this != &other) {
                release();
                service_ = std::exchange(other.service_, nullptr);
                held_ = std::move(other.held_);
            }
            return *this;
        }

    private:
        void release() {
            if (held_ && held_->service == service_) {
                held_->service = nullptr;
            }
            held_.reset();
        }
        Service* service_ = nullptr;
        std::shared_ptr<Held> held_;
    };
};
