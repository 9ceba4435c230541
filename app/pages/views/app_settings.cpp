/*
 * Shows the current routing rule in a row that leads to the routing page, and runs the deletion of
 * the account from a button at the bottom. The constructor lays out the widgets, and build() fills
 * them at the end of construction and through bindRefresh on a change of rule, theme or busy flag.
 * The deletion is a coroutine: it sets the busy flag in UserController, loads the devices, then
 * opens a card whose handlers clear the flag again. The runtime permissions are refreshed at
 * construction and whenever the application becomes active.
 */
#include "app/pages/views/app_settings.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/global/permission_helper.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace connection_widgets;
namespace config = vuraze::services::app_local::config;

namespace {}  // namespace

// The permission list is const and filled before the body runs, so both calls of
// permissionHelper_.init() pass the same names.
AppSettingsView::AppSettingsView(QWidget* parent)
    : QWidget(parent),
      permissions({PermissionHelper::location, PermissionHelper::photos,
                   PermissionHelper::appTrackingTransparency}),
      assets_(controller<AssetsController>()),
      home_(controller<HomeController>()),
      system_(controller<SystemController>()),
      users_(controller<UserController>()),
      widgets_(controller<WidgetController>()),
      permissionHelper_(controller<PermissionHelper>()) {
    setObjectName(QStringLiteral("AppSettingsView"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    topBar_ = new TopBar(this);
    connect(topBar_, &TopBar::backPressed, this, [this] { home_.goToPage(PageIndex::account); });
    column->addWidget(topBar_);
    // On the desktop the title stands in the top bar only; an empty box takes the header's place.
    column->addSpacing(8);

    routingRow_ = new Tile(this);
    routingRow_->setObjectName(QStringLiteral("routingRow"));
    routingRow_->setMinimumHeight(48);
    auto* row = new QHBoxLayout(routingRow_);
    row->setContentsMargins(16, 0, 12, 0);
    routingLabel_ = new PlainLabel(routingRow_);
    routingValue_ = new PlainLabel(routingRow_);
    routingValue_->setObjectName(QStringLiteral("routingValue"));
    Tile::showOnly(routingLabel_);
    Tile::showOnly(routingValue_);
    // The stretch of 1 gives the label the free width and pushes the value and the arrow to the
    // right edge.
    row->addWidget(routingLabel_, 1);
    row->addWidget(routingValue_);
    auto* arrow = new Glyph(Glyph::forwardArrow, fixed_colours::kMarkGrey, routingRow_);
    arrow->setFixedSize(16, 16);
    row->addWidget(arrow);
    connect(routingRow_, &QAbstractButton::clicked, this,
            [this] { home_.goToPage(PageIndex::tabletRouting); });
    column->addWidget(routingRow_);
    column->addWidget(tabletTileDivider(this, 16));
    column->addStretch(1);

    caption_ = new PlainLabel(this);
    caption_->setObjectName(QStringLiteral("closingCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    column->addWidget(caption_);
    column->addSpacing(8);
    closeButton_ = new QPushButton(this);
    closeButton_->setObjectName(QStringLiteral("closeAccountButton"));
    // Together with the centred alignment below, this keeps the button from stretching across the
    // page.
    closeButton_->setMaximumWidth(200);
    closeButton_->setMinimumHeight(36);
    closeButton_->setCursor(Qt::PointingHandCursor);
    connect(closeButton_, &QPushButton::clicked, this,
            [this] { detach(closeAccount(), QStringLiteral("AppSettingsView.closeAccount")); });
    column->addWidget(closeButton_, 0, Qt::AlignHCenter);

    detach(permissionHelper_.init(permissions), QStringLiteral("PermissionHelper.init"));
    // The application object outlives the page; naming the page as receiver makes Qt drop the
    // connection when the page is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &AppSettingsView::onApplicationStateChanged);

    // The busy flag is watched so that the button changes its label as soon as an action begins or
    // ends, wherever in UserController that happens.
    bindRefresh(this, {&assets_.routingRule, &system_.isDark, &users_.settingsActionBusy},
                [this] { build(); });
    build();
}

// A permission may be changed in the system's own settings while the application is in the
// background, so the state is read again on return. Other state changes need no refresh.
void AppSettingsView::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        detach(permissionHelper_.init(permissions), QStringLiteral("PermissionHelper.init"));
    }
}

void AppSettingsView::build() {
    const S& s = S::of(this);
    const bool dark = system_.isDark.get();
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    connection_widgets::setBackgroundColour(this, colours.background);
    topBar_->set(s.appSettings(), colours.text, scaledFont(15, this, true));
    routingLabel_->setText(s.routingMode());
    setFontOnce(routingLabel_, scaledFont(13, this));
    setTextColour(routingLabel_, colours.text);
    // Only AUTO is told apart: a rule with another value is shown as global.
    routingValue_->setText(assets_.routingRule.get() == config::AUTO ? s.routingMode_Auto()
                                                                     : s.routingMode_Global());
    setFontOnce(routingValue_, scaledFont(12, this));
    setTextColour(routingValue_, colours.textMuted);
    routingRow_->setColours(colours.background, QColor());
    caption_->setText(s.closingIrreversible());
    setFontOnce(caption_, scaledFont(10, this));
    setTextColour(caption_, colours.textMuted);
    const bool busy = users_.settingsActionBusy.get();
    // While busy a loading mark replaces the label; the button stays enabled and a tap does
    // nothing.
    closeButton_->setText(busy ? QStringLiteral("…") : s.deleteAccount());
    // Exposes the busy state as a dynamic property of the button; the style sheet below does not
    // depend on it.
    closeButton_->setProperty("loading", busy);
    const QColor edge = dark ? fixed_colours::kAlertRedOnDark : fixed_colours::kAlertRed;
    // A single arg() call replaces both places of %1, so border and text always have the same red.
    closeButton_->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 18px; color: %1; "
                       "background: transparent; padding: 6px 18px; outline: none; }")
            .arg(theme_default::cssColor(edge)));
    setFontOnce(closeButton_, scaledFont(12, this, true));
}

