/*
 * Draws the purchase page inside a scroll area: a spinner while products load, a notice when the
 * loaded list is empty, or an offer with plan cards, payment tiles and an order summary. State and
 * actions live in state_ and its controllers; clicks here call into them, and changed observables
 * come back through redraw_ as a bit set of parts. redrawDirty then rebuilds the page or updates
 * single parts, which read the controllers afresh. The summary sits inside the payment tile that
 * is both chosen and expanded, so tile updates also decide where it lives. Replaced widgets are
 * found again by object name, which is how the keyboard focus survives a redraw.
 */
#include "app/pages/views/vip_view.h"

#include "app/pages/controllers/develop_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/order_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/vip_page_reactions.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/google_analytics.h"
#include "app/pages/views/vip_wigget.h"
#include "app/pages/views/widgets/activatable_tile.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/selection_mark.h"
#include "app/pages/views/widgets/spinner.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using connection_widgets::Picture;
using connection_widgets::scaledFont;
using connection_widgets::SelectionMark;
using connection_widgets::setTextColour;
using connection_widgets::Tile;
using vuraze::types::PayMethod;
using vuraze::types::Product;

namespace {

// Removes a trailing ".0" from a discount percentage.
const QRegularExpression kTrailingZeros(QStringLiteral("([.]*0)(?!.*\\d)"));

// Looks the theme up at the time of the call. Widgets keep the colours they were made with, which
// is why a theme change has to lead to a full build.
const theme_default::ThemeColors& coloursOf(const SystemController& system) {
    return theme_default::colors(system.isDark.get());
}

// The parent serves twice: it owns the new label, and it is handed to scaledFont together with the
// size. The caller still has to add the label to a layout.
PlainLabel* label(const QString& text, QWidget* parent, double size, const QColor& colour,
                  bool bold = false) {
    auto* l = new PlainLabel(text, parent);
    l->setFont(scaledFont(size, parent, bold));
    setTextColour(l, colour);
    return l;
}

// A plain QWidget paints no background of its own, so the colour goes into the palette's Window
// role and autoFillBackground makes Qt fill the one-pixel line with it.
QWidget* divider(QWidget* parent, const QColor& colour) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, colour);
    line->setPalette(p);
    return line;
}

// Both strings stay empty for a method without a look. paymentTile tests the picture for emptiness
// and then leaves the icon out.
struct PayLook {
    QString title;
    QString picture;
};

// The methods named here are those of checkout::hasTile: the controller keeps no gather whose
// first method has no look, so a tile is never empty.
PayLook payLook(const S& s, std::optional<PayMethod> method) {
    // A gather without any payment method arrives here as an empty optional and gets the empty
    // look, the same result as the default case below.
    if (!method) {
        return {};
    }
    switch (*method) {
        case vuraze::types::IAPGOOGLE:
            return {QStringLiteral("Google Pay"), QStringLiteral("assets/vip/googleplaypay.webp")};
        case vuraze::types::IAPAPPLE:
            return {QStringLiteral("Apple Pay"),
                    QStringLiteral("assets/vip/pay_applestore_icon.webp")};
        case vuraze::types::ALI:
            return {s.pay_alipay(), QStringLiteral("assets/vip/pay_alipay_icon.webp")};
        case vuraze::types::WECHAT:
            return {s.pay_wechat(), QStringLiteral("assets/vip/pay_wechatpay_icon.webp")};
        case vuraze::types::CARD:
            return {s.pay_card(), QStringLiteral("assets/vip/pay_card_icon.webp")};
        case vuraze::types::CRYPTO:
            return {s.pay_usdt(), QStringLiteral("assets/vip/pay_crypto_icon.webp")};
        default:
            return {};
    }
}

// A packaged picture, or an empty box of its size where the package has none.
Picture* picture(const QString& asset, QWidget* parent) {
    auto* p = new Picture(parent);
    // The file is looked for on disk first, and setAsset is skipped if it is absent. Callers set a
    // fixed size on the result, so the layout stays the same either way.
    if (QFileInfo::exists(misc::assetPath(asset))) {
        p->setAsset(asset);
    }
    return p;
}

QString discountBadgeText(const money::Decimal& discount) {
    return money::shortestText(discount).replace(kTrailingZeros, QString());
}

// Runs a redraw that makes the widgets of a part anew: the focus stays on the control of the
// same name.
template <class Redraw>
void keepingFocus(QWidget* part, Redraw&& redraw) {
    // Only the name is kept, not the pointer, because the redraw may delete the focused widget. A
    // control without an object name therefore loses the focus, and names must be unique within
    // the part, since findChild returns a single match.
    QString focused;
    bool marked = false;
    if (QWidget* f = QApplication::focusWidget(); f && part->isAncestorOf(f)) {
        focused = f->objectName();
        marked = keyboard_focus::isMarked(f);
    }
    std::forward<Redraw>(redraw)();
    if (!focused.isEmpty()) {
        if (auto* again = part->findChild<QWidget*>(focused)) {
            // The keyboard's mark stays with it: a Tab user still sees where the focus is.
            again->setFocus(marked ? Qt::TabFocusReason : Qt::OtherFocusReason);
        }
    }
}

