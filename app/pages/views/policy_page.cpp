/*
 * Shows one packaged policy document under a bar with a back arrow. The constructor builds the bar
 * and web view, paints the bar and then starts loading the document. From then on a theme change
 * reruns build(), which recolours the bar and background but leaves the loaded document as it is.
 */
#include "app/pages/views/policy_page.h"

#include "app/l10n/catalogue.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/widgets/packaged_web_page.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/observable.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QVBoxLayout>

using connection_widgets::scaledFont;
using connection_widgets::widthUnits;

PolicyPage::PolicyPage(packaged_pages::Policy policy, const QString& name, QWidget* parent)
    : QWidget(parent),
      policy(policy),
      system_(controller<SystemController>()),
      home_(controller<HomeController>()),
      user_(controller<UserController>()) {
    setObjectName(name);
    setAutoFillBackground(true);
    bar_ = new PageBar(this);
    web_ = new PackagedWebPage(PackagedWebPage::Permissions::askUser, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(web_, 1);
    // The target is worked out at the press, so signing in or out while the page is open changes
    // where the arrow leads.
    connect(bar_, &PageBar::backPressed, this, [this] { home_.goToPage(backTarget()); });
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
    // Language and brightness are taken once, as the page opens.
    const QString locale = l10n::currentLocaleName();
    const bool dark = system_.isDark.get();
    // The lambda copies the constructor's policy argument, the locale and the brightness, so it
    // does not depend on this page when it runs.
    web_->start([policy, locale, dark] { return packaged_pages::policyPath(policy, locale, dark); },
                QStringLiteral("policyErrorAlert"));
}

// The guest test comes first because a guest can also have hasUser set, which would otherwise lead
// to the about page.
int PolicyPage::backTarget() const {
    if (user_.isGuest()) {
        return PageIndex::account;
    }
    return user_.hasUser.get() ? PageIndex::tabletAbout : PageIndex::account;
}

void PolicyPage::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    connection_widgets::setBackgroundColour(this, colours.background);
    const QString title =
        policy == packaged_pages::Policy::privacy ? s.privacyPolicy() : s.termsofService();
    // The title is bold at size 15, and the arrow's width is scaled for this widget and cut to
    // whole pixels.
    bar_->set(title, colours.text, scaledFont(15, this, true),
              int(widthUnits(25, this) * PageBar::arrowScale()));
}
