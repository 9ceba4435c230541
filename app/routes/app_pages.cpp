/*
 * Builds the table that maps route names to functions making their pages. No page is constructed
 * here: that happens when the router calls an entry's builder. Screens come either by name from
 * page_table::buildScreen or straight from their class, and nesting entries as children gives them
 * longer full names.
 */
#include "app/routes/app_pages.h"

#include "app/pages/views/debug_version.h"
#include "app/pages/views/help_view.h"
#include "app/pages/views/init_view.h"
#include "app/pages/views/navigation_rail.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/splash.h"

namespace {

// A screen of the frame's page table.
RouteEntry screen(const char* name, const char* screenName) {
    const QString s = QString::fromLatin1(screenName);
    return RouteEntry{QString::fromLatin1(name),
                      [s](QWidget* parent) { return page_table::buildScreen(s, parent); },
                      {}};
}

// View needs a constructor that takes just the parent; HelpView is also given a topic, so its
// entry spells out its own lambda.
template <class View>
RouteEntry own(const char* name) {
    return RouteEntry{
        QString::fromLatin1(name), [](QWidget* parent) { return new View(parent); }, {}};
}

std::vector<RouteEntry> makeRoutes() {
    RouteEntry accountSettings = screen("/account_settings", "AccountSettingsView");
    // Filled before home.children copies accountSettings, since children added after that copy
    // would not reach the table. Nested there, "/email" opens as "/home/account_settings/email".
    accountSettings.children = {
        screen("/account_status", "AccountStatusView"),
        screen("/email", "BindEmailView"),
        screen("/tabletpassword", "TabletPasswordView"),
        screen("/tabletdevices", "TabletDevicesView"),
        screen("/tabletrouting", "TabletRoutingView"),
        screen("/tablettheming", "TabletThemingView"),
        screen("/tabletabout", "TabletAboutView"),
        screen("/change_password", "ChangePasswordView"),
        screen("/forgetpwd", "ForgetPwdView"),
        screen("/register", "RegisterView"),
    };
    RouteEntry home = screen("/home", "HomeView");
    home.children = {
        screen("/selector", "SelectorView"),
        // A second entry of the same name: the first one is found.
        screen("/selector", "SelectorView"),
        screen("/login", "LoginView"),
        screen("/help_centre", "HelpCentreView"),
        screen("/maxdevice", "MaxDeviceView"),
        // The general article, whatever the user's help topic.
        RouteEntry{QStringLiteral("/help"),
                   [](QWidget* parent) { return new HelpView(QString(), parent); },
                   {}},
        screen("/sysperfs", "SystemView"),
        screen("/vip", "VIPView"),
        screen("/voucher", "VoucherView"),
        own<DebugVersionView>("/debug_version"),
        screen("/payment", "QivPaymentPage"),
        screen("/pre_account", "PreAccountView"),
        accountSettings,
        screen("/app_settings", "AppSettingsView"),
    };
    return {
        own<SplashPage>("/splash"),
        own<InitView>("/init"),
        own<NavRail>("/navigation_rail"),
        screen("/purchase_history", "PurchaseHistoryView"),
        home,
    };
}

}  // namespace

const std::vector<RouteEntry>& AppPages::routes() {
    // Built on the first call and kept until the process ends. Router holds a reference to this
    // vector and match() returns pointers into it, so it must stay alive and unchanged.
    static const std::vector<RouteEntry> table = makeRoutes();
    return table;
}
