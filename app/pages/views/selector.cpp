/*
 * Draws the zone chooser: a banner, the Smart Connect row, the scrolling zone list, a debug row
 * and a speed legend that floats above them. The constructor makes these widgets once, and build()
 * sets their texts, colours and visibility whenever a bound value changes. build() calls
 * buildList(), which picks the zones for the user's level and keeps the existing rows if nothing
 * changed. Rows are made on demand by makeRow() from the stored zone list. A tap on Smart Connect
 * runs as a coroutine that fetches the user before it acts.
 */
#include "app/pages/views/selector.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/prefs_model.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/selection_mark.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/pages/views/widgets/zone_row.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace connection_widgets;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

namespace {

// The level that gets the locked list of default zones in buildList() and no shadow below it.
bool freeLevel(const types::User& user) {
    return user.product_level() == types::COMBO_A;
}

// The legend's bubble, drawn in the page's background colour with a grey shadow.
class Bubble : public QWidget {
public:
    explicit Bubble(QWidget* parent) : QWidget(parent) {}
    void setFill(const QColor& fill) {
        fill_ = fill;
        // Asks for a repaint, since a plain member does not cause one when it changes.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = TriangleClipper::getClip(size());
        // Strokes 8, 6, 4 and 2 wide are drawn over each other, the widest first, each centred on
        // the outline. The fill has to come after them to cover their inner halves.
        for (int i = 4; i >= 1; --i) {
            p.setPen(QPen(fixed_colours::kTipShadow, i * 2));
            p.drawPath(outline);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawPath(outline);
    }

private:
    QColor fill_;
};

// The header banner: its picture fills it whatever its size.
class Banner : public QWidget {
public:
    explicit Banner(QWidget* parent) : QWidget(parent), picture(new Picture(this)) {
        picture->setCover(true);
        // Keeps the picture below its siblings, so the header's text stays visible and can be
        // clicked.
        picture->lower();
    }
    Picture* picture;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The picture is in no layout, so it gets its size here on each resize.
        picture->setGeometry(rect());
    }
};

// A flat text control.
QPushButton* textButton(const QString& name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; "
                       "text-align: left; padding: 0; }"));
    return b;
}

}  // namespace

// Traces the bubble from the tip of its pointer down the pointer's left edge, round the box by the
// left, bottom and right sides, and back along the top to the tip. All points are shares of the
// size, so the corners stretch with it. At a width of 250 the pointer's foot runs from about x =
// 16 to 25, with the tip near 20.
QPainterPath TriangleClipper::getClip(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0.08411953 * w, 0.003724938 * h);
    // Rounds the tip. The control points lie slightly above the widget, but halfway along the
    // curve 0.25 * 0.003725 - 0.75 * 0.001242 comes to about 0, so the curve just touches the top
    // edge.
    path.cubicTo(0.08331669 * w, -0.001241637 * h, 0.07881638 * w, -0.001241652 * h, 0.07801354 * w,
                 0.003724938 * h);
    path.lineTo(0.06303748 * w, kBoxTop * h);
    path.lineTo(0.01574803 * w, kBoxTop * h);
    path.cubicTo(0.00705063 * w, kBoxTop * h, 0, 0.1074173 * h, 0, 0.1210538 * h);
    path.lineTo(0, 0.9739901 * h);
    path.cubicTo(0, 0.9876272 * h, 0.00705063 * w, 0.9986815 * h, 0.01574803 * w, 0.9986815 * h);
    path.lineTo(0.983285 * w, 0.9986815 * h);
    path.cubicTo(0.9919811 * w, 0.9986815 * h, 0.9990331 * w, 0.9876272 * h, 0.9990331 * w,
                 0.9739901 * h);
    path.lineTo(0.9990331 * w, 0.1210538 * h);
    path.cubicTo(0.9990331 * w, 0.107417 * h, 0.9919811 * w, kBoxTop * h, 0.983285 * w,
                 kBoxTop * h);
    path.lineTo(0.09909559 * w, kBoxTop * h);
    path.lineTo(0.08411953 * w, 0.003724938 * h);
    // The path is back at its start already; closing it joins the two ends, so a stroke shows no
    // open ends at the tip.
    path.closeSubpath();
    return path;
}

