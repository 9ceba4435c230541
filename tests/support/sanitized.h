#pragma once

// The sanitizer tree (AddressSanitizer, with UndefinedBehaviorSanitizer) runs the code several
// times slower and keeps freed memory in quarantine. A test whose own time budget bounds how much
// work it gets through (the cycles of a stress loop, packing the whole build) widens that budget
// by kSlowdown there, so it gets through the same work; what the test checks never scales.

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
inline constexpr int kSlowdown = kSanitized ? 5 : 1;

}  // namespace testing_support
