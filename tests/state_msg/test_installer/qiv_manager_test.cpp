// The test stand-in of the installer library: RunInstall answers true and counts its calls,
// which the tests read through qivTestInstallCount.
namespace {
int g_runs = 0;
}

extern "C" {
__attribute__((visibility("default"))) bool RunInstall() {
    ++g_runs;
    return true;
}

__attribute__((visibility("default"))) int qivTestInstallCount() {
    return g_runs;
}
}
