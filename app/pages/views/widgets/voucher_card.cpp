/*
 * Builds a card for one voucher: a coloured bar with the title and the time left, over a body with
 * the amount, the description and the action that suits the voucher's status. The constructor
 * picks a status colour and builds everything once; buildCardTitle runs before buildCardBody
 * because it may still change statusColor and amountColor, which the body reads. Later changes of
 * selectMode, selectedVoucher and curProduct replace only the action, through
 * buildCardActionContent, so the bar and the texts stay as they were built. Clicks go either to
 * the caller's onAction or to the VoucherController, whose observables then bring the action up to
 * date.
 */
#include "app/pages/views/widgets/voucher_card.h"

#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/widgets/activatable_tile.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QDateTime>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using connection_widgets::Glyph;
using connection_widgets::scaledFont;
using connection_widgets::setTextColour;

namespace {
const QColor kRed(0xCE, 0x15, 0x2A);
const QColor kOrange(0xFF, 0x82, 0x00);
// Serves both as the bar colour of coming, expired and used vouchers in winCardColorMap and as the
// fill of the disabled button.
const QColor kUsedFill(0xBE, 0xBD, 0xCF);
const QColor kNotApplicable(0xDA, 0xDC, 0xE0);
// 24 times kHourMs; voucher times are in milliseconds since the epoch, so differences between them
// compare with it directly.
constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kHourMs = 3'600'000;

QString css(const QColor& c) {
    return theme_default::cssColor(c);
}
}  // namespace

namespace voucher_card {

// Built on the first call and shared by every card afterwards. NOTE_CLAIMED has no entry, so a
// caller must give value() a fallback, as the constructor does with the gold; without one it would
// get an invalid QColor.
const QMap<VoucherStatus, QColor>& winCardColorMap() {
    static const QMap<VoucherStatus, QColor> map{
        {VoucherStatus::TOUSE, fixed_colours::kVoucherIndigo},
        {VoucherStatus::UNCLAIMED, fixed_colours::kVoucherGold},
        {VoucherStatus::COMING, kUsedFill},
        {VoucherStatus::EXPIRED, kUsedFill},
        {VoucherStatus::USED, kUsedFill},
    };
    return map;
}

// Differs from winCardColorMap only in the paler grey of coming, expired and used vouchers. The
// constructor also borrows its EXPIRED entry for a voucher that can't be used on the current
// product.
const QMap<VoucherStatus, QColor>& cardColorMap() {
    static const QMap<VoucherStatus, QColor> map{
        {VoucherStatus::TOUSE, fixed_colours::kVoucherIndigo},
        {VoucherStatus::UNCLAIMED, fixed_colours::kVoucherGold},
        {VoucherStatus::COMING, kNotApplicable},
        {VoucherStatus::EXPIRED, kNotApplicable},
        {VoucherStatus::USED, kNotApplicable},
    };
    return map;
}

}  // namespace voucher_card

// Both controllers are held by reference and must outlive the card. onAction has to hold a
// callable, since the claim and use buttons call it unchecked and an empty std::function throws.
VoucherCard::VoucherCard(VoucherPtr v, std::function<void()> action, VoucherController& vouchers,
                         ProductController& products, bool dark, QWidget* parent)
    : QWidget(parent),
      onAction(std::move(action)),
      voucher(std::move(v)),
      vouchers_(vouchers),
      products_(products),
      dark_(dark) {
    // Reads the member, not the parameter v, which has already been moved from and is null here.
    setObjectName(QStringLiteral("voucherCard_") + QString::number(voucher->id));
    statusColor =
        voucher_card::winCardColorMap().value(voucher->status, fixed_colours::kVoucherGold);
    // Judged once, at construction: a voucher that doesn't fit the product while one is being
    // picked gets the grey of an expired one. The handlers connected below don't run this again.
    if (vouchers_.selectMode.get() && !applies()) {
        statusColor = voucher_card::cardColorMap().value(VoucherStatus::EXPIRED);
    }
    build();
    // One handler serves both observables, because entering or leaving select mode swaps the use
    // button for the round one, and a new selection moves the tick from one card to another.
    const auto rebuildAction = [this] { buildCardActionContent(); };
    connect(&vouchers_.selectMode, &ObservableBase::changed, this, rebuildAction);
    connect(&vouchers_.selectedVoucher, &ObservableBase::changed, this, rebuildAction);
    // The product matters to the action only through applies(), which buildCardActionContent asks
    // only in select mode; outside it the rebuild would give the same button again.
    connect(&products_.curProduct, &ObservableBase::changed, this, [this] {
        if (vouchers_.selectMode.get()) {
            buildCardActionContent();
        }
    });
}

// Asks the controller afresh on each call, so the answer follows the product chosen at that
// moment.
bool VoucherCard::applies() const {
    return vouchers_.verifyProduct(*voucher, products_.curProduct.get());
}

