#pragma once

#include <functional>

// Work that may block for long: name look-ups, loading and running the installer library. It runs
// on threads of its own, never on Qt's global thread pool, which Qt's raster painting splits its
// large fills and image conversions over while the GUI thread waits: a look-up stuck on a slow
// name server there would hold up a paint (the program keeps that pool at one thread).
namespace blocking_work {

// Runs fn on one of the blocking-work threads, now or as soon as one is free.
void start(std::function<void()> fn);

}  // namespace blocking_work