// Adds a widget to a part drawn already: shown at once, so that it can take the keyboard.
void addShown(QWidget* part, QWidget* widget) {
    // The part must already have a layout, as the boxes made by slot and paymentTile do. Qt does
    // not show a child by itself when it is added to a parent that is already visible.
    part->layout()->addWidget(widget);
    widget->show();
}

// Deletes a part's widgets at once, so that no search finds them any more.
void clearChildren(QWidget* part) {
    // findChildren returns a list of its own, so deleting while looping is sound. Layouts are not
    // widgets and stay, ready for the next addShown. With deleteLater the old widgets would still
    // turn up in keepingFocus's search by name.
    for (QWidget* child : part->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
}

// A place in a column for a piece that comes and goes: hidden, and so without spacing, while
// it holds nothing.
QWidget* slot(QWidget* parent, const QString& name) {
    // The box starts hidden and its caller decides when to show it: updateBanner and updateSummary
    // switch visibility with the content, while buildContent shows the card and tile boxes at
    // once.
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    box->hide();
    return box;
}

}  // namespace

// c_ is taken from state_, so state_ has to be constructed before it. The rest of the constructor
// wires up the observables first, then starts the state, then draws.
VIPView::VIPView(QWidget* parent)
    : QWidget(parent),
      scrolls_(controller<ScrollsController>()),
      develop_(controller<DevelopController>()),
      state_(new VIPWigget(VIPWigget::Controllers::lookUp(), this)),
      c_(state_->controllers()) {
    setObjectName(QStringLiteral("VIPView"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("vipScroll"));
    // The content takes the viewport's width, and the horizontal bar is off, so long texts have to
    // wrap or they are cut off at the edge.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_);
    scrolls_.vipScrollController.attach(scroll_);

    // Each part follows what it shows; the theme colours them all. One redraw per loop turn
    // takes the parts whose sources changed in it. Whether Pay is busy or a browser payment is
    // awaited shows nowhere on the page.
    const VIPPageReactions& reactions = state_->reactions();
    // The callback receives the union of the bits below. One source may set several bits, and
    // redrawDirty and redrawParts sort out which of them are covered by a larger redraw.
    redraw_ = new PartRefresh(this, [this](unsigned parts) { redrawDirty(parts); });
    redraw_->follow({&c_.system.isDark}, kAllParts);
    // The product list is followed twice. If it turns from empty to filled, kShape leads to a full
    // build; if one filled list replaces another, the shape is the same and only kCards has an
    // effect.
    redraw_->follow({&c_.products.productsLoaded, &c_.products.products}, kShape);
    redraw_->follow({&c_.products.products}, kCards);
    redraw_->follow({&c_.products.isPromotion}, kBanner | kCards | kSummary);
    redraw_->follow({&c_.products.promotionEnd}, kBanner);
    redraw_->follow({&c_.products.curProduct}, kCardSelection | kSummary);
    redraw_->follow({&c_.system.systemLang}, kCards | kSummary);
    redraw_->follow({&c_.products.payGathers, &c_.products.tileKeys}, kTiles);
    // The method decides which tile is chosen and is also part of what the summary is computed
    // for, so both bits are set. Opening or closing a tile, on the next line, needs only the
    // selection pass, which moves the summary if necessary.
    redraw_->follow({&c_.products.curPayMethod}, kTileSelection | kSummary);
    redraw_->follow({&c_.products.expandedTiles}, kTileSelection);
    redraw_->follow({&c_.vouchers.selectedVoucher, &c_.users.hasUser, &c_.users.user,
                     &reactions.voucherText, &reactions.voucherApplied},
                    kSummary);
    // The clock does not go through redraw_: a tick only rewrites the digit labels that exist and
    // makes no widgets.
    connect(&c_.products.now, &ObservableBase::changed, this, &VIPView::updateCountdown);
    connect(state_, &VIPWigget::scrollToEndRequested, this, &VIPView::scrollToEnd);

    // The connections above are in place by now, so changes made during initState are not missed.
    // build comes last and draws whatever state initState has left.
    state_->initState();
    build();
}

// Runs dispose while the members of this view still exist; the child widgets are deleted only
// later, by the QWidget destructor.
VIPView::~VIPView() {
    state_->dispose();
}

// Loading has priority: an empty list counts as no connection only once productsLoaded is set.
// Before that it just means that nothing has arrived yet.
VIPView::Shape VIPView::shape() const {
    if (!c_.products.productsLoaded.get()) {
        return Shape::loading;
    }
    return c_.products.products.get().isEmpty() ? Shape::noConnection : Shape::offer;
}

void VIPView::redrawDirty(unsigned parts) {
    // The kShape bit alone does not force a build; the shape must differ from the one on screen.
    // For example, kShape | kCards with an offer already shown and products still present falls
    // through to redrawParts, which renews the cards only.
    if (parts == kAllParts || ((parts & kShape) != 0 && shape() != shown_)) {
        build();
    } else {
        redrawParts(parts);
    }
}

// Runs the cheapest set of updates that covers the given bits. The tiles come before the summary
// because they can delete it, move it or make a new one.
void VIPView::redrawParts(unsigned parts) {
    // The slots and boxes used below are made only by the offer branch of buildContent. In the
    // other shapes their pointers do not belong to the current drawing and must not be touched.
    if (shown_ != Shape::offer) {
        return;  // only the offer has parts of its own
    }
    if (parts & kBanner) {
        updateBanner();
    }
    // updateCards ends with updateCardSelection, so the selection bit needs no work of its own
    // when both are set. The tiles below follow the same pattern.
    if (parts & kCards) {
        updateCards();
    } else if (parts & kCardSelection) {
        updateCardSelection();
    }
    // Remembers the count to detect a summary filled on the way. If it is 4 here and the tile
    // update makes a new summary, updateSummary raises it to 5 and is not run again. If the
    // summary stayed in place the count is still 4, and the call below refreshes it.
    const int summaries = redraws_.summary;
    if (parts & kTiles) {
        updateTiles();
    } else if (parts & kTileSelection) {
        updateTileSelection();
    }
    // A summary just made has already been filled.
    if ((parts & kSummary) != 0 && redraws_.summary == summaries) {
        updateSummary();
    }
}

// Replaces the whole content widget. The new one is filled with fixed parts by buildContent,
// handed to the scroll area, and only then given its banner, cards and tiles.
void VIPView::build() {
    ++redraws_.all;
    // Must be set before buildContent, which chooses its branch by shown_, and it is what
    // redrawDirty compares with later.
    shown_ = shape();
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    p.setColor(QPalette::WindowText, colours.text);
    setPalette(p);

    keepingFocus(this, [this] {
        // Setting a new widget puts the scroll bar back to its start, so the position is saved
        // here and restored at the end. setValue limits it to the new range if the content has
        // become shorter.
        const int offset = scroll_->verticalScrollBar()->value();
        // These lists refer to widgets of the drawing that is about to be deleted. They are
        // emptied first, so that the new tiles and digits start at index 0 and no summary tile is
        // remembered.
        countdownDigits_.clear();
        tiles_.clear();
        summaryTile_ = -1;
        auto* content = new QWidget(scroll_);
        content->setObjectName(QStringLiteral("vipContent"));
        content->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(24, 16, 24, 24);
        column->setSpacing(12);
        buildContent(column);
        column->addStretch(1);
        content_ = content;
        scroll_->setWidget(content);  // the scroll area deletes the previous drawing
        scroll_->viewport()->setAutoFillBackground(false);
        // The other shapes have no slots to fill. The summary needs no call here: updateTiles
        // reaches it through updateTileSelection when a tile is chosen and open.
        if (shown_ == Shape::offer) {
            updateBanner();
            updateCards();
            updateTiles();
        }
        scroll_->verticalScrollBar()->setValue(offset);
    });
}

// Lays out the fixed frame for the current shape. For the offer it also sets the slot pointers
// that the update methods fill; loading and noConnection return before that point.
void VIPView::buildContent(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    if (shown_ == Shape::loading) {
        auto* spinner = new Spinner(parent);
        spinner->setObjectName(QStringLiteral("loading"));
        spinner->setColour(colours.primary);
        spinner->setFixedSize(32, 32);
        // Together with the stretch that build adds after the content, this one centres the
        // spinner vertically. The no-connection branch does the same.
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    if (shown_ == Shape::noConnection) {
        column->addStretch(1);
        auto* pic = picture(QStringLiteral("assets/no_connection.webp"), parent);
        pic->setFixedSize(160, 120);
        column->addWidget(pic, 0, Qt::AlignHCenter);
        auto* title = label(s.noInternet(), parent, 16, colours.text, true);
        title->setObjectName(QStringLiteral("noInternet"));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* text = label(s.internet_is_not_connected(), parent, 12, colours.textMuted);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        return;
    }
    column->addWidget(privileges(parent));
    // Holds the banner's place between the privileges and the title, so updateBanner can add or
    // remove it later without knowing its position in the column.
    bannerSlot_ = slot(parent, QStringLiteral("bannerSlot"));
    column->addWidget(bannerSlot_);
    auto* title = label(s.buyvipdesktop(), parent, 18, colours.text, true);
    title->setObjectName(QStringLiteral("vipTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(stepTitle(QStringLiteral("1"), s.selectyoursubscription(), parent));
    cardsBox_ = slot(parent, QStringLiteral("productCards"));
    // The cards are made as they come near the view: the service may sell thousands of plans.
    cards_ = new LazyColumn(scroll_, cardsBox_);
    cards_->setSpacing(12);
    cardsBox_->layout()->addWidget(cards_);
    // slot returns a hidden box. This one is shown even before it has cards, since updateCards
    // changes only its rows and never its visibility.
    cardsBox_->show();
    column->addWidget(cardsBox_);
    column->addWidget(stepTitle(QStringLiteral("2"), s.selectpreferredpayment(), parent));
    tilesBox_ = slot(parent, QStringLiteral("paymentTiles"));
    // The cast holds because slot always gives its box a QVBoxLayout. The gap between tiles
    // replaces the zero spacing set there.
    static_cast<QVBoxLayout*>(tilesBox_->layout())->setSpacing(12);
    tilesBox_->show();
    column->addWidget(tilesBox_);
}

QWidget* VIPView::privileges(QWidget* parent) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("privileges"));
    // Two by two: the page stands beside the home panel and has little width.
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // Counts the cells filled so far; row and column follow from it as cell / 2 and cell % 2. The
    // fourth item has cell 3 and lands in row 1, column 1.
    int cell = 0;
    const struct {
        QString text;
        QString tag;
    } items[] = {{s.nomoread(), QString()},
                 {s.globalservers(), QStringLiteral("privilege_zones")},
                 {s.unlimitedBandwidth(), QStringLiteral("privilege_speed")},
                 {s.fiveDevices(), QStringLiteral("privilege_devices")}};
    for (const auto& item : items) {
        // A hidden gesture for developers, not a control: the mouse only.
        auto* tile = new Tile(bar);
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(4, 4, 4, 4);
        auto* check = label(QStringLiteral("✓"), tile, 12, colours.primary, true);
        auto* text = label(item.text, tile, 12, colours.text);
        Tile::showOnly(check);
        Tile::showOnly(text);
        line->addWidget(check);
        line->addWidget(text);
        line->addStretch(1);
        // The first item has an empty tag and so gets no click handler. The tag is copied into the
        // lambda because the items array is gone once this method returns.
        if (!item.tag.isEmpty()) {
            const QString tag = item.tag;
            connect(tile, &QAbstractButton::clicked, this,
                    [this, tag] { develop_.switchDevelopModel(tag); });
        }
        grid->addWidget(tile, cell / 2, cell % 2);
        ++cell;
    }
    // Columns 0 and 1 hold the tiles. The empty column 2 takes the spare width, so the tiles stay
    // together at the left.
    grid->setColumnStretch(2, 1);
    return bar;
}

// Builds the banner with empty digit labels and registers them in countdownDigits_. The numbers
// come from updateCountdown, which updateBanner calls right after adding the banner.
QWidget* VIPView::limitedCountDown(QWidget* parent) {
    const S& s = S::of(this);
    // The banner's picture is light in both themes: its text keeps the light theme's dark
    // colours, or the dark theme would write white on pale orange.
    const theme_default::ThemeColors& colours = theme_default::colors(false);
    auto* banner = new QWidget(parent);
    banner->setObjectName(QStringLiteral("limitedOffer"));
    // The picture is in no layout: it has a fixed geometry larger than the banner is expected to
    // need, and the banner clips it. It is created before the labels, so they are stacked above
    // it.
    auto* background = new Picture(banner);
    background->setCover(true);
    background->setAsset(QStringLiteral("assets/vip/limitedtimeofferbanner.webp"));
    background->setGeometry(0, 0, 2000, 200);
    auto* stack = new QVBoxLayout(banner);
    stack->setContentsMargins(16, 8, 16, 8);
    stack->addWidget(label(s.limitedtimeoffer(), banner, 14, colours.text, true));
    auto* row = new QHBoxLayout;
    stack->addLayout(row);
    const QString units[] = {s.daysleft(), s.hoursleft(), s.minutesleft(), s.secondsleft()};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            row->addWidget(label(QStringLiteral(":"), banner, 16, colours.text, true));
        }
        auto* block = new QVBoxLayout;
        auto* digits = label(QString(), banner, 16, colours.text, true);
        digits->setObjectName(QStringLiteral("countdown") + QString::number(i));
        // updateCountdown passes this property to blockTime, and it is the only argument that
        // differs between the four labels. It must stay the same localized word as the entry in
        // units.
        digits->setProperty("unit", units[i]);
        digits->setAlignment(Qt::AlignCenter);
        auto* unit = label(units[i], banner, 10, colours.textMuted);
        unit->setAlignment(Qt::AlignCenter);
        block->addWidget(digits);
        block->addWidget(unit);
        row->addLayout(block);
        countdownDigits_ << digits;
    }
    row->addStretch(1);
    return banner;
}

