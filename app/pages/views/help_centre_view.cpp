/*
 * Shows the support page and leads each of its two tiles to its way of contact. The constructor
 * creates the widgets and the fixed spacing, and build() puts in texts, fonts, colours and tile
 * sizes, once at the start and again at each theme change. A press goes through pressed(), which
 * tells the tiles apart by their visible label. The tiles therefore depend on build() having set
 * their texts.
 */
#include "app/pages/views/help_centre_view.h"

#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/views/widgets/asset_pixmap.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/consts.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/observable.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using connection_widgets::heightUnits;
using connection_widgets::scaledFont;
using connection_widgets::setTextColour;
using connection_widgets::widthUnits;

namespace {
// Serves both as the tile's text and as the key pressed() compares with. It is not taken from the
// translations, so the comparison holds in every language.
const QString kTelegram = QStringLiteral("Telegram");

// Mixes two colours channel by channel, with opacity as the share of the upper one. A channel of
// 0.2 under 0.8 at opacity 0.4 gives 0.2 * 0.6 + 0.8 * 0.4 = 0.44. The alpha of both inputs is
// ignored and the result is opaque.
QColor blend(const QColor& under, const QColor& over, double opacity) {
    return QColor::fromRgbF(under.redF() * (1 - opacity) + over.redF() * opacity,
                            under.greenF() * (1 - opacity) + over.greenF() * opacity,
                            under.blueF() * (1 - opacity) + over.blueF() * opacity);
}
}  // namespace

HelpCentreView::HelpCentreView(QWidget* parent)
    : QWidget(parent),
      emailController_(controller<EmailController>()),
      system_(controller<SystemController>()) {
    setObjectName(QStringLiteral("HelpCentreView"));
    setAutoFillBackground(true);
    topBar_ = new QWidget(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("helpCentreHeading"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("helpCentreMessage"));
    message_->setWordWrap(true);
    for (QLabel* label : {heading_, message_}) {
        // By default a QLabel guesses whether its text is rich text; this shows the translated
        // texts literally.
        label->setTextFormat(Qt::PlainText);
    }
    telegram_ =
        buildsSupportTile(QStringLiteral("telegramTile"), QStringLiteral("assets/telegram.webp"));
    email_ = buildsSupportTile(QStringLiteral("emailTile"), QStringLiteral("assets/mail.webp"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar_);
    column->addWidget(heading_);
    // This spacing and the section's margins are measured once, here; the bar's height and the
    // tile sizes are measured again in each build().
    column->addSpacing(heightUnits(20, this));
    auto* section = new QVBoxLayout();
    section->setContentsMargins(widthUnits(18, this), heightUnits(15, this), widthUnits(18, this),
                                0);
    section->setSpacing(heightUnits(10, this));
    section->addWidget(message_);
    auto* tiles = new QHBoxLayout();
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->addWidget(telegram_);
    tiles->addStretch(1);
    tiles->addWidget(email_);
    section->addLayout(tiles);
    column->addLayout(section);
    column->addStretch(1);

    // The theme is the one source followed here. The texts are read again on the same occasion.
    bindRefresh(this, {&system_.isDark}, [this] { build(); });
    build();
}

// Creates a tile with its picture but without a text. The label and the size come from build(),
// which the constructor calls after both tiles exist.
QPushButton* HelpCentreView::buildsSupportTile(const QString& name, const QString& picture) {
    auto* tile = new QPushButton(this);
    tile->setObjectName(name);
    tile->setAutoDefault(true);  // Enter presses it, as Space does
    tile->setFocusPolicy(Qt::StrongFocus);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setIcon(QIcon(assetPixmap(picture)));
    // The label is read when the tile is pressed: "Telegram" opens the messenger.
    connect(tile, &QPushButton::clicked, this, [this, tile] { pressed(tile->text()); });
    return tile;
}

// Any label other than the messenger's leads to the mail, so a third tile would need a case of its
// own here.
void HelpCentreView::pressed(const QString& label) {
    if (label == kTelegram) {
        launchTelegram();
        return;
    }
    detach(emailController_.supportemail(), QStringLiteral("EmailController.supportemail"));
}

// Needs no view, and reads the address from the settings at each call.
void HelpCentreView::launchTelegram() {
    misc::launchUrl(settings::supportUrl());
}

void HelpCentreView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    connection_widgets::setBackgroundColour(this, colours.background);
    topBar_->setFixedHeight(heightUnits(20, this));
    heading_->setText(s.helpandsupport());
    heading_->setFont(scaledFont(15, this, true));
    heading_->setContentsMargins(widthUnits(20, this), 0, 0, 0);
    setTextColour(heading_, colours.text);
    message_->setText(s.technicalsupportmsg());
    message_->setFont(scaledFont(14, this));
    setTextColour(message_, colours.text);

    telegram_->setText(kTelegram);
    email_->setText(s.email());
    // Six tenths of the tile's own colour and four tenths of the primary one, so the highlight
    // stays related to the theme in both modes.
    const QColor hover = blend(colours.secondary, colours.primary, 0.4);
    // The sheet has no border, so the changed fill is also what marks the tile with the keyboard
    // focus. The arguments fill %1 and %2 together, then %3, then %4; their order has to match the
    // numbers.
    const QString style =
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
            " text-align: left; padding-left: %3px; }"
            " QPushButton:hover, QPushButton:pressed, QPushButton:focus"
            " { background: %4; }")
            .arg(colours.secondary.name(), colours.text.name())
            .arg(widthUnits(12, this))
            .arg(hover.name());
    for (QPushButton* tile : {telegram_, email_}) {
        tile->setFixedSize(widthUnits(158, this), heightUnits(100, this));
        tile->setIconSize(QSize(heightUnits(40, this), heightUnits(40, this)));
        tile->setFont(scaledFont(14, this));
        tile->setStyleSheet(style);
    }
}
