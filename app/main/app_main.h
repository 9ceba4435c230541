#pragma once

#include "engine/engine_host.h"

#include <qcoro/qcorotask.h>

// The start-up of the application library, from the host's call of the entry until the user
// interface stands.
namespace main_app {

// The start-up steps; runs under the guard for uncaught asynchronous errors. Steps 1 to 8 run
// here; steps 9 to 13 are the application body's (app/main/app_build.h), loaded after the
// window's first paint.
QCoro::Task<> _main(engine::EngineHost* host);

}  // namespace main_app
