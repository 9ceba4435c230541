#pragma once

class QObject;

// The app's one listener for the platform's light or dark mode: each change reaches the
// registered SystemController, which alone decides what the screens show.
namespace platform_brightness {

// Installs the listener on the application for the life of owner.
void installListener(QObject* owner);

}  // namespace platform_brightness
