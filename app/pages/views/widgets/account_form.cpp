/*
 * Builds the frame shared by the account screens and repaints it on demand. The constructor lays
 * out a column at most 380 pixels wide and puts the logo and title in it. A screen then appends
 * its own rows and, if it wants them, the agreement and version lines; each call adds at the
 * column's end, so the order of calls is the order on the page. The agreement and version lines
 * stay blank until refreshShared() gives them texts, fonts and colours.
 */
#include "app/pages/views/widgets/account_form.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/upgrade_controller.h"
#include "app/pages/views/widgets/account_input.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/link_button.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace connection_widgets;

AccountForm::AccountForm(HomeController& home, SystemController& system, UpgradeController& upgrade,
                         QWidget* parent)
    : QWidget(parent), home_(home), system_(system), upgrade_(upgrade), column_(new QVBoxLayout) {
    // A child widget does not paint its Window colour by itself; this makes the background that
    // refreshShared() puts in the palette show.
    setAutoFillBackground(true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 12);
    auto* content = new QWidget(this);
    content->setMaximumWidth(380);
    // The column was created without a parent. From here on content owns it, and
    // column_->parentWidget() returns content, which addLine() and addAgreementLine() rely on.
    content->setLayout(column_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    addCentredColumn(outer, content);
    logo_ = new Picture(content);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setAsset(QStringLiteral("assets/icon.webp"));
    logo_->setFixedSize(56, 56);
    column_->addWidget(logo_, 0, Qt::AlignHCenter);
    title_ = addLine(QStringLiteral("title"));
}

void AccountForm::setLogo(const QString& asset) {
    logo_->setAsset(asset);
}

PlainLabel* AccountForm::addLine(const QString& objectName, Qt::Alignment alignment) {
    auto* line = new PlainLabel(column_->parentWidget());
    line->setObjectName(objectName);
    line->setAlignment(alignment);
    line->setWordWrap(true);
    column_->addWidget(line);
    return line;
}

// refreshShared() tests agreeStart_ alone and then uses all five pieces, so they have to be
// created together here. Call it at most once per form: a second call would replace the pointers
// and leave the first row without texts.
void AccountForm::addAgreementLine() {
    // The composed line in two rows, its opening words above the links, so no piece is cut off
    // in a narrow page.
    agreeStart_ = addLine(QStringLiteral("agreePolicy"));
    auto* holder = new QWidget(column_->parentWidget());
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // This stretch and the one after the pieces hold them together in the middle, and with spacing
    // 0 they read as one sentence.
    row->addStretch(1);
    terms_ = new LinkButton(holder);
    terms_->setObjectName(QStringLiteral("termsLink"));
    and_ = new PlainLabel(holder);
    privacy_ = new LinkButton(holder);
    privacy_->setObjectName(QStringLiteral("privacyLink"));
    punctuation_ = new PlainLabel(holder);
    for (QWidget* part : {static_cast<QWidget*>(terms_), static_cast<QWidget*>(and_),
                          static_cast<QWidget*>(privacy_), static_cast<QWidget*>(punctuation_)}) {
        row->addWidget(part);
    }
    row->addStretch(1);
    connect(terms_, &LinkButton::clicked, this, [this] { openPage(PageIndex::termsOfService); });
    connect(privacy_, &LinkButton::clicked, this, [this] { openPage(PageIndex::privacyPolicy); });
    column_->addWidget(holder);
}

void AccountForm::addVersionLine() {
    version_ = addLine(QStringLiteral("versionLine"));
}

void AccountForm::openPage(int index) {
    home_.goToPage(index);
}

// Reads the theme, language and version at the moment of the call and subscribes to nothing, so
// the screen has to call it again when one of them changes. A form without the agreement or
// version line may call it too: their null pointers skip those blocks.
void AccountForm::refreshShared() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    QPalette p = palette();
    p.setColor(QPalette::Window, c.background);
    setPalette(p);
    setFontOnce(title_, scaledFont(18, this, true));
    setTextColour(title_, c.text);
    if (agreeStart_ != nullptr) {
        const QFont small = scaledFont(10, this);
        agreeStart_->setText(s.agreePolicy());
        terms_->setText(s.termsofService());
        and_->setText(s.and_());
        privacy_->setText(s.privacyPolicy());
        punctuation_->setText(s.punctuation());
        // The plain words are muted and the links below take the primary colour, so the links
        // stand out within the sentence.
        for (QWidget* part : {static_cast<QWidget*>(agreeStart_), static_cast<QWidget*>(and_),
                              static_cast<QWidget*>(punctuation_)}) {
            setFontOnce(part, small);
            setTextColour(part, c.textMuted);
        }
        for (LinkButton* link : {terms_, privacy_}) {
            setFontOnce(link, small);
            link->setColour(c.primary);
        }
    }
    if (version_ != nullptr) {
        // With a local version of 1.2.3 the line ends in " v1.2.3".
        version_->setText(s.VurAZETitle() + QStringLiteral(" v") + upgrade_.localVersion.get());
        setFontOnce(version_, scaledFont(10, this));
        setTextColour(version_, c.textMuted);
    }
}

// A null forwardEntry is allowed: keyboard_focus then gets a null entry.
void AccountForm::setTabRing(QList<AccountInput*> ring, AccountInput* forwardEntry,
                             AccountInput* backwardEntry) {
    ring_.set(ring, forwardEntry, backwardEntry);
    // Tab never reaches the links above the inputs: a keyboard that arrives here starts where
    // Tab starts.
    keyboard_focus::setEntry(this, forwardEntry != nullptr ? forwardEntry->edit() : nullptr);
}

// Qt asks this for Tab and for Shift+Tab. A true from the ring ends the matter; on false the focus
// moves in Qt's usual order.
bool AccountForm::focusNextPrevChild(bool next) {
    return ring_.move(next) || QWidget::focusNextPrevChild(next);
}
