#include "app/pages/views/home.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/connection_rules.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/global/native_util.h"
#include "app/pages/model/app_model.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/widgets/fading_label.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/start_button.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/voucher_button.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/enums.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using namespace connection_widgets;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

namespace {

bool isFreeLevel(const types::User& user) {
    return user.product_level() == types::COMBO_A;
}

}  // namespace

HomeView::HomeView(QWidget* parent)
    : QWidget(parent),
      home_(controller<HomeController>()),
      assets_(controller<AssetsController>()),
      upgrade_(controller<UpgradeController>()),
      msg_(controller<MsgController>()),
      users_(controller<UserController>()),
      products_(controller<ProductController>()),
      widgets_(controller<WidgetController>()),
      nodes_(controller<NodeController>()),
      system_(controller<SystemController>()),
      appModel_(AppModel::instance()),
      vouchers_(controller<VoucherController>()) {
    setObjectName(QStringLiteral("HomeView"));
    setAutoFillBackground(true);
    buildWindowBody();

    CoalescedRefresh* refresh = bindRefresh(
        this,
        {&home_.vpnState, &home_.nodeActive, &home_.selectReason, &home_.reconnectPending,
         &home_.pageIndex, &system_.isDark, &users_.user, &users_.hasUser, &users_.vipDaysLeft,
         &assets_.zoneSelected, &assets_.routingRule, &nodes_.nodeModel.nodeConf,
         &vouchers_.unclaimedCount, &vouchers_.unclaimedOrUsableCount, &vouchers_.bigIcon},
        [this] { build(); });

    // 1. The flavour query; its answer (or none) rebuilds the page.
    detach(
        [](QPointer<HomeView> self, CoalescedRefresh* again) -> QCoro::Task<> {
            co_await NativeUtil::getFlavor();
            if (self) {
                again->schedule();
            }
        }(QPointer<HomeView>(this), refresh),
        QStringLiteral("NativeUtil.getFlavor"));
    // 2. The theme.
    system_.getTheme();
    // 3. Products and the VIP zones.
    detach(loadProducts(), QStringLiteral("HomeView.loadProducts"));
    // 4. The user.
    users_.updateHomeBtnIcon();
    detach(users_.getUser(), QStringLiteral("UserController.getUser"));
    detach(users_.refreshInfo(), QStringLiteral("UserController.refreshInfo"));
    // 5. Notifications.
    detach(startNotifyWatch(), QStringLiteral("HomeView.startNotifyWatch"));
    // 6.
    detach(googleAnalyticsHelper::sendEvent(QStringLiteral("page_home")),
           QStringLiteral("googleAnalyticsHelper.sendEvent"));
    // 7. The version watch, once per process.
    if (!home_.homePage.versionWatchStarted) {
        home_.homePage.versionWatchStarted = true;
        detach(upgrade_.watchAppVersion(this), QStringLiteral("UpgradeController.watchAppVersion"));
    }
    // 8.
    clearPauseTime();
    // 9. A zone change left the tunnel stopped: start it again.
    if (home_.reconnectPending.get() && home_.vpnState.get() == api::STOPPED &&
        home_.takeRestartTurn()) {
        detach(updateConnect(), QStringLiteral("HomeView.updateConnect"));
    }
    // 10. The application's lifecycle.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &HomeView::onApplicationStateChanged);
    // 11. Attribution.
    if (appModel_.appInfo) {
        BranchHelper::sendCIDEvent(QString::fromStdString(appModel_.appInfo->dev().id()));
    } else {
        console::printLine(QStringLiteral("sendCIDEvent Exception ") +
                           QStringLiteral("no application information yet"));
    }
    // 12.
    checkShowSetPwd();
    users_.delayedCtaHome();
    // 13. The shake of the voucher button, and its pulse once it is shown.
    shakeTimer_.setInterval(4000);
    connect(&shakeTimer_, &QTimer::timeout, this, [this] {
        if (vouchers_.unclaimedOrUsableCount.get() > 0 && vouchers_.unclaimedCount.get() > 0) {
            voucher_->shake();
        }
    });
    shakeTimer_.start();
    voucherSizeTimer_.setInterval(2000);
    connect(&voucherSizeTimer_, &QTimer::timeout, this, [this] { vouchers_.updateVoucherBig(); });

    build();
}

HomeView::~HomeView() = default;

