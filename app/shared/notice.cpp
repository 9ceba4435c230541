/*
 * Passes each notice to the sink looked up at that very call, so no pointer is kept here that
 * could outlive the sink.
 */
#include "app/shared/notice.h"

#include "app/shared/service_slot.h"

namespace notice {

Sink* sink() {
    return ServiceSlot<Sink>::get();
}

void showToast(const QString& text, std::chrono::milliseconds duration) {
    if (Sink* current = sink()) {
        current->showNotice(text, duration);
    }
}

void showDiagnostic(const QString& data, const QString& name) {
    if (Sink* current = sink()) {
        current->showDiagnostic(data, name);
    }
}

}  // namespace notice
