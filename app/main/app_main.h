#pragma once

#include "engine/engine_host.h"

#include <qcoro/qcorotask.h>

class MyApp;

// The start-up of the application library, from the host's call of the entry until the user
// interface stands.
namespace main_app {

// The start-up steps; runs under the guard for uncaught asynchronous errors.
QCoro::Task<> _main(engine::EngineHost* host);

// The application root, once the start-up built it.
MyApp* root();

}  // namespace main_app