void HomeView::buildWindowBody() {
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(widthUnits(24, this), heightUnits(16, this), widthUnits(24, this),
                              heightUnits(16, this));
    body_->setSpacing(0);

    remainingDays_ = landScapeRemainingDays();
    banner_ = landScapeBanner();
    body_->addWidget(remainingDays_);
    body_->addWidget(banner_);
    body_->addStretch(1);

    gap_ = new QWidget(this);
    body_->addWidget(gap_);
    startButton_ = new StartButton(this);
    startButton_->setObjectName(QStringLiteral("startButton"));
    const int side = widthUnits(171, this);
    startButton_->setFixedSize(side, side);
    connect(startButton_, &QAbstractButton::clicked, this,
            [this] { detach(tapStart(), QStringLiteral("HomeView.tapStart")); });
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
    body_->setStretch(body_->count() - 1, 1);
    body_->addWidget(bottomButtons());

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
    bannerSubtitle_ = new PlainLabel(banner);
    bannerSubtitle_->setObjectName(QStringLiteral("bannerSubtitle"));
    bannerSubtitle_->setWordWrap(true);
    auto* buy = new QPushButton(banner);
    buy->setObjectName(QStringLiteral("buyVipButton"));
    buy->setCursor(Qt::PointingHandCursor);
    connect(buy, &QPushButton::clicked, this, [this] { home_.pageIndex.set(PageIndex::vip); });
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

QWidget* HomeView::bottomButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(widthUnits(12, this));
    const auto tile = [&](const QString& name, QLabel*& value, Picture** flag) {
        auto* t = new Tile(row);
        t->setObjectName(name);
        t->setMinimumHeight(heightUnits(64, this));
        auto* column = new QVBoxLayout(t);
        column->setContentsMargins(widthUnits(12, this), heightUnits(8, this), widthUnits(12, this),
                                   heightUnits(8, this));
        auto* head = new QHBoxLayout();
        auto* title = new PlainLabel(t);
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
            [this] { home_.pageIndex.set(PageIndex::selector); });
    connect(routingTile_, &QAbstractButton::clicked, this,
            [this] { home_.pageIndex.set(PageIndex::tabletRouting); });
    return row;
}

void HomeView::build() {
    ++builds_;
    // Once per page lifetime: the stopped tunnel of a pending zone change is started again.
    if (buildRestartAllowed_ && home_.reconnectPending.get() &&
        home_.vpnState.get() == api::STOPPED && home_.takeRestartTurn()) {
        buildRestartAllowed_ = false;
        detach(updateConnect(), QStringLiteral("HomeView.updateConnect"));
    }
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    p.setColor(QPalette::WindowText, colours.text);
    setPalette(p);
    updateTop();
    updateStartButton();
    updateStatusLine();
    updateTiles();
    updateVoucherButton();
}

void HomeView::updateTop() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    const types::User& user = users_.user.get();
    const bool showDays = !users_.isGuest() && user.expire_time() > appClock().wallSeconds();
    remainingDays_->setVisible(showDays);
    banner_->setVisible(!showDays);
    if (showDays) {
        users_.getVIPDaysLeft(this);
        daysTitle_->setText(users_.isUserSVIP() ? s.remainingSVIPtimeInDays()
                                                : s.remainingVIPtimeInDays());
        setFontOnce(daysTitle_, scaledFont(13, this));
        setTextColour(daysTitle_, colours.textMuted);
        const int days = users_.vipDaysLeft.get();
        const auto d = connection_rules::daysDigits(days);
        const QColor fill = connection_rules::daysUrgent(days) ? colours.error : colours.primary;
        const QString style =
            QStringLiteral("background: %1; color: %2; border-radius: 6px;")
                .arg(theme_default::cssColor(fill), theme_default::cssColor(colours.onPrimary));
        for (int i = 0; i < 3; ++i) {
            digits_[i]->setText(QString::number(d[i]));
            setFontOnce(digits_[i], scaledFont(24, this, true));
            if (digits_[i]->styleSheet() != style) {
                digits_[i]->setStyleSheet(style);  // restyling is costly: only on a change
            }
            digits_[i]->setProperty("fill", fill);
        }
    } else {
        banner_->findChild<QLabel*>(QStringLiteral("bannerTitle"))->setText(s.limitdesktop());
        setFontOnce(banner_->findChild<QLabel*>(QStringLiteral("bannerTitle")),
                    scaledFont(15, this, true));
        bannerSubtitle_->setText(home_.pageIndex.get() == PageIndex::home ? s.desktopupgradevip()
                                                                          : s.upgradetoEnjoyVIP());
        setFontOnce(bannerSubtitle_, scaledFont(11, this));
        setTextColour(bannerSubtitle_, colours.textMuted);
        auto* buy = banner_->findChild<QPushButton*>(QStringLiteral("buyVipButton"));
        buy->setText(s.buyVIP());
        setFontOnce(buy, scaledFont(12, this, true));
    }
}