// Adds or removes the banner only when the promotion state and the widget disagree. A banner that
// is already there is kept, and just its digits are refreshed.
void VIPView::updateBanner() {
    ++redraws_.banner;
    const bool shown = c_.products.isPromotion.get();
    auto* banner = bannerSlot_->findChild<QWidget*>(QStringLiteral("limitedOffer"));
    if (shown && banner == nullptr) {
        addShown(bannerSlot_, limitedCountDown(bannerSlot_));
    } else if (!shown && banner != nullptr) {
        delete banner;
        // limitedCountDown appends to this list. Without the clear, the next banner would add its
        // four labels behind four dead entries.
        countdownDigits_.clear();
    }
    bannerSlot_->setVisible(shown);
    updateCountdown();
}

void VIPView::updateCountdown() {
    for (const QPointer<QLabel>& digits : countdownDigits_) {
        // The entries are QPointers and turn null when their label is deleted, so a tick that
        // meets a removed banner does nothing.
        if (digits) {
            const int value = c_.products.blockTime(this, c_.products.promotionEnd.get(),
                                                    digits->property("unit").toString());
            // Pads to at least two digits: 7 becomes "07" and 42 stays "42". The width is a
            // minimum, so 123 is shown in full.
            digits->setText(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
        }
    }
}

// Hands the column a new row count and a new row maker. The old cards go and new ones are made on
// demand, with the focus brought back to the card of the same product id if it has been made
// again.
void VIPView::updateCards() {
    ++redraws_.cards;
    keepingFocus(cardsBox_, [this] {
        // From the service's last product to its first, as the list stood now.
        const QList<Product> list = c_.products.cachedProducts;
        // The lambda owns its copy of the list because rows are made later, during scrolling, when
        // cachedProducts may have changed. With three products, row 0 shows index 2 as position 1,
        // and row 2 shows index 0 as position 3.
        cards_->reset(int(list.size()), [this, list](int row, QWidget* parent) {
            auto* card = productCard(row + 1, list[list.size() - 1 - row], parent);
            // A card made later, while scrolling, is not reached by an earlier
            // updateCardSelection, so it gets its selection colours as it is made.
            colourCard(card);
            return card;
        });
    });
    updateCardSelection();
}

void VIPView::updateCardSelection() {
    ++redraws_.cardSelection;
    // Only rows that exist are recoloured. The cast relies on the row maker in updateCards, which
    // returns nothing but cards from productCard.
    for (QWidget* card : cards_->madeRows()) {
        colourCard(static_cast<ActivatableTile*>(card));
    }
}

void VIPView::colourCard(ActivatableTile* card) const {
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    // The card carries its product id as a property, set in productCard. Comparing ids rather than
    // products keeps the mark right after the list has been delivered again.
    const bool selected =
        card->property("productId").toLongLong() == c_.products.curProduct.get().id();
    card->setColours(colours.canvas, selected ? colours.primary : colours.divider);
}

QWidget* VIPView::stepTitle(const QString& number, const QString& text, QWidget* parent) {
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 0);
    auto* badge = label(number, box, 12, colours.onPrimary, true);
    badge->setAlignment(Qt::AlignCenter);
    // The side of 22 pixels and the radius of 11 below belong together: half the side makes the
    // badge a circle.
    badge->setFixedSize(22, 22);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;")
                             .arg(theme_default::cssColor(colours.primary)));
    row->addWidget(badge);
    row->addWidget(label(text, box, 14, colours.text, true), 1);
    return box;
}