// nodeConf_ is set from nodes_, so nodes_ must be declared before it in the class: members are
// initialised in the order of their declaration. The legend and zone values are settled before
// anything is bound to them.
SelectorView::SelectorView(QWidget* parent)
    : QWidget(parent),
      assets_(controller<AssetsController>()),
      home_(controller<HomeController>()),
      nodes_(controller<NodeController>()),
      scrolls_(controller<ScrollsController>()),
      system_(controller<SystemController>()),
      users_(controller<UserController>()),
      widgets_(controller<WidgetController>()),
      nodeConf_(nodes_.nodeModel.nodeConf) {
    setObjectName(QStringLiteral("SelectorView"));
    setAutoFillBackground(true);
    // Opening: the legend closed, the paid flag taken afresh, Smart Connect marked when no
    // zone is selected.
    nodes_.closeSpeedLegend();
    users_.refreshPaidFlag();
    if (assets_.zoneSelected.get().isEmpty()) {
        nodes_.markSmartConnect();
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildSmartSelect());
    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("zoneList"));
    // The rows are placed by their column, which sizes itself too.
    list_->setWidgetResizable(false);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::NoFocus);  // Tab stops at its rows, not at the list
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new LazyColumn(list_, list_);
    content_->setObjectName(QStringLiteral("zoneListContent"));
    content_->setAutoFillBackground(false);
    content_->setMinimumReach(heightUnits(600, this));
    // The scroll area takes ownership of the column here.
    list_->setWidget(content_);
    list_->viewport()->setAutoFillBackground(false);
    // Only the list has a stretch factor, so it takes the height that the header, the Smart
    // Connect row, the shadow and the debug row leave.
    column->addWidget(list_, 1);
    shadow_ = new QWidget(this);
    shadow_->setObjectName(QStringLiteral("listShadow"));
    shadow_->setFixedHeight(2);
    column->addWidget(shadow_);
    debugRow_ = buildDebugRow();
    column->addWidget(debugRow_);
    // The shared scroll position of the zone list.
    scrolls_.selectorScrollController.attach(list_);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SelectorView::onScroll);
    // A child of the page but in no layout, so it can float over the list; placeLegend() gives it
    // its place. It must exist before build() runs, which uses it without a check.
    legend_ = moreInfo();

    bindRefresh(this,
                {&users_.user, &users_.isPaid, &assets_.zoneSelected, &nodeConf_,
                 &nodes_.nodeModel.vipZones, &PrefsModel::instance().debugUi,
                 &nodes_.showSpeedLegend, &nodes_.smartSelected, &system_.isDark},
                [this] { build(); });
    // The values set at the top of the constructor came before the binding, so this call is what
    // draws them first.
    build();
}

// The scroll controller outlives the page and must let go of the list here, before the list is
// destroyed along with the page's other children.
SelectorView::~SelectorView() {
    scrolls_.selectorScrollController.detach();
}

// Makes the banner without text or picture; build() sets both, since they depend on the user's
// level.
QWidget* SelectorView::buildHeader() {
    auto* header = new Banner(this);
    header->setObjectName(QStringLiteral("selectorHeader"));
    header->setFixedHeight(heightUnits(50, this));
    headerPicture_ = header->picture;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(widthUnits(16, this), 0, widthUnits(16, this), 0);
    headerText_ = textButton(QStringLiteral("headerText"), header);
    headerText_->setProperty(keyboard_focus::kOnColourSurface, true);
    // Only the controller's value is changed; build() shows the legend from showSpeedLegend.
    connect(headerText_, &QPushButton::clicked, this, [this] { nodes_.openSpeedLegend(); });
    row->addWidget(headerText_);
    row->addStretch(1);
    return header;
}