void HomeView::updateStartButton() {
    const api::State state = home_.vpnState.get();
    const bool node = !home_.nodeActive.get().isEmpty();
    const connection_rules::ButtonLook look = connection_rules::buttonLook(state, node);
    startButton_->setBackdrop(palette().color(QPalette::Window));
    startButton_->setLook(look.picture(system_.isDark.get()), look.ring);
    gap_->setFixedHeight(heightUnits(isFreeLevel(users_.user.get()) ? 50 : 38, this));
    if (state == api::STARTING) {
        users_.connectNotifyPending.set(true);
    }
    // A pending zone change: start again (once per status).
    if (home_.reconnectPending.get() && home_.takeRestartTurn()) {
        detach(updateConnectFromSelector(), QStringLiteral("HomeView.updateConnectFromSelector"));
    }
}

void HomeView::updateStatusLine() {
    const api::State state = home_.vpnState.get();
    const bool node = !home_.nodeActive.get().isEmpty();
    const connection_rules::StatusLine line =
        connection_rules::statusLine(state, node, home_.selectReason.get());
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    status_->set(connection_rules::statusTextOf(line.text, S::of(this)), line.fading, colours.text,
                 scaledFont(16, this, true));
    networkIssue(line.text == connection_rules::StatusText::networkRetry);
    if (line.text == connection_rules::StatusText::connected) {
        connectedNotification();
    }
}

void HomeView::networkIssue(bool inIssue) {
    HomeController::HomePageMemory& memory = home_.homePage;
    if (!inIssue) {
        memory.inNetworkIssue = false;
        return;
    }
    if (memory.inNetworkIssue) {
        return;  // handled when the state was entered
    }
    memory.inNetworkIssue = true;
    QPointer<HomeView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->users_.showVIPPurchaseDialogForFreeUserNetworkIssue(self);
        }
    });
    if (!users_.checkVIP()) {
        detach(home_.disconnect(), QStringLiteral("HomeController.disconnect"));
    }
}

void HomeView::connectedNotification() {
    HomeController::HomePageMemory& memory = home_.homePage;
    if (!memory.connectedSeen) {
        memory.connectedSeen = true;
        if (users_.connectNotifyPending.get()) {
            getNotify(QStringLiteral("connected"));
            users_.connectNotifyPending.set(false);
        }
    } else if (users_.connectNotifyPending.get()) {
        users_.connectNotifyPending.set(false);
        QPointer<HomeView> self(this);
        QTimer::singleShot(2000, this, [self] {
            if (self) {
                self->getNotify(QStringLiteral("connected"));
            }
        });
    }
}

types::Zone HomeView::getZoneObj() {
    const QString node = home_.nodeActive.get();
    if (!node.isEmpty()) {
        const QString zid = assets_.getZidByNodeId(node);
        assets_.activeZoneId.set(zid);
        return assets_.getZoneById(zid);
    }
    if (assets_.zoneSelected.get().isEmpty()) {
        return {};
    }
    return assets_.getZoneById(assets_.zoneSelected.get());
}

