#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// Queries answered by the native side of the application.
class NativeUtil {
public:
    // The native flavour channel and its one method.
    static constexpr const char* kChannel = "app.zent.native/flavor";
    static constexpr const char* kGetFlavor = "getFlavor";

    // The build flavour's name, or nothing: the desktop host has no handler for the channel,
    // so there it always prints its error line and answers nothing. Never throws.
    static QCoro::Task<std::optional<QString>> getFlavor();
};
