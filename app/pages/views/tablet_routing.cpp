#include "app/pages/views/tablet_routing.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/widgets/connection_widgets.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/theme/theme_default.h"
#include "app/theme/theme_manager.h"

#include "l10n.h"

#include <QVBoxLayout>

using namespace connection_widgets;
namespace config = vuraze::services::app_local::config;

namespace {
const QString kAuto = QStringLiteral("auto");
const QString kGlobal = QStringLiteral("global");
const QString kLight = QStringLiteral("light");
const QString kDark = QStringLiteral("dark");

// Top bar, two radio rows with a divider between them, the rest empty.
void layOut(QWidget* page, TopBar* bar, RadioRow* first, RadioRow* second) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(first);
    column->addWidget(tabletTileDivider(page, 16));
    column->addWidget(second);
    column->addStretch(1);
}

void paintPage(QWidget* page, const theme_default::ThemeColors& colours) {
    QPalette p = page->palette();
    p.setColor(QPalette::Window, colours.background);
    page->setPalette(p);
}
}  // namespace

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
    layOut(this, topBar_, autoRow_, globalRow_);
    connect(topBar_, &TopBar::backPressed, this,
            [this] { home_.pageIndex.set(PageIndex::appSettings); });
    connect(autoRow_, &QAbstractButton::clicked, this, [this] { choose(kAuto); });
    connect(globalRow_, &QAbstractButton::clicked, this, [this] { choose(kGlobal); });
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
}

void TabletRoutingView::choose(const QString& rule) {
    if (rule == selectedRule_) {
        return;
    }
    selectedRule_ = rule;
    build();
    detach(send(QPointer<TabletRoutingView>(this), rule), QStringLiteral("TabletRoutingView"));
}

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
    paintPage(this, colours);
    topBar_->set(s.routingMode(), colours.text, scaledFont(15, this, true));
    autoRow_->set(s.routingMode_Auto(), selectedRule_ == kAuto, colours.text, colours.primary,
                  scaledFont(13, this));
    globalRow_->set(s.routingMode_Global(), selectedRule_ == kGlobal, colours.text, colours.primary,
                    scaledFont(13, this));
    autoRow_->setColours(colours.background, QColor());
    globalRow_->setColours(colours.background, QColor());
}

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
    layOut(this, topBar_, lightRow_, darkRow_);
    connect(topBar_, &TopBar::backPressed, this,
            [this] { home_.pageIndex.set(PageIndex::appSettings); });
    connect(lightRow_, &QAbstractButton::clicked, this, [this] { choose(false); });
    connect(darkRow_, &QAbstractButton::clicked, this, [this] { choose(true); });
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
}

void TabletThemingView::choose(bool dark) {
    if ((dark ? kDark : kLight) == selectedTheme_) {
        return;
    }
    system_.autoTheme.set(false);
    PrefsStore* prefs = AppContext::current().prefs();
    if (prefs == nullptr ||
        !prefs->setString(QStringLiteral("isAutoTheme"), QStringLiteral("manual")) ||
        !prefs->setBool(QStringLiteral("isdark"), dark)) {
        return;  // not stored: the theme is not re-read and the choice not shown
    }
    ThemeManager().toggleTheme();
    selectedTheme_ = dark ? kDark : kLight;
    build();
}

void TabletThemingView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    paintPage(this, colours);
    topBar_->set(s.theme(), colours.text, scaledFont(15, this, true));
    lightRow_->set(s.light(), selectedTheme_ == kLight, colours.text, colours.primary,
                   scaledFont(13, this));
    darkRow_->set(s.dark(), selectedTheme_ == kDark, colours.text, colours.primary,
                  scaledFont(13, this));
    lightRow_->setColours(colours.background, QColor());
    darkRow_->setColours(colours.background, QColor());
}
