/*
 * Lists the devices of the account and lets the user unbind any except the one whose id matches
 * this app's own. build() makes the list anew on each change of the device list or the colour
 * mode, and hands a lazy column a maker that calls deviceRow() for one index at a time. A tap on a
 * row's badge starts confirmUnbind(), which shows a card; only the card's positive button starts
 * the unbinding through UserController. The page never edits its own rows: it redraws when
 * userDevices changes.
 */
#include "app/pages/views/tablet_devices_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/app_model.h"
#include "app/pages/views/widgets/elided_label.h"
#include "app/pages/views/widgets/hairline.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using connection_widgets::Hairline;
using connection_widgets::Picture;
using connection_widgets::scaledFont;
using connection_widgets::setTextColour;
using connection_widgets::TopBar;

namespace {

// Whether a detail message of a device has any field set.
bool filled(const google::protobuf::Message& detail) {
    // A message can be present yet hold nothing, and then it serializes to zero bytes;
    // has_windows() alone would count it as details.
    return detail.ByteSizeLong() > 0;
}

}  // namespace

TabletDevicesView::TabletDevicesView(QWidget* parent)
    : ListPage(parent),
      users_(controller<UserController>()),
      home_(controller<HomeController>()),
      system_(controller<SystemController>()),
      app_(AppModel::instance()) {
    setObjectName(QStringLiteral("TabletDevicesView"));
    connect(topBar(), &TopBar::backPressed, this,
            [this] { home_.goToPage(PageIndex::accountSettings); });
    // The explicit build() after this draws the first list without waiting for either value to
    // change.
    bindRefresh(this, {&users_.userDevices, &system_.isDark}, [this] { build(); });
    build();
}

// Presence and content are both checked, so a device with an empty windows message and a filled
// android one gets the Android logo. When both are filled, Windows wins because it is asked first.
QString TabletDevicesView::logoFor(const vuraze::types::AppInfo_Dev& device) {
    if (device.has_windows() && filled(device.windows())) {
        return QStringLiteral("assets/windows-logo.webp");
    }
    if (device.has_android() && filled(device.android())) {
        return QStringLiteral("assets/android-logo.webp");
    }
    return QStringLiteral("assets/apple-logo.webp");
}

void TabletDevicesView::build() {
    const S& s = S::of(this);
    const bool dark = system_.isDark.get();
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    QVBoxLayout* list = freshList(dark, s.devices(), 20, 0);

    auto* note = new PlainLabel(s.supportfivedevices(), this);
    note->setObjectName(QStringLiteral("devicesNote"));
    note->setWordWrap(true);
    note->setFont(scaledFont(12, this));
    setTextColour(note, colours.textMuted);
    list->addWidget(note);
    list->addSpacing(8);

    // A row is made when it comes near the view: an account may list thousands of devices.
    auto* rows = new LazyColumn(listScroll(), list->parentWidget());
    rows->setObjectName(QStringLiteral("deviceRows"));
    list->addWidget(rows);
    list->addStretch(1);
    // Without app info the id is empty, so each device with a non-empty id differs from it and
    // gets a badge.
    const std::string thisDevice = app_.appInfo ? app_.appInfo->dev().id() : std::string();
    // A copy on purpose: the row maker runs later, while the user scrolls, and its indexes must
    // keep matching the count given to reset() even if userDevices has changed by then.
    const QList<vuraze::types::AppInfo_Dev> devices = users_.userDevices.get();
    rows->reset(int(devices.size()), [this, devices, thisDevice](int i, QWidget* parent) {
        QWidget* row = deviceRow(i, devices[i], devices[i].id() != thisDevice, parent);
        // The first row goes in bare, so three devices show two dividers.
        if (i == 0) {
            return row;
        }
        // From the second row on, the divider above it goes with it.
        const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
        // The column expects one widget per index, so the divider and the row are wrapped
        // together. The row was made as a child of parent and moves under item, which then owns
        // both.
        auto* item = new QWidget(parent);
        auto* column = new QVBoxLayout(item);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* divider = new Hairline(1, item);
        divider->setObjectName(QStringLiteral("deviceDivider"));
        divider->setColour(colours.divider);
        column->addWidget(divider);
        row->setParent(item);
        column->addWidget(row);
        return item;
    });
}