QWidget* SelectorView::buildSmartSelect() {
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    smartRow_ = new Tile(block);
    smartRow_->setObjectName(QStringLiteral("smartConnectRow"));
    smartRow_->setMinimumHeight(heightUnits(46, this));
    auto* row = new QHBoxLayout(smartRow_);
    row->setContentsMargins(widthUnits(16, this), heightUnits(6, this), widthUnits(10, this),
                            heightUnits(6, this));
    row->setSpacing(widthUnits(10, this));
    auto* badge = new Glyph(Glyph::lightning, fixed_colours::kSmartOrange, smartRow_);
    badge->setFixedSize(widthUnits(30, this), widthUnits(30, this));
    row->addWidget(badge);
    smartText_ = new PlainLabel(smartRow_);
    smartText_->setObjectName(QStringLiteral("smartConnectText"));
    Tile::showOnly(smartText_);
    row->addWidget(smartText_, 1);
    auto* speed = new Picture(smartRow_);
    // build() looks this picture up by its name to colour it, so the two names must stay alike.
    speed->setObjectName(QStringLiteral("speed"));
    speed->setAsset(QStringLiteral("assets/fastspeed.webp"));
    speed->setFixedSize(widthUnits(22, this), widthUnits(22, this));
    row->addWidget(speed);
    smartMark_ = new SelectionMark(smartRow_);
    smartMark_->setObjectName(QStringLiteral("smartConnectMark"));
    smartMark_->setFixedSize(widthUnits(18, this), widthUnits(18, this));
    row->addWidget(smartMark_);
    connect(smartRow_, &QAbstractButton::clicked, this,
            [this] { detach(tapSmartSelect(), QStringLiteral("SelectorView.tapSmartSelect")); });
    column->addWidget(smartRow_);
    auto* divider = new QWidget(block);
    // Also looked up by name in build(), which colours it through the palette; that shows only
    // with the background filled.
    divider->setObjectName(QStringLiteral("smartDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    column->addWidget(divider);
    return block;
}

// The row is made for everyone; build() shows or hides it by the debugUi setting.
QWidget* SelectorView::buildDebugRow() {
    auto* row = new Tile(this);
    row->setObjectName(QStringLiteral("debugRow"));
    row->setMinimumHeight(heightUnits(40, this));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(widthUnits(16, this), 0, widthUnits(16, this), 0);
    auto* icon = new Glyph(Glyph::debug, fixed_colours::kMarkGrey, row);
    icon->setFixedSize(widthUnits(20, this), widthUnits(20, this));
    layout->addWidget(icon);
    auto* text = new PlainLabel(QStringLiteral("Debug"), row);
    Tile::showOnly(text);
    layout->addWidget(text, 1);
    connect(row, &QAbstractButton::clicked, this, [this] {
        // Without a router above this page the click does nothing.
        if (Router* router = Router::of(this)) {
            router->pushNamed(QStringLiteral("/home/debug_version"));
        }
    });
    return row;
}

// Large text needs two rows: 120 dots per inch give a factor of 1.25 and two rows, while 110 give
// about 1.146 and still one.
int SelectorView::legendRows(double textScaleFactor) {
    return textScaleFactor >= 1.15 ? 2 : 1;
}

// 96 dots per inch count as 1, so 144 give 1.5. Without a screen the factor is 1.
double SelectorView::textScaleFactor() const {
    const QScreen* s = screen();
    return s != nullptr ? s->logicalDotsPerInch() / 96.0 : 1.0;
}

// Makes one legend entry, a gauge picture with its text. The entry has no parent yet; moreInfo()
// gives it one.
QWidget* SelectorView::moreInfoSpeed(const QString& picture, const QString& text) {
    auto* entry = new QWidget();
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(widthUnits(3, this));
    const double scale = textScaleFactor();
    auto* pic = new Picture(entry);
    pic->setAsset(picture);
    // The scale counts twice, so the picture grows faster than the factor: at 1.25 its side is 12
    // * 1.5625 = 18.75 units.
    const int side = widthUnits(12 * scale * scale, this);
    pic->setFixedSize(side, side);
    row->addWidget(pic);
    auto* label = new PlainLabel(text, entry);
    QFont f = scaledFont(9, this);
    // Up to a factor of 1.5 the two scales cancel out and the size stays. Above that the text
    // shrinks: at a factor of 2 it is multiplied by 0.75, so 18 pixels become 13. The lower bounds
    // keep the divisor above zero and the pixel size at 1 or more, as QFont requires.
    f.setPixelSize(std::max(1, int(f.pixelSize() * std::min(scale, 1.5) / std::max(scale, 0.1))));
    label->setFont(f);
    row->addWidget(label);
    return entry;
}

// Builds the legend once and leaves it hidden. Later build() sets its colours and visibility, and
// placeLegend() its width, top margin and position.
QWidget* SelectorView::moreInfo() {
    const S& s = S::of(this);
    auto* bubble = new Bubble(this);
    bubble->setObjectName(QStringLiteral("speedLegend"));
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(widthUnits(12, this), heightUnits(12, this), widthUnits(12, this),
                               heightUnits(10, this));
    auto* speeds = new QGridLayout();
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("assets/fastspeed.webp"), s.veryfast()},
        {QStringLiteral("assets/notsofastspeed.webp"), s.fast()},
        {QStringLiteral("assets/okspeed.webp"), s.moderate()},
        {QStringLiteral("assets/lowspeed.webp"), s.low()}};
    // With two per row, entry 3 lands in row 3 / 2 = 1 and column 3 % 2 = 1; with four per row,
    // all entries share row 0.
    const int perRow = legendRows(textScaleFactor()) == 2 ? 2 : 4;
    for (int i = 0; i < 4; ++i) {
        QWidget* entry = moreInfoSpeed(entries[i].first, entries[i].second);
        // The grid belongs to no widget until addLayout() below, so the entry gets its owner here.
        entry->setParent(bubble);
        entry->setObjectName(QStringLiteral("legendEntry%1").arg(i));
        speeds->addWidget(entry, i / perRow, i % perRow);
    }
    column->addLayout(speeds);
    auto* title = new PlainLabel(s.joinfasterserver(), bubble);
    setFontOnce(title, scaledFont(12, this, true));
    title->setWordWrap(true);
    column->addWidget(title);
    title->setObjectName(QStringLiteral("legendTitle"));
    auto* message = new PlainLabel(s.joinfasterservermsg(), bubble);
    // build() gives the label with this name the muted colour and the other labels the normal one.
    message->setObjectName(QStringLiteral("legendMessage"));
    setFontOnce(message, scaledFont(9, this));
    message->setWordWrap(true);
    column->addWidget(message);
    auto* actions = new QHBoxLayout();
    // build() finds this button by its name and uses the result without a check, so the name must
    // not change on one side only.
    auto* close = textButton(QStringLiteral("legendClose"), bubble);
    close->setText(s.close());
    QFont underlined = scaledFont(10, this);
    underlined.setUnderline(true);
    close->setFont(underlined);
    connect(close, &QPushButton::clicked, this, [this] { nodes_.closeSpeedLegend(); });
    actions->addWidget(close);
    actions->addStretch(1);
    auto* upgrade = new QPushButton(s.vipdialogbtn(), bubble);
    upgrade->setObjectName(QStringLiteral("legendUpgrade"));
    upgrade->setProperty("variant", QStringLiteral("outlined"));
    upgrade->setCursor(Qt::PointingHandCursor);
    setFontOnce(upgrade, scaledFont(10, this, true));
    connect(upgrade, &QPushButton::clicked, this, [this] { widgets_.goToVIPPage(this); });
    actions->addWidget(upgrade);
    column->addLayout(actions);
    bubble->hide();
    return bubble;
}