// position counts from 1 at the top of the list and matters only to the corner badge. The
// selection colours are not set here but by colourCard, which the caller runs on the result.
ActivatableTile* VIPView::productCard(int position, const Product& product, QWidget* parent) {
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    // Asked once and passed to both columns, so the badge and the struck-through price of one card
    // always agree on whether a discount runs.
    const auto discount = state_->discountOf(product);

    auto* card = new ActivatableTile(parent);
    card->setObjectName(QStringLiteral("productCard_") + QString::number(product.id()));
    card->setFocusColour(colours.primary);
    card->setProperty("productId", QVariant::fromValue(qint64(product.id())));
    card->setMinimumHeight(72);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 16, 10);
    row->addLayout(cardPlan(product, discount, card), 1);
    row->addLayout(cardPrices(product, discount, card));
    if (QWidget* badge = cornerBadge(position, product, card)) {
        // The badge is built last but inserted at index 0, which puts it left of the plan.
        // cornerBadge returns null for most positions, and then the row keeps its two columns.
        row->insertWidget(0, badge, 0, Qt::AlignTop);
    }
    // Has to come after the badge and both columns are added, because findChildren sees only the
    // children that exist at this moment.
    for (QWidget* child : card->findChildren<QWidget*>()) {
        Tile::showOnly(child);
    }
    // The click comes long after the reference passed in may have ended, so the handler keeps its
    // own copy of the product.
    const Product chosen = product;
    connect(card, &QAbstractButton::clicked, this,
            [this, chosen] { state_->selectProduct(chosen); });
    return card;
}

