// The app settings, routing, theme and system pages against the fixture service.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/develop_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/global/permission_helper.h"
#include "app/pages/views/app_settings.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/system_view.h"
#include "app/pages/views/tablet_routing.h"
#include "app/pages/views/tablet_theming_view.h"
#include "app/pages/views/widgets/radio_row.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/theme/theme_default.h"
#include "tests/connection/connection_scene.h"

#include "l10n.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace connection_test;
using namespace connection_widgets;
using testing_support::runTask;
using testing_support::waitUntil;
namespace config = vuraze::services::app_local::config;

Q_DECLARE_METATYPE(config::RoutingRule)

namespace {
qint64 days(int n) {
    return qint64(n) * 86400;
}

template <class View>
struct Page {
    QWidget window;
    View* view;
    Page() : view(new View(&window)) {
        window.resize(560, 620);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            throw std::runtime_error("the window was not shown");
        }
    }
    template <class T>
    T* find(const QString& name) const {
        return view->template findChild<T*>(name);
    }
};

// Sets the service's routing rule and waits until the live preferences watch has brought it.
// The mirror may already show the rule from the start-up's first read while the watch's own first
// delivery is still on its way, so the service's rule is first moved to the other value: once the
// mirror follows, the watch is live and nothing older can arrive after the final value. A rule the
// test then sets on the mirror itself is not overwritten.
void setRule(Scene& scene, int rule) {
    const int other = rule == config::AUTO ? config::FULL : config::AUTO;
    for (const int value : {other, rule}) {
        config::Prefs prefs = scene.service.state().prefs();
        prefs.mutable_user()->set_routing_rule(config::RoutingRule(value));
        scene.service.state().setPrefs(prefs);
        if (!waitUntil([&] { return scene.assets.routingRule.get() == value; })) {
            throw std::runtime_error("the routing rule did not arrive");
        }
    }
}

// Waits until the preferences watch that init started has delivered what the service holds:
// a rule the test then sets on the client is not overwritten by its first delivery. A change
// made now comes back through the watch after everything sent before it; the service's rule is
// restored the same way.
void settlePrefsWatch(Scene& scene) {
    const int held = scene.service.state().prefs().user().routing_rule();
    for (int rule : {held == config::AUTO ? int(config::FULL) : int(config::AUTO), held}) {
        setRule(scene, rule);
        if (scene.assets.routingRule.get() != rule) {
            throw std::runtime_error("the preferences watch delivered nothing");
        }
    }
}

