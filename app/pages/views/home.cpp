/*
 * Builds the home page and keeps its parts in step with the controllers. Each part has a bit and
 * an update method; redraw_ ties observables to bits and hands the changed ones to redrawDirty(),
 * which runs the matching updates. applyTheme() sets what depends on the theme and language alone,
 * and has to run before the first updateStatusLine(), which uses the font it stores.
 * HomePageReactions decides what is shown and handles the start tap. The voucher button floats
 * outside the layout, so the page reserves room for it and places it by hand after resizes and
 * layout passes.
 */
#include "app/pages/views/home.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/connection_rules.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/home_page_reactions.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/widgets/fading_label.h"
#include "app/pages/views/widgets/frame_ticker.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/start_button.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/voucher_button.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/enums.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace connection_widgets;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

namespace {

// One product level counts as free. The answer affects just the height of the gap above the start
// button.
bool isFreeLevel(const types::User& user) {
    return user.product_level() == types::COMBO_A;
}

}  // namespace

HomeView::HomeView(QWidget* parent)
    : QWidget(parent),
      home_(controller<HomeController>()),
      assets_(controller<AssetsController>()),
      users_(controller<UserController>()),
      widgets_(controller<WidgetController>()),
      nodes_(controller<NodeController>()),
      system_(controller<SystemController>()),
      vouchers_(controller<VoucherController>()),
      reactions_(new HomePageReactions(this)) {
    setObjectName(QStringLiteral("HomeView"));
    setAutoFillBackground(true);
    buildWindowBody();

    // Each part follows what it shows; the theme colours them all. One redraw per loop turn
    // takes the parts whose sources changed in it.
    redraw_ = new PartRefresh(this, [this](unsigned parts) { redrawDirty(parts); });
    // A theme change marks all parts, which redrawDirty() recognises and answers with a full
    // refresh. An update method that reads a new observable needs that observable in its follow()
    // list, or the part goes stale.
    redraw_->follow({&system_.isDark}, kAllParts);
    redraw_->follow({&users_.user, &users_.hasUser, &users_.vipDaysLeft, &home_.pageIndex}, kTop);
    // The status line hangs on the same two sources as the button, and on the reason as well.
    redraw_->follow({&home_.vpnState, &home_.nodeActive}, kStartButton | kStatusLine);
    redraw_->follow({&home_.selectReason}, kStatusLine);
    redraw_->follow({&home_.nodeActive, &assets_.zoneSelected, &nodes_.nodeModel.nodeConf},
                    kServersTile);
    redraw_->follow({&assets_.routingRule}, kRoutingTile);
    redraw_->follow(
        {&vouchers_.unclaimedCount, &vouchers_.unclaimedOrUsableCount, &vouchers_.bigIcon},
        kVoucherButton);
    // This redraws at once and in full, without going through redraw_.
    connect(reactions_, &HomePageReactions::pageOutdated, this, &HomeView::refreshAll);

    // The voucher button shakes every 4 s while vouchers wait to be claimed.
    shakeTimer_ = new FrameTicker(this, 4000);
    connect(shakeTimer_, &FrameTicker::tick, this, [this] {
        // The counts are read at each tick, so the ticker runs on while there is nothing to claim
        // and the shaking starts and stops by itself.
        if (vouchers_.unclaimedOrUsableCount.get() > 0 && vouchers_.unclaimedCount.get() > 0) {
            voucher_->shake();
        }
    });
    // The page opens itself on construction, and the first refresh comes after that because the
    // updates ask reactions_ what to show.
    open();
    refreshAll();
}

HomeView::~HomeView() = default;

// The counterpart of close(); the reactions and the shake timer are started and stopped together.
void HomeView::open() {
    reactions_->open();
    shakeTimer_->start();
}

// Stops the reactions and the shaking. The widgets and redraw_ are left as they are, so open() has
// nothing to rebuild.
void HomeView::close() {
    reactions_->close();
    shakeTimer_->stop();
}

