/*
 * Keeps the build counter, which begins at 0, in the current AppContext's state.
 */
#include "app/main/root_builds.h"

#include "app/shared/app_context.h"

namespace root_builds {

Observable<int>& count() {
    struct Builds {
        Observable<int> count{0};
    };
    return AppContext::current().state<Builds>().count;
}

}  // namespace root_builds
