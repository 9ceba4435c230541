#pragma once

#include <chrono>

class QObject;

// The start-up allocates and frees much (style sheets parsed, pictures decoded, the schema's
// descriptors built, the service's first answers), and glibc keeps the freed pages of its heaps
// for later use. Once the start-up has settled they are handed back to the system.
namespace heap_trim {

// How long after the window's contents are built the start-up counts as settled: its calls are
// answered within about a second; the rest is room for a slow machine.
inline constexpr std::chrono::milliseconds kSettle{10000};

// Hands the free pages of every heap back to the system (glibc's malloc_trim; nothing where the
// C library has no such call).
void releaseFreePages();

// Calls releaseFreePages once, kSettle from now on the context's clock, unless context has ended.
void releaseOnceSettled(QObject* context);

}  // namespace heap_trim
