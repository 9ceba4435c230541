/*
 * Resolves paths, hosts and contact details at call time, mostly from environment variables with
 * built-in defaults. Nothing is cached here, so a variable changed while the process runs shows in
 * the next call. The defaults for the bundles and the service program build on programDir(), so
 * they depend on whether the application object exists yet.
 */
#include "app/shared/consts.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

namespace settings {
namespace {
// A variable set to an empty string counts as unset, so it cannot blank out a default.
QString env(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}
QString besideProgram(const QString& relative) {
    return QDir(programDir()).filePath(relative);
}
}  // namespace

QString programDir() {
    // applicationDirPath() needs the application object; until there is one, the working directory
    // stands in.
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QDir::currentPath();
}

QString serviceDataDir() {
    return env("ZENT_SERVICE_DATA", QStringLiteral("/var/lib/zent/data"));
}

QString portFilePath() {
    // With ZENT_SERVICE_DATA=/tmp/d this gives /tmp/d/assets/rt/socks/f.
    return QDir(serviceDataDir()).filePath(QStringLiteral("assets/rt/socks/f"));
}

QString clientBundlePath() {
    return env("ZENT_CLIENT_P12", besideProgram(QStringLiteral("data/certs/client.p12")));
}

QString rootBundlePath() {
    return env("ZENT_ROOT_P12", besideProgram(QStringLiteral("data/certs/root.p12")));
}

QString serviceProgram() {
    return env("ZENT_SERVICE_PROGRAM", besideProgram(QStringLiteral("zent-service")));
}

QString serviceManager() {
    // No default here: when unset, the caller gets an empty string.
    return qEnvironmentVariable("ZENT_SERVICE_MANAGER");
}

QString checkoutHost() {
    return env("ZENT_CHECKOUT_HOST", QStringLiteral("https://pay.zent.example"));
}

QString nettestStartHost() {
    return env("ZENT_NETTEST_START_HOST", QStringLiteral("www.google.com"));
}

QString nettestFailureHost() {
    return env("ZENT_NETTEST_FAILURE_HOST", QStringLiteral("www.bing.com"));
}

QString supportUrl() {
    return env("ZENT_SUPPORT_URL", QStringLiteral("https://t.me/zent_support"));
}

QString supportEmail() {
    return env("ZENT_SUPPORT_EMAIL", QStringLiteral("support@zent.example"));
}

QString benchMarks() {
    return qEnvironmentVariable("ZENT_BENCH_MARKS");
}

}  // namespace settings
