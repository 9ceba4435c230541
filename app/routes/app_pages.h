#pragma once

#include "app/routes/router.h"

#include <vector>

// The application's named routes; the first entry ("/splash") is the initial route.
class AppPages {
public:
    static const std::vector<RouteEntry>& routes();
};
