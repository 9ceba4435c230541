#pragma once

#include <functional>

class QWidget;

// The hold on the first frame: the window shows no content until the splash page releases it.
namespace first_frame {

// Holds the first frame; onRelease runs once, at the release.
void hold(std::function<void()> onRelease);
// Releases the hold (nothing when none is held).
void release();
bool held();

// The longest wait for the first paint of a window that was shown (one the window manager does
// not map is never painted; the work waiting for it goes on all the same).
inline constexpr int kPaintWaitMs = 250;

// Runs then once the window holding view has painted its first frame (a turn of the event loop
// after that paint, so the frame reaches the screen first); one turn after this call when the
// window is not shown by then (nothing paints it before it is shown); at the latest kPaintWaitMs
// after that turn. Requests queued before this call (the window manager's show) run first.
// Nothing runs when view is gone before.
void afterFirstPaint(QWidget* view, std::function<void()> then);

}  // namespace first_frame