void SelectorView::placeLegend() {
    const bool svip = users_.isUserSVIP();
    const int w = widthUnits(250, this);
    legend_->setFixedWidth(w);
    // The bubble's box starts below its pointer, a share of the legend's height down: the
    // content starts below that, whatever height its texts give the legend.
    QLayout* column = legend_->layout();
    const int pad = heightUnits(10, this);
    // A larger top margin makes the legend taller, which in turn moves the box's top down, so this
    // repeats until the margin suffices, four times at most. With a share of 0.1, a pad of 10, a
    // height of 200 and a margin of 12, the margin becomes 30, the height 218, then the margin 32
    // and the height 220, where it settles. The margin only ever grows.
    for (int i = 0; i < 4; ++i) {
        legend_->adjustSize();
        const QMargins m = column->contentsMargins();
        const int top = int(std::ceil(legend_->height() * TriangleClipper::kBoxTop)) + pad;
        if (top <= m.top()) {
            break;
        }
        column->setContentsMargins(m.left(), top, m.right(), m.bottom());
    }
    // The pointer's tip lies about 20 units into the legend's 250, so it ends up about 60 units
    // from the page's left edge for SVIP and 51 otherwise.
    legend_->move(widthUnits(svip ? 40 : 31, this), heightUnits(35, this));
}

void SelectorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout moves the legend, so it is placed again after each resize.
    placeLegend();
}

// Brings the existing widgets in line with the controllers' values. Apart from the zone rows it
// makes no widgets, so it can run on each change.
void SelectorView::build() {
    const S& s = S::of(this);
    const bool dark = system_.isDark.get();
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    p.setColor(QPalette::WindowText, colours.text);
    setPalette(p);

    const bool svip = users_.isUserSVIP();
    headerPicture_->setAsset(svip ? QStringLiteral("assets/svipSelector.webp")
                                  : QStringLiteral("assets/vipSelector.webp"));
    headerText_->setText(svip ? s.freeSVIPselector() : s.freeVIPselector());
    setFontOnce(headerText_, scaledFont(14, this, true));
    setTextColour(headerText_, fixed_colours::kOnColour);

    smartText_->setText(s.smartconnectNode());
    setFontOnce(smartText_, scaledFont(12, this));
    setTextColour(smartText_, colours.text);
    smartRow_->setColours(colours.background, QColor());
    const bool smart = nodes_.smartSelected.get();
    smartMark_->set(smart, smart ? colours.text : colours.secondary, colours.background);
    // Colours the gauge in the Smart Connect row and those in the legend. The search starts at
    // these two widgets, which leaves the banner's picture in its own colours.
    for (Picture* gauge : smartRow_->findChildren<Picture*>(QStringLiteral("speed")) +
                              legend_->findChildren<Picture*>()) {
        gauge->setInk(colours.text);
    }
    if (auto* divider = findChild<QWidget*>(QStringLiteral("smartDivider"))) {
        QPalette dp = divider->palette();
        dp.setColor(QPalette::Window, colours.divider);
        divider->setPalette(dp);
    }

    buildList();
    debugRow_->setVisible(PrefsModel::instance().debugUi.get());
    legend_->setVisible(nodes_.showSpeedLegend.get());
    // The cast holds because moreInfo() is what sets legend_, and it makes a Bubble.
    static_cast<Bubble*>(legend_)->setFill(colours.background);
    // Its texts in the theme's colours (the page's palette does not reach them under the
    // root's style sheet).
    for (QLabel* text : legend_->findChildren<QLabel*>()) {
        setTextColour(text, text->objectName() == QLatin1String("legendMessage") ? colours.textMuted
                                                                                 : colours.text);
    }
    setTextColour(legend_->findChild<QPushButton*>(QStringLiteral("legendClose")), colours.text);
    // isVisible() is false while the page itself is hidden, even if the legend is set to show. It
    // then gets its place from resizeEvent(), which Qt sends before a widget is first shown.
    if (legend_->isVisible()) {
        placeLegend();
        legend_->raise();
    }
}

