#pragma once

#include "app/shared/observable.h"
#include "app/theme/fixed_colours.h"

#include <QColor>

class QWidget;

// The shell's helpers that look at the window.
namespace misc {

// Set by getDeviceType: true for a phone-sized window. Nothing reads it on the desktop.
Observable<bool>& isMobile();

// White, for text on dark backgrounds.
inline const QColor primary_dark_text = fixed_colours::kOnColour;

// 1 when the shortest side of the window is below 600 logical pixels, else 2; sets isMobile.
// The window is the one `context` is built in, or the main window without a context.
int getDeviceType(const QWidget* context = nullptr);

}  // namespace misc
