/*
 * Maps a page index to the screen it shows, the rail state that goes with it and the widget
 * itself. Two tables carry the work: kRows is read by position with the page index, and builders()
 * is searched by screen name. An index is first normalized, screenFor then turns it into a name,
 * and buildScreen turns that name into a new widget. The name string is the only link between the
 * two tables, so both must spell it alike. Nothing is cached between calls except the constant
 * tables, so building the same screen twice gives two widgets.
 */
#include "app/pages/views/page_table.h"

#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/account_settings_view.h"
#include "app/pages/views/app_settings.h"
#include "app/pages/views/bind_email_view.h"
#include "app/pages/views/forget_pwd_view.h"
#include "app/pages/views/help_centre_view.h"
#include "app/pages/views/help_view.h"
#include "app/pages/views/home.h"
#include "app/pages/views/inbox_view.h"
#include "app/pages/views/login_view.h"
#include "app/pages/views/pre_account_view.h"
#include "app/pages/views/privay_policy_view.h"
#include "app/pages/views/purchase_history_view.h"
#include "app/pages/views/qiv_payment_page.h"
#include "app/pages/views/register_view.h"
#include "app/pages/views/selector.h"
#include "app/pages/views/system_view.h"
#include "app/pages/views/tablet_about_view.h"
#include "app/pages/views/tablet_devices_view.h"
#include "app/pages/views/tablet_password_view.h"
#include "app/pages/views/tablet_routing.h"
#include "app/pages/views/tablet_theming_view.h"
#include "app/pages/views/termof_service_view.h"
#include "app/pages/views/vip_view.h"
#include "app/pages/views/voucher_view.h"
#include "app/shared/app_context.h"

#include <QWidget>

#include <functional>
#include <map>

