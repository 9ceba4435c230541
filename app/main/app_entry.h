#pragma once

#include "app/shared/clock.h"

#include <memory>

namespace app_entry {

// The clock of the context that the next call of the entry makes; the system clock when none is
// given (the host never gives one). A test hands in the clock it drives before it starts the
// library, so the start-up's own pauses run on that clock from the first one on.
void setClockOfNextStart(std::unique_ptr<Clock> clock);

}  // namespace app_entry
