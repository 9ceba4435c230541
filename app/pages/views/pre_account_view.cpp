/*
 * Shows the account page: a header with the user's id, three navigation tiles, a voucher panel and
 * a footer with version, update and sign-out. The make functions create the widgets once, in the
 * constructor, and the show functions write texts, colours and visibility into them on each
 * build(). Changes in the bound controller values trigger build(), while the update flags are
 * plain members, so setUpdateBusy calls it directly. Clicks go to the controllers or to
 * HomeController::goToPage, and slow work runs as detached coroutines that do not hold up the
 * page.
 */
#include "app/pages/views/pre_account_view.h"

#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/model/user_level.h"
#include "app/pages/views/widgets/account_tile.h"
#include "app/pages/views/widgets/hairline.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/shared/toasts.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using connection_widgets::Picture;
using connection_widgets::scaledFont;
using connection_widgets::setFontOnce;
using connection_widgets::setTextColour;

namespace {

// Sets only what stays fixed. Text, font and colours depend on language and theme, so the show
// functions supply them, the colours through outline().
QPushButton* outlinedButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(34);
    keyboard_focus::reachable(button);
    return button;
}

// The radius of 17 is half the minimum height of 34 from outlinedButton, which gives a button of
// that height fully round ends. A changed height needs a changed radius. QColor::name() yields
// #rrggbb, so an alpha value in either colour is dropped.
void outline(QPushButton* button, const QColor& edge, const QColor& text) {
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 17px; color: %2; "
                       "background: transparent; padding: 4px 18px; outline: none; }")
            .arg(edge.name(), text.name()));
}

}  // namespace

