/*
 * Lets the user pick one of two routing modes and sends the pick to the service. choose() marks
 * the new row first and then starts send(), which puts the mark back if the service refuses. After
 * construction only these two methods change selectedRule_, and build() paints the rows from it.
 */
#include "app/pages/views/tablet_routing.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/two_choice_page.h"
#include "app/pages/views/widgets/radio_row.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

using namespace connection_widgets;
namespace config = vuraze::services::app_local::config;

namespace {
// These strings name the rows and are also the values of selectedRule_; both the marks and the
// rule sent depend on comparing with them.
const QString kAuto = QStringLiteral("auto");
const QString kGlobal = QStringLiteral("global");
}  // namespace

// Any rule other than AUTO is shown as global, since the page has only two rows.
TabletRoutingView::TabletRoutingView(QWidget* parent)
    : QWidget(parent),
      home_(controller<HomeController>()),
      widgets_(controller<WidgetController>()),
      assets_(controller<AssetsController>()),
      system_(controller<SystemController>()),
      selectedRule_(assets_.routingRule.get() == config::AUTO ? kAuto : kGlobal) {
    setObjectName(QStringLiteral("TabletRoutingView"));
    setAutoFillBackground(true);
    topBar_ = new TopBar(this);
    autoRow_ = new RadioRow(kAuto, this);
    globalRow_ = new RadioRow(kGlobal, this);
    two_choice_page::layOut(this, topBar_, autoRow_, globalRow_);
    connect(topBar_, &TopBar::backPressed, this,
            [this] { home_.goToPage(PageIndex::appSettings); });
    connect(autoRow_, &QAbstractButton::clicked, this, [this] { choose(kAuto); });
    connect(globalRow_, &QAbstractButton::clicked, this, [this] { choose(kGlobal); });
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
}

void TabletRoutingView::choose(const QString& rule) {
    // A tap on the marked row sends nothing to the service.
    if (rule == selectedRule_) {
        return;
    }
    selectedRule_ = rule;
    build();
    detach(send(QPointer<TabletRoutingView>(this), rule), QStringLiteral("TabletRoutingView"));
}

// Static, with a guarded pointer, because the page may be closed during the wait. The controller
// reference is taken before it, while the page surely exists.
QCoro::Task<> TabletRoutingView::send(QPointer<TabletRoutingView> self, QString rule) {
    AssetsController& assets = self->assets_;
    const bool taken = co_await assets.setRoutingMode(rule == kAuto ? config::AUTO : config::FULL);
    // Refused: show again the rule the service holds, unless another choice followed.
    if (!taken && self && self->selectedRule_ == rule) {
        self->selectedRule_ = assets.routingRule.get() == config::AUTO ? kAuto : kGlobal;
        self->build();
    }
}

void TabletRoutingView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    two_choice_page::paint(this, colours);
    topBar_->set(s.routingMode(), colours.text, scaledFont(15, this, true));
    autoRow_->set(s.routingMode_Auto(), selectedRule_ == kAuto, colours.text, colours.primary,
                  scaledFont(13, this));
    globalRow_->set(s.routingMode_Global(), selectedRule_ == kGlobal, colours.text, colours.primary,
                    scaledFont(13, this));
    autoRow_->setColours(colours.background, QColor());
    globalRow_->setColours(colours.background, QColor());
}
