#pragma once

#include <QString>

class QWidget;

// The values of HomeController::pageIndex: the page the desktop frame shows.
struct PageIndex {
    enum : int {
        home = 0,
        vip = 1,
        selector = 2,
        account = 3,
        register_ = 4,
        forgetPwd = 5,
        accountSettings = 6,
        appSettings = 7,
        purchaseHistory = 8,
        helpCentre = 9,
        help = 10,
        bindEmail = 11,
        tabletPassword = 12,
        tabletDevices = 13,
        tabletRouting = 14,
        tabletTheming = 15,
        tabletAbout = 16,
        privacyPolicy = 17,
        termsOfService = 18,
        payment = 19,
        voucher = 20,
        inbox = 21,
    };
};

// The rail item drawn in the highlight colour.
enum class RailItem { none, home, subscription, selector, account, help };

// The desktop frame's page table: which screen each page index shows, what the rail
// highlights and whether the home page stands beside it. Every screen the frame or the route
// table shows is built here, so this is the one place a new page is added.
namespace page_table {

// An index outside 0 to 21 shows the home page.
int normalize(int index);
RailItem highlighted(int index);
// The rail's selected item: 0 home, 1 subscription, 2 zone picker, 3 account.
int railSelection(int index);
bool showsHomePanel(int index);

// The screen a page shows (page 3 depends on the user: PreAccountView for a signed-in
// non-guest, else LoginView).
QString screenFor(int index, bool hasUser, bool isGuest);

// Builds a screen by its class name; a screen that no issue has built yet is an empty page
// named after it.
QWidget* buildScreen(const QString& screen, QWidget* parent);

}  // namespace page_table