// The plan text, and under it the discount badge while the product's discount runs.
QVBoxLayout* VIPView::cardPlan(const Product& product,
                               const std::optional<money::Decimal>& discount, QWidget* card) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    auto* left = new QVBoxLayout;
    auto* plan = label(c_.products.getCurPlanItem(this, product), card, 15, colours.text, true);
    plan->setObjectName(QStringLiteral("plan"));
    left->addWidget(plan);
    if (discount) {
        auto* badge = label(discountBadgeText(*discount) + QStringLiteral("% ") + s.discountOFF(),
                            card, 11, colours.onPrimary, true);
        badge->setObjectName(QStringLiteral("discountBadge"));
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 1px 6px;")
                                 .arg(theme_default::cssColor(colours.error)));
        left->addWidget(badge, 0, Qt::AlignLeft);
    }
    return left;
}

// The price (discounted and red while the discount runs), and under it the full price struck
// through or the price per day.
QVBoxLayout* VIPView::cardPrices(const Product& product,
                                 const std::optional<money::Decimal>& discount, QWidget* card) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    auto* right = new QVBoxLayout;
    // A null pointer means that there is no price to show. The column is then returned empty, and
    // the card still appears with its plan.
    const vuraze::types::Price* price = state_->cardPriceOf(product);
    if (price == nullptr) {
        return right;
    }
    const QString code = QString::fromStdString(price->currency()).toUpper() + u' ';
    // toCents may give no value; the amount then counts as 0. All further arithmetic is done in
    // cents, not on the text.
    const money::Cents full = money::toCents(price->amount()).value_or(0);
    const money::Cents shown = discount ? money::discountedPrice(full, *discount) : full;
    auto* first = label(code + money::formatCents(shown), card, 15,
                        discount ? colours.error : colours.text, true);
    first->setObjectName(QStringLiteral("price"));
    first->setAlignment(Qt::AlignRight);
    right->addWidget(first);
    PlainLabel* second = nullptr;
    if (discount) {
        second = label(code + money::formatCents(full), card, 11, colours.textMuted);
        QFont struck = second->font();
        struck.setStrikeOut(true);
        second->setFont(struck);
    } else {
        // Reached only without a discount, so the price per day is derived from the same full
        // amount that stands on the line above it.
        const money::Cents perDay = ProductController::getPricePerDay(product, full);
        second = label(code + money::formatCents(perDay) + u'/' + s.PriceDayB().toUpper(), card, 11,
                       colours.textMuted);
    }
    second->setObjectName(QStringLiteral("secondPrice"));
    second->setAlignment(Qt::AlignRight);
    right->addWidget(second);
    return right;
}