// Stacks the page from top to bottom and connects the buttons. Texts, colours and most
// visibilities are left to applyTheme() and the update methods, which need every widget made here
// to exist.
void HomeView::buildWindowBody() {
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(widthUnits(24, this), heightUnits(16, this), widthUnits(24, this),
                              heightUnits(16, this));
    body_->setSpacing(0);

    // Both blocks take the same place at the top; updateTop() shows one and hides the other.
    remainingDays_ = landScapeRemainingDays();
    banner_ = landScapeBanner();
    body_->addWidget(remainingDays_);
    body_->addWidget(banner_);
    // This stretch and the voucher spacer below have the same factor, 1, so they share the spare
    // height and keep the start button near the middle.
    body_->addStretch(1);

    gap_ = new QWidget(this);
    body_->addWidget(gap_);
    startButton_ = new StartButton(this);
    startButton_->setObjectName(QStringLiteral("startButton"));
    // Both sides come from the width unit, so the button stays square whatever the proportions of
    // the window.
    const int side = widthUnits(171, this);
    startButton_->setFixedSize(side, side);
    connect(startButton_, &QAbstractButton::clicked, this,
            [this] { detach(reactions_->tapStart(), QStringLiteral("HomeView.tapStart")); });
    body_->addWidget(startButton_, 0, Qt::AlignHCenter);
    status_ = new FadingLabel(this);
    status_->setObjectName(QStringLiteral("statusLine"));
    body_->addSpacing(heightUnits(12, this));
    body_->addWidget(status_, 0, Qt::AlignHCenter);
    // Between the status line and the tiles: at least the voucher button's height while it is
    // shown, so the button never covers the status line (in the narrow panel beside another
    // page both stand near the middle).
    voucherRoom_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    body_->addSpacerItem(voucherRoom_);
    // addSpacerItem() takes no stretch factor, so it is set afterwards on the last item. This has
    // to stay directly behind the call that adds the spacer.
    body_->setStretch(body_->count() - 1, 1);
    body_->addWidget(bottomButtons());

    // Has the page as parent but is in no layout, so nothing moves it except placeVoucherButton().
    // It stays hidden until updateVoucherButton() has given it its contents.
    voucher_ = new VoucherButton(this);
    voucher_->setObjectName(QStringLiteral("voucherButton"));
    voucher_->hide();
    connect(voucher_, &QAbstractButton::clicked, this,
            [this] { widgets_.goToVoucherPage(this, BottomNavIndex::home); });
}