namespace page_table {

namespace {

// A row carries no index of its own: its position in kRows is the page index, so a row put in the
// middle would shift the pages after it. The table must also reach PageIndex::inbox, because
// normalize lets indexes through up to that value.
struct Row {
    // Must equal a key of builders(); a name missing there gives an empty page instead of an
    // error.
    const char* screen;
    RailItem highlight;
    bool homePanel;
};

// Index by index, 0 to 21. Page 3's screen is chosen by screenFor.
const Row kRows[] = {
    {"HomeView", RailItem::home, false},
    {"VIPView", RailItem::subscription, true},
    {"SelectorView", RailItem::selector, true},
    {"LoginView", RailItem::account, true},
    {"RegisterView", RailItem::account, true},
    {"ForgetPwdView", RailItem::account, true},
    {"AccountSettingsView", RailItem::account, true},
    {"AppSettingsView", RailItem::account, true},
    {"PurchaseHistoryView", RailItem::account, true},
    {"HelpCentreView", RailItem::help, true},
    {"HelpView", RailItem::help, true},
    {"BindEmailView", RailItem::account, true},
    {"TabletPasswordView", RailItem::account, true},
    {"TabletDevicesView", RailItem::account, true},
    {"TabletRoutingView", RailItem::account, true},
    {"TabletThemingView", RailItem::account, true},
    {"TabletAboutView", RailItem::account, true},
    {"PrivayPolicyView", RailItem::account, true},
    {"TermofServiceView", RailItem::account, true},
    {"QivPaymentPage", RailItem::subscription, false},
    {"VoucherView", RailItem::none, true},
    {"InboxView", RailItem::none, true},
};

using Builder = std::function<QWidget*(QWidget*)>;

// The screens by class name.
template <class View>
Builder make() {
    // Captures nothing, so the builder can be kept for the life of the program. View needs a
    // constructor that takes just the parent.
    return [](QWidget* parent) -> QWidget* { return new View(parent); };
}

// Holds more names than kRows: PreAccountView is reached through screenFor, and SystemView only by
// a caller that passes its name to buildScreen.
const std::map<QString, Builder>& builders() {
    // Made on the first call rather than at program start, then shared by later calls.
    static const std::map<QString, Builder> table{
        {QStringLiteral("HomeView"), make<HomeView>()},
        {QStringLiteral("SelectorView"), make<SelectorView>()},
        {QStringLiteral("LoginView"), make<LoginView>()},
        {QStringLiteral("RegisterView"), make<RegisterView>()},
        {QStringLiteral("ForgetPwdView"), make<ForgetPwdView>()},
        {QStringLiteral("AppSettingsView"), make<AppSettingsView>()},
        {QStringLiteral("TabletRoutingView"), make<TabletRoutingView>()},
        {QStringLiteral("TabletThemingView"), make<TabletThemingView>()},
        {QStringLiteral("SystemView"), make<SystemView>()},
        {QStringLiteral("HelpCentreView"), make<HelpCentreView>()},
        // The frame's help page shows the user's help topic.
        {QStringLiteral("HelpView"),
         [](QWidget* parent) -> QWidget* {
             // The topic is read when the page is built, not when the table is made, so a newly
             // built help page gets the topic of that moment.
             return new HelpView(controller<UserController>().helpTopic.get(), parent);
         }},
        {QStringLiteral("TabletAboutView"), make<TabletAboutView>()},
        {QStringLiteral("PrivayPolicyView"), make<PrivayPolicyView>()},
        {QStringLiteral("TermofServiceView"), make<TermofServiceView>()},
        {QStringLiteral("InboxView"), make<InboxView>()},
        {QStringLiteral("VIPView"), make<VIPView>()},
        {QStringLiteral("PurchaseHistoryView"), make<PurchaseHistoryView>()},
        {QStringLiteral("VoucherView"), make<VoucherView>()},
        {QStringLiteral("PreAccountView"), make<PreAccountView>()},
        {QStringLiteral("AccountSettingsView"), make<AccountSettingsView>()},
        {QStringLiteral("TabletDevicesView"), make<TabletDevicesView>()},
        {QStringLiteral("BindEmailView"), make<BindEmailView>()},
        {QStringLiteral("TabletPasswordView"), make<TabletPasswordView>()},
        {QStringLiteral("QivPaymentPage"), make<QivPaymentPage>()},
    };
    return table;
}

}  // namespace

int normalize(int index) {
    // For example -1 and 22 both become the home page, while 21 stays 21. The lookups below rely
    // on this to stay inside kRows.
    return index >= 0 && index <= PageIndex::inbox ? index : PageIndex::home;
}

RailItem highlighted(int index) {
    return kRows[normalize(index)].highlight;
}

// Differs from highlighted: page 19 highlights the subscription item but selects 0, and page 9
// highlights help, which has no selection number, and selects 0 as well.
int railSelection(int index) {
    index = normalize(index);
    if ((index >= 4 && index <= 8) || (index >= 11 && index <= 18)) {
        return 3;
    }
    // Indexes 4 to 8 have already returned, so below 9 only 0 to 3 remain and are their own item.
    // Pages 9, 10, 19, 20 and 21 fall to 0.
    return index < 9 ? index : 0;
}

bool showsHomePanel(int index) {
    return kRows[normalize(index)].homePanel;
}

QString screenFor(int index, bool hasUser, bool isGuest) {
    index = normalize(index);
    // Both conditions are needed: a guest may have hasUser set and must still get the LoginView
    // that the table holds for page 3.
    if (index == PageIndex::account && hasUser && !isGuest) {
        return QStringLiteral("PreAccountView");
    }
    return QString::fromLatin1(kRows[index].screen);
}

// The parent owns the new widget under Qt's rules; with a null parent the caller has to delete it.
QWidget* buildScreen(const QString& screen, QWidget* parent) {
    const auto& table = builders();
    if (auto it = table.find(screen); it != table.end()) {
        QWidget* page = it->second(parent);
        page->setObjectName(screen);
        return page;
    }
    // Only the route table names screens the desktop does not have (the phones' account status,
    // password change and device limit pages): an empty page stands for them.
    auto* empty = new QWidget(parent);
    // The empty page is named too, so code that looks at object names can treat it like a built
    // one.
    empty->setObjectName(screen);
    return empty;
}

}  // namespace page_table