// "Popular!" on the default product, else "Best Deal!" on the first card, else none.
QWidget* VIPView::cornerBadge(int position, const Product& product, QWidget* card) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    // find leaves the map unchanged, unlike operator[]. The entry must hold exactly "1"; with any
    // other value the product is treated like one without the entry, and the position decides.
    const auto it = product.extends().find("default");
    QString badgePicture;
    QString badgeText;
    if (it != product.extends().end() && it->second == "1") {
        badgePicture = QStringLiteral("assets/popular.webp");
        badgeText = s.popular();
    } else if (position == 1) {
        badgePicture = QStringLiteral("assets/bestdeal.webp");
        badgeText = s.bestdeal();
    } else {
        return nullptr;
    }
    auto* badge = new QWidget(card);
    auto* line = new QHBoxLayout(badge);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    auto* mark = picture(badgePicture, badge);
    mark->setObjectName(QStringLiteral("cornerBadgePicture"));
    mark->setFixedSize(16, 16);
    line->addWidget(mark);
    auto* corner = label(badgeText, badge, 10, colours.onPrimary, true);
    corner->setObjectName(QStringLiteral("cornerBadge"));
    corner->setProperty("picture", badgePicture);
    corner->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 1px 6px;")
                              .arg(theme_default::cssColor(colours.primary)));
    line->addWidget(corner);
    return badge;
}

// Makes all tiles anew from payGathers. The index i is shared by the gathers, tiles_,
// expandedTiles and the object names, so the tiles must be made in this order.
void VIPView::updateTiles() {
    ++redraws_.tiles;
    keepingFocus(tilesBox_, [this] {
        clearChildren(tilesBox_);  // the summary goes with its tile
        tiles_.clear();
        // Without this reset a new chosen tile at the old index would look unchanged to
        // updateTileSelection if only the index were compared.
        summaryTile_ = -1;
        const int gathers = int(c_.products.payGathers.get().size());
        for (int i = 0; i < gathers; ++i) {
            addShown(tilesBox_, paymentTile(i, tilesBox_));
        }
        // Runs inside keepingFocus on purpose: the new summary must exist before the focus is
        // looked for, or a focused Pay button or voucher bar would not be found.
        updateTileSelection();
    });
}

// An index out of range and a gather without methods both give false. Only the first method of a
// gather is compared, the one that also gives the tile its title and icon.
bool VIPView::tileChosen(int index) const {
    const std::optional<PayMethod> first =
        index >= 0 && index < tiles_.size() ? tiles_[index].first : std::nullopt;
    return first && *first == c_.products.curPayMethod.get();
}

