#pragma once

class MyApp;

// Steps 9 to 13 of the start-up: the application body's entry (body_library::kBuildSymbol),
// which app.so calls after the window's first paint, and the root it builds.
namespace main_app {

// The application root, once the start-up built it.
MyApp* root();

}  // namespace main_app
