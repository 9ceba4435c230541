/*
 * Keeps the window size it is created with and derives every scale from that copy, so a resized
 * window needs a new adapter.
 */
#include "app/theme/screen_adapter.h"

#include "app/theme/theme_default.h"

#include <algorithm>

ScreenAdapter ScreenAdapter::of(const QWidget* context) {
    return ScreenAdapter(theme_default::windowSizeOf(context));
}

double ScreenAdapter::scaleHeight() const {
    return std::max(window_.height(), kMinHeight) / kDesignHeight;
}

double ScreenAdapter::scaleText() const {
    return std::min(scaleWidth(), scaleHeight());
}
