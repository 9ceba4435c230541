// The home page against the fixture service: the start press and its gates, presses in every
// tunnel state, no network, the status display by state, the restart after a zone change, the
// remaining days, the tiles, the no-network handling and the "connected" notification.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/home.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/selector.h"
#include "app/pages/views/widgets/fading_label.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/start_button.h"
#include "app/pages/views/widgets/voucher_button.h"
#include "app/pages/views/widgets/zone_row.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/toasts.h"
#include "app/theme/theme_default.h"
#include "tests/connection/connection_scene.h"
#include "tests/support/cards.h"

#include "l10n.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <utility>

using namespace connection_test;
using namespace connection_widgets;
using testing_support::runTask;
using testing_support::turn;
using testing_support::waitUntil;

Q_DECLARE_METATYPE(api::State)
Q_DECLARE_METATYPE(api::TunnelStatus)

namespace {
const QColor kRed(0xED, 0x6C, 0x62), kAmber(0xFF, 0xAC, 0x47), kGreen(0xBB, 0xF1, 0x63);

// The home page in a window of the desktop's size, with the zone picker beside it when asked.
struct Page {
    QWidget window;
    HomeView* home = nullptr;
    SelectorView* selector = nullptr;
    explicit Page(bool withSelector = false) {
        window.resize(1100, 620);
        auto* row = new QHBoxLayout(&window);
        if (withSelector) {
            selector = new SelectorView(&window);
            row->addWidget(selector, 1);
        }
        home = new HomeView(&window);
        row->addWidget(home, 1);
        toast::ToastOverlay::install(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            throw std::runtime_error("the window was not shown");
        }
    }
    template <class T>
    T* find(const QString& name) const {
        return window.findChild<T*>(name);
    }
    void clickStart() { QTest::mouseClick(home->startButton(), Qt::LeftButton); }
};

// The calls of these methods, in order.
QStringList callsOf(const Scene& scene, const QStringList& methods) {
    QStringList out;
    for (const QString& call : scene.service.calls()) {
        if (methods.contains(call)) {
            out << call;
        }
    }
    return out;
}

qint64 days(int n) {
    return qint64(n) * 86400;
}

// Starts the mirrors and the node configuration, signs a user in when given.
void arrange(Scene& scene, std::optional<types::User> account) {
    scene.startMirrors();
    scene.followNodeConf();
    if (account) {
        scene.signIn(*account);
    } else {
        scene.service.state().setCurrentUser(QString());  // the service starts with a guest
        if (!waitUntil([&] { return scene.users.user.get().user_id().empty(); })) {
            throw std::runtime_error("the user did not go");
        }
    }
}

// The account's own voucher refresh, 2 s after its first user, comes first (on a clock that
// drives the app's timers, moved from the sign-in).
void passVoucherRefresh(Scene& scene) {
    auto& vouchers = controller<VoucherController>();
    scene.clock.advance(2000);
    QVERIFY(waitUntil([&] { return vouchers.refreshCount >= 1 && !vouchers.isRefreshing.get(); }));
}

// The calls a new home page makes for itself are done: what follows is the test's.
void settle(Scene& scene) {
    QVERIFY(waitUntil([&] { return scene.service.callCount(QStringLiteral("GetUser")) >= 2; }));
    QTest::qWait(50);
    scene.service.clearCalls();
}

// A subscriber's home page on a clock the test drives, the account's first voucher refresh
// behind it.
struct VoucherScene {
    Scene scene;
    bool arranged = [this] {
        scene.clock.drivePauses();
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        return true;
    }();
    VoucherController& vouchers = controller<VoucherController>();
    Page page;
    VoucherScene() { passVoucherRefresh(scene); }
    // Offers vouchers (unclaimed; unclaimed or usable) and waits until the button shows.
    bool offer(int unclaimed, int unclaimedOrUsable) {
        vouchers.unclaimedCount.set(unclaimed);
        vouchers.unclaimedOrUsableCount.set(unclaimedOrUsable);
        return waitUntil([&] { return page.home->voucherButton()->isVisible(); });
    }
};
}  // namespace

class HomeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }
    void cleanup() { closeCards(); }

    // The press of a paid user with time left: two GetUser, then the busy flag with the
    // network probe and StartTunnel; the line keeps "Tap to Connect" until the service reports.
    // The same press from the keyboard: Tab reaches the button, Space presses it.
    void startPress_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Tab, then Space") << true;
    }
    void startPress() {
        QFETCH(bool, keyboard);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(30)));
        Page page;
        settle(scene);
        scene.service.hold(QStringLiteral("StartTunnel"));
        RaiseCounter busy(scene.users.connectBusy);
        if (keyboard) {
            for (int i = 0; i < 20 && QApplication::focusWidget() != page.home->startButton();
                 ++i) {
                QTest::keyClick(&page.window, Qt::Key_Tab);
            }
            QCOMPARE(QApplication::focusWidget(), page.home->startButton());
            QTest::keyClick(page.home->startButton(), Qt::Key_Space);
        } else {
            page.clickStart();
        }
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StartTunnel")) == 1; }));
        QCOMPARE(callsOf(scene, {"GetUser", "StartTunnel"}),
                 (QStringList{"GetUser", "GetUser", "StartTunnel"}));
        QCOMPARE(busy.raised, 1);
        QCOMPARE(scene.users.connectBusy.get(), true);
        QCOMPARE(scene.dns.table->asked.count(settings::nettestStartHost()), 1);
        QCOMPARE(page.home->statusLine()->text(), QStringLiteral("Tap to Connect"));
        scene.service.release(QStringLiteral("StartTunnel"));
        QVERIFY(waitUntil([&] { return page.home->statusLine()->text() == "Connected"; }));
        QCOMPARE(scene.users.connectBusy.get(), false);
        QCOMPARE(page.home->startButton()->ring(), kGreen);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 1);
    }

    // Who may start: without a user the sign-in page, a free, guest or expired user the VIP
    // page; nothing is sent and the busy flag never goes up.
    void startPressGates_data() {
        QTest::addColumn<int>("level");  // -1: no user
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<api::State>("state");
        QTest::addColumn<int>("page");
        QTest::newRow("no user") << -1 << qint64(0) << false << api::STOPPED
                                 << int(PageIndex::account);
        QTest::newRow("free") << int(types::COMBO_A) << days(30) << false << api::STOPPED
                              << int(PageIndex::vip);
        QTest::newRow("guest") << int(types::COMBO_A) << days(30) << true << api::STOPPED
                               << int(PageIndex::vip);
        QTest::newRow("paid, ends this second")
            << int(types::COMBO_C) << qint64(0) << false << api::STOPPED << int(PageIndex::vip);
        QTest::newRow("free while running")
            << int(types::COMBO_A) << days(30) << false << api::RUNNING << int(PageIndex::vip);
    }
    void startPressGates() {
        QFETCH(int, level);
        QFETCH(qint64, expiresIn);
        QFETCH(bool, guest);
        QFETCH(api::State, state);
        QFETCH(int, page);
        Scene scene;
        std::optional<types::User> account;
        if (level >= 0) {
            account = user(types::ProductLevel(level), scene.clock.wallSeconds() + expiresIn);
            if (guest) {
                account->set_state(types::INITED);
            }
        }
        arrange(scene, account);
        scene.setTunnel(status(state, state == api::RUNNING ? QStringLiteral("jp-tyo-01") : ""));
        Page shown;
        settle(scene);
        RaiseCounter busy(scene.users.connectBusy);
        shown.clickStart();
        QVERIFY(waitUntil([&] { return scene.home.pageIndex.get() == page; }));
        QTest::qWait(100);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetUser")), 2);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), 0);
        QCOMPARE(busy.raised, 0);
    }

    // A paid user's press in each state of the tunnel.
    void pressByState_data() {
        QTest::addColumn<api::State>("state");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("request");
        QTest::newRow("starting") << api::STARTING << ""
                                  << "";
        QTest::newRow("stopping") << api::STOPPING << ""
                                  << "";
        QTest::newRow("running") << api::RUNNING << "jp-tyo-01"
                                 << "StopTunnel";
        QTest::newRow("running without node") << api::RUNNING << ""
                                              << "StopTunnel";
    }
    void pressByState() {
        QFETCH(api::State, state);
        QFETCH(QString, node);
        QFETCH(QString, request);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        scene.setTunnel(status(state, node));
        Page page;
        scene.home.reconnectPending.set(false);
        settle(scene);
        RaiseCounter busy(scene.users.connectBusy);
        page.clickStart();
        QVERIFY(waitUntil([&] { return scene.service.callCount(QStringLiteral("GetUser")) == 2; }));
        QTest::qWait(150);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), request.isEmpty() ? 0 : 1);
        QCOMPARE(busy.raised, request.isEmpty() ? 0 : 1);
        QVERIFY(waitUntil([&] { return !scene.users.connectBusy.get(); }));
    }

    void pressWithoutNetwork() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        Page page;
        scene.setNetwork(false);
        page.clickStart();
        QVERIFY(waitUntil([&] {
            auto* t = qobject_cast<QLabel*>(toast::ToastOverlay::current()->textToast());
            return t != nullptr &&
                   t->text() == "No network available, please check the network settings.";
        }));
        QVERIFY(waitUntil([&] { return !scene.users.connectBusy.get(); }));
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
        QCOMPARE(page.home->statusLine()->text(), QStringLiteral("Tap to Connect"));
    }

    // What the button and its line show for each status, as streamed by the service. An
    // unlisted state number reads as STOPPED.
    void statusDisplay_data() {
        QTest::addColumn<api::TunnelStatus>("shown");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QColor>("ring");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fading");
        api::TunnelStatus unlisted;
        unlisted.ParseFromString(std::string("\x08\x07\x12\x03\x0a\x01n", 7));
        QTest::newRow("stopped") << status(api::STOPPED) << "assets/connect_stop_light.webp" << kRed
                                 << "Tap to Connect" << false;
        QTest::newRow("starting") << status(api::STARTING) << "assets/connect_connecting_light.webp"
                                  << kAmber << "Starting" << true;
        QTest::newRow("running, no node")
            << status(api::RUNNING, {}, api::Failure) << "assets/connect_connecting_light.webp"
            << kAmber << "Connecting" << true;
        QTest::newRow("running, node")
            << status(api::RUNNING, "jp-tyo-01") << "assets/connect_connected_light.webp" << kGreen
            << "Connected" << false;
        QTest::newRow("stopping") << status(api::STOPPING) << "assets/connect_connecting_light.webp"
                                  << kRed << "Stopping" << true;
        QTest::newRow("unlisted state number")
            << unlisted << "assets/connect_stop_light.webp" << kRed << "Tap to Connect" << false;
    }
    void statusDisplay() {
        QFETCH(api::TunnelStatus, shown);
        QFETCH(QString, picture);
        QFETCH(QColor, ring);
        QFETCH(QString, text);
        QFETCH(bool, fading);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        scene.setTunnel(status(api::STOPPING, QStringLiteral("x")));
        Page page;
        scene.service.push(QStringLiteral("WatchTunnelStatus"), shown);
        QVERIFY(waitUntil([&] { return page.home->startButton()->picture() == picture; }));
        QVERIFY(waitUntil([&] { return page.home->statusLine()->text() == text; }));
        QCOMPARE(page.home->startButton()->ring(), ring);
        QCOMPARE(page.home->statusLine()->fading(), fading);
        QVERIFY(page.home->startButton()->breathing());
        // The dark pictures follow the dark theme.
        controller<SystemController>().isDark.set(true);
        QVERIFY(waitUntil([&] {
            return page.home->startButton()->picture() ==
                   QString(picture).replace("_light.", "_dark.");
        }));
    }

    // A tunnel status redraws the start button and its line, and the servers tile only when the
    // node in use changes; the rest of the page, and its widgets, stay as they are.
    void statusRedrawsOnlyWhatItShows() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(30)));
        runTask(scene.assets.init());
        scene.setTunnel(status(api::STOPPED));
        Page page;
        settle(scene);
        QTest::qWait(100);
        const HomeView::Redraws before = page.home->redraws();
        QPointer<QLabel> digit = page.find<QLabel>("digit0");
        QPointer<QLabel> zoneName = page.find<QLabel>("zoneName");
        QPointer<StartButton> button = page.home->startButton();
        scene.service.push(QStringLiteral("WatchTunnelStatus"), status(api::STARTING));
        QVERIFY(waitUntil([&] { return page.home->statusLine()->text() == "Starting"; }));
        QTest::qWait(50);
        HomeView::Redraws after = page.home->redraws();
        QCOMPARE(after.all, before.all);
        QCOMPARE(after.startButton, before.startButton + 1);
        QCOMPARE(after.statusLine, before.statusLine + 1);
        QCOMPARE(after.top, before.top);
        QCOMPARE(after.serversTile, before.serversTile);
        QCOMPARE(after.routingTile, before.routingTile);
        QCOMPARE(after.voucherButton, before.voucherButton);
        // A node in use: the servers tile shows its zone.
        scene.service.push(QStringLiteral("WatchTunnelStatus"),
                           status(api::RUNNING, QStringLiteral("kr-sel-01")));
        QVERIFY(waitUntil([&] { return zoneName && zoneName->text() == "  South Korea"; }));
        QTest::qWait(50);
        const HomeView::Redraws running = page.home->redraws();
        QCOMPARE(running.all, before.all);
        QCOMPARE(running.startButton, after.startButton + 1);
        QCOMPARE(running.statusLine, after.statusLine + 1);
        QCOMPARE(running.serversTile, after.serversTile + 1);
        QCOMPARE(running.top, before.top);
        QVERIFY(!digit.isNull() && !zoneName.isNull() && !button.isNull());
        QCOMPARE(page.home->startButton(), button.data());
        QCOMPARE(page.find<QLabel>("digit0"), digit.data());
    }

    // The restart for a pending zone change belongs to an open home page: while the page is
    // closed (moving to its other place, or gone for the payment page) a stop starts nothing;
    // the next opening finds the tunnel stopped and starts it.
    void restartWaitsForAnOpenPage() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(10)));
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        Page page;
        settle(scene);
        page.home->close();
        scene.home.reconnectPending.set(true);
        scene.setTunnel(status(api::STOPPED));
        QTest::qWait(150);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 0);
        RaiseCounter busy(scene.users.connectBusy);
        page.home->open();
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StartTunnel")) == 1; }));
        QCOMPARE(busy.raised, 1);  // the opening's restart is the start button's toggle
        QVERIFY(waitUntil([&] { return scene.home.nodeActive.get() == "jp-tyo-01"; }));
        QTest::qWait(100);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 1);
    }

    // After a zone change the home page starts the tunnel again exactly once, however often
    // it is redrawn; the flag stays, so a later stop by the service leads to another start,
    // while a stop by the start button clears it.
    void restartAfterZoneChange() {
        Scene scene;
        scene.service.state().setNodeConf(scene.service.state().nodeConf());
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(10)));
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        Page page(true);
        QVERIFY(waitUntil([&] { return page.selector->rows().size() == 7; }));
        GroupItemWidget* sg = nullptr;
        for (GroupItemWidget* row : page.selector->rows()) {
            if (row->zone.id() == "sg") {
                sg = row;
            }
        }
        QVERIFY(sg != nullptr);
        scene.service.clearCalls();
        scene.service.hold(QStringLiteral("StartTunnel"));
        QTest::mouseClick(sg, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == api::STOPPED; }));
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), 1);
        QCOMPARE(scene.assets.zoneSelected.get(), QStringLiteral("sg"));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StartTunnel")) == 1; }));
        // Redraws without a new status start nothing more.
        auto& system = controller<SystemController>();
        for (int i = 0; i < 6; ++i) {
            system.isDark.set(!system.isDark.get());
            QTest::qWait(20);
        }
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 1);
        scene.service.release(QStringLiteral("StartTunnel"));
        QVERIFY(waitUntil([&] { return scene.home.nodeActive.get() == "sg-sin-01"; }));
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 1);
        QCOMPARE(scene.home.reconnectPending.get(), true);

        // A stop the service reports: started again.
        scene.service.state().stopTunnel();
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("StartTunnel")) == 2; }));
        QVERIFY(waitUntil([&] { return scene.home.nodeActive.get() == "sg-sin-01"; }));
        // A stop by the start button: the flag is cleared and the tunnel stays stopped.
        page.clickStart();
        QVERIFY(waitUntil([&] { return scene.home.vpnState.get() == api::STOPPED; }));
        QCOMPARE(scene.home.reconnectPending.get(), false);
        QTest::qWait(300);
        QCOMPARE(scene.service.callCount(QStringLiteral("StartTunnel")), 2);
    }

    void remainingDays_data() {
        QTest::addColumn<qint64>("left");  // seconds
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("1000 days") << days(1000) + 5 << "999" << false;
        QTest::newRow("105 days") << days(105) + 5 << "105" << false;
        QTest::newRow("57 days") << days(57) + 5 << "057" << false;
        QTest::newRow("5 days") << days(5) + 5 << "005" << false;
        QTest::newRow("4 days") << days(4) + 5 << "004" << true;
        QTest::newRow("an hour") << qint64(3600) << "000" << true;
    }
    void remainingDays() {
        QFETCH(qint64, left);
        QFETCH(QString, digits);
        QFETCH(bool, urgent);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + left));
        Page page;
        QVERIFY(waitUntil([&] { return page.find<QWidget>("remainingDays")->isVisible(); }));
        QVERIFY(!page.find<QWidget>("lockBanner")->isVisible());
        QString shown;
        for (int i = 0; i < 3; ++i) {
            auto* digit = page.find<QLabel>(QStringLiteral("digit%1").arg(i));
            shown += digit->text();
            const auto& colours = theme_default::colors(false);
            QCOMPARE(digit->property("fill").value<QColor>(),
                     urgent ? colours.error : colours.primary);
        }
        QCOMPARE(shown, digits);
        QCOMPARE(page.find<QLabel>("daysTitle")->text(),
                 QStringLiteral("Remaining VIP time(days)"));
    }

    // Guests, free users and users whose time is over see the lock banner; its subtitle
    // depends on whether the home page stands alone.
    void lockBanner() {
        Scene scene;
        arrange(scene, user(types::COMBO_A, 0));
        Page page;
        QVERIFY(page.find<QWidget>("lockBanner")->isVisible());
        QCOMPARE(page.find<QLabel>("bannerSubtitle")->text(),
                 QStringLiteral("Upgrade to VIP now to enjoy privileges and start high speed VPN "
                                "connection!"));
        scene.home.pageIndex.set(PageIndex::selector);
        QVERIFY(waitUntil([&] {
            return page.find<QLabel>("bannerSubtitle")->text() ==
                   "Upgrade VIP to enjoy exclusive privileges";
        }));
        QTest::mouseClick(page.find<QWidget>("buyVipButton"), Qt::LeftButton);
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::vip));
    }

    void tiles() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        runTask(scene.assets.init());
        Page page;
        // Smart Connect without a node in use.
        QCOMPARE(page.find<QLabel>("zoneName")->text(), QStringLiteral("  Select node"));
        QCOMPARE(page.find<Picture>("zoneFlag")->source(),
                 QStringLiteral("assets/fastest_server.webp"));
        QCOMPARE(page.find<QLabel>("routingName")->text(), QStringLiteral("Smart Dispatch"));
        // The zone of the node in use, its flag from the service's bundle.
        scene.setTunnel(status(api::RUNNING, QStringLiteral("kr-sel-01")));
        QVERIFY(
            waitUntil([&] { return page.find<QLabel>("zoneName")->text() == "  South Korea"; }));
        QCOMPARE(scene.assets.activeZoneId.get(), QStringLiteral("kr"));
        QVERIFY(waitUntil([&] {
            return page.find<Picture>("zoneFlag")->source().endsWith("kr.svg") &&
                   !page.find<Picture>("zoneFlag")->isNull();
        }));
        QTest::mouseClick(page.find<QWidget>("serversTile"), Qt::LeftButton);
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::selector));
        QTest::mouseClick(page.find<QWidget>("routingTile"), Qt::LeftButton);
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::tabletRouting));
    }

    // A zone whose flag names a packaged picture shows that picture on the servers tile, as its
    // row does, without asking the service; edged like every flag.
    void packagedFlagOnTheServersTile() {
        Scene scene;
        api::NodeConf conf = scene.service.state().nodeConf();
        for (types::Zone& zone : *conf.mutable_zones()) {
            if (zone.id() == "kr") {
                zone.set_flag("kr.png");
            }
        }
        scene.service.state().setNodeConf(conf);
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        runTask(scene.assets.init());
        Page page;
        auto* flag = page.find<Picture>("zoneFlag");
        QVERIFY(!flag->edge().isValid());  // the fastest-server picture is no flag
        scene.service.clearCalls();
        scene.setTunnel(status(api::RUNNING, QStringLiteral("kr-sel-01")));
        QVERIFY(waitUntil([&] { return flag->source() == "assets/flag/kr.png"; }));
        QVERIFY(!flag->isNull());
        QCOMPARE(flag->edge(), theme_default::colors(false).divider);
        for (const auto& asked :
             scene.service.requests<api::GetAssetsFile_Request>(QStringLiteral("GetAssetsFile"))) {
            QVERIFY2(!QString::fromStdString(asked.path()).contains("kr.png"),
                     asked.path().c_str());
        }
    }

    // RUNNING without a node for lack of network: a free user is offered the purchase and the
    // tunnel is stopped once for this entry into the state, however often the page redraws.
    void noNetworkState_data() {
        QTest::addColumn<bool>("paid");
        QTest::newRow("free") << false;
        QTest::newRow("paid") << true;
    }
    void noNetworkState() {
        QFETCH(bool, paid);
        Scene scene;
        arrange(scene,
                user(paid ? types::COMBO_B : types::COMBO_A, scene.clock.wallSeconds() + days(3)));
        Page page;
        scene.service.clearCalls();
        scene.service.hold(QStringLiteral("StopTunnel"));
        scene.setTunnel(status(api::RUNNING, {}, api::Network));
        QVERIFY(waitUntil(
            [&] { return page.home->statusLine()->text() == "No Internet, retrying..."; }));
        auto& system = controller<SystemController>();
        for (int i = 0; i < 4; ++i) {
            system.isDark.set(!system.isDark.get());
            QTest::qWait(20);
        }
        QTest::qWait(100);
        QCOMPARE(scene.service.callCount(QStringLiteral("StopTunnel")), paid ? 0 : 1);
        QCOMPARE(topCard() != nullptr, !paid);
        scene.service.release(QStringLiteral("StopTunnel"));
    }

    // The first Connected of the process shows the "connected" notifications 1 s later; a
    // later one after a new pass through STARTING 2 s + 1 s later; one without shows nothing.
    void connectedNotification() {
        Scene scene;
        types::Notify notify;
        notify.set_id("n-connected");
        notify.set_title("Connected");
        notify.set_content("You are protected.");
        notify.set_info_type(types::POPUP);
        notify.set_display("connected");
        notify.set_total_click(-1);
        scene.service.state().setNotifications({notify});
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        scene.users.openAppNotifyShown.set(true);  // no "openapp" fetch in between
        scene.clock.drivePauses();
        Page page;
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("GetNotify")) >= 1; }));
        QTest::qWait(100);
        // The page's own timers wait on the clock (the set-password check, the countdown);
        // each notification delay comes on top of them.
        const int waiting = scene.clock.timersWaiting();
        // Moves the clock by ms, over a delay under way that must not end a millisecond sooner.
        const auto passDelay = [&](qint64 ms) {
            scene.clock.advance(ms - 1);
            const bool notBefore = turn() && scene.clock.timersWaiting() == waiting + 1;
            scene.clock.advance(1);
            return turn() && notBefore;
        };

        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        QVERIFY(waitUntil([&] { return scene.clock.timersWaiting() == waiting + 1; }));
        QVERIFY(passDelay(1000));
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        closeCards();

        scene.setTunnel(status(api::STARTING));
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
        QVERIFY(waitUntil([&] { return scene.clock.timersWaiting() == waiting + 1; }));
        QVERIFY(passDelay(2000));
        QCOMPARE(scene.clock.timersWaiting(), waiting + 1);  // the fetch's own second
        QCOMPARE(topCard(), nullptr);
        QVERIFY(passDelay(1000));
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        closeCards();

        const int notifyBefore = scene.service.callCount(QStringLiteral("GetNotify"));
        scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-osa-01")));
        QTest::qWait(50);  // checks that nothing more happens
        QCOMPARE(scene.clock.timersWaiting(), waiting);
        scene.clock.advance(3000);
        QVERIFY(turn());
        QTest::qWait(50);
        QVERIFY(topCard() == nullptr);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetNotify")), notifyBefore);
    }

    // A paid account without a password is asked to set one 5 s after the home page opens; an
    // account with a password, or a free one, is not.
    void setPasswordReminderFiveSecondsAfterOpening_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("asked");
        QTest::newRow("paid, no password") << int(types::COMBO_B) << int(types::INITED) << true;
        QTest::newRow("paid, password") << int(types::COMBO_B) << int(types::ENABLE) << false;
        QTest::newRow("free, no password") << int(types::COMBO_A) << int(types::INITED) << false;
    }
    void setPasswordReminderFiveSecondsAfterOpening() {
        QFETCH(int, level);
        QFETCH(int, state);
        QFETCH(bool, asked);
        Scene scene;
        types::User account =
            user(types::ProductLevel(level), scene.clock.wallSeconds() + days(30));
        account.set_state(types::State(state));
        arrange(scene, account);
        scene.clock.drivePauses();
        Page page;
        const QString sheet = QStringLiteral("setPasswordSheet");
        scene.clock.advance(4999);
        QVERIFY(turn());
        QCOMPARE(topCard(sheet), nullptr);
        scene.clock.advance(1);
        QVERIFY(turn());
        QCOMPARE(waitUntil([&] { return topCard(sheet) != nullptr; }, asked ? 5000 : 0), asked);
    }

    // The voucher button, big and with its badge, beside the status line: on the whole page
    // and in the narrow panel beside another page, for a paid user (the remaining days) and a
    // free one (the taller banner); the badge is drawn inside the button, the button inside the
    // page, and the tiles stay on it.
    void voucherButtonLeavesTheStatusLineFree_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<int>("level");
        QTest::newRow("whole page, paid") << false << int(types::COMBO_B);
        QTest::newRow("beside a page, paid") << true << int(types::COMBO_B);
        QTest::newRow("beside a page, free") << true << int(types::COMBO_A);
    }
    void voucherButtonLeavesTheStatusLineFree() {
        QFETCH(bool, beside);
        QFETCH(int, level);
        Scene scene;
        scene.clock.drivePauses();
        arrange(scene, user(types::ProductLevel(level), scene.clock.wallSeconds() + days(30)));
        auto& vouchers = controller<VoucherController>();
        Page page(beside);
        page.window.resize(768, 536);  // the desktop's window below its title bar
        passVoucherRefresh(scene);
        vouchers.unclaimedCount.set(2);
        vouchers.unclaimedOrUsableCount.set(2);
        vouchers.bigIcon.set(true);
        VoucherButton* ticket = page.home->voucherButton();
        QVERIFY(waitUntil([&] { return ticket->isVisible() && ticket->big(); }));
        QTest::qWait(600);  // the growth to the big size
        QCoreApplication::processEvents();
        const QRect status = page.home->statusLine()->geometry();
        QVERIFY2(!ticket->geometry().intersects(status),
                 qPrintable(QStringLiteral("ticket %1,%2 %3x%4, status %5,%6 %7x%8")
                                .arg(ticket->x())
                                .arg(ticket->y())
                                .arg(ticket->width())
                                .arg(ticket->height())
                                .arg(status.x())
                                .arg(status.y())
                                .arg(status.width())
                                .arg(status.height())));
        QVERIFY(page.home->rect().contains(ticket->geometry()));
        QVERIFY(QRectF(ticket->rect()).contains(ticket->badgeRect()));
        auto* tiles = page.find<QWidget>(QStringLiteral("serversTile"));
        QVERIFY(
            page.home->rect().contains(QRect(tiles->mapTo(page.home, QPoint()), tiles->size())));
    }

    // A glow frame serves every ring colour and backdrop: a new state colour draws no frame, a
    // state that comes back looks as it did, and the backdrop the button is drawn on shows in
    // its corners.
    void startButtonFramesServeEveryColour() {
        StartButton button;  // never shown: its glow stands at its first step
        button.resize(171, 171);
        button.setBackdrop(Qt::white);
        button.setLook(QStringLiteral("assets/connect_stop_light.webp"), kRed);
        const QImage red = button.grab().toImage();
        QCOMPARE(button.framesDrawn(), 1);
        button.setLook(QStringLiteral("assets/connect_connecting_light.webp"), kAmber);
        const QImage amber = button.grab().toImage();
        button.setBackdrop(Qt::black);
        const QImage onBlack = button.grab().toImage();
        button.setBackdrop(Qt::white);
        button.setLook(QStringLiteral("assets/connect_stop_light.webp"), kRed);
        QCOMPARE(button.grab().toImage(), red);
        QCOMPARE(button.framesDrawn(), 1);
        QCOMPARE(button.framesKept(), 1);
        QCOMPARE(red.pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(red.pixelColor(85, 14), kRed);  // the ring, at the top
        QCOMPARE(amber.pixelColor(85, 14), kAmber);
        QCOMPARE(onBlack.pixelColor(2, 2), QColor(Qt::black));
        QCOMPARE(onBlack.pixelColor(85, 14), kAmber);
        // The glow between them: the ring's colour laid over the backdrop, fainter outwards.
        const QColor halo = red.pixelColor(85, 9);
        QVERIFY2(halo.green() > kRed.green() && halo.green() < 255 && halo.blue() > kRed.blue() &&
                     halo.blue() < 255,
                 qPrintable(halo.name()));
    }

    // A frame of the glow repaints only the part of the button that differs between frames:
    // every pixel that changes as the glow breathes lies in that part, the picture in the
    // middle does not, and little else does (every pixel of it is copied to the display at each
    // frame). Meanwhile the glow runs through its whole range, 1 to 5 and back, with
    // no more frames drawn than one way has.
    void startButtonRepaintsOnlyTheGlow() {
        QWidget window;
        window.resize(171, 171);
        auto* button = new StartButton(&window);
        button->resize(171, 171);
        button->setBackdrop(Qt::white);
        button->setLook(QStringLiteral("assets/connect_stop_light.webp"), kRed);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(button->breathing());
        const QRegion changing = button->glowRegion();
        QVERIFY(!changing.contains(button->rect().center()));
        QVERIFY(changing.contains(QPoint(85, 85 - 80)));  // the widest glow, above the ring
        const QImage first = button->grab().toImage();
        double low = 5, high = 1;
        int changed = 0;
        QRegion everChanged;
        QElapsedTimer clock;
        clock.start();
        // Two periods, or more on a slow machine until both ends have been seen.
        while (clock.elapsed() < 2000 || ((low > 1.5 || high < 4.5) && clock.elapsed() < 20000)) {
            QTest::qWait(23);
            low = std::min(low, button->glow());
            high = std::max(high, button->glow());
            const QImage now = button->grab().toImage();
            for (int y = 0; y < now.height(); ++y) {
                for (int x = 0; x < now.width(); ++x) {
                    if (now.pixel(x, y) != first.pixel(x, y)) {
                        ++changed;
                        everChanged += QRect(x, y, 1, 1);
                        QVERIFY2(changing.contains(QPoint(x, y)),
                                 qPrintable(QStringLiteral("(%1, %2) changed").arg(x).arg(y)));
                    }
                }
            }
        }
        QVERIFY(changed > 0);
        const auto area = [](const QRegion& region) {
            qint64 sum = 0;
            for (const QRect& r : region) {
                sum += qint64(r.width()) * r.height();
            }
            return sum;
        };
        QVERIFY2(area(changing) < 3 * area(everChanged) / 2,
                 qPrintable(QStringLiteral("%1 pixels repainted for %2 that change")
                                .arg(area(changing))
                                .arg(area(everChanged))));
        QCOMPARE(low, 1.0);
        QCOMPARE(high, 5.0);
        // Each frame of a way was drawn once, however many periods ran and whatever the
        // moment the button came up.
        QVERIFY2(button->framesDrawn() <= StartButton::kFramesPerWay + 1,
                 qPrintable(QString::number(button->framesDrawn())));
        QCOMPARE(button->framesKept(), button->framesDrawn());
    }

    // A fading text fades in once and then stands still; the same text set again does not
    // fade again, another one does.
    void fadingTextStopsOnceShown() {
        QWidget window;
        auto* label = new FadingLabel(&window);
        label->resize(200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        label->set(QStringLiteral("Starting"), true, Qt::black, window.font());
        QVERIFY(label->animating());
        QVERIFY(label->opacity() < 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!label->animating(), 3000);
        QCOMPARE(label->opacity(), 1.0);
        label->set(QStringLiteral("Starting"), true, Qt::black, window.font());
        QVERIFY(!label->animating());
        label->set(QStringLiteral("Connecting"), true, Qt::black, window.font());
        QVERIFY(label->animating());
        label->set(QStringLiteral("Connected"), false, Qt::black, window.font());
        QVERIFY(!label->animating());
        QCOMPARE(label->opacity(), 1.0);
    }

    // Nothing moves where nobody can see it: the glow, the label's sweep and the shake sleep
    // while the window is hidden (to the tray) or minimised, and take up again when it comes
    // back.
    void animationsSleepOutOfSight_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("hidden") << 0;
        QTest::newRow("minimised") << 1;
    }
    void animationsSleepOutOfSight() {
        QFETCH(int, how);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        auto& vouchers = controller<VoucherController>();
        Page page;
        passVoucherRefresh(scene);
        vouchers.unclaimedCount.set(2);
        vouchers.unclaimedOrUsableCount.set(2);
        StartButton* button = page.home->startButton();
        VoucherButton* ticket = page.home->voucherButton();
        QVERIFY(waitUntil([&] { return ticket->isVisible(); }));
        QVERIFY(button->breathing());
        QVERIFY(ticket->sweeping());
        QStringList labels;
        auto labelsSeen = [&] {
            labels.removeDuplicates();
            labels << ticket->labelText();
            return labels.contains("Claim") && labels.contains("Voucher");
        };
        QVERIFY(waitUntil(labelsSeen, 4000));

        if (how == 0) {
            page.window.hide();
        } else {
            page.window.showMinimized();
        }
        QVERIFY(waitUntil([&] { return !button->breathing() && !ticket->sweeping(); }));
        // Repaints asked for before the window went, or by the change of the window's state,
        // may still be on their way and land late on a loaded machine. What counts is that the
        // frames then stand still: a glow that ticked on would draw one every period.
        int frames = button->framesDrawn();
        QVERIFY(waitUntil(
            [&] {
                QTest::qWait(3 * StartButton::kFrameMs);
                return std::exchange(frames, button->framesDrawn()) == frames;
            },
            5000));
        const QString label = ticket->labelText();
        ticket->shake();
        QVERIFY(!ticket->shaking());
        QTest::qWait(3 * StartButton::kFrameMs);
        QCOMPARE(ticket->labelText(), label);
        QCOMPARE(button->framesDrawn(), frames);

        if (how == 0) {
            page.window.show();
        } else {
            page.window.showNormal();
        }
        QVERIFY(waitUntil([&] { return button->breathing() && ticket->sweeping(); }));
        labels.clear();
        QVERIFY(waitUntil(labelsSeen, 4000));
        ticket->shake();
        QVERIFY(ticket->shaking());
        QVERIFY(waitUntil([&] { return !ticket->shaking(); }));
    }

    // The sweep lights one character of the label at a time, with the text where the plain
    // label stands: in every frame the ink covers what the plain label's does, and the lit
    // colour lies within the advance of the character the sweep is at.
    void voucherLabelSweepLightsOneCharacter() {
        QWidget window;
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(Qt::white));
        window.resize(300, 300);
        auto* ticket = new VoucherButton(&window);
        constexpr int kLabel = 24;
        ticket->resize(VoucherButton::sizeFor(128, kLabel));
        QFont font = window.font();
        font.setPixelSize(16);
        const QString claim = QStringLiteral("Claim"), voucher = QStringLiteral("Voucher");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int top = ticket->height() - kLabel + 1;
        const auto isInk = [](QRgb c) { return qGray(c) < 200; };
        const auto isLit = [](QRgb c) {
            return std::abs(qRed(c) - qGreen(c)) > 40 || std::abs(qGreen(c) - qBlue(c)) > 40;
        };
        struct Extent {
            QRect ink, lit;
        };
        const auto extent = [&] {
            const QImage shot = ticket->grab().toImage().copy(0, top, ticket->width(), kLabel - 1);
            Extent e;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb c = shot.pixel(x, y);
                    if (isInk(c) || isLit(c)) {
                        e.ink |= QRect(x, y, 1, 1);
                    }
                    if (isLit(c)) {
                        e.lit |= QRect(x, y, 1, 1);
                    }
                }
            }
            return e;
        };
        ticket->set(0, true, claim, voucher, font, Qt::black);  // the plain label
        QTRY_COMPARE(ticket->labelText(), voucher);
        const QRect plain = extent().ink;
        QVERIFY(!plain.isEmpty());

        ticket->set(2, true, claim, voucher, font, Qt::black);
        QVERIFY(ticket->sweeping());
        const QFontMetricsF fm(font);
        QSet<QString> litSeen;
        QElapsedTimer clock;
        clock.start();
        while (litSeen.size() < 6 && clock.elapsed() < 10000) {
            QTest::qWait(50);
            const QString text = ticket->labelText();
            const int lit = ticket->litCharacter();
            const Extent e = extent();
            if (ticket->labelText() != text || ticket->litCharacter() != lit) {
                continue;  // the sweep moved on while the frame was taken
            }
            const QString where = text.left(lit) + QLatin1Char('|') + text.mid(lit);
            const double x0 = ticket->width() / 2.0 - fm.horizontalAdvance(text) / 2;
            QVERIFY2(std::abs(e.ink.left() - x0) <= 2 &&
                         std::abs(e.ink.right() - (x0 + fm.horizontalAdvance(text))) <= 3,
                     qPrintable(QStringLiteral("%1: ink %2..%3, text %4..%5")
                                    .arg(where)
                                    .arg(e.ink.left())
                                    .arg(e.ink.right())
                                    .arg(x0)
                                    .arg(x0 + fm.horizontalAdvance(text))));
            if (text == voucher) {
                QVERIFY2((e.ink.marginsAdded(QMargins(1, 1, 1, 1)).contains(plain) &&
                          plain.marginsAdded(QMargins(1, 1, 1, 1)).contains(e.ink)),
                         qPrintable(where));
            }
            const double from = x0 + fm.horizontalAdvance(text.left(lit));
            const double to = x0 + fm.horizontalAdvance(text.left(lit + 1));
            QVERIFY2(!e.lit.isEmpty() && e.lit.left() >= from - 1 && e.lit.right() <= to + 1,
                     qPrintable(QStringLiteral("%1: lit %2..%3, character %4..%5")
                                    .arg(where)
                                    .arg(e.lit.left())
                                    .arg(e.lit.right())
                                    .arg(from)
                                    .arg(to)));
            litSeen.insert(where);
        }
        QVERIFY2(litSeen.size() >= 6, qPrintable(QStringList(litSeen.values()).join(u' ')));
    }

    void voucherButton() {
        VoucherScene at;
        Scene& scene = at.scene;
        VoucherController& vouchers = at.vouchers;
        Page& page = at.page;
        vouchers.unclaimedCount.set(0);
        vouchers.unclaimedOrUsableCount.set(0);
        QVERIFY(waitUntil([&] { return !page.home->voucherButton()->isVisible(); }));
        QVERIFY(at.offer(2, 3));
        QCOMPARE(page.home->voucherButton()->badge(), 2);
        // While a voucher is unclaimed the button pulses: big and small by turns, 2 s each, on
        // the clock that has not moved since the pulse began.
        const bool big = vouchers.bigIcon.get();
        const std::pair<int, bool> steps[] = {{1999, big}, {1, !big}, {1999, !big}, {1, big}};
        for (const auto& [ms, expected] : steps) {
            scene.clock.advance(ms);
            QVERIFY(turn());
            QCOMPARE(vouchers.bigIcon.get(), expected);
        }
        QStringList labels;
        QVERIFY(waitUntil(
            [&] {
                labels.removeDuplicates();
                labels << page.home->voucherButton()->labelText();
                return labels.contains("Claim") && labels.contains("Voucher");
            },
            4000));
        vouchers.unclaimedCount.set(0);
        vouchers.unclaimedOrUsableCount.set(1);
        QVERIFY(waitUntil([&] { return page.home->voucherButton()->badge() == 0; }));
        QCOMPARE(page.home->voucherButton()->labelText(), QStringLiteral("Voucher"));
        QTest::mouseClick(page.home->voucherButton(), Qt::LeftButton);
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::voucher));
    }

    // Every picture of the page, and of the notification card that comes up over it, is read
    // without an image plug-in: one WebP picture would load Qt's WebP plug-in and its libraries
    // into the program for a few icons, and a PNG read by a reader left to find its format loads
    // all ten plug-ins.
    void picturesNeedNoImagePlugin() {
        VoucherScene at;
        QVERIFY(at.offer(2, 2));
        at.page.window.grab();  // every picture drawn
        int pictures = 0;
        for (const Picture* picture : at.page.window.findChildren<Picture*>()) {
            if (picture->source().startsWith(QLatin1String("assets/"))) {
                QVERIFY2(!picture->isNull(), qPrintable(picture->source()));
                ++pictures;
            }
        }
        QVERIFY(pictures > 0);
        vuraze::types::Notify notify;
        notify.set_title("You are protected");
        auto card = QivDialog::showQivTabletVoucerDialog(&at.page.window, notify, "Go");
        QDialog* dialog = topCard(QStringLiteral("qivVoucherDialog"));
        QVERIFY(dialog != nullptr);
        dialog->grab();
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libqwebp"));
    }

    // The pulse changes the button's size and nothing else of the page: it lays nothing out
    // again (a layout request here climbs to the window's root and measures every text of
    // the page, every 2 s for as long as a voucher waits).
    void voucherPulseLaysOutNothing() {
        VoucherScene at;
        Scene& scene = at.scene;
        VoucherController& vouchers = at.vouchers;
        QVERIFY(at.offer(2, 3));
        // Past the cards the session opens over the page (the reminder to set a password comes
        // 5 s after the page opened).
        for (int i = 0; i < 2; ++i) {
            scene.clock.advance(2000);
            QVERIFY(turn());
        }
        QTest::qWait(100);
        closeCards();
        QTest::qWait(100);
        struct LayoutRequests : QObject {
            int seen = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                seen += event->type() == QEvent::LayoutRequest;
                return false;
            }
        } requests;
        qApp->installEventFilter(&requests);
        const bool big = vouchers.bigIcon.get();
        for (bool expected : {!big, big, !big}) {
            scene.clock.advance(2000);
            QVERIFY(turn());
            QCOMPARE(vouchers.bigIcon.get(), expected);
            QTest::qWait(20);
        }
        qApp->removeEventFilter(&requests);
        QCOMPARE(requests.seen, 0);
    }
};

ZENT_TEST_MAIN(HomeTest)
#include "test_home.moc"