void HomeView::updateTiles() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    for (Tile* t : {serversTile_, routingTile_}) {
        t->setColours(colours.canvas, colours.divider);
        auto* title = t->findChild<QLabel*>(t->objectName() + QStringLiteral("Title"));
        setFontOnce(title, scaledFont(13, this, true));
        setTextColour(title, colours.text);
    }
    serversTile_->findChild<QLabel*>(QStringLiteral("serversTileTitle"))->setText(s.servers());
    routingTile_->findChild<QLabel*>(QStringLiteral("routingTileTitle"))->setText(s.routingMode());

    const types::Zone zone = getZoneObj();
    const QString flag = QString::fromStdString(zone.flag());
    zoneName_->setText(QStringLiteral("  ") +
                       (flag.isEmpty() ? s.selectNode() : assets_.getLocalName(zone.name())));
    setFontOnce(zoneName_, scaledFont(12, this));
    setTextColour(zoneName_, colours.textMuted);
    zoneFlag_->setEdge(flag.isEmpty() ? QColor() : colours.divider);
    if (flag != flagShown_) {
        flagShown_ = flag;
        if (flag.isEmpty()) {
            zoneFlag_->setAsset(QStringLiteral("assets/fastest_server.webp"));
        } else if (std::optional<QString> packaged = AssetsController::packagedFlagAsset(flag)) {
            // The same packaged picture as the zone's row.
            packaged->isEmpty() ? zoneFlag_->setBroken() : zoneFlag_->setAsset(*packaged);
        } else if (std::optional<QString> file = assets_.knownFlagFile(flag)) {
            zoneFlag_->setFile(*file);
        } else {
            zoneFlag_->clear();
            detach(showFlag(QPointer<HomeView>(this), flag), QStringLiteral("HomeView.showFlag"));
        }
    }

    routingName_->setText(connection_rules::routingRuleName(assets_.routingRule.get(), s));
    setFontOnce(routingName_, scaledFont(12, this));
    setTextColour(routingName_, colours.textMuted);
}

QCoro::Task<> HomeView::showFlag(QPointer<HomeView> self, QString flag) {
    AssetsController& assets = self->assets_;
    auto lookup = assets.localFlagFile(flag);
    const std::optional<QString> file = co_await std::move(lookup);
    if (!self || self->flagShown_ != flag) {
        co_return;
    }
    if (file) {
        self->zoneFlag_->setFile(*file);
    } else {
        self->zoneFlag_->setBroken();
    }
}

void HomeView::updateVoucherButton() {
    const bool shown = vouchers_.unclaimedOrUsableCount.get() > 0;
    voucher_->setVisible(shown);
    if (!shown) {
        return;
    }
    if (!voucherSizeTimer_.isActive()) {
        voucherSizeTimer_.start();
    }
    const S& s = S::of(this);
    voucher_->set(vouchers_.unclaimedCount.get(), vouchers_.bigIcon.get(), s.voucherButtonClaim(),
                  s.VoucherTitle(), scaledFont(11, this, true),
                  theme_default::colors(system_.isDark.get()).text);
    reserveVoucherRoom();
    placeVoucherButton();
    voucher_->raise();
}

QSize HomeView::voucherSize(double scale) const {
    return VoucherButton::sizeFor(int(widthUnits(VoucherButton::kBig.width(), this) * scale),
                                  heightUnits(18, this));
}

void HomeView::reserveVoucherRoom() {
    const int current = voucherRoom_->minimumSize().height();
    const int wanted = vouchers_.unclaimedOrUsableCount.get() > 0
                           ? voucherSize().height() + heightUnits(10, this)
                           : 0;
    // As much as the page has to spare: the tiles are never pushed out of it.
    const int others = body_->minimumSize().height() - current;
    const int room = std::clamp(height() - others, 0, wanted);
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
    const int bottom = serversTile_->parentWidget()->y() - heightUnits(4, this);
    const QRect status = status_->geometry().adjusted(0, 0, 4, 4);
    const QSize full = voucherSize();
    const int label = voucherSize(0).height();
    double scale = 1;
    if (bottom - full.height() < status.bottom() && right - full.width() < status.right()) {
        const double below = double(bottom - status.bottom() - label) / (full.height() - label);
        const double beside = double(right - status.right()) / full.width();
        scale = std::clamp(std::max(below, beside), 0.3, 1.0);
    }
    const QSize size = voucherSize(scale);
    voucher_->setGeometry(right - size.width(), bottom - size.height(), size.width(),
                          size.height());
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reserveVoucherRoom();
    placeVoucherButton();
}

bool HomeView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        placeVoucherButton();  // the layout has just placed the tiles
    }
    return handled;
}

QCoro::Task<> HomeView::tapStart() {
    QPointer<HomeView> self(this);
    UserController& users = users_;
    co_await users.getUser();
    if (!self) {
        co_return;  // the page went while the user was fetched
    }
    co_await startButtonConnect();
}