void VoucherCard::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Both parts are made before either joins the column, so an exception in the body leaves the
    // layout empty instead of half filled. It is logged here and doesn't leave the constructor, so
    // one bad voucher can't stop the page from making its other cards.
    try {
        // The bar first: the colours it changes hold for the body too.
        QWidget* bar = buildCardTitle();
        QWidget* body = buildCardBody();
        column->addWidget(bar);
        column->addWidget(body);
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("create card error ") + QString::fromUtf8(e.what()) +
                       QStringLiteral(", stack: "));
    }
}

// Sets title, validity and, for some vouchers, the two colours as a side effect, then makes the
// bar from them. A voucher whose period hasn't begun or is already over, but whose status is
// neither used nor expired, matches no branch: validity stays empty and the colours stay as they
// were.
QWidget* VoucherCard::buildCardTitle() {
    const S& s = S::of(this);
    title = voucher->title.isEmpty() ? s.voucherDefaultTitle() : voucher->title;
    const qint64 now = appClock().wallMs();
    // A finished voucher shows no time, and its amount takes the grey of the bar instead of the
    // orange it starts with.
    if (voucher->status == VoucherStatus::USED || voucher->status == VoucherStatus::EXPIRED) {
        validity.clear();
        amountColor = statusColor;
    } else if (voucher->startTime < now && voucher->endTime > now) {
        const qint64 left = voucher->endTime - now;
        // Exactly 24 hours left still counts in hours: 86'400'000 / 3'600'000 gives 24, and one
        // millisecond more switches to the date. The red replaces whatever the constructor chose,
        // the grey of a voucher that doesn't apply included.
        if (left <= kDayMs) {
            statusColor = kRed;
            // The division drops the part hour, so 90 minutes left reads as 1.
            validity = s.voucherUseInHour(int(left / kHourMs));
        } else {
            // The ISO text starts with the date in ten characters, so "2030-03-09T14:30:00" is cut
            // to "2030-03-09". Local time makes it the day on the user's own calendar.
            const QString date = QDateTime::fromMSecsSinceEpoch(voucher->endTime, Qt::LocalTime)
                                     .toString(Qt::ISODate)
                                     .left(10);
            validity = s.voucherValidTill(date);
        }
    }
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("voucherBar"));
    // A plain QWidget doesn't paint its palette's Window colour by itself when it is a child;
    // without this the colour set below would not show.
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, statusColor);
    bar->setPalette(p);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    auto* titleLabel = new PlainLabel(title, bar);
    titleLabel->setObjectName(QStringLiteral("voucherTitle"));
    titleLabel->setFont(scaledFont(voucher_card::titlefontSize, this, true));
    setTextColour(titleLabel, fixed_colours::kOnColour);
    // With the stretch of 1 below, the title takes the room the clock and the validity leave, and
    // a long one is cut instead of pushing them out of the bar.
    connection_widgets::fitToRow(titleLabel);
    row->addWidget(titleLabel, 1);
    // Empty for finished vouchers and those outside their period, which get neither the clock nor
    // the text.
    if (!validity.isEmpty()) {
        auto* clock = new Glyph(Glyph::clock, fixed_colours::kOnColour, bar);
        clock->setObjectName(QStringLiteral("voucherClock"));
        // As tall as the bar's text is large.
        const int side = QFontInfo(bar->font()).pixelSize();
        clock->setFixedSize(side, side);
        row->addWidget(clock);
        auto* validityLabel = new PlainLabel(validity, bar);
        validityLabel->setObjectName(QStringLiteral("voucherValidity"));
        validityLabel->setFont(scaledFont(voucher_card::datefontSize, this));
        setTextColour(validityLabel, fixed_colours::kOnColour);
        row->addWidget(validityLabel);
    }
    return bar;
}

// Needs the final statusColor and amountColor, so it can't run before buildCardTitle. It also sets
// body_ and actionBox_, on which each later rebuild of the action depends.
QWidget* VoucherCard::buildCardBody() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(dark_);
    auto* body = new ActivatableTile(this);
    body->setObjectName(QStringLiteral("voucherBody"));
    body->setColours(QColor(), statusColor);
    body->setFocusColour(colours.primary);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(12, 10, 12, 10);
    auto* left = new QVBoxLayout;
    // Promotions of another type have no amount line and start with the description.
    if (voucher->type == PromotionType::VOUCHER) {
        // Only the exact text "RMB" gives the yuan sign; every other currency, an empty one too,
        // is shown with a dollar sign.
        const QString sign =
            voucher->currency == QStringLiteral("RMB") ? QStringLiteral("￥") : QStringLiteral("$");
        auto* amount = new PlainLabel(
            sign + money::shortestText(voucher->amount) + u' ' + s.voucherOff(), body);
        amount->setObjectName(QStringLiteral("voucherAmount"));
        amount->setFont(scaledFont(18, this, true));
        setTextColour(amount, amountColor);
        connection_widgets::Tile::showOnly(amount);
        left->addWidget(amount);
    }
    auto* content = new PlainLabel(voucher->content, body);
    content->setObjectName(QStringLiteral("voucherContent"));
    content->setWordWrap(true);
    content->setFont(scaledFont(voucher_card::commentSize, this));
    setTextColour(content, colours.text);
    connection_widgets::fitToRow(content);
    connection_widgets::Tile::showOnly(content);
    left->addWidget(content);
    // The stretches of 3 and 1 give the texts about three quarters of the row and the action the
    // rest.
    row->addLayout(left, 3);
    actionBox_ = new QVBoxLayout;
    row->addLayout(actionBox_, 1);
    // Must be set before the call below, which makes the button as a child of body_.
    body_ = body;
    buildCardActionContent();
    connect(body, &QAbstractButton::clicked, this, [this] { vouchers_.toggleVoucher(voucher); });
    return body;
}