void arrange(Scene& scene, const types::User& account) {
    scene.startMirrors();
    runTask(scene.assets.init());
    settlePrefsWatch(scene);
    scene.signIn(account);
    scene.users.isPaid.set(account.product_level() != types::COMBO_A);
}
}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }
    void cleanup() { closeCards(); }

    // The routing row names AUTO "Smart Dispatch" and every other rule "Global Proxy", and
    // follows only the service's preferences.
    void appSettingsRoutingRow_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("shown");
        QTest::newRow("AUTO") << int(config::AUTO) << "Smart Dispatch";
        QTest::newRow("FULL") << int(config::FULL) << "Global Proxy";
        QTest::newRow("unlisted") << 7 << "Global Proxy";
    }
    void appSettingsRoutingRow() {
        QFETCH(int, rule);
        QFETCH(QString, shown);
        Scene scene;
        arrange(scene, user(types::COMBO_A, 0));
        setRule(scene, rule == 7 ? config::AUTO : rule);
        if (rule == 7) {
            scene.assets.routingRule.set(config::RoutingRule(7));
        }
        Page<AppSettingsView> page;
        QCOMPARE(page.template find<QLabel>("routingValue")->text(), shown);
        QTest::mouseClick(page.template find<QWidget>("routingRow"), Qt::LeftButton);
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::tabletRouting));
        page.template find<QAbstractButton>("backButton")->click();
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::account));
    }

    // A paid user can only contact the service team; "Contact Us" opens the support link and
    // lowers the busy flag. A second tap while the card is open starts nothing.
    void closeAccountPaid() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        Page<AppSettingsView> page;
        scene.service.clearCalls();
        auto* button = page.template find<QPushButton>("closeAccountButton");
        button->click();
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        QCOMPARE(scene.users.settingsActionBusy.get(), true);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetUserDevices")), 1);
        QVERIFY(waitUntil([&] { return button->property("loading").toBool(); }));
        button->click();
        QTest::qWait(50);
        QCOMPARE(scene.service.callCount(QStringLiteral("GetUserDevices")), 1);
        QVERIFY(pressCardButton(QStringLiteral("positiveButton")));
        QVERIFY(waitUntil([&] { return !scene.users.settingsActionBusy.get(); }));
        QCOMPARE(scene.plugins.urls.launched, QList<QUrl>{QUrl(settings::supportUrl())});
        QCOMPARE(scene.service.callCount(QStringLiteral("DeleteUser")), 0);
    }

    // A free user confirms the deletion: the busy flag is lowered, then the account deleted.
    // Closing the card only lowers the flag.
    void closeAccountFree() {
        Scene scene;
        arrange(scene, user(types::COMBO_A, 0));
        Page<AppSettingsView> page;
        auto* button = page.template find<QPushButton>("closeAccountButton");
        button->click();
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        QVERIFY(pressCardButton(QStringLiteral("closeButton")));
        QVERIFY(waitUntil([&] { return !scene.users.settingsActionBusy.get(); }));
        QCOMPARE(scene.service.callCount(QStringLiteral("DeleteUser")), 0);
        QVERIFY(waitUntil([] { return !QivDialog::isDialogShowing; }));
        button->click();
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        QVERIFY(pressCardButton(QStringLiteral("positiveButton")));
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("DeleteUser")) == 1; }));
        QCOMPARE(scene.users.settingsActionBusy.get(), false);
    }

    // The free user's card confirms a deletion: its button is filled with the theme's danger
    // colour, in both themes; the paid user's "Contact Us" keeps the ordinary filled look. The
    // page's own button keeps its outline behind the card.
    void closeAccountCardColours_data() {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("dark");
        QTest::newRow("free, light") << false << false;
        QTest::newRow("free, dark") << false << true;
        QTest::newRow("paid, light") << true << false;
        QTest::newRow("paid, dark") << true << true;
    }
    void closeAccountCardColours() {
        QFETCH(bool, paid);
        QFETCH(bool, dark);
        Scene scene;
        arrange(scene, paid ? user(types::COMBO_B, scene.clock.wallSeconds() + days(3))
                            : user(types::COMBO_A, 0));
        controller<SystemController>().isDark.set(dark);
        Page<AppSettingsView> page;
        auto* own = page.template find<QPushButton>("closeAccountButton");
        const QString ownLook = own->styleSheet();
        own->click();
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        auto* button = topCard()->findChild<QPushButton*>(QStringLiteral("positiveButton"));
        QVERIFY(button != nullptr);
        QTRY_VERIFY(button->isVisible());
        const theme_default::ThemeColors& colours = theme_default::colors(dark);
        const QImage drawn = button->grab().toImage();
        const QColor fill = drawn.pixelColor(drawn.width() / 2, 2);
        QCOMPARE(fill.rgb(), (paid ? colours.primary : colours.danger).rgb());
        QCOMPARE(button->property("variant").toString(),
                 paid ? QStringLiteral("filled") : QStringLiteral("danger"));
        QCOMPARE(own->styleSheet(), ownLook);
        QVERIFY(pressCardButton(QStringLiteral("closeButton")));
        QVERIFY(waitUntil([&] { return !scene.users.settingsActionBusy.get(); }));
    }

    // Another card is open, so this action's card cannot come up: the button does not stay
    // loading for ever.
    void closeAccountWhileAnotherCardIsOpen() {
        Scene scene;
        arrange(scene, user(types::COMBO_A, 0));
        Page<AppSettingsView> page;
        detach(QivDialog::showQivTabletDialog(&page.window, QStringLiteral("assets/icon.webp"),
                                              QStringLiteral("another"), QStringLiteral("OK"),
                                              QStringLiteral("Another card")),
               QStringLiteral("another card"));
        QVERIFY(waitUntil([] { return QivDialog::isDialogShowing; }));
        page.template find<QPushButton>("closeAccountButton")->click();
        QVERIFY(waitUntil(
            [&] { return scene.service.callCount(QStringLiteral("GetUserDevices")) == 1; }));
        QVERIFY(waitUntil([&] { return !scene.users.settingsActionBusy.get(); }));
    }

    void routingPage() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        setRule(scene, config::FULL);
        Page<TabletRoutingView> page;
        QCOMPARE(page.view->selectedRule(), QStringLiteral("global"));
        QVERIFY(page.template find<RadioRow>("radio-global")->selected());
        scene.service.clearCalls();
        scene.clock.drivePauses();
        scene.service.hold(QStringLiteral("WatchPrefs"));
        scene.service.endStreams(QStringLiteral("WatchPrefs"));
        QTest::mouseClick(page.template find<QWidget>("radio-auto"), Qt::LeftButton);
        QCOMPARE(page.view->selectedRule(), QStringLiteral("auto"));  // at once
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("SetPrefs")) == 1; }));
        const auto sent = scene.service.requests<api::SetPrefs_Request>(QStringLiteral("SetPrefs"));
        QCOMPARE(sent.first().prefs().user().routing_rule(), config::AUTO);
        QCOMPARE(sent.first().update_mask().paths_size(), 1);
        QCOMPARE(sent.first().update_mask().paths(0), std::string("user.routing_rule"));
        QCOMPARE(scene.assets.routingRule.get(), config::FULL);  // until the service says so
        scene.service.release(QStringLiteral("WatchPrefs"));
        // The watch subscribes again after its pause and brings the rule.
        QVERIFY(client_test::runClockUntil(
            scene.clock, [&] { return scene.assets.routingRule.get() == config::AUTO; }, 4000));
        // Choosing the chosen row sends nothing.
        QTest::mouseClick(page.template find<QWidget>("radio-auto"), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(scene.service.callCount(QStringLiteral("SetPrefs")), 1);
        // Refused by the service: back to the rule it holds.
        scene.service.failNext(QStringLiteral("SetPrefs"), 13, QStringLiteral("refused"));
        QTest::mouseClick(page.template find<QWidget>("radio-global"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return page.view->selectedRule() == "auto"; }));
        QVERIFY(page.template find<RadioRow>("radio-auto")->selected());
        page.template find<QAbstractButton>("backButton")->click();
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::appSettings));
    }

    void themePage() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        auto& system = controller<SystemController>();
        Page<TabletThemingView> page;
        QCOMPARE(page.view->selectedTheme(), system.isDark.get() ? "dark" : "light");
        QTest::mouseClick(page.template find<QWidget>("radio-dark"), Qt::LeftButton);
        PrefsStore& prefs = *AppContext::current().prefs();
        QCOMPARE(prefs.getString(QStringLiteral("isAutoTheme")), std::optional<QString>("manual"));
        QCOMPARE(prefs.getBool(QStringLiteral("isdark")), std::optional<bool>(true));
        QCOMPARE(system.autoTheme.get(), false);
        QCOMPARE(page.view->selectedTheme(), QStringLiteral("dark"));
        QTest::mouseClick(page.template find<QWidget>("radio-light"), Qt::LeftButton);
        QCOMPARE(prefs.getBool(QStringLiteral("isdark")), std::optional<bool>(false));
        QCOMPARE(page.view->selectedTheme(), QStringLiteral("light"));
        page.template find<QAbstractButton>("backButton")->click();
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::appSettings));
    }

    // The routing panel names the rule and selects its radio; an unlisted rule names none.
    void systemPageRouting_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("name");
        QTest::newRow("AUTO") << int(config::AUTO) << "Smart Dispatch";
        QTest::newRow("FULL") << int(config::FULL) << "Global Proxy";
        QTest::newRow("unlisted") << 9 << "";
    }
    void systemPageRouting() {
        QFETCH(int, rule);
        QFETCH(QString, name);
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        setRule(scene, rule == config::FULL ? config::FULL : config::AUTO);
        scene.assets.routingRule.set(config::RoutingRule(rule));
        Page<SystemView> page;
        QCOMPARE(page.template find<QLabel>("routingRuleName")->text(), name);
        QCOMPARE(page.template find<RadioRow>("radio-auto")->selected(), rule == config::AUTO);
        QCOMPARE(page.template find<RadioRow>("radio-global")->selected(), rule == config::FULL);
        page.template find<QAbstractButton>("routingExpand")->click();
        QCOMPARE(page.view->routingPanelExpanded(), true);
        page.template find<QAbstractButton>("routingExpand")->click();
        QCOMPARE(page.view->routingPanelExpanded(), false);
        QCOMPARE(int(scene.assets.routingRule.get()), rule);
        // The header's text counts as a tap of the hidden developer sequence.
        QCOMPARE(controller<DevelopController>().windowStart(), qint64(0));
        QTest::mouseClick(page.template find<QWidget>("routingHeader"), Qt::LeftButton);
        QVERIFY(controller<DevelopController>().windowStart() != 0);
        scene.service.clearCalls();
        QTest::mouseClick(page.template find<QWidget>("radio-global"), Qt::LeftButton);
        QVERIFY(
            waitUntil([&] { return scene.service.callCount(QStringLiteral("SetPrefs")) == 1; }));
    }

    // A permission switch runs the permission's flow whatever the tap made of the switch: a
    // permanently denied permission leaves it off.
    void systemPagePermission() {
        Scene scene;
        arrange(scene, user(types::COMBO_B, scene.clock.wallSeconds() + days(3)));
        using Status = engine::PermissionHandler::Status;
        auto& handler = scene.plugins.permissions;
        handler.statuses[PermissionHelper::location] = Status::permanentlyDenied;
        handler.requestAnswers[PermissionHelper::location] = Status::permanentlyDenied;
        testing_support::ConsoleCapture console;
        Page<SystemView> page;
        auto* location = page.template find<QCheckBox>("locationSwitch");
        QVERIFY(waitUntil([&] { return handler.calls.contains("status location"); }));
        QVERIFY(!location->isChecked());
        location->click();
        QVERIFY(
            waitUntil([&] { return console.contains("Location Permission isPermanentlyDenied"); }));
        QVERIFY(handler.calls.contains("request location"));
        QVERIFY(!location->isChecked());
        QVERIFY(page.template find<QCheckBox>("startOnRunSwitch")->isChecked());
    }
};

ZENT_TEST_MAIN(SettingsTest)
#include "test_settings.moc"
