#pragma once

#include "app/shared/observable.h"

namespace root_builds {

// The builds of the root after the first in this context: a theme or language change. Screens
// that start work on every build of their state follow it; the root counts, they listen, and
// neither needs the other.
Observable<int>& count();

}  // namespace root_builds
