/*
 * Draws the desktop frame: a title bar, a rail of page buttons, the current page and, beside some
 * pages, the home page in a side panel. A rail click asks the home controller for a page index,
 * and the change of that observable comes back through refresh(), which recolours, updates the bar
 * and the rail, swaps the page in buildPages() and then places the overlays. At most one home page
 * exists, and it moves between the page area and the panel. build() is a refresh() that first
 * starts the voucher fetches. Escape reaches takeBackArrow() from the frame's key handler or from
 * the filter on its window.
 */
#include "app/pages/views/navigation_rail.h"

#include "app/main/root_builds.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/home.h"
#include "app/pages/views/widgets/asset_pixmap.h"
#include "app/pages/views/widgets/cross_button.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/pill_button.h"
#include "app/pages/views/widgets/spinner.h"
#include "app/pages/views/widgets/tinted_icon_button.h"
#include "app/pages/views/widgets/twisting_dots.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/plain_label.h"
#include "app/shared/plugin_access.h"
#include "app/shared/toasts.h"
#include "app/theme/theme_default.h"
#include "engine/plugins.h"
#include "l10n.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The three rail arrays are read with the same index, so their order must match. The index is also
// what railTap() passes on as the page index, so moving an entry changes the page it opens.
const char* const kRailAssets[4] = {"assets/navbar_home.webp", "assets/navbar_vip.webp",
                                    "assets/navbar_selector.webp", "assets/navbar_account.webp"};
// The back arrow of a page (PageBar, TopBar): Escape takes it.
const QString kBackButton = QStringLiteral("backButton");
const char* const kRailNames[4] = {"railHome", "railVip", "railSelector", "railAccount"};
const RailItem kRailItems[4] = {RailItem::home, RailItem::subscription, RailItem::selector,
                                RailItem::account};

QWidget* verticalDivider(QWidget* parent, const char* name) {
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFixedWidth(1);
    return line;
}

}  // namespace

// The body is built before the two overlays, which are its children but stand in no layout. The
// bindings come after all the widgets, because refresh() touches nearly every one of them.
NavRail::NavRail(QWidget* parent)
    : QWidget(parent),
      home_(controller<HomeController>()),
      user_(controller<UserController>()),
      system_(controller<SystemController>()),
      upgrade_(controller<UpgradeController>()),
      voucher_(controller<VoucherController>()) {
    setObjectName(QStringLiteral("NavRail"));
    // The pages of the frame look up their controllers when they are made; all of them stand in
    // the registry before (init_controller::fillRegistry), so the frame checks none here.

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("frameBody"));
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildRail());
    row->addWidget(verticalDivider(body_, "railDivider"));
    pageArea_ = new QWidget(body_);
    pageArea_->setObjectName(QStringLiteral("pageArea"));
    pageLayout_ = new QVBoxLayout(pageArea_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    // The page area and the home panel have the same stretch. In a frame 1000 wide, the rail and
    // the two dividers take 66 and leave 467 for each, if their minimum sizes allow it; with panel
    // and seam hidden, the page area gets the whole rest.
    row->addWidget(pageArea_, 1);
    seamDivider_ = verticalDivider(body_, "seamDivider");
    row->addWidget(seamDivider_);
    homePanel_ = new QWidget(body_);
    homePanel_->setObjectName(QStringLiteral("homePanel"));
    homePanelLayout_ = new QVBoxLayout(homePanel_);
    homePanelLayout_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(homePanel_, 1);
    column->addWidget(body_, 1);

    // Not added to the row: placeOverlays() sets it astride the seam between page and panel.
    collapseTab_ = new QPushButton(QStringLiteral("‹"), body_);
    collapseTab_->setObjectName(QStringLiteral("collapseTab"));
    collapseTab_->setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(collapseTab_);
    collapseTab_->setFixedSize(18, 44);
    connect(collapseTab_, &QPushButton::clicked, this, [this] { home_.goToPage(PageIndex::home); });

    loading_ = new TwistingDots(body_);
    loading_->setObjectName(QStringLiteral("loadingIndicator"));
    loading_->hide();
    focusRing_ = new keyboard_focus::FocusRing(this);

    bindRefresh(this,
                {&home_.pageIndex, &user_.user, &user_.hasUser, &user_.connectBusy,
                 &voucher_.hasNewCommon, &system_.isDark, &upgrade_.isNewest, &showUpdateSpinner},
                [this] { refresh(); });
    // A rebuild of the application root (theme or language) is a build of this state, on its
    // own turn: a page reading the theme while it is being built must not build a second page.
    connect(
        &root_builds::count(), &ObservableBase::changed, this, [this] { build(); },
        Qt::QueuedConnection);
    build();
}