// The widgets must exist before build() runs, since the show functions use their pointers without
// a check.
PreAccountView::PreAccountView(QWidget* parent)
    : QWidget(parent),
      email_(controller<EmailController>()),
      system_(controller<SystemController>()),
      password_(controller<PasswordController>()),
      users_(controller<UserController>()),
      upgrade_(controller<UpgradeController>()),
      home_(controller<HomeController>()),
      vouchers_(controller<VoucherController>()) {
    setObjectName(QStringLiteral("PreAccountView"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(0);

    // The order of these calls is the order from top to bottom. makeFooter has to follow
    // makeHeader for another reason too: it connects the copy button that makeHeader creates.
    makeHeader(column);
    makeTiles(column);
    makeVoucherSegment(column);
    makeFooter(column);

    // Entry: one pass of the version watch with this page as the update dialog's parent, then
    // fresh e-mail and password inputs, the e-mail one holding the user's own address.
    detach(checkAppIsLatest(upgrade_, this), QStringLiteral("PreAccountView.checkAppIsLatest"));
    // Runs before the address is written below, so the user's address is the last value put into
    // the e-mail input.
    email_.onInit();
    password_.resetInfo();
    email_.emailTextController.set(QString::fromStdString(users_.user.get().email()));
    claim_->installEventFilter(this);

    // These are the observables that the show functions read. A value newly shown on the page has
    // to join this list, or the page keeps its old text until something else causes a build.
    bindRefresh(this,
                {&users_.user, &users_.hasUser, &vouchers_.voucherOverview, &vouchers_.hasNewCommon,
                 &upgrade_.localVersion, &upgrade_.isNewest, &system_.isDark},
                [this] { build(); });
    build();
}

// Works only on its arguments and touches no member of the page, so the page may close while the
// check is waiting. The controller is held in a QPointer because it is used again after the wait.
QCoro::Task<> PreAccountView::checkAppIsLatest(UpgradeController& upgradeController,
                                               QWidget* context) {
    QPointer<UpgradeController> upgrade(&upgradeController);
    auto pass = upgradeController.watchAppVersionImpl(context);
    co_await std::move(pass);
    // Without a received version only a console line is written; the user sees nothing. If the
    // controller is gone, even that is skipped.
    if (upgrade && !upgrade->hasAppVer()) {
        console::printLine(QStringLiteral("about page check app update ") +
                           QStringLiteral("no version received"));
    }
}

bool PreAccountView::eventFilter(QObject* watched, QEvent* event) {
    // The dot badge sits at the top-right corner of Claim Voucher, whatever its width.
    if (watched == claim_ && event->type() == QEvent::Resize) {
        // With a button 140 wide and a dot 8 wide, x is 140 - 8 - 4 = 128, which leaves 4 pixels
        // to the right edge. The dot is in no layout, so this is the only place that positions it.
        claimDot_->move(claim_->width() - claimDot_->width() - 4, 2);
    }
    // The event is passed on, not consumed, so the button still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void PreAccountView::copyId() {
    const QString id = QString::fromStdString(users_.user.get().user_id());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(id);
    // A write the clipboard did not take shows no toast.
    if (clipboard->text() == id) {
        toast::showToast(S::of(this).copyidnote());
    }
}

// Tells the tiles apart by their translated titles. This works because showTiles sets them from
// the same catalogue entries compared here. A title that matches neither of the first two opens
// the about page, so a new tile needs its own branch.
void PreAccountView::goNextPage(const QString& title) {
    const S& s = S::of(this);
    if (title == s.account()) {
        // The refresh is started but not awaited, so the settings page opens at once and the
        // device data may arrive later.
        detach(users_.refreshUserDeviceInfo(),
               QStringLiteral("UserController.refreshUserDeviceInfo"));
        home_.goToPage(PageIndex::accountSettings);
    } else if (title == s.setting()) {
        home_.goToPage(PageIndex::appSettings);
    } else {
        home_.goToPage(PageIndex::tabletAbout);
    }
}

// updateBusy_ blocks a second check and updateLoading_ feeds the button's property. Neither is
// observable, hence the explicit build().
void PreAccountView::setUpdateBusy(bool busy) {
    updateLoading_ = busy;
    updateBusy_ = busy;
    build();
}

// Runs one update check from the button. The busy flag is raised before the wait and lowered after
// it, whether the check succeeds or throws.
QCoro::Task<> PreAccountView::callUpdateDialog() {
    // Leaves before the analytics event is sent, so repeated clicks during a check are not
    // counted.
    if (updateBusy_) {
        co_return;
    }
    detach(googleAnalyticsHelper::sendEvent(QStringLiteral("about_click_update")),
           QStringLiteral("googleAnalyticsHelper.sendEvent"));
    setUpdateBusy(true);
    // The page can be deleted while the check is waiting. After the wait no member may be touched
    // until this pointer has been tested.
    QPointer<PreAccountView> self(this);
    // The flags come down whatever the check does, so the button never stays locked.
    try {
        auto check = upgrade_.checkAppUpdateForAboutPage(this);
        co_await std::move(check);
    } catch (...) {
        // The exception ends here as a console line, which lets control reach the code below that
        // lowers the flags.
        console::printLine(QStringLiteral("about page check app update ") +
                           describeError(std::current_exception()));
    }
    if (self) {
        setUpdateBusy(false);
    }
}

// Runs many times in the life of the page, so the functions it calls may only update widgets, not
// create them. The catalogue and colours are fetched once and handed down, which keeps the
// sections in one language and theme.
void PreAccountView::build() {
    const S& s = S::of(this);
    const bool dark = system_.isDark.get();
    const theme_default::ThemeColors& c = theme_default::colors(dark);
    connection_widgets::setBackgroundColour(this, c.background);
    showHeader(s, c);
    showTiles(s, c);
    showVoucherSegment(s, c, dark);
    showFooter(s, c, dark);
}

// The badge, the user's id with its copy button, and the line below it.
void PreAccountView::makeHeader(QVBoxLayout* column) {
    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    badge_ = new Picture(this);
    badge_->setObjectName(QStringLiteral("accountBadge"));
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(4);
    auto* first = new QHBoxLayout();
    first->setSpacing(6);
    idLine_ = new PlainLabel(this);
    idLine_->setObjectName(QStringLiteral("idLine"));
    idLine_->setTextInteractionFlags(Qt::NoTextInteraction);
    copy_ = new QPushButton(this);
    copy_->setObjectName(QStringLiteral("copyIdButton"));
    copy_->setFlat(true);
    copy_->setFixedSize(22, 22);
    copy_->setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(copy_);
    auto* copyPicture = new Picture(copy_);
    copyPicture->setObjectName(QStringLiteral("copyPicture"));
    copyPicture->setAsset(QStringLiteral("assets/copy.webp"));
    // Centres the 16 pixel picture in the 22 pixel button, with 3 pixels on each side.
    copyPicture->setGeometry(3, 3, 16, 16);
    // Lets presses on the picture fall through to the button beneath it.
    copyPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    first->addWidget(idLine_);
    first->addWidget(copy_);
    // Takes up the spare width, so the copy button stays right beside the id instead of drifting
    // to the edge.
    first->addStretch(1);
    secondLine_ = new PlainLabel(this);
    secondLine_->setObjectName(QStringLiteral("secondLine"));
    lines->addLayout(first);
    lines->addWidget(secondLine_);
    header->addLayout(lines, 1);
    column->addLayout(header);
    column->addSpacing(16);
}

// The account, settings and about tiles, each above a divider.
void PreAccountView::makeTiles(QVBoxLayout* column) {
    accountTile_ = new AccountTile(QStringLiteral("assets/navbar_account.webp"), this);
    accountTile_->setObjectName(QStringLiteral("accountTile"));
    settingTile_ = new AccountTile(QStringLiteral("assets/setting_icon.webp"), this);
    settingTile_->setObjectName(QStringLiteral("settingTile"));
    aboutTile_ = new AccountTile(QStringLiteral("assets/info_icon.webp"), this);
    aboutTile_->setObjectName(QStringLiteral("aboutTile"));
    for (AccountTile* tile : {accountTile_, settingTile_, aboutTile_}) {
        column->addWidget(tile);
        auto* divider = new connection_widgets::Hairline(1, this);
        // The three dividers share this name, and showTiles finds them by it; no member points to
        // them.
        divider->setObjectName(QStringLiteral("tileDivider"));
        column->addWidget(divider);
        // The title is read at the click, not at the connection, so it is the text last set by
        // showTiles.
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { goNextPage(tile->title()); });
    }
    column->addSpacing(16);
}

// The voucher overview and its claim button.
void PreAccountView::makeVoucherSegment(QVBoxLayout* column) {
    voucherPanel_ = new QWidget(this);
    voucherPanel_->setObjectName(QStringLiteral("voucherSegment"));
    voucherPanel_->setAttribute(Qt::WA_StyledBackground);
    auto* segment = new QHBoxLayout(voucherPanel_);
    segment->setContentsMargins(16, 12, 16, 12);
    auto* voucherColumn = new QVBoxLayout();
    voucherColumn->setSpacing(4);
    voucherTitle_ = new PlainLabel(voucherPanel_);
    voucherTitle_->setObjectName(QStringLiteral("voucherTitle"));
    overviewTitle_ = new PlainLabel(voucherPanel_);
    overviewTitle_->setObjectName(QStringLiteral("overviewTitle"));
    overviewContent_ = new PlainLabel(voucherPanel_);
    overviewContent_->setObjectName(QStringLiteral("overviewContent"));
    overviewContent_->setWordWrap(true);
    claim_ = outlinedButton(QStringLiteral("claimVoucherButton"), voucherPanel_);
    // A child of the button rather than of the panel, so it moves and hides together with it.
    claimDot_ = new QWidget(claim_);
    claimDot_->setObjectName(QStringLiteral("claimDot"));
    claimDot_->setFixedSize(8, 8);
    claimDot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A radius of 4 on an 8 by 8 square makes a circle. The colour is the same in both themes, so
    // it is set once here.
    claimDot_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;").arg(fixed_colours::kAlertRed.name()));
    voucherColumn->addWidget(voucherTitle_);
    voucherColumn->addWidget(overviewTitle_);
    voucherColumn->addWidget(overviewContent_);
    voucherColumn->addSpacing(6);
    voucherColumn->addWidget(claim_, 0, Qt::AlignLeft);
    segment->addLayout(voucherColumn, 1);
    voucherPicture_ = new Picture(voucherPanel_);
    voucherPicture_->setObjectName(QStringLiteral("voucherPicture"));
    voucherPicture_->setAsset(QStringLiteral("assets/voucher_default_logo.webp"));
    voucherPicture_->setFixedSize(96, 72);
    segment->addWidget(voucherPicture_, 0, Qt::AlignVCenter);
    column->addWidget(voucherPanel_);
    connect(claim_, &QPushButton::clicked, this, [this] {
        detach(vouchers_.refreshVoucherOverview(),
               QStringLiteral("VoucherController.refreshVoucherOverview"));
        // Select mode is left before the voucher page opens. The refresh above is not awaited, so
        // that page can appear before the new overview has arrived.
        vouchers_.leaveSelectMode();
        home_.goToPage(PageIndex::voucher);
    });
}

// Version, update and sign-out, pushed to the bottom.
void PreAccountView::makeFooter(QVBoxLayout* column) {
    column->addStretch(1);
    version_ = new PlainLabel(this);
    version_->setObjectName(QStringLiteral("versionLine"));
    version_->setAlignment(Qt::AlignCenter);
    column->addWidget(version_);
    column->addSpacing(4);
    // This label and the button below share one spot in the column: showFooter makes exactly one
    // of them visible.
    upToDate_ = new PlainLabel(this);
    upToDate_->setObjectName(QStringLiteral("upToDate"));
    upToDate_->setAlignment(Qt::AlignCenter);
    column->addWidget(upToDate_);
    updateNow_ = outlinedButton(QStringLiteral("updateNowButton"), this);
    column->addWidget(updateNow_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    signOut_ = outlinedButton(QStringLiteral("signOutButton"), this);
    column->addWidget(signOut_, 0, Qt::AlignHCenter);

    connect(copy_, &QPushButton::clicked, this, &PreAccountView::copyId);
    connect(updateNow_, &QPushButton::clicked, this, [this] {
        // A click handler cannot await, so the coroutine is detached under a name.
        detach(callUpdateDialog(), QStringLiteral("PreAccountView.callUpdateDialog"));
    });
    connect(signOut_, &QPushButton::clicked, this, [this] {
        detach(users_.userLogoutPre(this), QStringLiteral("UserController.userLogoutPre"));
    });
}

// The badge by level alone, the lines by kind of user.
void PreAccountView::showHeader(const S& s, const theme_default::ThemeColors& c) {
    const vuraze::types::User& u = users_.user.get();
    const bool hasUser = users_.hasUser.get();
    const bool guest = users_.isGuest();
    // Every level other than COMBO_A counts as paid here.
    const bool paid = u.product_level() != vuraze::types::COMBO_A;
    const QString id = QString::fromStdString(u.user_id());
    // Without a user the level is ignored. The plain icon is 44 pixels square and the paid badges
    // 52, so the size has to be set again together with the picture.
    const bool plainBadge = !hasUser || !paid;
    badge_->setAsset(plainBadge            ? QStringLiteral("assets/icon.webp")
                     : users_.isUserSVIP() ? QStringLiteral("assets/svipicon_light.webp")
                                           : QStringLiteral("assets/vip/vipicon_home_light.webp"));
    badge_->setFixedSize(plainBadge ? QSize(44, 44) : QSize(52, 52));
    QFont underlined = scaledFont(12, this);
    bool underline = false;
    // The order of the cases matters. Without a user there is no id to show, and a guest is caught
    // before the e-mail test so that the sign-in prompt appears whatever the e-mail state. An id
    // of 123 reads "ID: 123" for a signed-in user, and a guest's has the translated guest word in
    // brackets after it.
    if (!hasUser) {
        idLine_->setText(s.VIPSigininTitle());
        secondLine_->setText(s.signinsignup());
        underline = true;
    } else if (guest) {
        idLine_->setText(QStringLiteral("ID: ") + id + QStringLiteral(" (") + s.guest() +
                         QLatin1Char(')'));
        secondLine_->setText(s.signinsignup());
        underline = true;
    } else if (u.emailverified()) {
        idLine_->setText(QStringLiteral("ID: ") + id);
        secondLine_->setText(QString::fromStdString(u.email()));
    } else {
        idLine_->setText(QStringLiteral("ID: ") + id);
        // An unverified address is not shown; the name of the user's level takes its place.
        secondLine_->setText(!paid                 ? s.freeUser()
                             : users_.isUserSVIP() ? s.svipUser()
                                                   : s.vipuser());
    }
    // A guest has an id as well, so the button hides only when there is no user.
    copy_->setVisible(hasUser);
    setFontOnce(idLine_, scaledFont(15, this, true));
    setTextColour(idLine_, c.text);
    // Set on every build, false included, so the underline goes away once a guest or signed-out
    // user signs in.
    underlined.setUnderline(underline);
    secondLine_->setFont(underlined);
    setTextColour(secondLine_, c.textMuted);
    if (auto* picture = copy_->findChild<Picture*>()) {
        picture->setInk(c.textMuted);
    }
}

void PreAccountView::showTiles(const S& s, const theme_default::ThemeColors& c) {
    // The fields are filled by position: five colours and then the font. Two swapped colours would
    // still compile.
    AccountTile::Look look{c.text,  c.textMuted, c.background,
                           c.error, c.primary,   scaledFont(13, this)};
    accountTile_->set(s.account(), QString(), false, true, look);
    settingTile_->set(s.setting(), QString(), false, true, look);
    aboutTile_->set(s.about(), QString(), false, true, look);
    // The search is limited to direct children with this name, so hairlines inside other widgets
    // keep their own colour.
    for (auto* divider : findChildren<connection_widgets::Hairline*>(QStringLiteral("tileDivider"),
                                                                     Qt::FindDirectChildrenOnly)) {
        divider->setColour(c.divider);
    }
}

void PreAccountView::showVoucherSegment(const S& s, const theme_default::ThemeColors& c,
                                        bool dark) {
    // The selector is the object name given in makeVoucherSegment. It keeps the background and
    // rounded corners off the labels inside the panel, and a renamed panel would lose its style.
    voucherPanel_->setStyleSheet(QStringLiteral("#voucherSegment { background: %1; "
                                                "border-radius: 12px; }")
                                     .arg(c.secondary.name()));
    voucherTitle_->setText(s.VoucherTitle());
    setFontOnce(voucherTitle_, scaledFont(14, this, true));
    setTextColour(voucherTitle_, c.text);
    const std::optional<VoucherOverview>& overview = vouchers_.voucherOverview.get();
    // Until an overview arrives the title is a single space and the content below it falls back to
    // the catalogue's general text.
    overviewTitle_->setText(overview ? overview->title : QStringLiteral(" "));
    overviewContent_->setText(overview ? overview->content : s.voucherOverviewContent());
    for (PlainLabel* label : {overviewTitle_, overviewContent_}) {
        setFontOnce(label, scaledFont(11, this));
        setTextColour(label, c.textMuted);
    }
    claim_->setText(s.voucherClaim());
    // In the dark theme edge and label both take the text colour, in the light theme the primary
    // colour. The two other outlined buttons follow the same pattern, sign-out with the error
    // colour in the light theme.
    outline(claim_, dark ? c.text : c.primary, dark ? c.text : c.primary);
    setFontOnce(claim_, scaledFont(12, this, true));
    claimDot_->setVisible(vouchers_.hasNewCommon.get());
}

void PreAccountView::showFooter(const S& s, const theme_default::ThemeColors& c, bool dark) {
    const vuraze::types::User& u = users_.user.get();
    // A localVersion of 1.2.0 gives the product title followed by " v1.2.0".
    version_->setText(s.VurAZETitle() + QStringLiteral(" v") + upgrade_.localVersion.get());
    setFontOnce(version_, scaledFont(12, this));
    setTextColour(version_, c.textMuted);
    const bool newest = upgrade_.isNewest.get();
    upToDate_->setVisible(newest);
    upToDate_->setText(s.noNewVersion());
    setFontOnce(upToDate_, scaledFont(11, this));
    setTextColour(upToDate_, c.textMuted);
    updateNow_->setVisible(!newest);
    updateNow_->setText(s.updateNow());
    // The flag is only published as a property. The button's text and enabled state do not change
    // with it, and repeated clicks are turned away in callUpdateDialog.
    updateNow_->setProperty("loading", updateLoading_);
    outline(updateNow_, dark ? c.text : c.primary, dark ? c.text : c.primary);
    setFontOnce(updateNow_, scaledFont(12, this, true));

    // A device account at this level, which has no password, keeps its session: no Sign Out.
    const bool keepSignedIn =
        u.state() == vuraze::types::INITED && u.product_level() == vuraze::types::COMBO_B;
    // Both conditions must hold to hide the button: a COMBO_B user in another state, or an INITED
    // one at another level, still gets Sign Out.
    signOut_->setVisible(!keepSignedIn);
    signOut_->setText(s.signout());
    outline(signOut_, dark ? c.text : c.error, dark ? c.text : c.error);
    setFontOnce(signOut_, scaledFont(12, this, true));
}