// Makes one row as a child of parent. The colours and texts are read at the moment of the call, so
// a row made late in scrolling still follows the current mode.
QWidget* TabletDevicesView::deviceRow(int index, const vuraze::types::AppInfo_Dev& device,
                                      bool unbindable, QWidget* parent) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("deviceRow"));
    row->setMinimumHeight(56);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    auto* logo = new Picture(row);
    logo->setObjectName(QStringLiteral("deviceLogo"));
    logo->setAsset(logoFor(device));
    logo->setInk(colours.text);
    logo->setFixedSize(28, 28);
    line->addWidget(logo);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // The index counts from 0 and the title from 1: index 0 reads as device 1. The number is the
    // place in the list, not part of the device's identity, so unbinding must go by id.
    auto* title = new PlainLabel(s.device() + QLatin1Char(' ') + QString::number(index + 1), row);
    title->setObjectName(QStringLiteral("deviceTitle"));
    title->setFont(scaledFont(13, this, true));
    setTextColour(title, colours.text);
    // The name comes from the service: plain text.
    auto* name = new ElidedLabel(QString::fromStdString(device.name()), row);
    name->setObjectName(QStringLiteral("deviceName"));
    name->setFont(scaledFont(11, this));
    setTextColour(name, colours.textMuted);
    texts->addWidget(title);
    texts->addWidget(name);
    // The stretch gives the texts all spare width, which keeps the badge at the right edge.
    line->addLayout(texts, 1);
    if (unbindable) {
        auto* badge = new QPushButton(QStringLiteral("-"), row);
        badge->setObjectName(QStringLiteral("unbindBadge"));
        // The visible text is only a dash, so a screen reader needs this name to tell what the
        // button does.
        badge->setAccessibleName(s.deviceUnbind());
        badge->setFixedSize(22, 22);
        badge->setCursor(Qt::PointingHandCursor);
        badge->setProperty(keyboard_focus::kRound, true);
        keyboard_focus::reachable(badge);
        // A radius of 11 is half of the fixed 22 by 22 size, which makes the badge a circle;
        // change the two together.
        badge->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: white; border: none; "
                "border-radius: 11px; font-weight: 700; font-size: 15px; outline: none; }")
                .arg(colours.error.name()));
        // The id is taken now, at the tap's source: the list may be reloaded before Confirm.
        const QString id = QString::fromStdString(device.id());
        connect(badge, &QPushButton::clicked, this, [this, id] {
            detach(confirmUnbind(id), QStringLiteral("TabletDevicesView.confirmUnbind"));
        });
        line->addWidget(badge);
    }
    return row;
}

// The id is taken by value because the coroutine outlives its caller's arguments: it stays
// suspended while the card is open.
QCoro::Task<> TabletDevicesView::confirmUnbind(QString deviceId) {
    users_.logger.info(QStringLiteral("device id: ") + deviceId);
    const S& s = S::of(this);
    QivDialog::TabletActions actions;
    // Unbinding takes the device off the account.
    actions.destructive = true;
    // The callback holds a guarded pointer and not this page, so a press after the controller is
    // gone does nothing instead of reaching a dead object.
    QPointer<UserController> users(&users_);
    actions.onPositiveButtonPressed = [users, deviceId] {
        if (users) {
            detach(users->unbindDevice(deviceId), QStringLiteral("UserController.unbindDevice"));
        }
    };
    auto card =
        QivDialog::showQivTabletDialog(this, QStringLiteral("assets/dialog_fail.webp"),
                                       s.deviceUnbindMsg(), s.confirm(), s.deviceUnbind(), actions);
    // The wait only keeps this coroutine alive until the card's task ends. Its result is not
    // looked at, since the button's callback has already started the unbinding.
    co_await std::move(card);
}
