/*
 * Passes changes of the application's palette on to the registered SystemController as a
 * light-or-dark flag, through an event filter on qApp that lasts as long as the owner given to
 * installListener.
 */
#include "app/main/platform_brightness.h"

#include "app/pages/controllers/system_controller.h"
#include "app/shared/app_context.h"

#include <QApplication>
#include <QEvent>

namespace {

class PaletteWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on qApp sees the events of every object in the main thread, so the first test
        // keeps those sent to qApp itself; without a context the change is dropped.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange &&
            AppContext::exists()) {
            if (auto* system = registry().tryFind<SystemController>()) {
                system->onPlatformBrightnessChanged(paletteIsDark());
            }
        }
        // False lets the event go on to its normal handling; true would swallow it.
        return false;
    }
};

}  // namespace

namespace platform_brightness {

void installListener(QObject* owner) {
    if (qApp != nullptr) {
        qApp->installEventFilter(new PaletteWatcher(owner));
    }
}

}  // namespace platform_brightness
