/*
 * Shows a back bar and two rows that lead to the privacy policy and the terms of service. The
 * constructor makes the widgets once; build() then fills in texts, fonts, colours and sizes, and
 * runs again when the dark mode changes. A click on a row passes its label text to openRow(),
 * which picks the page from that text, so the labels set by build() also steer the navigation.
 */
#include "app/pages/views/tablet_about_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/observable.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using connection_widgets::Glyph;
using connection_widgets::heightUnits;
using connection_widgets::scaledFont;
using connection_widgets::setTextColour;
using connection_widgets::widthUnits;

TabletAboutView::TabletAboutView(QWidget* parent)
    : QWidget(parent),
      home_(controller<HomeController>()),
      widgets_(controller<WidgetController>()),
      system_(controller<SystemController>()) {
    setObjectName(QStringLiteral("TabletAboutView"));
    setAutoFillBackground(true);
    bar_ = new PageBar(this);
    privacy_ = buildListTile(QStringLiteral("privacyRow"));
    terms_ = buildListTile(QStringLiteral("termsRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(privacy_);
    column->addWidget(tabletTileDivider(this, 34));
    column->addWidget(terms_);
    column->addStretch(1);
    // Back leads to the account page by its index rather than to whichever page was shown before.
    connect(bar_, &PageBar::backPressed, this, [this] { home_.goToPage(PageIndex::account); });
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
}

// Makes an empty row whose child names, rowLabel and rowArrow, are the keys build() uses to find
// and fill them. Both rows use the same names, which works because the search starts at the row
// and not at the page.
QPushButton* TabletAboutView::buildListTile(const QString& name) {
    // One control per row: the label and the forward arrow inside it take the same action.
    auto* row = new QPushButton(this);
    row->setObjectName(name);
    row->setFlat(true);
    row->setAutoDefault(true);  // Enter presses it, as Space does
    row->setFocusPolicy(Qt::StrongFocus);
    row->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(row);
    auto* label = new QLabel(row);
    label->setObjectName(QStringLiteral("rowLabel"));
    label->setTextFormat(Qt::PlainText);
    // Lets the mouse through to the button beneath, so a click on the text presses the row; the
    // arrow gets the same setting.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* arrow = new Glyph(Glyph::forwardArrow, fixed_colours::kSlate, row);
    arrow->setObjectName(QStringLiteral("rowArrow"));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(label, 1);
    line->addWidget(arrow);
    // Captures the label rather than its text, which is still empty here; the text is read at the
    // time of the click.
    connect(row, &QPushButton::clicked, this, [this, label] { openRow(label->text()); });
    return row;
}

// Only an exact match with the localised privacy text opens the privacy page; any other label, in
// practice the terms row, opens the terms. The two texts must therefore differ in each language.
void TabletAboutView::openRow(const QString& label) {
    home_.goToPage(label == S::of(this).privacyPolicy() ? PageIndex::privacyPolicy
                                                        : PageIndex::termsOfService);
}

void TabletAboutView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    connection_widgets::setBackgroundColour(this, colours.background);
    // The arrow size is cut to a whole number, not rounded: a product of 30.8 becomes 30.
    bar_->set(s.about(), colours.text, scaledFont(15, this, true),
              int(widthUnits(25, this) * PageBar::arrowScale()));
    bar_->setContentsMargins(widthUnits(20, this) - 8, 0, 0, 0);
    const QList<std::pair<QPushButton*, QString>> rows{{privacy_, s.privacyPolicy()},
                                                       {terms_, s.termsofService()}};
    for (const auto& [row, text] : rows) {
        auto* label = row->findChild<QLabel*>(QStringLiteral("rowLabel"));
        label->setText(text);
        label->setFont(scaledFont(14, this));
        setTextColour(label, colours.text);
        auto* arrow = row->findChild<Glyph*>(QStringLiteral("rowArrow"));
        const int edge = heightUnits(15, this);
        arrow->setFixedSize(edge, edge);
        arrow->setColour(colours.text);
        row->layout()->setContentsMargins(widthUnits(35, this), 0, widthUnits(15, this), 0);
        // A push button takes its size hint from its own text and icon, not from a layout placed
        // inside it, so the row needs this explicit minimum height.
        row->setMinimumHeight(heightUnits(44, this));
        // The button has no text of its own, as the words sit in a child label; this gives
        // assistive tools a name for it.
        row->setAccessibleName(text);
    }
}
