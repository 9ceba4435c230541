/*
 * Creates the page's tiles once, in the constructor, and puts texts, colours and visibility into
 * them in build(). The constructor resets the e-mail and password inputs, registers build() with
 * bindRefresh for the user, the device list and the dark flag, then calls it once itself. Taps
 * mostly lead to another page through HomeController; the history tile instead asks UserController
 * for the purchase data. The address in the e-mail input lives in EmailController, so what is
 * prepared here is what the bind-e-mail page works with.
 */
#include "app/pages/views/account_settings_view.h"

#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/global/native_util.h"
#include "app/pages/views/pre_account_view.h"
#include "app/pages/views/widgets/account_tile.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QAbstractButton>
#include <QVBoxLayout>

using connection_widgets::scaledFont;
using connection_widgets::TopBar;

AccountSettingsView::AccountSettingsView(QWidget* parent)
    : QWidget(parent),
      email_(controller<EmailController>()),
      password_(controller<PasswordController>()),
      users_(controller<UserController>()),
      upgrade_(controller<UpgradeController>()),
      home_(controller<HomeController>()),
      widgets_(controller<WidgetController>()),
      system_(controller<SystemController>()) {
    setObjectName(QStringLiteral("AccountSettingsView"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    topBar_ = new TopBar(this);
    topBar_->back()->setFocusPolicy(Qt::StrongFocus);
    connect(topBar_, &TopBar::backPressed, this, [this] { home_.goToPage(PageIndex::account); });
    column->addWidget(topBar_);
    // On the desktop the section titles are empty boxes.
    column->addSpacing(8);

    // Returns the divider along with the tile because the history row has to hide both. The other
    // rows stay visible, so their callers keep only the first of the pair.
    auto addTile = [this, column](const QString& name) {
        auto* tile = new AccountTile(QString(), this);
        tile->setObjectName(name);
        column->addWidget(tile);
        QWidget* divider = tabletTileDivider(this, 16);
        column->addWidget(divider);
        return std::pair{tile, divider};
    };
    emailTile_ = addTile(QStringLiteral("emailTile")).first;
    passwordTile_ = addTile(QStringLiteral("passwordTile")).first;
    devicesTile_ = addTile(QStringLiteral("devicesTile")).first;
    // A widget rather than layout spacing, since build() has to hide this gap together with the
    // history row and a spacing item cannot be hidden that way.
    generalHeader_ = new QWidget(this);
    generalHeader_->setFixedHeight(8);
    column->addWidget(generalHeader_);
    std::tie(historyTile_, historyDivider_) = addTile(QStringLiteral("purchaseHistoryTile"));
    // Takes up the spare height, so the tiles stay packed at the top of a tall window.
    column->addStretch(1);

    connect(emailTile_, &QAbstractButton::clicked, this, &AccountSettingsView::emailTap);
    connect(passwordTile_, &QAbstractButton::clicked, this,
            [this] { home_.goToPage(PageIndex::tabletPassword); });
    connect(devicesTile_, &QAbstractButton::clicked, this,
            [this] { home_.goToPage(PageIndex::tabletDevices); });
    connect(historyTile_, &QAbstractButton::clicked, this,
            [this] { users_.refreshUserPurchaseInfo(); });

    // Entry: one pass of the version watch with this page as the update dialog's parent, fresh
    // e-mail and password inputs, the flavour query (no answer on the desktop; the page shows no
    // flavour) and the user's address in the e-mail input.
    detach(PreAccountView::checkAppIsLatest(upgrade_, this),
           QStringLiteral("AccountSettingsView.checkAppIsLatest"));
    // Has to run before the address is written below; in the other order the fresh start of the
    // input would come after the address and could drop it.
    email_.onInit();
    password_.resetInfo();
    detach(NativeUtil::getFlavor(), QStringLiteral("NativeUtil.getFlavor"));
    email_.emailTextController.set(QString::fromStdString(users_.user.get().email()));

    // The device list is watched because the devices tile shows its size, and the dark flag
    // because the colours are passed to the tiles by value of the current theme.
    bindRefresh(this, {&users_.user, &users_.userDevices, &system_.isDark}, [this] { build(); });
    // The tiles were created with empty texts, so this first pass gives them their content without
    // waiting for a change.
    build();
}

// Prepares the bind-e-mail page and opens it, but only for an address that is not yet verified.
// The decision rests on the user held at the time of the tap, not on the answer to the fetch
// started here.
void AccountSettingsView::emailTap() {
    if (users_.user.get().emailverified()) {
        return;  // the tile shows the verified address and takes no tap
    }
    detach(users_.getUser(), QStringLiteral("UserController.getUser"));
    // The user as held now (the fetch just started has not answered): an unverified address.
    const vuraze::types::User& u = users_.user.get();
    // Comes before the address is set, so that the new binding starts with the account's address
    // in the input.
    email_.startFreshBinding();
    // An account without an address leaves the input as startFreshBinding() left it.
    if (!u.email().empty()) {
        email_.emailTextController.set(QString::fromStdString(u.email()));
    }
    home_.goToPage(PageIndex::bindEmail);
}

// Changes existing widgets and creates none, so it can run any number of times.
void AccountSettingsView::build() {
    const S& s = S::of(this);
    const bool dark = system_.isDark.get();
    const theme_default::ThemeColors& c = theme_default::colors(dark);
    connection_widgets::setBackgroundColour(this, c.background);
    topBar_->set(s.account(), c.text, scaledFont(15, this, true));
    const vuraze::types::User& u = users_.user.get();
    const AccountTile::Look look{c.text,  c.textMuted, c.background,
                                 c.error, c.primary,   scaledFont(13, this)};

    if (u.emailverified()) {
        emailTile_->set(s.email() + QStringLiteral(": ") + QString::fromStdString(u.email()),
                        QString(), false, false, look);
        emailTile_->setCursor(Qt::ArrowCursor);
    } else {
        emailTile_->set(s.bindEmail(), QString(), true, true, look);
        emailTile_->setCursor(Qt::PointingHandCursor);
    }
    // An account in the INITED state has no password yet, so the tile offers to set one; in other
    // states it offers the reset.
    const bool noPassword = u.state() == vuraze::types::INITED;
    passwordTile_->set(noPassword ? s.setPassword() : s.forgetPwdReset(), QString(), noPassword,
                       true, look);
    // The number comes from the list as held now; an empty list shows as 0.
    devicesTile_->set(s.devices(), QString::number(users_.userDevices.get().size()), false, true,
                      look);
    // COMBO_A is the level treated as unpaid; the other levels show the history. Gap, tile and
    // divider switch together, so an unpaid account sees neither an empty gap nor a stray line.
    const bool paid = u.product_level() != vuraze::types::COMBO_A;
    generalHeader_->setVisible(paid);
    historyTile_->setVisible(paid);
    historyDivider_->setVisible(paid);
    // Set even while the tile is hidden, so it already has its text and colours when the account
    // becomes paid.
    historyTile_->set(s.purchaseHistory(), QString(), false, true, look);
}
