#pragma once

// The start-up benchmark's "home-data" mark (app/main/bench_marks.h): the first paint of the home
// page once it holds the service's tunnel status, user and node configuration.
namespace bench_marks {

// Installs the mark when any mark is asked for.
void installHomeDataMark();

}  // namespace bench_marks
