#pragma once

#include <functional>

// The hold on the first frame: the window shows no content until the splash page releases it.
namespace first_frame {

// Holds the first frame; onRelease runs once, at the release.
void hold(std::function<void()> onRelease);
// Releases the hold (nothing when none is held).
void release();
bool held();

}  // namespace first_frame
