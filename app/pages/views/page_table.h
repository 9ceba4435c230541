#pragma once

#include "app/pages/controllers/page_index.h"

#include <QString>

class QWidget;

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

// Builds a screen by its class name; a name of no desktop screen (the route table's phone-only
// pages) is an empty page named after it.
QWidget* buildScreen(const QString& screen, QWidget* parent);

}  // namespace page_table
