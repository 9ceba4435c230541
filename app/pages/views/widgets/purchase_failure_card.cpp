/*
 * Builds the whole card in the constructor, with texts looked up from the context widget and
 * colours from the theme asked for. The controls stand in a column inside a scroll area, so a low
 * window scrolls them, while the background picture is a sibling of that area and outside the
 * layout. That is why resizeEvent has to size it by hand. open() hands the card to the dialog
 * service and then places the keyboard focus.
 */
#include "app/pages/views/widgets/purchase_failure_card.h"

#include "app/pages/views/widgets/cross_button.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/dialogs.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using connection_widgets::Picture;
using connection_widgets::scaledFont;
using connection_widgets::setTextColour;

PurchaseFailureCard::PurchaseFailureCard(QWidget* context, bool dark)
    : QDialog(context, Qt::FramelessWindowHint | Qt::Dialog), context_(context) {
    setObjectName(QStringLiteral("purchaseFailureCard"));
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    const S& s = S::of(context);
    // A child widget does not fill itself with its Window colour unless told to, so the palette
    // needs setAutoFillBackground below to lay the canvas colour under whatever the picture leaves
    // unpainted.
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.canvas);
    p.setColor(QPalette::WindowText, colours.text);
    setPalette(p);
    setAutoFillBackground(true);

    auto* background = new Picture(this);
    background_ = background;
    background->setCover(true);
    background->setAsset(QStringLiteral("assets/login-bg.webp"));
    // Siblings are stacked in order of creation; lowering the picture keeps it beneath the scroll
    // area even if this block is moved after it.
    background->lower();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    // The stretch takes the free width and pushes the cross to the row's trailing end: right, or
    // left in a right-to-left layout.
    top->addStretch(1);
    // The artwork is light in both themes: what lies on it takes the light theme's text colour
    // (the dark theme's would be light on light, and the muted grey is too faint on it).
    const QColor onArtwork = theme_default::lightColors().text;
    auto* close = new connection_widgets::CrossButton(content);
    close->setCrossColours(onArtwork);
    close_ = close;
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setFlat(true);
    close_->setFixedSize(32, 32);
    top->addWidget(close_);
    column->addLayout(top);

    auto* icon = new Picture(content);
    icon->setAsset(QStringLiteral("assets/icon.webp"));
    // A Picture fills the size it is given, so the icon's size has to be fixed here.
    icon->setFixedSize(72, 72);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = new PlainLabel(s.purchaseunsuccessful(), content);
    title->setObjectName(QStringLiteral("failureTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(scaledFont(18, context, true));
    setTextColour(title, onArtwork);
    column->addWidget(title);

    auto* message = new PlainLabel(s.purchasefailuremsg(), content);
    message->setObjectName(QStringLiteral("failureMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    setTextColour(message, onArtwork);
    column->addWidget(message);

    tryAgain_ = new QPushButton(s.tryagain1(), content);
    tryAgain_->setObjectName(QStringLiteral("tryAgainButton"));
    // Enter presses this button as long as no other auto-default button has the focus.
    tryAgain_->setDefault(true);
    // One arg() replaces both %1 marks, so border and text share the theme's primary colour.
    tryAgain_->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; color: %1;"
                       " padding: 8px 24px; background: transparent; }")
            .arg(theme_default::cssColor(colours.primary)));
    column->addWidget(tryAgain_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Both buttons end with the same Accepted result, so a caller that must tell them apart has to
    // watch the buttons themselves.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(tryAgain_, &QPushButton::clicked, this, &QDialog::accept);
}

void PurchaseFailureCard::open() {
    QivDialog::presentCard(context_, this);
    // Try Again has the keyboard: Enter takes it, Escape leaves.
    tryAgain_->setFocus(Qt::OtherFocusReason);
}

void PurchaseFailureCard::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    background_->setGeometry(rect());
}
