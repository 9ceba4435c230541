#pragma once

#include <QString>

// The system's settings. Each is read from the environment when asked, so a test can change
// one for itself; every default stands here and nowhere else.
namespace settings {

// The local service's data folder; the port file lies below it.
QString serviceDataDir();      // ZENT_SERVICE_DATA, default /var/lib/zent/data
QString portFilePath();        // <serviceDataDir>/assets/rt/socks/f
QString clientBundlePath();    // ZENT_CLIENT_P12, default data/certs/client.p12 beside the program
QString rootBundlePath();      // ZENT_ROOT_P12, default data/certs/root.p12 beside the program
QString serviceProgram();      // ZENT_SERVICE_PROGRAM, default zent-service beside the program
QString serviceManager();      // ZENT_SERVICE_MANAGER: "systemd", "process" or empty (decide)
QString checkoutHost();        // ZENT_CHECKOUT_HOST
QString nettestStartHost();    // ZENT_NETTEST_START_HOST: resolved before every tunnel start
QString nettestFailureHost();  // ZENT_NETTEST_FAILURE_HOST: resolved when a node selection failed
QString supportUrl();          // ZENT_SUPPORT_URL: the support messenger link
QString supportEmail();        // ZENT_SUPPORT_EMAIL: the customer-service mailbox
QString benchMarks();          // ZENT_BENCH_MARKS: the start-up benchmark's marks (empty: off)

// The folder of the running program (the host's; the app library runs in it too).
QString programDir();

}  // namespace settings
