#pragma once

// The main of a benchmark program that shows the app's pages: a test process with a data home of
// its own and the catalogue in English, then the benchmarks. Each scene pins the device's locale
// ("en-US") for itself.

#include "app/l10n/app_locale.h"
#include "tests/support/test_env.h"

#include "l10n.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace bench_main {

// `atEnd` runs before the process ends: what must not outlive it (a child process) ends there.
inline int runAppBenchmarks(int argc, char** argv, const std::function<void()>& atEnd = {}) {
    testing_support::prepareTestProcess();
    testing_support::TempDataHome dataHome;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("diz.irozari"));
    QApplication::setApplicationName(QStringLiteral("Zent"));
    S::load(AppLocale::fromSubtags(QStringLiteral("en")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd) {
        atEnd();
    }
    std::_Exit(0);  // the rigs and their services are left to the end of the process
}

}  // namespace bench_main