// Picks the zones to list. The free level gets the default zones, locked; other users get the
// zones of the node configuration, or the VIP zones in the case below. Then it either makes the
// rows anew or redraws those it has.
void SelectorView::buildList() {
    const types::User& user = users_.user.get();
    QList<types::Zone> zones;
    bool locked = false;
    if (freeLevel(user)) {
        zones = nodes_.nodeModel.defaultVipZones;
        locked = true;
    } else {
        QList<types::Zone> listed(nodeConf_.get().zones().begin(), nodeConf_.get().zones().end());
        // Compared with the list last printed, not with the rows, because the list may still be
        // replaced below. The printed count is therefore that of the configuration's zones.
        if (!observable_detail::same(listed, loggedZones_)) {
            // One line when the list changes, with its count: never the list itself, which may
            // run to thousands of zones.
            console::printLine(QStringLiteral("free zone: %1").arg(listed.size()));
            loggedZones_ = listed;
        }
        // A paid user with no zone or a single one gets the VIP zones instead; with two or more
        // the list stands. An unpaid user keeps even a short list.
        if (users_.isPaid.get() && listed.size() < 2) {
            listed = nodes_.nodeModel.vipZones.get();
        }
        // The node controller gets the list after the replacement above, so it matches the rows on
        // the page.
        nodes_.listZones(listed);
        zones = listed;
    }
    // Rows are kept while the list stays the same, so their state (unfolded, loaded) lives on.
    if (locked != rowsLocked_ || !observable_detail::same(zones, rowsZones_)) {
        // Both values are stored before the reset, because makeRow() reads them, and goes on
        // reading them for rows made later during scrolling.
        rowsLocked_ = locked;
        rowsZones_ = zones;
        content_->reset(int(zones.size()),
                        [this](int i, QWidget* parent) { return makeRow(i, parent); });
    } else {
        // Only rows already made need a redraw; the others take the current values when they are
        // made.
        for (GroupItemWidget* row : rows()) {
            row->build();
        }
        content_->fill();
    }
    // The shadow marks a list that goes on below: 600 of content in a view of 500 shows it, equal
    // heights do not.
    shadow_->setVisible(!freeLevel(user) && content_->height() > list_->viewport()->height());
    QPalette sp = shadow_->palette();
    sp.setColor(QPalette::Window, system_.isDark.get() ? fixed_colours::kListShadowDark
                                                       : fixed_colours::kListShadowLight);
    shadow_->setAutoFillBackground(true);
    shadow_->setPalette(sp);
}

// Holds just the rows made so far, which can be fewer than the zones listed. The cast relies on
// makeRow() being the one maker of rows in this column.
QList<GroupItemWidget*> SelectorView::rows() const {
    QList<GroupItemWidget*> made;
    for (QWidget* row : content_->madeRows()) {
        made.append(static_cast<GroupItemWidget*>(row));
    }
    return made;
}

int SelectorView::zoneCount() const {
    return content_->count();
}

// i must be a valid index into rowsZones_, which holds as long as the column is reset whenever
// that list changes. The last row is told that it is last: with 5 zones, i = 4. The lock is passed
// as a plain value, which suffices because a change of it makes all rows anew.
GroupItemWidget* SelectorView::makeRow(int i, QWidget* parent) {
    const types::Zone& zone = rowsZones_[i];
    return new GroupItemWidget(zone, assets_.getCities(QString::fromStdString(zone.id())),
                               users_.isPaid, rowsLocked_, i, i == rowsZones_.size() - 1, parent);
}

void SelectorView::onScroll(int value) {
    nodes_.noteSelectorScroll(value);
    // The bar's maximum is the content's height less the view's: 900 of content in a view of 600
    // reaches its end at 300.
    scrolls_.noteSelectorAtEnd(value == list_->verticalScrollBar()->maximum());
    // The column has made the rows the scroll brought near.
    for (GroupItemWidget* row : rows()) {
        for (QualityWidget* cell : row->qualityCells()) {
            cell->checkVisible();
        }
    }
}

// Fetches the user, then stops and restarts a connection where the level asks for it, and marks
// Smart Connect last.
QCoro::Task<> SelectorView::tapSmartSelect() {
    // The page may be destroyed during the wait or by a change of route after it. The steps below
    // therefore use these local references to the controllers, not the page's members.
    QPointer<SelectorView> self(this);
    UserController& users = users_;
    HomeController& home = home_;
    NodeController& nodes = nodes_;
    // The level is read only after this wait, so the decision uses the user as it stands once the
    // call is done.
    co_await users.getUser();
    if (!self) {
        co_return;
    }
    // Kept in a local so that the stop and the later restart rest on the same answer, even if the
    // user's data change in between.
    const bool stopped = users.user.get().product_level() == types::COMBO_B;
    if (stopped) {
        home.stopForSmartConnect();
    }
    // If the home controller leads the user elsewhere, the tap ends here: no restart follows and
    // Smart Connect is not chosen.
    if (home.routeAwayFromStart(users)) {
        co_return;
    }
    // The busy flag only goes up when a request follows: the stop above, and the restart
    // that the home page makes after it.
    if (stopped) {
        home.restartInNewZone();
    }
    nodes.chooseSmartConnect();
}