// Recolours each tile and finds the one that should host the summary: the first that is both
// chosen and expanded, or -1 for none. The summary is then left alone, moved or removed.
void VIPView::updateTileSelection() {
    ++redraws_.tileSelection;
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    const QList<bool> expandedTiles = c_.products.expandedTiles.get();
    int host = -1;
    for (int i = 0; i < tiles_.size(); ++i) {
        const PaymentTile& tile = tiles_[i];
        const bool selected = tileChosen(i);
        // expandedTiles is updated separately from the tiles and may be shorter for a moment. A
        // tile beyond its end counts as closed.
        const bool expanded = i < expandedTiles.size() && expandedTiles[i];
        tile.header->setColours(selected ? colours.secondary : colours.canvas,
                                selected ? colours.primary : colours.divider);
        tile.mark->set(selected, colours.primary, colours.background);
        if (selected && expanded && host < 0) {
            host = i;
        }
    }
    // Nothing to move: either no tile hosts the summary, before and now, or the same tile does and
    // its widget is still alive. Returning here keeps the summary's widgets; changes to its texts
    // are left to updateSummary.
    if (host == summaryTile_ && (host < 0 || summary_ != nullptr)) {
        return;
    }
    // The summary moves to the tile that is now selected and open, and the keyboard with it.
    keepingFocus(tilesBox_, [this, host] {
        // The summary is made anew rather than reparented. If the host goes from 0 to 1, the one
        // in tile 0 is deleted and another is added to the box of tile 1. Deleting a null pointer
        // is harmless when there was none.
        delete summary_.data();
        summaryTile_ = host;
        if (host >= 0) {
            QWidget* box = tiles_[host].box;
            addShown(box, orderSummary(box));
            // orderSummary makes empty labels only, so they have to be filled here. The raised
            // counter tells redrawParts not to do it twice.
            updateSummary();
        }
    });
}

// Builds one tile and appends its record to tiles_. The box holds the clickable header and leaves
// room below it, where updateTileSelection puts the summary.
QWidget* VIPView::paymentTile(int index, QWidget* parent) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    const vuraze::types::PayGather gather = c_.products.payGathers.get()[index];
    PaymentTile tile;
    // first stays empty for a gather without methods. Such a tile gets no title or icon and can
    // never be the chosen one.
    if (!gather.pay_methods().empty()) {
        tile.first = static_cast<PayMethod>(gather.pay_methods(0));
    }

    tile.box = new QWidget(parent);
    tile.box->setObjectName(QStringLiteral("payGather_") + QString::number(index));
    auto* column = new QVBoxLayout(tile.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tile.header = new ActivatableTile(tile.box);
    tile.header->setObjectName(QStringLiteral("payTile_") + QString::number(index));
    tile.header->setFocusColour(colours.primary);
    tile.header->setMinimumHeight(52);
    auto* row = new QHBoxLayout(tile.header);
    row->setContentsMargins(16, 8, 16, 8);
    tile.mark = new SelectionMark(tile.header);
    tile.mark->setFixedSize(18, 18);
    row->addWidget(tile.mark);
    const PayLook look = payLook(s, tile.first);
    if (!look.picture.isEmpty()) {
        auto* pic = picture(look.picture, tile.header);
        pic->setFixedSize(28, 28);
        row->addWidget(pic);
    }
    auto* title = label(look.title, tile.header, 14, colours.text, true);
    title->setObjectName(QStringLiteral("payTitle"));
    row->addWidget(title, 1);
    for (QWidget* child : tile.header->findChildren<QWidget*>()) {
        Tile::showOnly(child);
    }
    connect(tile.header, &QAbstractButton::clicked, this, [this, index] {
        // Read at the click, not when the tile is made, because tiles open and close without being
        // made again.
        const QList<bool> expandedTiles = c_.products.expandedTiles.get();
        // Only the chosen tile stays as it is: a late answer of the service may have chosen
        // the first method again while this tile stayed open, and a click must choose it back.
        if (index < expandedTiles.size() && expandedTiles[index] && tileChosen(index)) {
            state_->remainExpanded(index);
        } else {
            state_->toggleInitiallyExpanded(index);
        }
    });
    column->addWidget(tile.header);
    // Stored only when its pointers are filled in. The click handler finds the record by index, so
    // it must land at position index.
    tiles_ << tile;
    return tile.box;
}

// Creates the frame and labels and points the members at them; updateSummary writes the contents.
// The parent is the box of the hosting tile, so the summary is deleted along with it.
QWidget* VIPView::orderSummary(QWidget* parent) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);

    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("orderSummary"));
    summary_ = box;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(label(s.orderSummary(), box, 14, colours.text, true));
    column->addWidget(divider(box, colours.divider));

    auto* productRow = new QHBoxLayout;
    summaryPlan_ = label(QString(), box, 13, colours.text);
    summaryPlan_->setObjectName(QStringLiteral("summaryPlan"));
    productRow->addWidget(summaryPlan_, 1);
    summaryPrice_ = label(QString(), box, 13, colours.text);
    summaryPrice_->setObjectName(QStringLiteral("summaryPrice"));
    productRow->addWidget(summaryPrice_);
    column->addLayout(productRow);
    discountSlot_ = slot(box, QStringLiteral("discountSlot"));
    column->addWidget(discountSlot_);
    voucherSlot_ = slot(box, QStringLiteral("voucherSlot"));
    // The previous voucher bar was deleted with its summary. updateSummary takes a null pointer
    // here to mean that the new slot has no bar yet, and then makes one.
    voucherText_ = nullptr;
    column->addWidget(voucherSlot_);

    column->addWidget(divider(box, colours.divider));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(label(s.total(), box, 14, colours.text, true), 1);
    total_ = label(QString(), box, 14, colours.text, true);
    total_->setObjectName(QStringLiteral("totalText"));
    totalRow->addWidget(total_);
    column->addLayout(totalRow);
    column->addWidget(divider(box, colours.divider));

    auto* pay = new QPushButton(s.pay(), box);
    pay->setObjectName(QStringLiteral("payButton"));
    // With this flag QPushButton also reacts to Enter and Return while it has the focus, not just
    // to the space bar.
    pay->setAutoDefault(true);
    pay->setCursor(Qt::PointingHandCursor);
    pay->setMinimumHeight(40);
    pay->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                      " border-radius: 8px; font-weight: 600; }"
                                      " QPushButton:focus { border: 2px solid %3; }")
                           .arg(theme_default::cssColor(colours.primary),
                                theme_default::cssColor(colours.onPrimary),
                                theme_default::cssColor(colours.text)));
    connect(pay, &QPushButton::clicked, this, [this] {
        // Asked at the moment of the click. The button itself looks the same and stays enabled
        // while payment is inert, so this check is what makes such clicks do nothing.
        if (!state_->payInert()) {
            detach(state_->_pay(), QStringLiteral("VIPWigget._pay"));
        }
    });
    column->addWidget(pay);
    return box;
}

