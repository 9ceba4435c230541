/*
 * Lets the user fix the theme to light or dark. choose() stops the automatic theme, stores the
 * choice in the preferences, has the theme manager apply it and only then moves the mark. Unlike a
 * mark set ahead of its result, the one here shows a choice that has been stored.
 */
#include "app/pages/views/tablet_theming_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/two_choice_page.h"
#include "app/pages/views/widgets/radio_row.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/theme/theme_default.h"
#include "app/theme/theme_manager.h"

#include "l10n.h"

using namespace connection_widgets;

namespace {
const QString kLight = QStringLiteral("light");
const QString kDark = QStringLiteral("dark");
}  // namespace

// The first mark comes from the mode in use, not from the stored preference.
TabletThemingView::TabletThemingView(QWidget* parent)
    : QWidget(parent),
      home_(controller<HomeController>()),
      system_(controller<SystemController>()),
      widgets_(controller<WidgetController>()),
      selectedTheme_(system_.isDark.get() ? kDark : kLight) {
    setObjectName(QStringLiteral("TabletThemingView"));
    setAutoFillBackground(true);
    topBar_ = new TopBar(this);
    lightRow_ = new RadioRow(kLight, this);
    darkRow_ = new RadioRow(kDark, this);
    two_choice_page::layOut(this, topBar_, lightRow_, darkRow_);
    connect(topBar_, &TopBar::backPressed, this,
            [this] { home_.goToPage(PageIndex::appSettings); });
    connect(lightRow_, &QAbstractButton::clicked, this, [this] { choose(false); });
    connect(darkRow_, &QAbstractButton::clicked, this, [this] { choose(true); });
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
}

void TabletThemingView::choose(bool dark) {
    // Choosing the marked theme again leaves the automatic theme and the preferences untouched.
    if ((dark ? kDark : kLight) == selectedTheme_) {
        return;
    }
    system_.stopAutoTheme();
    PrefsStore* prefs = AppContext::current().prefs();
    // The tests run left to right and stop at the first failure: with no store nothing is written,
    // and "isdark" is written only after "manual" was accepted.
    if (prefs == nullptr ||
        !prefs->setString(QStringLiteral("isAutoTheme"), QStringLiteral("manual")) ||
        !prefs->setBool(QStringLiteral("isdark"), dark)) {
        return;  // not stored: the theme is not re-read and the choice not shown
    }
    // The call is given no theme, so both preferences must be stored before it.
    ThemeManager().toggleTheme();
    selectedTheme_ = dark ? kDark : kLight;
    build();
}

// The colours follow isDark while the mark follows selectedTheme_, so choose() has to rebuild
// after changing the latter.
void TabletThemingView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    two_choice_page::paint(this, colours);
    topBar_->set(s.theme(), colours.text, scaledFont(15, this, true));
    lightRow_->set(s.light(), selectedTheme_ == kLight, colours.text, colours.primary,
                   scaledFont(13, this));
    darkRow_->set(s.dark(), selectedTheme_ == kDark, colours.text, colours.primary,
                  scaledFont(13, this));
    lightRow_->setColours(colours.background, QColor());
    darkRow_->setColours(colours.background, QColor());
}