// Throws the present action away and makes the one for the voucher's status, the mode and the
// selection, so no button has to be switched from one state to another. On leaving, action_ is the
// widget shown or null when the status has none.
void VoucherCard::buildCardActionContent() {
    // Nothing can be placed until buildCardBody has made the box, for example when an exception
    // ended the build early and an observable changes later.
    if (actionBox_ == nullptr) {
        return;
    }
    delete action_;
    action_ = nullptr;
    const S& s = S::of(this);
    const bool select = vouchers_.selectMode.get();
    const VoucherPtr selected = vouchers_.selectedVoucher.get();
    QPushButton* button = nullptr;
    switch (voucher->status) {
        case VoucherStatus::UNCLAIMED:
            button = new QPushButton(s.voucherButtonClaim(), body_);
            button->setObjectName(QStringLiteral("claimButton"));
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px;"
                               " padding: 4px 12px; } QPushButton:focus { border: 2px solid %2; }")
                    .arg(css(theme_default::colors(dark_).error), css(kOrange)));
            connect(button, &QPushButton::clicked, this, [this] { onAction(); });
            break;
        case VoucherStatus::TOUSE:
            if (!select) {
                button = new QPushButton(s.voucherButtonUse(), body_);
                button->setObjectName(QStringLiteral("useButton"));
                // arg() replaces each %1, so the border and the text get the same orange from one
                // argument.
                button->setStyleSheet(
                    QStringLiteral(
                        "QPushButton { border: 1px solid %1; color: %1;"
                        " border-radius: 6px; padding: 4px 12px; background: transparent;"
                        " } QPushButton:focus { border-width: 2px; }")
                        .arg(css(kOrange)));
                connect(button, &QPushButton::clicked, this, [this] { onAction(); });
            } else if (applies()) {
                // Compares ids, not pointers, so the tick also stands when the selection is
                // another object for the same voucher.
                const bool isSelected = selected && selected->id == voucher->id;
                button = new QPushButton(isSelected ? QStringLiteral("✓") : QString(), body_);
                button->setObjectName(QStringLiteral("selectButton"));
                button->setCheckable(true);
                button->setChecked(isSelected);
                // With the style's radius of 14, half the side, the square becomes a circle.
                button->setFixedSize(28, 28);
                button->setStyleSheet(
                    QStringLiteral("QPushButton { border: 2px solid %1; border-radius: 14px;"
                                   " background: %2; color: white; font-weight: bold; }")
                        .arg(css(kOrange),
                             isSelected ? css(kOrange) : QStringLiteral("transparent")));
                // isSelected is a copy from the time of building; it holds because a change of
                // selectedVoucher makes a new button with a new copy. A click on the ticked button
                // passes null, which clears the selection.
                connect(button, &QPushButton::clicked, this, [this, isSelected] {
                    vouchers_.selectVoucher(isSelected ? nullptr : voucher);
                });
            } else {
                // A label instead of a button, as there is nothing to press. It goes into action_
                // directly, since button stays null and the code after the switch handles buttons
                // only.
                auto* box = new PlainLabel(s.notApplicable(), body_);
                box->setObjectName(QStringLiteral("notApplicable"));
                box->setAlignment(Qt::AlignCenter);
                box->setStyleSheet(QStringLiteral("border: 1px solid %1; color: %1;"
                                                  " border-radius: 6px; padding: 4px;")
                                       .arg(css(kNotApplicable)));
                connection_widgets::Tile::showOnly(box);
                action_ = box;
            }
            break;
        case VoucherStatus::USED:
        case VoucherStatus::EXPIRED:
            button =
                new QPushButton(voucher->status == VoucherStatus::USED ? s.voucherButtonUsed()
                                                                       : s.voucherButtonExpired(),
                                body_);
            button->setObjectName(voucher->status == VoucherStatus::USED
                                      ? QStringLiteral("usedButton")
                                      : QStringLiteral("expiredButton"));
            button->setEnabled(false);
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                                 " border: none; border-radius: 6px;"
                                                 " padding: 4px 12px; }")
                                      .arg(css(kUsedFill)));
            break;
        // These two have no action: action_ stays null and the box empty.
        case VoucherStatus::COMING:
        case VoucherStatus::NOTE_CLAIMED:
            break;
    }
    if (button != nullptr) {
        // Outside a QDialog a QPushButton starts with this off and then ignores Enter and Return;
        // with it on they press the focused button as Space does.
        button->setAutoDefault(true);
        action_ = button;
    }
    if (action_ != nullptr) {
        actionBox_->addWidget(action_, 0, Qt::AlignCenter);
    }
}