QCoro::Task<> HomeView::startButtonConnect() {
    QPointer<HomeView> self(this);
    UserController& users = users_;
    HomeController& home = home_;
    NodeController& nodes = nodes_;
    co_await users.getUser();
    if (!self) {
        co_return;
    }
    if (home.routeAwayFromStart(users)) {
        co_return;
    }
    // The busy flag goes up inside changeConnect, and only when a request follows.
    co_await home.changeConnect();
    if (!self) {
        co_return;
    }
    if (home.vpnState.get() == api::STOPPED) {
        detach(nodes.watchmartSelectNote(this), QStringLiteral("NodeController.watchdog"));
    }
}

QCoro::Task<> HomeView::updateConnect() {
    QPointer<HomeView> self(this);
    HomeController& home = home_;
    NodeController& nodes = nodes_;
    co_await home.changeConnect();
    if (self && home.vpnState.get() == api::STOPPED) {
        detach(nodes.watchmartSelectNote(this), QStringLiteral("NodeController.watchdog"));
    }
}

QCoro::Task<> HomeView::updateConnectFromSelector() {
    QPointer<HomeView> self(this);
    HomeController& home = home_;
    NodeController& nodes = nodes_;
    co_await home.changeConnectFromSelector(this);
    const api::State state = home.vpnState.get();
    if (self && (state == api::STOPPED || state == api::RUNNING)) {
        detach(nodes.watchmartSelectNote(this), QStringLiteral("NodeController.watchdog"));
    }
}

void HomeView::getNotify(const QString& trigger) {
    if (!users_.hasUser.get()) {
        return;
    }
    QPointer<HomeView> self(this);
    QTimer::singleShot(1000, this, [self, trigger] {
        if (self) {
            detach(self->msg_.getNotify(self, trigger), QStringLiteral("MsgController.getNotify"));
        }
    });
}

QCoro::Task<> HomeView::startNotifyWatch() {
    QPointer<HomeView> self(this);
    UserController& users = users_;
    MsgController& msg = msg_;
    while (!users.hasUser.get()) {
        co_await QCoro::sleepFor(2s);
        if (!self) {
            co_return;
        }
    }
    co_await msg.init();
    if (!self) {
        co_return;  // the page, and maybe the controllers with it, ended meanwhile
    }
    co_await msg.init();
    if (!self) {
        co_return;
    }
    co_await QCoro::sleepFor(2s);
    if (!self) {
        co_return;
    }
    if (!users.openAppNotifyShown.get()) {
        getNotify(QStringLiteral("openapp"));
        users.openAppNotifyShown.set(true);
    }
}

QCoro::Task<> HomeView::loadProducts() {
    QPointer<HomeView> self(this);
    ProductController& products = products_;
    NodeController& nodes = nodes_;
    products.init();
    detach(nodes.initVipZone(), QStringLiteral("NodeController.initVipZone"));
    products.initGetProduct();
    try {
        const auto list = co_await products.getProducts();
        bool month = false;
        for (const types::Product& product : list) {
            month = month || (product.normal_time_period().num() == 1 &&
                              product.normal_time_period().period() == types::MONTH);
        }
        if (!month) {
            throw std::runtime_error("no product of one month");
        }
        if (self) {
            self->build();
        }
    } catch (...) {
        console::printLine(QStringLiteral("getProducts Exception : ") +
                           describeError(std::current_exception()));
    }
}

void HomeView::checkShowSetPwd() {
    QPointer<HomeView> self(this);
    QTimer::singleShot(5000, this, [self] {
        if (self && self->users_.checkVIP() && self->users_.user.get().state() == types::INITED) {
            self->users_.showGoSetPWDDialog(self);
        }
    });
}

void HomeView::setPauseTime() {
    if (PrefsStore* prefs = AppContext::current().prefs()) {
        const QDateTime now = appClock().now();
        prefs->setString(QStringLiteral("pausetime"),
                         now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    }
}

void HomeView::clearPauseTime() {
    if (PrefsStore* prefs = AppContext::current().prefs()) {
        prefs->setString(QStringLiteral("pausetime"), QString());
    }
}

void HomeView::onApplicationStateChanged(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            console::printLine(QStringLiteral("--前台了AppLifecycleState.resumed"));
            users_.updateHomeBtnIcon();
            break;
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            setPauseTime();
            break;
        default:
            break;
    }
}