// The filter sits on both the bar and the ID area, since the ID area covers part of the bar. The
// labels let the mouse through, so a press on a text lands on the widget below and can begin a
// window drag.
QWidget* NavRail::buildAppBar() {
    appBar_ = new QWidget(this);
    appBar_->setObjectName(QStringLiteral("titleBar"));
    appBar_->installEventFilter(this);
    auto* bar = new QHBoxLayout(appBar_);
    bar->setContentsMargins(12, 0, 4, 0);
    bar->setSpacing(8);

    idArea_ = new QWidget(appBar_);
    idArea_->setObjectName(QStringLiteral("idArea"));
    idArea_->installEventFilter(this);
    auto* idRow = new QHBoxLayout(idArea_);
    idRow->setContentsMargins(0, 0, 0, 0);
    idRow->setSpacing(4);
    idLabel_ = new PlainLabel(idArea_);
    idLabel_->setObjectName(QStringLiteral("idLabel"));
    idLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    copyButton_ = new TintedIconButton(QStringLiteral("assets/copy.webp"), idArea_);
    copyButton_->setObjectName(QStringLiteral("copyIdButton"));
    copyButton_->setFixedSize(26, 26);
    connect(copyButton_, &QPushButton::clicked, this, &NavRail::copyId);
    idRow->addWidget(idLabel_);
    idRow->addWidget(copyButton_);
    idRow->addStretch();
    bar->addWidget(idArea_);

    bar->addStretch(1);
    userTypeIcon_ = new PlainLabel(appBar_);
    userTypeIcon_->setObjectName(QStringLiteral("userTypeIcon"));
    userTypeIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel_ = new PlainLabel(appBar_);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->addWidget(userTypeIcon_);
    bar->addWidget(titleLabel_);
    bar->addStretch(1);

    updateGap_ = new QWidget(appBar_);
    updateGap_->setObjectName(QStringLiteral("updateGap"));
    updateGap_->setFixedWidth(8);
    updateSpinner_ = new Spinner(appBar_);
    updateSpinner_->setObjectName(QStringLiteral("updateSpinner"));
    updatePill_ = new PillButton(S::current().updateVersion(), appBar_);
    updatePill_->setObjectName(QStringLiteral("updatePill"));
    QFont pillFont = updatePill_->font();
    pillFont.setPixelSize(12);
    pillFont.setWeight(QFont::DemiBold);
    updatePill_->setFont(pillFont);
    // A child of the pill outside any layout; placeOverlays() finds it by its object name and
    // moves it to the corner.
    auto* badge = new PlainLabel(QStringLiteral("!"), updatePill_);
    badge->setObjectName(QStringLiteral("updateBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(14, 14);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(updatePill_, &QPushButton::clicked, this, &NavRail::updateTap);
    updateDivider_ = new QWidget(appBar_);
    updateDivider_->setObjectName(QStringLiteral("updateDivider"));
    updateDivider_->setFixedSize(1, 18);
    bar->addWidget(updateGap_);
    bar->addWidget(updateSpinner_);
    bar->addWidget(updatePill_);
    bar->addWidget(updateDivider_);

    auto* minimize = new QPushButton(QStringLiteral("—"), appBar_);
    minimize->setObjectName(QStringLiteral("minimizeButton"));
    closeButton_ = new connection_widgets::CrossButton(appBar_);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    QPushButton* close = closeButton_;
    // Without a focus policy these two stay out of the Tab order, and a click on them leaves the
    // keyboard focus where it was.
    for (QPushButton* b : {minimize, close}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFlat(true);
        b->setFixedSize(36, 28);
        bar->addWidget(b);
    }
    connect(minimize, &QPushButton::clicked, this, [] {
        if (auto* kit = findPlugin<engine::WindowFrameKit>()) {
            kit->minimize();
        }
    });
    connect(close, &QPushButton::clicked, this, [] {
        if (auto* kit = findPlugin<engine::WindowFrameKit>()) {
            kit->close();
        }
    });
    return appBar_;
}

QWidget* NavRail::buildRail() {
    rail_ = new QWidget(body_);
    rail_->setObjectName(QStringLiteral("rail"));
    rail_->setFixedWidth(64);
    auto* column = new QVBoxLayout(rail_);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(8);
    for (int i = 0; i < 4; ++i) {
        auto* item = new TintedIconButton(QString::fromLatin1(kRailAssets[i]), rail_);
        item->setObjectName(QString::fromLatin1(kRailNames[i]));
        item->setFixedSize(48, 48);
        // The index is captured by value, so each button keeps its own number after the loop has
        // ended.
        connect(item, &QPushButton::clicked, this, [this, i] { railTap(i); });
        railItems_[i] = item;
        column->addWidget(item);
    }
    column->addStretch();
    helpButton_ = new TintedIconButton(QStringLiteral("assets/navbar_help.webp"), rail_);
    helpButton_->setObjectName(QStringLiteral("railHelp"));
    helpButton_->setFixedSize(48, 48);
    connect(helpButton_, &QPushButton::clicked, this,
            [this] { home_.goToPage(PageIndex::helpCentre); });
    column->addWidget(helpButton_);
    return rail_;
}

// Starts both voucher fetches without waiting for them and draws what is known now. A new value of
// hasNewCommon reaches the rail later through the binding. Plain refreshes skip the fetches, which
// matters because they also run on each resize.
void NavRail::build() {
    detach(voucher_.refreshAllPromotions(),
           QStringLiteral("VoucherController.refreshAllPromotions"));
    detach(voucher_.refreshVoucherOverview(),
           QStringLiteral("VoucherController.refreshVoucherOverview"));
    refresh();
}

// The order of the tests decides the title: a guest is named as such whatever the product level,
// COMBO_A gets the bare title, and a user who matches none of the tests ends up as VIP.
QString NavRail::titleText() const {
    const QString kProductTitle = S::current().VurAZETitle();
    if (user_.isGuest()) {
        return kProductTitle + QStringLiteral(" (") + S::current().guest() + QStringLiteral(")");
    }
    if (user_.user.get().product_level() == vuraze::types::COMBO_A) {
        return kProductTitle;
    }
    if (user_.isUserSVIP()) {
        return kProductTitle + QStringLiteral(" SVIP");
    }
    return kProductTitle + QStringLiteral(" VIP");
}

// Safe to repeat: the colours and the page are redone only when their own keys have changed. The
// pages come before the overlays, because the collapse tab is placed by the seam, which
// buildPages() shows or hides.
void NavRail::refresh() {
    applyColours();
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    const bool dark = system_.isDark.get();
    const int index = page_table::normalize(home_.pageIndex.get());

    // Title bar.
    const bool hasUser = user_.hasUser.get();
    idArea_->setVisible(hasUser);
    // The area is 250 units wide while an update is on offer and 230 otherwise, before scaling to
    // the screen.
    idArea_->setFixedWidth(
        qRound(theme_default::screenAwareWidth(upgrade_.isNewest.get() ? 230 : 250, this)));
    idLabel_->setText(QStringLiteral("ID: ") + QString::fromStdString(user_.user.get().user_id()));
    copyButton_->setTint(c.textMuted);
    // A style on the label itself wins over the #idLabel rule of the frame, so a guest's ID takes
    // the primary colour; the empty string hands it back to that rule.
    idLabel_->setStyleSheet(
        user_.isGuest() ? QStringLiteral("color: %1; font-weight: 600;").arg(c.primary.name())
                        : QString());
    QString icon = QStringLiteral("assets/icon.webp");
    switch (user_.checkUserType()) {
        case UserEnum::vip:
            icon = dark ? QStringLiteral("assets/vip/vipicon_home_dark.webp")
                        : QStringLiteral("assets/vip/vipicon_home_light.webp");
            break;
        case UserEnum::svip:
            icon = dark ? QStringLiteral("assets/svipicon_dark.webp")
                        : QStringLiteral("assets/svipicon_light.webp");
            break;
        default:
            break;
    }
    userTypeIcon_->setProperty("asset", icon);
    userTypeIcon_->setPixmap(assetPixmap(icon, QSize(22, 22)));
    titleLabel_->setText(titleText());
    const bool newest = upgrade_.isNewest.get();
    // Three states share this spot. With the newest version only the gap shows; with an older one
    // it is the pill and its divider, or the spinner alone while a check runs.
    updateGap_->setVisible(newest);
    updateSpinner_->setVisible(!newest && showUpdateSpinner.get());
    updatePill_->setVisible(!newest && !showUpdateSpinner.get());
    updateDivider_->setVisible(!newest && !showUpdateSpinner.get());

    // Rail.
    const RailItem lit = page_table::highlighted(index);
    // The primary colour at an alpha of 28 out of 255, about 11 percent, so the button's
    // background is only lightly tinted.
    const QColor wash = QColor(c.primary.red(), c.primary.green(), c.primary.blue(), 28);
    for (int i = 0; i < 4; ++i) {
        const bool on = kRailItems[i] == lit;
        railItems_[i]->setTint(on ? c.primary : c.textMuted);
        railItems_[i]->setHighlighted(on, wash);
    }
    // The help button is not in the rail arrays, so the loop above does not reach it.
    helpButton_->setTint(lit == RailItem::help ? c.primary : c.textMuted);
    helpButton_->setHighlighted(lit == RailItem::help, wash);
    // Entry 3 is the account button. Its badge needs a user as well, so a leftover voucher flag
    // does not mark it after a sign-out.
    railItems_[3]->setBadge(voucher_.hasNewCommon.get() && hasUser);

    // Pages.
    buildPages(index);
    const bool panel = page_table::showsHomePanel(index);
    collapseTab_->setVisible(panel);
    loading_->setVisible(user_.connectBusy.get());
    placeOverlays();
}

// Brings the page area and the side panel in line with the index. The focus is noted before the
// old page goes, the new page is put in place, the panel then claims the home page if it needs it,
// and only at the end is an unused home page deleted.
void NavRail::buildPages(int index) {
    const QString screen = page_table::screenFor(index, user_.hasUser.get(), user_.isGuest());
    // The screen name is part of the key because the same index can lead to another screen once
    // the user signs in or out. With an unchanged key, as on a resize, the page and what is typed
    // in it stay.
    const QString key = QString::number(index) + QLatin1Char(':') + screen;
    if (key != pageKey_ || !page_) {
        // Where the keyboard was in the page that goes, and whether it wore the focus mark.
        QWidget* focused = QApplication::focusWidget();
        // The home page is left out here, so leaving it never records a place to come back to.
        const bool keyboardInPage =
            page_ && page_ != homePage_ && focused != nullptr && page_->isAncestorOf(focused);
        // The index is read from the page itself, where it was stored when the page was placed; -1
        // means there was no page yet.
        const int left = page_ ? page_->property("pageIndex").toInt() : -1;
        const int stop =
            keyboardInPage ? int(keyboard_focus::tabChain(page_).indexOf(focused)) : -1;
        // The ring's control, even while the ring is hidden with a part of the page that the
        // change hid first.
        const bool marked = keyboardInPage && focusRing_->target() == focused;
        // The home page is spared since the panel may be about to take it over; other pages are
        // made anew at each visit.
        if (page_ != homePage_) {
            delete page_.data();  // refreshes run on their own turn, never inside the page
        } else if (page_) {
            // The home page leaves the page area (for the side panel, or for good): out of its
            // layout first, so the new page never stands beside it there.
            pageLayout_->removeWidget(page_);
            page_->hide();
        }
        if (screen == QLatin1String("HomeView")) {
            page_ = placeHomePage(pageArea_, pageLayout_);
        } else {
            page_ = page_table::buildScreen(screen, pageArea_);
            pageLayout_->addWidget(page_);
            page_->show();
        }
        page_->setProperty("pageIndex", index);
        pageKey_ = key;
        // A return trail only makes sense while the keyboard does the moving. A swap within the
        // same index leaves the trail untouched.
        if (keyboardInPage) {
            keepKeyboardInPage(left, stop, marked);
        } else if (left != index) {
            returnStops_.clear();  // the mouse or the program went elsewhere
        }
    }
    shownIndex_ = index;

    const bool panel = page_table::showsHomePanel(index);
    // By now a home page that has just left the page area is hidden but still alive, so it can be
    // moved into the panel. When the panel closes, only the pointer is dropped here; the deletion
    // is decided below.
    if (panel && !homePanelPage_) {
        homePanelPage_ = placeHomePage(homePanel_, homePanelLayout_);
    } else if (!panel) {
        homePanelPage_ = nullptr;
    }
    // Must follow both claims above, or a page that is merely changing sides would be destroyed.
    if (homePage_ && homePage_ != page_ && homePage_ != homePanelPage_) {
        delete homePage_.data();  // shown nowhere
    }
    homePanel_->setVisible(panel);
    seamDivider_->setVisible(panel);
}

// Puts the focus into the new page: on the control the user left when this is the way back,
// otherwise on the page's entry. Say the fifth stop of page 3 opens page 12: {3, 12, 4} is stored.
// Going from 12 to 3 matches that entry, takes it off the list and focuses stop 4 of page 3 again.
void NavRail::keepKeyboardInPage(int left, int stop, bool marked) {
    const int index = page_->property("pageIndex").toInt();
    const QList<QWidget*> chain = keyboard_focus::tabChain(page_);
    QWidget* next = keyboard_focus::entryOf(page_);
    if (!returnStops_.isEmpty() && returnStops_.last().from == index &&
        returnStops_.last().to == left) {
        // If the page now has fewer stops than before, value() falls back to the entry control
        // instead of reading past the end.
        next = chain.value(returnStops_.takeLast().stop, next);
    } else if (stop >= 0 && left != index) {
        // Only the eight latest steps are kept; a ninth pushes out the oldest, so moving ever
        // forward does not make the list grow.
        constexpr qsizetype kDepth = 8;
        if (returnStops_.size() == kDepth) {
            returnStops_.removeFirst();
        }
        returnStops_.append({left, index, stop});
    }
    // A page without a control that takes the keyboard gives null here and is left without focus.
    if (next != nullptr) {
        // Marked again when the keyboard had the mark: a Tab user sees where it went on.
        next->setFocus(marked ? Qt::TabFocusReason : Qt::OtherFocusReason);
        // In view once the new page is laid out: it is made at its top, and the control may
        // lie below (the way back to a control far down the page).
        QTimer::singleShot(0, next, [next, page = page_] {
            if (page && next->hasFocus()) {
                keyboard_focus::scrollIntoView(next, page);
            }
        });
    }
}

// Hands out the one home page, made on first use and otherwise moved to the given place. The
// caller must already have taken it out of the page area's layout if it stood there.
HomeView* NavRail::placeHomePage(QWidget* place, QVBoxLayout* layout) {
    if (!homePage_) {
        homePage_ =
            qobject_cast<HomeView*>(page_table::buildScreen(QStringLiteral("HomeView"), place));
    } else {
        // Moved, not made again: a new page would style and lay out all of its widgets anew.
        homePage_->close();
        // The parent is already right when one index showing the home page follows another; only
        // the layout entry has to be renewed then.
        if (homePage_->parentWidget() != place) {
            homePage_->setParent(place);
        }
        homePage_->open();
    }
    layout->addWidget(homePage_);
    // A change of parent hides a widget, and buildPages() may have hidden it too, so it has to be
    // shown explicitly.
    homePage_->show();
    return homePage_;
}

void NavRail::applyColours() {
    const bool dark = system_.isDark.get();
    // Setting a style sheet restyles the frame and all its children, and refresh() runs on each
    // resize, so it is done only on the first call and when the brightness flips.
    if (coloursApplied_ && dark == darkApplied_) {
        return;
    }
    coloursApplied_ = true;
    darkApplied_ = dark;
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    // The markers follow the order of the arguments, from %1 for the background to %9 for the
    // secondary colour. A colour added in the middle shifts the numbers of those after it.
    setStyleSheet(QStringLiteral(
                      "#NavRail { background: %1; }"
                      "#titleBar, #rail { background: %9; }"
                      "#pageArea, #homePanel { background: %1; }"
                      "#railDivider, #seamDivider, #updateDivider { background: %3; }"
                      "#titleLabel { color: %4; font-size: 14px; font-weight: 600; }"
                      "#idLabel { color: %5; font-size: 12px; }"
                      "#updateBadge { color: %7; background: %8; border-radius: 7px;"
                      " font-size: 9px; font-weight: 700; }"
                      "#minimizeButton, #closeButton { color: %5; border: none; border-radius: 6px;"
                      " font-size: 13px; }"
                      "#minimizeButton:hover { background: %3; }"
                      "#closeButton:hover { background: #E5484D; }"
                      "#collapseTab { color: %5; background: %2; border: 1px solid %3;"
                      " border-radius: 6px; font-size: 16px; }"
                      "#collapseTab:hover { color: %6; }")
                      .arg(c.background.name(), c.canvas.name(), c.divider.name(), c.text.name(),
                           c.textMuted.name(), c.primary.name(), c.onPrimary.name(), c.error.name(),
                           c.secondary.name()));
    // These widgets are given their colours by call, so they need an update here beside the style
    // sheet.
    closeButton_->setCrossColours(c.textMuted, Qt::white);
    updateSpinner_->setColour(c.primary);
    updatePill_->setColours(c.primary, c.onPrimary);
    focusRing_->setColour(c.primary);
    loading_->setColours(c.primary, c.error);
}

// Sets the bar height and positions what no layout manages. The tab and the indicator are placed
// only while visible, so their visibility has to be set first, as refresh() does.
void NavRail::placeOverlays() {
    appBar_->setFixedHeight(qMax(32, qRound(theme_default::screenAwareSize(40, this))));
    if (collapseTab_->isVisible()) {
        // Centres the tab on the seam: with the seam at 600 and a tab 18 wide, x is 591; in a body
        // 700 high, the tab of 44 starts at y 328.
        const int seamX = seamDivider_->geometry().x();
        collapseTab_->move(seamX - collapseTab_->width() / 2,
                           (body_->height() - collapseTab_->height()) / 2);
        collapseTab_->raise();
    }
    if (loading_->isVisible()) {
        // A little above and left of where the middle would put its corner: a frame of 1000 by 700
        // gives 476 and 280.
        loading_->move(qRound(width() / 2.1), qRound(height() / 2.5));
        loading_->raise();
    }
    if (QWidget* badge = updatePill_->findChild<QLabel*>(QStringLiteral("updateBadge"))) {
        // Flush with the top right corner: a badge of 14 in a pill 90 wide starts at x 76.
        badge->move(updatePill_->width() - badge->width(), 0);
    }
}

void NavRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();  // sizes follow the window
}

// Listens on the window, the title bar and the ID area. Only an Escape that clicked a back arrow
// is swallowed; the mouse events are watched and passed on, so the bar's own handling goes on as
// usual.
bool NavRail::eventFilter(QObject* watched, QEvent* event) {
    // Escape that nothing in the window took (the focus may rest outside the frame, on the
    // window's view) reaches the window last.
    if (watched == keyWindow_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && takeBackArrow()) {
        event->accept();
        return true;
    }
    if (watched == appBar_ || watched == idArea_) {
        dragTitleBar(event);
    }
    // The pill's width can change with a new layout of the bar, and the badge has to follow its
    // right edge.
    if (watched == appBar_ && event->type() == QEvent::LayoutRequest) {
        placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
}

// Clicks the page's back arrow and tells whether it did, so that the callers let the key travel on
// when there was nothing to go back to.
bool NavRail::takeBackArrow() {
    if (!isVisible() || page_ == nullptr) {
        return false;
    }
    // A card over the window answers first: the key is never the page's while one is open.
    for (const QDialog* card : QivDialog::openCards()) {
        if (card->window() == window()) {
            return false;
        }
    }
    // Hidden or disabled arrows are passed over, and the search ends at the first usable one, so
    // one Escape goes back one step.
    for (QAbstractButton* back : page_->findChildren<QAbstractButton*>(kBackButton)) {
        if (back->isVisible() && back->isEnabled()) {
            back->click();
            return true;
        }
    }
    return false;
}

// The frame may be shown inside another window than before, so the key filter moves along with it.
// If the window is the same, nothing is installed again.
void NavRail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    if (top == keyWindow_) {
        return;
    }
    if (keyWindow_ != nullptr) {
        keyWindow_->removeEventFilter(this);
    }
    keyWindow_ = top != this ? top : nullptr;  // as its own window the frame hears its keys
    if (keyWindow_ != nullptr) {
        keyWindow_->installEventFilter(this);
    }
}

void NavRail::dragTitleBar(QEvent* event) {
    // The window moves only once the pointer has travelled the drag distance with the button
    // held. A system move asked for at the press outlives a quick click or a tap: the window
    // manager's grab starts after the release has already gone by, and the window then follows
    // the pointer until the next click.
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                dragFrom_ = press->globalPosition();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            // A move without the left button means the release went unseen; the start point is
            // dropped so a later hover cannot begin a drag.
            if (!dragFrom_ || (move->buttons() & Qt::LeftButton) == 0) {
                dragFrom_.reset();
                break;
            }
            // The distance is the sum of both axes: with a drag distance of 10, going 6 right and
            // 3 down makes 9 and still waits, and one more pixel starts the move.
            const QPointF travelled = move->globalPosition() - *dragFrom_;
            if (travelled.manhattanLength() < QApplication::startDragDistance()) {
                break;
            }
            // Cleared before the system move begins, so further mouse moves do not ask for a
            // second one; the next drag needs a new press.
            dragFrom_.reset();
            if (auto* kit = findPlugin<engine::WindowFrameKit>()) {
                kit->startDrag();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            dragFrom_.reset();
            break;
        default:
            break;
    }
}

// The frame's own order of stops comes first; Qt's default order is used only when that finds
// nowhere to go.
bool NavRail::focusNextPrevChild(bool next) {
    return keyboard_focus::moveFocus(this, next) || QWidget::focusNextPrevChild(next);
}

// Gets the keys that the focused widget did not take. Escape without a usable back arrow falls
// through to the base class, and from there can still reach the window.
void NavRail::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && takeBackArrow()) {
        event->accept();
        return;
    }
    // The focused widget may belong to another part of the window, so only an enabled button
    // inside this frame is clicked.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (keyboard_focus::isActivationKey(event->key()) && button != nullptr && button->isEnabled() &&
        isAncestorOf(button)) {
        button->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The voucher is cleared on each tap, also when the tapped page is already open. The item number
// is used directly as the page index.
void NavRail::railTap(int item) {
    voucher_.clearVoucher();
    if (item == PageIndex::account && user_.isGuest()) {
        item = PageIndex::register_;  // a guest binds the account on the registration page
    }
    home_.goToPage(item);
}

// The flag covers the whole check, so a second click while one is under way starts nothing.
void NavRail::updateTap() {
    if (isCheckingUpdate.get()) {
        return;
    }
    detach(startUpdate(), QStringLiteral("NavRail.startUpdate"));
}

// The frame can be deleted while the check is awaited. The guarded pointer is therefore tested
// before any member is used afterwards.
QCoro::Task<> NavRail::startUpdate() {
    QPointer<NavRail> self(this);
    showUpdateSpinner.set(true);
    isCheckingUpdate.set(true);
    // Both flags are raised before this call, so the spinner replaces the pill at once rather than
    // after the check.
    build();
    // A check that fails (no version from the service yet, one that does not parse) must not
    // leave the spinner turning and the pill locked: the flags come down either way.
    std::exception_ptr error;
    try {
        QCoro::Task<> check = upgrade_.checkAppUpdateForAboutPage(this);
        co_await std::move(check);
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        showUpdateSpinner.set(false);
        isCheckingUpdate.set(false);
        build();
    }
    // The failure is passed on only after the flags are down, and also when the frame is gone, so
    // it still reaches whoever runs the task.
    if (error) {
        std::rethrow_exception(error);
    }
}

// Copies the bare ID, without the "ID: " that the label puts in front of it.
void NavRail::copyId() {
    QApplication::clipboard()->setText(QString::fromStdString(user_.user.get().user_id()));
    toast::showToast(S::current().copyidnote());
}