QWidget* HomeView::landScapeRemainingDays() {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("remainingDays"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout();
    daysTitle_ = new PlainLabel(block);
    daysTitle_->setObjectName(QStringLiteral("daysTitle"));
    titleRow->addStretch(1);
    titleRow->addWidget(daysTitle_);
    auto* cart = new Glyph(Glyph::cart, fixed_colours::kMarkGrey, block);
    cart->setFixedSize(widthUnits(16, this), widthUnits(16, this));
    titleRow->addWidget(cart);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    auto* digitRow = new QHBoxLayout();
    digitRow->addStretch(1);
    // The three labels match the three digits updateTop() writes; both loops have to change
    // together.
    for (int i = 0; i < 3; ++i) {
        digits_[i] = new PlainLabel(block);
        digits_[i]->setObjectName(QStringLiteral("digit%1").arg(i));
        digits_[i]->setAlignment(Qt::AlignCenter);
        digits_[i]->setFixedSize(widthUnits(34, this), heightUnits(44, this));
        digitRow->addWidget(digits_[i]);
    }
    digitRow->addStretch(1);
    column->addLayout(digitRow);
    return block;
}

QWidget* HomeView::landScapeBanner() {
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("lockBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new QVBoxLayout();
    auto* title = new PlainLabel(banner);
    title->setObjectName(QStringLiteral("bannerTitle"));
    title->setWordWrap(true);
    bannerTitle_ = title;
    bannerSubtitle_ = new PlainLabel(banner);
    bannerSubtitle_->setObjectName(QStringLiteral("bannerSubtitle"));
    bannerSubtitle_->setWordWrap(true);
    auto* buy = new QPushButton(banner);
    buy->setObjectName(QStringLiteral("buyVipButton"));
    buy->setCursor(Qt::PointingHandCursor);
    buyButton_ = buy;
    connect(buy, &QPushButton::clicked, this, [this] { home_.goToPage(PageIndex::vip); });
    text->addWidget(title);
    text->addWidget(bannerSubtitle_);
    text->addWidget(buy, 0, Qt::AlignLeft);
    row->addLayout(text, 1);
    auto* picture = new Picture(banner);
    picture->setObjectName(QStringLiteral("bannerPicture"));
    picture->setAsset(QStringLiteral("assets/lock_banner_landscape.webp"));
    picture->setFixedSize(widthUnits(160, this), heightUnits(50, this));
    row->addWidget(picture);
    return banner;
}

// Builds the row with the two tiles. The row has to stay the direct parent of the tiles and a
// direct child of the page, because placeVoucherButton() takes the top of the row through the
// servers tile's parent.
QWidget* HomeView::bottomButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(widthUnits(12, this));
    // Makes one tile and hands its value label back through the reference. A null flag means a
    // tile without a picture; otherwise the new picture is stored through the pointer.
    const auto tile = [&](const QString& name, QLabel*& value, Picture** flag) {
        auto* t = new Tile(row);
        t->setObjectName(name);
        t->setMinimumHeight(heightUnits(64, this));
        auto* column = new QVBoxLayout(t);
        column->setContentsMargins(widthUnits(12, this), heightUnits(8, this), widthUnits(12, this),
                                   heightUnits(8, this));
        auto* head = new QHBoxLayout();
        auto* title = new PlainLabel(t);
        // applyTheme() finds the title by this name, the tile's own name plus "Title", and uses
        // the result without a check. Renaming one side alone would make it use a null pointer.
        title->setObjectName(name + QStringLiteral("Title"));
        Tile::showOnly(title);
        head->addWidget(title);
        head->addStretch(1);
        auto* arrow = new Glyph(Glyph::forwardArrow, fixed_colours::kMarkGrey, t);
        arrow->setFixedSize(widthUnits(14, this), widthUnits(14, this));
        head->addWidget(arrow);
        column->addLayout(head);
        auto* line = new QHBoxLayout();
        if (flag != nullptr) {
            *flag = new Picture(t);
            (*flag)->setObjectName(QStringLiteral("zoneFlag"));
            (*flag)->setCornerRadius(4);
            (*flag)->setFixedSize(widthUnits(24, this), widthUnits(16, this));
            line->addWidget(*flag);
        }
        value = new PlainLabel(t);
        Tile::showOnly(value);
        line->addWidget(value, 1);
        column->addLayout(line);
        layout->addWidget(t, 1);
        return t;
    };
    serversTile_ = tile(QStringLiteral("serversTile"), zoneName_, &zoneFlag_);
    zoneName_->setObjectName(QStringLiteral("zoneName"));
    routingTile_ = tile(QStringLiteral("routingTile"), routingName_, nullptr);
    routingName_->setObjectName(QStringLiteral("routingName"));
    connect(serversTile_, &QAbstractButton::clicked, this,
            [this] { home_.goToPage(PageIndex::selector); });
    connect(routingTile_, &QAbstractButton::clicked, this,
            [this] { home_.goToPage(PageIndex::tabletRouting); });
    return row;
}

// Called with the bits gathered since the last redraw. When a restyle has taken the colours away,
// the theme goes on first, so the updates that follow draw over the right fonts and colours.
void HomeView::redrawDirty(unsigned parts) {
    if (parts == kAllParts) {
        refreshAll();
        return;
    }
    if (themeWornOff_) {
        applyTheme();
    }
    redrawParts(parts);
}

void HomeView::redrawParts(unsigned parts) {
    // One row for each part. A new part needs its bit in kAllParts and a row here, or its update
    // is not run.
    static constexpr std::pair<Part, void (HomeView::*)()> kUpdates[] = {
        {kTop, &HomeView::updateTop},
        {kStartButton, &HomeView::updateStartButton},
        {kStatusLine, &HomeView::updateStatusLine},
        {kServersTile, &HomeView::updateServersTile},
        {kRoutingTile, &HomeView::updateRoutingTile},
        {kVoucherButton, &HomeView::updateVoucherButton},
    };
    // Several bits can be set at once: kStartButton | kStatusLine runs those two updates and skips
    // the other four.
    for (const auto& [part, update] : kUpdates) {
        if (parts & part) {
            (this->*update)();
        }
    }
}

// Puts the theme on before the parts, as updateStatusLine() takes its font from there. The counter
// for full redraws goes up by one, and so does the counter of each part.
void HomeView::refreshAll() {
    ++redraws_.all;
    applyTheme();
    redrawParts(kAllParts);
}

// Sets fonts, colours and the texts that depend on no observable but the theme. The day digits and
// the status line get their colours in their own updates, so a theme change needs those too and
// not just this method.
void HomeView::applyTheme() {
    themeWornOff_ = false;
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    p.setColor(QPalette::WindowText, colours.text);
    setPalette(p);
    setFontOnce(daysTitle_, scaledFont(13, this));
    setTextColour(daysTitle_, colours.textMuted);
    for (QLabel* digit : digits_) {
        setFontOnce(digit, scaledFont(24, this, true));
    }
    bannerTitle_->setText(s.limitdesktop());
    setFontOnce(bannerTitle_, scaledFont(15, this, true));
    setFontOnce(bannerSubtitle_, scaledFont(11, this));
    setTextColour(bannerSubtitle_, colours.textMuted);
    buyButton_->setText(s.buyVIP());
    setFontOnce(buyButton_, scaledFont(12, this, true));
    startButton_->setBackdrop(colours.background);
    // Kept for later because the status label receives text, colour and font in one call, at
    // moments when the theme is not applied again.
    statusFont_ = scaledFont(16, this, true);
    for (Tile* t : {serversTile_, routingTile_}) {
        t->setColours(colours.canvas, colours.divider);
        auto* title = t->findChild<QLabel*>(t->objectName() + QStringLiteral("Title"));
        setFontOnce(title, scaledFont(13, this, true));
        setTextColour(title, colours.text);
    }
    serversTile_->findChild<QLabel*>(QStringLiteral("serversTileTitle"))->setText(s.servers());
    routingTile_->findChild<QLabel*>(QStringLiteral("routingTileTitle"))->setText(s.routingMode());
    for (QLabel* value : {zoneName_, routingName_}) {
        setFontOnce(value, scaledFont(12, this));
        setTextColour(value, colours.textMuted);
    }
}

// Switches between the remaining days and the upgrade banner. The hidden one is not updated, and
// gets its texts when it is next shown.
void HomeView::updateTop() {
    ++redraws_.top;
    const S& s = S::of(this);
    const types::User& user = users_.user.get();
    const bool showDays = reactions_->showsRemainingDays();
    remainingDays_->setVisible(showDays);
    banner_->setVisible(!showDays);
    // The gap is 50 units high for the free level and 38 for the others, whichever of the two
    // blocks is visible.
    gap_->setFixedHeight(heightUnits(isFreeLevel(user) ? 50 : 38, this));
    if (showDays) {
        daysTitle_->setText(users_.isUserSVIP() ? s.remainingSVIPtimeInDays()
                                                : s.remainingVIPtimeInDays());
        const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
        const int days = users_.vipDaysLeft.get();
        const auto d = connection_rules::daysDigits(days);
        // One fill serves all three digits; it turns from the primary to the error colour once the
        // number of days counts as urgent.
        const QColor fill = connection_rules::daysUrgent(days) ? colours.error : colours.primary;
        const QString style =
            QStringLiteral("background: %1; color: %2; border-radius: 6px;")
                .arg(theme_default::cssColor(fill), theme_default::cssColor(colours.onPrimary));
        for (int i = 0; i < 3; ++i) {
            digits_[i]->setText(QString::number(d[i]));
            if (digits_[i]->styleSheet() != style) {
                digits_[i]->setStyleSheet(style);  // restyling is costly: only on a change
            }
            digits_[i]->setProperty("fill", fill);
        }
    } else {
        // The subtitle differs when another page is open beside this one, which is why pageIndex
        // is among the sources of the top part.
        bannerSubtitle_->setText(home_.pageIndex.get() == PageIndex::home ? s.desktopupgradevip()
                                                                          : s.upgradetoEnjoyVIP());
    }
}

// The look follows from the connection state and from whether a node is active. The ring is the
// same in both themes, while the picture is picked for the dark or the light one.
void HomeView::updateStartButton() {
    ++redraws_.startButton;
    const connection_rules::ButtonLook look =
        connection_rules::buttonLook(home_.vpnState.get(), !home_.nodeActive.get().isEmpty());
    startButton_->setLook(look.picture(system_.isDark.get()), look.ring);
}

void HomeView::updateStatusLine() {
    ++redraws_.statusLine;
    // The rules return a text key and not a finished text; the translation is looked up just
    // below, so each redraw uses the current language.
    const connection_rules::StatusLine line = connection_rules::statusLine(
        home_.vpnState.get(), !home_.nodeActive.get().isEmpty(), home_.selectReason.get());
    status_->set(connection_rules::statusTextOf(line.text, S::of(this)), line.fading,
                 theme_default::colors(system_.isDark.get()).text, statusFont_);
}

// The zone of the active node wins over the user's selection, so the tile names the zone in use
// even when another has been picked. With neither, the result is a default zone, whose flag is
// empty.
types::Zone HomeView::shownZone() const {
    const QString node = home_.nodeActive.get();
    if (!node.isEmpty()) {
        return assets_.getZoneById(assets_.getZidByNodeId(node));
    }
    if (assets_.zoneSelected.get().isEmpty()) {
        return {};
    }
    return assets_.getZoneById(assets_.zoneSelected.get());
}

// An empty flag counts as no zone. With no active node and no selection the tile gets the text
// asking for a node, the fastest-server picture and no edge.
void HomeView::updateServersTile() {
    ++redraws_.serversTile;
    const types::Zone zone = shownZone();
    const QString flag = QString::fromStdString(zone.flag());
    zoneName_->setText(QStringLiteral("  ") + (flag.isEmpty() ? S::of(this).selectNode()
                                                              : assets_.getLocalName(zone.name())));
    zoneFlag_->setEdge(flag.isEmpty() ? QColor()
                                      : theme_default::colors(system_.isDark.get()).divider);
    // The name is set at each update, but the picture is touched just when the flag differs from
    // the one last shown. This keeps other changes from starting the file lookup again.
    if (flag != flagShown_) {
        flagShown_ = flag;
        if (flag.isEmpty()) {
            // Sources are tried from the quickest to the slowest. A packaged answer without a
            // value leads on to the files, whereas an empty path ends the search with the broken
            // picture.
            zoneFlag_->setAsset(QStringLiteral("assets/fastest_server.webp"));
        } else if (std::optional<QString> packaged = AssetsController::packagedFlagAsset(flag)) {
            // The same packaged picture as the zone's row.
            packaged->isEmpty() ? zoneFlag_->setBroken() : zoneFlag_->setAsset(*packaged);
        } else if (std::optional<QString> file = assets_.knownFlagFile(flag)) {
            zoneFlag_->setFile(*file);
        } else {
            // The previous zone's flag must not stand beside the new name while the lookup runs.
            zoneFlag_->clear();
            detach(showFlag(QPointer<HomeView>(this), flag), QStringLiteral("HomeView.showFlag"));
        }
    }
}

void HomeView::updateRoutingTile() {
    ++redraws_.routingTile;
    routingName_->setText(
        connection_rules::routingRuleName(assets_.routingRule.get(), S::of(this)));
}

// Both parameters are passed by value because the coroutine outlives the call that started it. The
// guarded pointer turns null when the page is destroyed, which the check after the wait relies on.
QCoro::Task<> HomeView::showFlag(QPointer<HomeView> self, QString flag) {
    AssetsController& assets = self->assets_;
    auto lookup = assets.localFlagFile(flag);
    const std::optional<QString> file = co_await std::move(lookup);
    // The pointer is tested first, as the page may be gone. The flag is compared next: if the user
    // goes from zone A to zone B during A's lookup, flagShown_ holds B and the late answer for A
    // is dropped.
    if (!self || self->flagShown_ != flag) {
        co_return;
    }
    if (file) {
        self->zoneFlag_->setFile(*file);
    } else {
        self->zoneFlag_->setBroken();
    }
}

// The contents come first, then the room in the layout, then the position. A hidden button needs
// none of these, so the method ends early.
void HomeView::updateVoucherButton() {
    ++redraws_.voucherButton;
    const bool shown = reactions_->showsVoucherButton();
    voucher_->setVisible(shown);
    if (!shown) {
        return;
    }
    const S& s = S::of(this);
    voucher_->set(vouchers_.unclaimedCount.get(), vouchers_.bigIcon.get(), s.voucherButtonClaim(),
                  s.VoucherTitle(), scaledFont(11, this, true),
                  theme_default::colors(system_.isDark.get()).text);
    reserveVoucherRoom();
    placeVoucherButton();
    // The button may overlap its siblings, so it has to lie on top of them.
    voucher_->raise();
}

// The scale applies to the picture's width alone, cut to whole pixels. The 18 units passed beside
// it stay the same, so scale 0 gives the height that no shrinking can remove.
QSize HomeView::voucherSize(double scale) const {
    return VoucherButton::sizeFor(int(widthUnits(VoucherButton::kBig.width(), this) * scale),
                                  heightUnits(18, this));
}

void HomeView::reserveVoucherRoom() {
    // The room is the height the spacer asks for: it may shrink to nothing, so its minimum is
    // always 0 and none of it is in the page's minimum height.
    const int current = voucherRoom_->sizeHint().height();
    // The button's full height plus 10 units of air, or nothing when there are no vouchers to
    // claim or use.
    const int wanted = vouchers_.unclaimedOrUsableCount.get() > 0
                           ? voucherSize().height() + heightUnits(10, this)
                           : 0;
    // As much as the page has to spare: the tiles are never pushed out of it.
    const int others = body_->minimumSize().height();
    // With a height of 600, 560 needed by the others and 90 wanted, the room is 40; with 450
    // needed it is the full 90. A page lower than its minimum gives a negative difference, which
    // becomes 0.
    const int room = std::clamp(height() - others, 0, wanted);
    // The layout learns of a changed spacer through invalidate(), which posts a layout request.
    // Skipping equal values avoids a needless layout pass on each resize and voucher update.
    if (room != current) {
        voucherRoom_->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Expanding);
        body_->invalidate();
    }
}

