// zent-devservice: the stand-in local service for demos. It serves the whole API with in-memory
// demo data over TLS on a loopback port, generates its test PKI into <data>/certs/ on first start
// and announces its port in <data>/assets/rt/socks/f, the way the real service does.
#include "tools/devservice/checkout_page.h"
#include "tools/devservice/dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include <pthread.h>

// Runs in one pass: block the signals, read and check the options, load the PKI, build the state,
// start the optional checkout page, add the optional account and package, then listen and wait.
// Exit code 2 means a bad option or setting, 1 a failure while starting up, 0 a stop by signal. No
// Qt event loop is run; the main thread sleeps in sigwait.
int main(int argc, char** argv) {
    // SIGINT and SIGTERM are taken by sigwait below; every thread started from here on
    // inherits the blocked mask, so none of gRPC's threads is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This has to stay ahead of everything that may start a thread: a thread created earlier would
    // keep the signals unblocked, and one delivered there would end the process without the
    // orderly stop at the bottom.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zent-devservice"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in local service for the Zent client"));
    parser.addHelpOption();
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("The service's data folder (default: ZENT_SERVICE_DATA, else "
                       "/var/lib/zent/data)."),
        QStringLiteral("dir"));
    const QCommandLineOption delayOption(
        QStringLiteral("tunnel-delay"),
        QStringLiteral("Milliseconds the tunnel takes to come up (default 1000)."),
        QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption downloadStepOption(
        QStringLiteral("download-step"),
        QStringLiteral("Milliseconds between two progress items of a download, ten in all "
                       "(default 200)."),
        QStringLiteral("ms"), QStringLiteral("200"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Do not print a line per call."));
    const QCommandLineOption paidOption(
        QStringLiteral("paid"), QStringLiteral("Start with a paid account instead of a guest."));
    const QCommandLineOption noPasswordOption(
        QStringLiteral("paid-without-password"),
        QStringLiteral("With --paid: the paid account has no password yet, so the client reminds "
                       "it to set one."));
    const QCommandLineOption offerOption(
        QStringLiteral("offer-update"),
        QStringLiteral("Publish a version newer than the installed one, so the client offers an "
                       "update."));
    const QCommandLineOption demoAccountOption(
        QStringLiteral("demo-account"),
        QStringLiteral("Add a signed-out account with this e-mail address to sign in to; its "
                       "password is read from ZENT_DEMO_PASSWORD (8 to 16 characters)."),
        QStringLiteral("email"));
    // A count of made-up items after the demo's own.
    const auto countOption = [&parser](const char* name, const char* what) {
        // The option is added to the parser right here, so the count options are missing from the
        // addOption calls further down. The default "0" means no made-up items, since a count
        // takes effect only above the demo's own number.
        QCommandLineOption option(QString::fromLatin1(name), QString::fromUtf8(what),
                                  QStringLiteral("n"), QStringLiteral("0"));
        parser.addOption(option);
        return option;
    };
    const QCommandLineOption zonesOption = countOption(
        "zones",
        "Serve this many zones: the demo's own, then made-up ones (default: the demo's 7).");
    const QCommandLineOption productsOption = countOption(
        "products",
        "Sell this many plans: the demo's own, then made-up ones (default: the demo's 6).");
    const QCommandLineOption devicesOption =
        countOption("devices",
                    "Bind this many devices to the first start's account: this computer, then "
                    "made-up ones (default: 1).");
    const QCommandLineOption notificationsOption =
        countOption("notifications",
                    "Send this many notifications: the demo's own, then made-up inbox ones "
                    "(default: the demo's 3).");
    const QCommandLineOption vouchersOption = countOption(
        "vouchers", "Give the first start's account this many vouchers (default: none).");
    const QCommandLineOption ordersOption = countOption(
        "orders", "Give the first start's account this many paid orders (default: none).");
    const QCommandLineOption checkoutOption(
        QStringLiteral("checkout-page"),
        QStringLiteral("Serve a demo checkout page on 127.0.0.1 (its address is written to "
                       "<data>/checkout-host); orders are paid only by its button."));
    parser.addOption(checkoutOption);
    const QCommandLineOption updatePackageOption(
        QStringLiteral("update-package"),
        QStringLiteral("Publish version 1.1.0 with this file (a .deb of at most 1 GiB) as its "
                       "package: the client's update downloads and installs it."),
        QStringLiteral("file"));
    parser.addOption(updatePackageOption);
    parser.addOption(paidOption);
    parser.addOption(noPasswordOption);
    parser.addOption(demoAccountOption);
    parser.addOption(offerOption);
    parser.addOption(dataOption);
    parser.addOption(delayOption);
    parser.addOption(downloadStepOption);
    parser.addOption(quietOption);
    // For --help, an unknown option or a missing value, process prints its text and exits the
    // program itself, so the code below sees only well-formed options.
    parser.process(app);

    QString dataDir = parser.value(dataOption);
    // An explicit --data wins over the environment, and the built-in path is used only when the
    // variable is not set at all.
    if (dataDir.isEmpty()) {
        dataDir = qEnvironmentVariable("ZENT_SERVICE_DATA", QStringLiteral("/var/lib/zent/data"));
    }
    // Made absolute once, so the certificates, the checkout-host file and the port file all land
    // under the same folder and the printed port file path is a full one.
    dataDir = QDir(dataDir).absolutePath();
    bool delayOk = false;
    const int tunnelDelay = parser.value(delayOption).toInt(&delayOk);
    // toInt yields 0 for text that is no number, and 0 is a valid delay, so only the flag tells
    // "abc" from "0".
    if (!delayOk || tunnelDelay < 0) {
        std::fprintf(stderr, "zent-devservice: --tunnel-delay wants milliseconds\n");
        return 2;
    }

    bool stepOk = false;
    const int downloadStep = parser.value(downloadStepOption).toInt(&stepOk);
    if (!stepOk || downloadStep < 0) {
        std::fprintf(stderr, "zent-devservice: --download-step wants milliseconds\n");
        return 2;
    }

    // A count of made-up items; -1 for a bad one (told on stderr).
    const auto count = [&parser](const QCommandLineOption& option) {
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!ok || n < 0 || n > 100000) {
            std::fprintf(stderr, "zent-devservice: --%s wants a count from 0 to 100000\n",
                         qPrintable(option.names().first()));
            return -1;
        }
        return n;
    };
    // All six are read before any result is tested, so a single run reports every bad count
    // instead of stopping at the first.
    const int zones = count(zonesOption);
    const int products = count(productsOption);
    const int devices = count(devicesOption);
    const int notifications = count(notificationsOption);
    const int vouchers = count(vouchersOption);
    const int orders = count(ordersOption);
    if (zones < 0 || products < 0 || devices < 0 || notifications < 0 || vouchers < 0 ||
        orders < 0) {
        return 2;
    }

    devservice::pki::Pki pki;
    try {
        // A load or creation failure arrives as an exception; it ends the program here, before any
        // port is opened.
        pki = devservice::pki::loadOrCreate(QDir(dataDir).filePath(QStringLiteral("certs")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zent-devservice: %s\n", e.what());
        return 1;
    }

    devservice::Timing timing;
    timing.tunnelStartMs = tunnelDelay;
    timing.downloadStepMs = downloadStep;
    // The braces fill the first three members by position: data folder, timing, paid. Reordering
    // them in the struct would break this line, while the named assignments below do not depend on
    // order.
    devservice::DevServiceState::Options options{dataDir, timing, parser.isSet(paidOption)};
    options.offerUpdate = parser.isSet(offerOption);
    options.keepPackages = true;
    options.zones = zones;
    options.products = products;
    options.devices = devices;
    options.notifications = notifications;
    options.vouchers = vouchers;
    options.orders = orders;
    options.paidWithoutPassword = parser.isSet(noPasswordOption);
    options.payOnCheckout = parser.isSet(checkoutOption);
    // Held by shared_ptr because the checkout page and the gRPC server work on the same state, so
    // an order paid on the page is one the API knows about.
    auto state = std::make_shared<devservice::DevServiceState>(options);
    std::unique_ptr<devservice::CheckoutPage> checkoutPage;
    if (options.payOnCheckout) {
        checkoutPage = std::make_unique<devservice::CheckoutPage>(state);
        QString error;
        QSaveFile hostFile(QDir(dataDir).filePath(QStringLiteral("checkout-host")));
        // The steps run left to right and stop at the first failure, so the address is asked for
        // only after the page has started, and checkout-host is replaced only by the commit. Port
        // 0 is passed to the page. When start left no error text, the message comes from the file.
        if (!checkoutPage->start(0, &error) || !hostFile.open(QIODevice::WriteOnly) ||
            hostFile.write(checkoutPage->base().toUtf8() + '\n') < 0 || !hostFile.commit()) {
            std::fprintf(stderr, "zent-devservice: %s\n",
                         qPrintable(error.isEmpty() ? hostFile.errorString() : error));
            return 1;
        }
        std::printf("zent-devservice: checkout page at %s\n", qPrintable(checkoutPage->base()));
    }
    if (parser.isSet(demoAccountOption)) {
        // The password is a setting, never a built-in value; only its digest is kept.
        const QString password = qEnvironmentVariable("ZENT_DEMO_PASSWORD");
        // An unset variable reads as an empty string and is refused here too. Both ends are
        // included: 7 characters end with code 2, 8 and 16 go through, 17 do not.
        if (password.size() < 8 || password.size() > 16) {
            std::fprintf(stderr,
                         "zent-devservice: --demo-account wants ZENT_DEMO_PASSWORD of 8 "
                         "to 16 characters\n");
            return 2;
        }
        vuraze::types::User demo;
        demo.set_email(parser.value(demoAccountOption).toStdString());
        demo.set_state(vuraze::types::ENABLE);
        demo.set_product_level(vuraze::types::COMBO_A);
        demo.set_max_online_devices(3);
        // A phone already bound to the account, so its devices page lists one to unbind.
        vuraze::types::AppInfo::Dev phone;
        phone.set_id("demo-phone-0001");
        phone.set_name("Demo Phone");
        phone.mutable_android()->set_version("14");
        phone.mutable_android()->set_model("Demo 7");
        // The digest is SHA-1 over the UTF-8 bytes of the password, written as 40 lower-case hex
        // digits. The list in braces holds the devices bound from the beginning, here just the
        // phone.
        state->addAccount(
            demo,
            QString::fromLatin1(
                QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex()),
            {phone});
    }
    if (parser.isSet(updatePackageOption)) {
        const QString file = parser.value(updatePackageOption);
        QFile package(file);
        // isFile comes first because a folder also has a path and a size. The limit is 1 << 30 =
        // 1,073,741,824 bytes, and a file of exactly that size is accepted. It matters because
        // readAll below takes the whole package into memory.
        if (!QFileInfo(file).isFile() || QFileInfo(file).size() > (1LL << 30) ||
            !package.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr,
                         "zent-devservice: --update-package wants a readable file of at "
                         "most 1 GiB\n");
            return 2;
        }
        state->offerPackage(package.readAll());
    }
    auto control = std::make_shared<devservice::CallControl>();
    // With --quiet no log callback is set at all. Otherwise the flush after each line makes calls
    // show up at once even when stdout is a pipe or a file, where output is buffered in blocks.
    if (!parser.isSet(quietOption)) {
        // Method names and outcomes only: requests carry passwords and payment details.
        control->setLog([](const std::string& line) {
            std::printf("call %s\n", line.c_str());
            std::fflush(stdout);
        });
    }

    // Positional again: state, control, the server's identity, the root that client certificates
    // must lead to, and port 0 for any free port. The same PKI supplies both the server's
    // certificate and that root.
    devservice::DevServer server({state, control, pki.server, pki.root.certPem, 0});
    QString error;
    // The order matters: port() is 0 until start succeeds, and a client that finds the new port
    // file can connect straight away because the server is already listening. If writing the file
    // fails, the return destroys the server, and its destructor stops it.
    if (!server.start(&error) || !devservice::writePortFile(dataDir, server.port(), &error)) {
        std::fprintf(stderr, "zent-devservice: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("zent-devservice listening on 127.0.0.1:%d (port file %s)\n", server.port(),
                qPrintable(devservice::portFilePath(dataDir)));
    // Whoever launched the service may wait for this line on a pipe, so it must not sit in the
    // buffer while the thread sleeps below.
    std::fflush(stdout);

    int received = 0;
    // A signal that arrived during startup has stayed pending because of the mask, so it is picked
    // up here immediately and the service still stops in order.
    sigwait(&stopSignals, &received);
    // The API stops first, ending its open streams and held calls, and the checkout page goes
    // after it. Both are down before the final line is printed.
    server.stop();
    checkoutPage.reset();
    std::printf("zent-devservice stopped\n");
    return 0;
}
