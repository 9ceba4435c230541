/*
 * Gives freed heap pages back to the system, at once or after a single delay, under glibc.
 */
#include "app/shared/heap_trim.h"

#include "app/shared/app_context.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap_trim {

void releaseFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseOnceSettled(QObject* context) {
    appSingleShot(kSettle, context, &releaseFreePages);
}

}  // namespace heap_trim