void HomeView::placeVoucherButton() {
    // At the right edge, above the tiles, clear of the status line: below it where the page
    // has the height, else beside it; where neither fits at full size (the narrow panel beside
    // another page in a low window) the picture is drawn smaller until one of them does.
    const int right = width() - widthUnits(4, this);
    // The y of the tile row is in the page's coordinates, the same ones setGeometry() uses for the
    // button.
    const int bottom = serversTile_->parentWidget()->y() - heightUnits(4, this);
    // The status area is widened by 4 pixels to the right and downwards, which keeps a small
    // distance from the text.
    const QRect status = status_->geometry().adjusted(0, 0, 4, 4);
    const QSize full = voucherSize();
    // The part of the height that does not shrink with the picture.
    const int label = voucherSize(0).height();
    double scale = 1;
    // Shrinking is needed just when the full size fits neither below the status line nor to the
    // right of it. One free direction is enough.
    if (bottom - full.height() < status.bottom() && right - full.width() < status.right()) {
        // Solves label + scale * (full - label) = free height. With a full height of 100, a label
        // of 20 and 60 free, the scale is (60 - 20) / 80 = 0.5, and the button is again 60 high.
        const double below = double(bottom - status.bottom() - label) / (full.height() - label);
        const double beside = double(right - status.right()) / full.width();
        // The larger scale wins because fitting in one direction is enough: 0.5 below and 0.25
        // beside give 0.5. Below 0.3 the picture shrinks no further, even if it then fits in
        // neither place.
        scale = std::clamp(std::max(below, beside), 0.3, 1.0);
    }
    const QSize size = voucherSize(scale);
    // The right and bottom edges are fixed, so a smaller button draws back into the corner above
    // the tiles.
    voucher_->setGeometry(right - size.width(), bottom - size.height(), size.width(),
                          size.height());
}

// The spare height depends on the page's height, so the room is worked out again before the button
// is placed. If the room changes, the layout request that follows places the button once more,
// through event().
void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reserveVoucherRoom();
    placeVoucherButton();
}

bool HomeView::event(QEvent* event) {
    // The base class handles the event first and its answer is returned unchanged; the branches
    // below just add work of the page's own.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        placeVoucherButton();  // the layout has just placed the tiles
    } else if (event->type() == QEvent::StyleChange) {
        // A restyle from above (the root's or the frame's style sheet at a theme change, a move
        // between the page area and the side panel) gives every widget of the page back the
        // palette it had when it was last polished: the theme's colours, set since, are put on
        // again once the restyle has reached all of them.
        themeWornOff_ = true;
        redraw_->schedule();
    }
    return handled;
}
