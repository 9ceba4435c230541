/*
 * Prints the "home-data" mark at the first paint that is both inside the home page and late enough
 * for its data to be there. The two conditions are tested afresh on each paint.
 */
#include "app/main/home_data_mark.h"

#include "app/main/bench_marks.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/home.h"
#include "app/shared/app_context.h"

namespace bench_marks {
namespace {

bool homeHoldsData() {
    const ControllerRegistry& r = registry();
    const auto* home = r.tryFind<HomeController>();
    const auto* users = r.tryFind<UserController>();
    const auto* nodes = r.tryFind<NodeController>();
    // The null tests come first because paints can arrive before the controllers are registered.
    return home != nullptr && users != nullptr && nodes != nullptr && home->statusCount() > 0 &&
           users->hasUser.get() && nodes->nodeModel.nodeConf.get().zones_size() > 0;
}

bool insideHome(QObject* object) {
    // Starts at the object itself and climbs, so a child widget's paint counts as the page's.
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        if (qobject_cast<HomeView*>(o) != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace

void installHomeDataMark() {
    if (!asked()) {
        return;
    }
    watchPaints([](QObject* watched) {
        if (!insideHome(watched) || !homeHoldsData()) {
            // False keeps the watch installed for the next paint.
            return false;
        }
        mark("home-data");
        return true;
    });
}

}  // namespace bench_marks