// Fills the existing summary from the current product, discount and voucher. It can be called at
// any time: without a summary on the page it returns before the counter is raised.
void VIPView::updateSummary() {
    if (summary_ == nullptr) {
        return;
    }
    ++redraws_.summary;
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = coloursOf(c_.system);
    const Product& product = c_.products.curProduct.get();
    const QString currency = state_->getCurrency();
    const checkout::Summary summary = state_->summary();

    QString plan = c_.products.getCurPlanItem(this, product);
    // A presenter period with a number other than 0 is added to the plan text. getCurPlanItem
    // takes a product, so the period is put into a blank one as its normal period to get the same
    // wording. The result reads as plan, the word for free, then the period.
    if (product.presenter_time_period().num() != 0) {
        vuraze::types::Product presenter;
        *presenter.mutable_normal_time_period() = product.presenter_time_period();
        plan += u' ' + s.Free() + u' ' + c_.products.getCurPlanItem(this, presenter);
    }
    summaryPlan_->setText(plan);
    summaryPrice_->setText(checkout::amountText(summary.price, currency));

    // The discount line stands only while a discount runs: no search finds it otherwise.
    clearChildren(discountSlot_);
    if (summary.discount) {
        auto* discountRow = new QWidget(discountSlot_);
        auto* row = new QHBoxLayout(discountRow);
        row->setContentsMargins(0, 0, 0, 0);
        auto* chip = label(s.discount() + u' ' + money::shortestText(*summary.discount) + u'%',
                           discountRow, 12, colours.error, true);
        chip->setObjectName(QStringLiteral("summaryDiscount"));
        row->addWidget(chip, 1);
        auto* amount =
            label(QStringLiteral("- ") + checkout::amountText(summary.discountAmount, currency),
                  discountRow, 12, colours.error);
        amount->setObjectName(QStringLiteral("summaryDiscountAmount"));
        row->addWidget(amount);
        addShown(discountSlot_, discountRow);
    }
    discountSlot_->setVisible(summary.discount.has_value());

    // The voucher bar keeps its widget (and the keyboard) while it stays; only its text changes.
    const bool showVoucherBar = state_->reactions().showsVoucherBar();
    // voucherText_ doubles as the sign that the bar exists. It is set when the bar is made and
    // must be nulled whenever the bar is deleted; otherwise the text below would be written to a
    // dead label.
    if (showVoucherBar && voucherText_ == nullptr) {
        auto* bar = new ActivatableTile(voucherSlot_);
        bar->setObjectName(QStringLiteral("voucherBar"));
        bar->setFocusColour(colours.primary);
        bar->setColours(colours.canvas, colours.divider);
        bar->setMinimumHeight(40);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 4, 12, 4);
        auto* pic = picture(QStringLiteral("assets/voucher.svg"), bar);
        pic->setFixedSize(20, 20);
        row->addWidget(pic);
        voucherText_ = label(QString(), bar, 12, colours.text);
        voucherText_->setObjectName(QStringLiteral("voucherText"));
        voucherText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        voucherText_->setWordWrap(true);
        row->addWidget(voucherText_, 1);
        Tile::showOnly(pic);
        Tile::showOnly(voucherText_);
        connect(bar, &QAbstractButton::clicked, this, [this] { state_->openVoucherPage(); });
        addShown(voucherSlot_, bar);
    } else if (!showVoucherBar && voucherText_ != nullptr) {
        clearChildren(voucherSlot_);
        voucherText_ = nullptr;
    }
    // Covers both a bar made just now, whose label is still empty, and one kept from an earlier
    // update.
    if (voucherText_ != nullptr) {
        voucherText_->setText(state_->voucherText());
    }
    voucherSlot_->setVisible(showVoucherBar);
    total_->setText(state_->buildPaymentText());
}

void VIPView::scrollToEnd() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // No start value is set, so the animation begins at the bar's current position. The end is
    // read once: content that grows during the half second is not followed. The bar owns the
    // animation, which also deletes itself when it stops.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