// Ends in one of two cards: a paid account is sent to support, an unpaid one can confirm the
// removal. Once the busy flag is set, each path that goes on from the device query has to end it,
// or later taps would return at the first check.
QCoro::Task<> AppSettingsView::closeAccount() {
    // Taken before the first wait because the page may be destroyed during it; after that the
    // members can no longer be reached through this, while the controller is still needed to end
    // the action.
    UserController& users = users_;
    if (users.settingsActionBusy.get()) {
        co_return;
    }
    // Set before the first wait, so a second tap during the device query is turned away by the
    // check above.
    users.beginSettingsAction();
    // Becomes null when the page is destroyed, which is how the code after the wait finds out.
    QPointer<AppSettingsView> self(this);
    auto devices = users.getUserDevices();
    // Stores the devices before the page is checked: the list belongs to the controller and is of
    // use without this page.
    users.holdUserDevices(co_await std::move(devices));
    // No card can come up (the page went, or another card is open): nothing may keep the
    // button loading for ever.
    if (!self || QivDialog::isDialogShowing) {
        users.endSettingsAction();
        co_return;
    }
    const S& s = S::of(this);
    QivDialog::TabletActions actions;
    // Closing the card without a choice also ends the action, so the button is usable again.
    actions.onClosebuttonPressed = [&users] { users.endSettingsAction(); };
    // Read after the wait, so the card follows the account's state at that time and not at the
    // tap.
    if (users.isPaid.get()) {
        actions.onPositiveButtonPressed = [&users] {
            users.endSettingsAction();
            misc::launchUrl(settings::supportUrl());
        };
        // The call is a statement of its own and only its task is awaited, which keeps the
        // argument temporaries out of the awaited expression.
        auto card = QivDialog::showQivTabletDialog(
            this, QStringLiteral("assets/tablet_alert_icon.svg"), s.contactusnote(), s.contactus(),
            s.alert(), std::move(actions));
        co_await std::move(card);
    } else {
        actions.destructive = true;
        // The page is captured as a guarded pointer, so removeUser() receives null rather than a
        // dangling pointer if the page is gone by then. The busy flag is cleared before the
        // removal starts.
        actions.onPositiveButtonPressed = [&users, self] {
            users.endSettingsAction();
            detach(users.removeUser(self), QStringLiteral("UserController.removeUser"));
        };
        auto card = QivDialog::showQivTabletDialog(this, QStringLiteral("assets/icon.webp"),
                                                   s.deleteAccountMsg(), s.deleteAccount(),
                                                   s.alert(), std::move(actions));
        co_await std::move(card);
    }
}
