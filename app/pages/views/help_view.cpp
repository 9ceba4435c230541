/*
 * Shows one packaged help article in a web view under a bar with a back arrow. The constructor
 * builds both, draws the bar through build() and then starts the web page with a function that
 * works out the article's path. Later theme changes reach the bar and the background through
 * build(), while the article keeps the language and theme it was opened with.
 */
#include "app/pages/views/help_view.h"

#include "app/l10n/catalogue.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/global/packaged_pages.h"
#include "app/pages/views/widgets/packaged_web_page.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/observable.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QVBoxLayout>

using connection_widgets::heightUnits;
using connection_widgets::scaledFont;

HelpView::HelpView(const QString& topic, QWidget* parent)
    : QWidget(parent),
      topic(topic),
      system_(controller<SystemController>()),
      home_(controller<HomeController>()) {
    setObjectName(QStringLiteral("HelpView"));
    setAutoFillBackground(true);
    bar_ = new PageBar(this);
    web_ = new PackagedWebPage(PackagedWebPage::Permissions::viewDefault, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(web_, 1);
    connect(bar_, &PageBar::backPressed, this, [this] { home_.goToPage(PageIndex::helpCentre); });
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
    // Language, topic and brightness are taken once, as the page opens.
    const QString locale = l10n::currentLocaleName();
    const bool dark = system_.isDark.get();
    // The locale and the theme flag are captured by value, so the path stays the same however late
    // the function is called. The topic is read through this because the constructor's parameter
    // of the same name is gone by then.
    web_->start(
        [this, locale, dark] { return packaged_pages::helpArticlePath(locale, this->topic, dark); },
        QStringLiteral("helpErrorAlert"));
}

QString HelpView::title() const {
    const S& s = S::of(this);
    if (topic.isEmpty()) {
        return s.general();
    }
    if (topic == QLatin1String("_ios")) {
        return s.iOS();
    }
    if (topic == QLatin1String("_android")) {
        return s.android();
    }
    // The fallback for every other topic, so a new one needs its own case above to get its own
    // title.
    return s.windows();
}

// Redraws what belongs to the frame around the article; the web page is not restarted.
void HelpView::build() {
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    connection_widgets::setBackgroundColour(this, colours.background);
    bar_->set(title(), colours.text, scaledFont(15, this, true),
              int(heightUnits(25, this) * PageBar::arrowScale()));
}
