/*
 * Gives two-option settings pages a common layout and background, working only on the widgets they
 * pass in.
 */
#include "app/pages/views/two_choice_page.h"
#include "app/pages/views/widgets/tile_divider.h"

#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/widgets/radio_row.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/pages/views/widgets/top_bar.h"

#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace two_choice_page {

void layOut(QWidget* page, connection_widgets::TopBar* bar, connection_widgets::RadioRow* first,
            connection_widgets::RadioRow* second) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(first);
    column->addWidget(tabletTileDivider(page, 16));
    column->addWidget(second);
    // Takes up the spare height, so the rows stay at the top.
    column->addStretch(1);
}

// Changes a copy of the palette, keeping its other roles. The colour fills the page because the
// pages turn on autoFillBackground.
void paint(QWidget* page, const theme_default::ThemeColors& colours) {
    QPalette p = page->palette();
    p.setColor(QPalette::Window, colours.background);
    page->setPalette(p);
}

}  // namespace two_choice_page
