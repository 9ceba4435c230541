/*
 * Shows a zone as a row with flag, name, tags, speed picture and selection mark, and in developer
 * mode unfolds its nodes, each with a delay and bars. GroupItemWidget's constructor creates the
 * fixed child widgets and ends in build, which fills them from the controllers and runs again when
 * the row folds or unfolds. Mouse and keyboard both lead to tap, a coroutine that reloads the user
 * before it decides between the VIP page, unfolding and choosing the zone. QualityWidget asks for
 * its node's quality only once it has been on screen, and numbers its requests so that a late
 * answer can't replace a newer one.
 */
#include "app/pages/views/widgets/zone_row.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/connection_rules.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/model/prefs_model.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/hairline.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/selection_mark.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

using namespace connection_widgets;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

namespace {

// Read from the preferences at each call, so a change of the setting counts from the next build or
// tap.
bool developerMode() {
    return PrefsModel::instance().debugUi.get();
}

// The zone's name with the tag line under it. The name stands in the middle of the column, which
// the row centres on the flag; the tag line hangs below it. The column asks for the height that
// needs, the same for every row of a window, with or without tags, so the list can place the
// rows it has not made at the height of one it has.
class NameColumn : public QWidget {
public:
    explicit NameColumn(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("texts"));
        name = new PlainLabel(this);
        name->setObjectName(QStringLiteral("name"));
        tags = new PlainLabel(this);
        tags->setObjectName(QStringLiteral("tags"));
    }

    QLabel* name;
    QLabel* tags;

    // As wide as the longer of the two labels; the height doesn't depend on whether there is any
    // tag text.
    QSize sizeHint() const override {
        return {std::max(name->sizeHint().width(), tags->sizeHint().width()), wantedHeight()};
    }
    QSize minimumSizeHint() const override {
        return {std::max(name->minimumSizeHint().width(), tags->minimumSizeHint().width()),
                wantedHeight()};
    }

protected:
    bool event(QEvent* event) override {
        // The column has no QLayout, so it must react itself when a label reports a new size hint:
        // first pass the news up to the row's layout, then place the labels anew, as the column's
        // own size may stay the same and bring no resize event.
        if (event->type() == QEvent::LayoutRequest) {
            // A label's font or text changed: its height, and so the column's, may have.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int nameHeight() const { return name->sizeHint().height(); }
    // An empty tag line keeps its height: every row is as high as a tagged one.
    int tagsHeight() const { return QFontMetrics(tags->font()).height(); }
    // Room for the name in the middle and the tag line under it, and as much again above.
    int wantedHeight() const { return nameHeight() + 2 * tagsHeight(); }

    // With a name 20 high and a tag line of 14 the wanted height is 48: the name starts at (48 -
    // 20) / 2 = 14 and the tags fill 34 to 48. In a higher column both move down together, so the
    // name stays in the middle.
    void place() {
        const int nameTop = (QWidget::height() - nameHeight()) / 2;
        name->setGeometry(0, nameTop, width(), nameHeight());
        tags->setGeometry(0, nameTop + nameHeight(), width(), tagsHeight());
    }
};

}  // namespace

// ---- QualityWidget

QualityWidget::QualityWidget(const types::Node& n, QWidget* parent)
    : QWidget(parent), node(n), assets_(controller<AssetsController>()) {
    setObjectName(QStringLiteral("quality-") + QString::fromStdString(node.id()));
    // Some size is needed at the start, because a widget without area has an empty visible region
    // and checkVisible would never load it.
    setFixedSize(12, 12);  // logical pixels, until loaded
}

QSize QualityWidget::sizeHint() const {
    return size();
}

QString QualityWidget::delayText() const {
    return connection_rules::delayText(quality_);
}

// Being shown isn't yet being in view: a cell scrolled out of the list passes here without
// loading, and needs another call of checkVisible later.
void QualityWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    checkVisible();
}

// Loads the cell once, the first time a part of it can be seen, so nodes outside the view cost no
// query. It is called on showing and by buildNodeRows; after loading, it does nothing.
void QualityWidget::checkVisible() {
    if (loaded_ || !isVisible() || visibleRegion().isEmpty()) {
        return;
    }
    loaded_ = true;
    QFont f = theme_default::baseFont();
    f.setPixelSize(theme_default::toPixels(theme_default::textAwareSize(11, this)));
    const QFontMetrics fm(f);
    // Wide enough for a four-digit delay, the gap of 7 units and the 12 pixels of bars, so the
    // size needn't change when an answer comes. The height never goes below the 12 the bars take.
    setFixedSize(fm.horizontalAdvance(QStringLiteral("4000ms")) + widthUnits(7, this) + 12,
                 std::max(12, fm.height()));
    refresh();
}

// Starts a new query, but only for a loaded cell; others get theirs from checkVisible when they
// come into view.
void QualityWidget::refresh() {
    if (!loaded_) {
        return;
    }
    quality_ = 0;  // until the fresh quality arrives
    update();
    // The new number makes any query still under way outdated.
    detach(fetch(QPointer<QualityWidget>(this), ++requests_), QStringLiteral("QualityWidget"));
}

// Takes a guarded pointer instead of using `this`, as the cell can be deleted while the query
// runs. Both parameters are by value, so they live in the coroutine's frame across the co_await.
QCoro::Task<> QualityWidget::fetch(QPointer<QualityWidget> self, quint64 request) {
    AssetsController::Quality quality =
        self->assets_.getQuality(QString::fromStdString(self->node.id()));
    const double fresh = co_await std::move(quality.fresh);
    // If a second refresh began while request 1 was waiting, requests_ is 2 and the answer to 1 is
    // dropped.
    if (self && self->requests_ == request) {
        self->quality_ = fresh;
        self->update();
    }
}

// Draws nothing before loading, when the size is still the provisional one. The font must match
// the one checkVisible measured with, or the text might not fit its box.
void QualityWidget::paintEvent(QPaintEvent*) {
    if (!loaded_) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = theme_default::baseFont();
    f.setPixelSize(theme_default::toPixels(theme_default::textAwareSize(11, this)));
    p.setFont(f);
    const QString text = delayText();
    const int barsWidth = 12;
    const QRectF textBox(0, 0, width() - barsWidth - widthUnits(7, this), height());
    // The dash is the text that stands for a node without a delay to show, and is drawn in red.
    p.setPen(text == QLatin1String("-") ? fixed_colours::kAlertRed
                                        : palette().color(QPalette::WindowText));
    p.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, text);
    // Five bars of rising height in a box 12 high; gaps of 0.2 of a bar's slot.
    const double slot = barsWidth / 5.0;
    // A slot is 12 / 5 = 2.4 wide, so a bar is 1.92 and the gap 0.48.
    const double barW = slot * 0.8;
    const double top = (height() - 12) / 2.0;
    const int filled = connection_rules::filledBars(quality_);
    for (int k = 1; k <= 5; ++k) {
        // Bar 3 is 7.2 high and starts 4.8 below the top of the box, so all the bars stand on one
        // base line.
        const double h = 12.0 * k / 5.0;
        const QRectF bar(width() - barsWidth + (k - 1) * slot, top + 12 - h, barW, h);
        p.fillRect(bar,
                   k <= filled ? fixed_colours::kQualityGreen : fixed_colours::kQualityGreenPale);
    }
}

// ---- GroupItemWidget

GroupItemWidget::GroupItemWidget(const types::Zone& z, const QList<types::Node>& n,
                                 Observable<bool>& paid, bool locked, int i, bool last,
                                 QWidget* parent)
    : QWidget(parent),
      zone(z),
      nodes(n),
      isPaid(paid),
      lockedVipList(locked),
      index(i),
      assets_(controller<AssetsController>()),
      home_(controller<HomeController>()),
      nodes_(controller<NodeController>()),
      system_(controller<SystemController>()),
      users_(controller<UserController>()),
      widgets_(controller<WidgetController>()),
      last_(last) {
    setObjectName(QStringLiteral("zone-") + QString::fromStdString(zone.id()));
    setCursor(Qt::PointingHandCursor);
    // Lets the row take the keyboard focus, which keyPressEvent needs to be called.
    keyboard_focus::reachable(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The line's room above and below the flag is the flag box's own, so the name column can
    // use it for the tag line under the name.
    auto* line = new QHBoxLayout();
    line->setContentsMargins(widthUnits(16, this), 0, widthUnits(10, this), 0);
    line->setSpacing(widthUnits(10, this));
    const int flagSize = widthUnits(30, this);
    const int flagMargin = heightUnits(8, this);
    auto* flagBox = new QWidget(this);
    // Taller than the flag by the margin above and below; this box, not the line's margins, gives
    // the row its room.
    flagBox->setFixedSize(flagSize, flagSize + 2 * flagMargin);
    flag_ = new Picture(flagBox);
    flag_->setObjectName(QStringLiteral("flag"));
    flag_->setCircular(true);
    flag_->setGeometry(0, flagMargin, flagSize, flagSize);
    sparkle_ = new Glyph(Glyph::sparkle, fixed_colours::kSmartOrange, flagBox);
    // Lies exactly over the flag; showFlag makes one of the two visible and hides the other.
    sparkle_->setGeometry(0, flagMargin, flagSize, flagSize);
    line->addWidget(flagBox);
    auto* texts = new NameColumn(this);
    name_ = texts->name;
    tags_ = texts->tags;
    line->addWidget(texts, 1);
    svip_ = new Picture(this);
    svip_->setObjectName(QStringLiteral("svipBadge"));
    svip_->setFixedSize(widthUnits(44, this), heightUnits(20, this));
    line->addWidget(svip_);
    arrow_ = new Glyph(Glyph::arrowRight, fixed_colours::kQualityGreen, this);
    arrow_->setFixedSize(widthUnits(16, this), widthUnits(16, this));
    line->addWidget(arrow_);
    speed_ = new Picture(this);
    speed_->setObjectName(QStringLiteral("speed"));
    speed_->setFixedSize(widthUnits(22, this), widthUnits(22, this));
    line->addWidget(speed_);
    mark_ = new SelectionMark(this);
    mark_->setObjectName(QStringLiteral("mark"));
    mark_->setFixedSize(widthUnits(18, this), widthUnits(18, this));
    line->addWidget(mark_);
    column->addLayout(line);
    nodeRows_ = new QWidget(this);
    nodeRowsLayout_ = new QVBoxLayout(nodeRows_);
    // The wide left margin sets the node rows in below the name, past the flag, and the divider
    // below uses the same one.
    nodeRowsLayout_->setContentsMargins(widthUnits(60, this), 0, widthUnits(10, this), 0);
    nodeRowsLayout_->setSpacing(0);
    nodeRows_->hide();
    column->addWidget(nodeRows_);
    auto* dividerRow = new QHBoxLayout();
    dividerRow->setContentsMargins(widthUnits(60, this), 0, widthUnits(10, this), 0);
    divider_ = new Hairline(0.5, this);
    dividerRow->addWidget(divider_);
    column->addLayout(dividerRow);
    endGap_ = new QWidget(this);
    endGap_->setFixedHeight(heightUnits(10, this));
    column->addWidget(endGap_);
    // Has to come last, since it writes into the widgets made above.
    build();
}

// The last row ends in a gap instead of a divider; exactly one of the two is visible.
void GroupItemWidget::setLast(bool last) {
    last_ = last;
    divider_->setVisible(!last_);
    endGap_->setVisible(last_);
}

// Tries the sources from nearest to farthest: a flag packaged with the app, a file already known,
// then a lookup that may take time. An empty zone id means the smart choice, which has the sparkle
// and no flag.
void GroupItemWidget::showFlag(Picture* picture, Glyph* sparkle, AssetsController& assets,
                               const types::Zone& zone) {
    const QString flag = QString::fromStdString(zone.flag());
    const bool smart = zone.id().empty();
    sparkle->setVisible(smart);
    picture->setVisible(!smart);
    if (smart) {
        return;
    }
    if (flag.isEmpty()) {
        picture->setBroken();
    } else if (std::optional<QString> packaged = AssetsController::packagedFlagAsset(flag)) {
        // An empty path is not the same as no value: the flag belongs to the packaged ones but has
        // no picture, so the search ends here with the broken mark.
        packaged->isEmpty() ? picture->setBroken() : picture->setAsset(*packaged);
    } else if (std::optional<QString> file = assets.knownFlagFile(flag)) {
        picture->setFile(*file);
    } else if (picture->source() != flag) {
        // Takes the former picture away, so a wrong flag isn't shown while the lookup runs.
        picture->clear();
        // The lambda captures nothing on purpose: the lambda object is a temporary that is gone
        // after the first suspension, and captures would go with it, while parameters are kept in
        // the coroutine's frame. The controller is passed by reference and must outlive the
        // lookup.
        detach(
            [](QPointer<Picture> target, AssetsController& a, QString name) -> QCoro::Task<> {
                auto lookup = a.localFlagFile(name);
                const std::optional<QString> file = co_await std::move(lookup);
                // The row may have been deleted during the lookup.
                if (!target) {
                    co_return;
                }
                if (file) {
                    target->setFile(*file);
                } else {
                    target->setBroken();
                }
            }(QPointer<Picture>(picture), assets, flag),
            QStringLiteral("GroupItemWidget.showFlag"));
    }
}

// Writes the present state into the existing widgets and creates none except the node rows, so it
// can be called repeatedly. The theme, the mode and the selection are read anew each time.
void GroupItemWidget::build() {
    const bool dark = system_.isDark.get();
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    const bool devMode = developerMode();

    // Name and tag line.
    QString name = assets_.getZoneNameById(QString::fromStdString(zone.id()));
    // Falls back on the zone's own name when the controller knows none for the id.
    if (name.isEmpty()) {
        name = assets_.getLocalName(zone.name());
    }
    name_->setText(name);
    setFontOnce(name_, scaledFont(12, this));
    setTextColour(name_, colours.text);
    tags_->setText(assets_.tagLine(zone, nodes));
    setFontOnce(tags_, scaledFont(9, this));
    setTextColour(tags_, colours.textMuted);
    flag_->setEdge(colours.divider);
    showFlag(flag_, sparkle_, assets_, zone);

    bool svipNode = false;
    for (const types::Node& node : nodes) {
        // One SVIP node is enough to give the whole zone the badge.
        svipNode = svipNode || node.node_type() == types::SVIP;
    }
    svip_->setVisible(svipNode);
    svip_->setAsset(dark ? QStringLiteral("assets/selector_icon_svip_dark.svg")
                         : QStringLiteral("assets/selector_icon_svip.svg"));
    // The arrow belongs to unfolding, which only developer mode offers, and a zone without nodes
    // has nothing to unfold.
    arrow_->setVisible(devMode && !nodes.isEmpty());
    arrow_->setKind(expanded_ ? Glyph::arrowDown : Glyph::arrowRight);

    // The speed picture: the grade (which also starts the due quality queries), except on the
    // locked list shown to a user who has not paid.
    const bool paid = isPaid.get();
    if (!paid && lockedVipList) {
        speed_->setAsset(QStringLiteral("assets/fastspeed.webp"));
    } else {
        speed_->setAsset(connection_rules::speedPicture(assets_.zoneSpeed(nodes)));
    }

    const bool selected = assets_.zoneSelected.get() == QString::fromStdString(zone.id());
    // zoneSelected can still name this zone while the smart choice is on, so the mark is set only
    // when that is off.
    mark_->set(selected && !nodes_.smartSelected.get(), selected ? colours.text : colours.secondary,
               colours.background);
    speed_->setInk(colours.text);
    mark_->setProperty("selected", selected);

    nodeRows_->setVisible(expanded_ && !nodes.isEmpty());
    if (expanded_) {
        buildNodeRows();
    }
    static_cast<Hairline*>(divider_)->setColour(colours.divider);
    // Applies the value from the constructor on the first build, as nothing has shown or hidden
    // the divider and the gap until then.
    setLast(last_);
}

// Keeps the rows from an earlier unfolding when their number matches the nodes, and makes all of
// them anew when it doesn't, as on the first unfolding.
void GroupItemWidget::buildNodeRows() {
    if (nodeRowsLayout_->count() != nodes.size()) {
        // takeAt hands the item over without deleting it or its widget, so both are deleted here.
        while (QLayoutItem* item = nodeRowsLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const types::Node& node : nodes) {
            nodeRowsLayout_->addWidget(subCategoryItem(node));
        }
    }
    // Cells now in view are loaded and those loaded before ask again; refresh ignores the ones
    // still out of view.
    for (QualityWidget* cell : qualityCells()) {
        cell->checkVisible();
        cell->refresh();
    }
}

// The text reads zone, city, id, type and tags, as in "z1 Town  n7 SVIP [a, b]"; without tags the
// brackets stay empty.
QWidget* GroupItemWidget::subCategoryItem(const types::Node& node) {
    auto* row = new QWidget(nodeRows_);
    row->setObjectName(QStringLiteral("node-") + QString::fromStdString(node.id()));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, heightUnits(4, this), 0, 0);
    auto* line = new QHBoxLayout();
    QStringList tags;
    for (const std::string& tag : node.tags()) {
        tags << QString::fromStdString(tag);
    }
    auto* text = new PlainLabel(
        QString::fromStdString(node.zone()) + QStringLiteral(" ") +
            assets_.getCityNameById(QString::fromStdString(node.city())) + QStringLiteral("  ") +
            QString::fromStdString(node.id()) + QStringLiteral(" ") +
            QString::fromStdString(types::VipType_Name(node.node_type())) + QStringLiteral(" [") +
            tags.join(QStringLiteral(", ")) + QStringLiteral("]"),
        row);
    text->setObjectName(QStringLiteral("nodeText"));
    setFontOnce(text, scaledFont(11, this));
    line->addWidget(text, 1);
    line->addWidget(new QualityWidget(node, row));
    column->addLayout(line);
    auto* divider = new Hairline(1, row);
    divider->setColour(theme_default::colors(system_.isDark.get()).divider);
    column->addWidget(divider);
    // mouseReleaseEvent reads this to find out which node a tapped row stands for.
    row->setProperty("nodeId", QString::fromStdString(node.id()));
    return row;
}

// Searches all levels below nodeRows_, since each cell is a child of its node's row.
QList<QualityWidget*> GroupItemWidget::qualityCells() const {
    return nodeRows_->findChildren<QualityWidget*>();
}

void GroupItemWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();  // the release that follows is this row's
}

void GroupItemWidget::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the row and released elsewhere doesn't count as a tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) {
        return;
    }
    // A tap that falls on a node row is the node row's.
    if (nodeRows_->isVisible() && nodeRows_->geometry().contains(event->pos())) {
        // The rows' geometry is relative to nodeRows_, so the point must be converted before the
        // comparison.
        const QPoint inRows = nodeRows_->mapFrom(this, event->pos());
        // Direct children are the node rows themselves; the labels and cells inside them would be
        // compared in the wrong coordinates.
        for (QWidget* row : nodeRows_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (row->geometry().contains(inRows)) {
                for (const types::Node& node : nodes) {
                    if (QString::fromStdString(node.id()) == row->property("nodeId").toString()) {
                        tapNode(node);
                    }
                }
            }
        }
        // Left here even when no row was hit, so a tap among the nodes never acts on the zone.
        return;
    }
    detach(tap(), QStringLiteral("GroupItemWidget.tap"));
}

// A held key is accepted at every repeat but acts only once; otherwise the row would start a new
// tap for each repeat.
void GroupItemWidget::keyPressEvent(QKeyEvent* event) {
    if (keyboard_focus::isActivationKey(event->key()) || event->key() == Qt::Key_Space) {
        event->accept();
        if (!event->isAutoRepeat()) {
            detach(tap(), QStringLiteral("GroupItemWidget.tap"));
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> GroupItemWidget::tap() {
    // The list may delete this row while the user is being loaded; after the co_await, members may
    // be touched only once this has been checked.
    QPointer<GroupItemWidget> self(this);
    UserController& users = users_;
    HomeController& home = home_;
    NodeController& nodes = nodes_;
    WidgetController& widgets = widgets_;
    // The tunnel is stopped first, whatever the checks below decide.
    home.stopForZoneChange();
    co_await users.getUser();
    if (!self) {
        co_return;
    }
    // The controller may send the user elsewhere first; the tap then ends without choosing a zone.
    if (home.routeAwayFromStart(users)) {
        co_return;
    }
    // Checked after the reload, so it goes by the current payment state and not the one the row
    // was built with.
    if (!isPaid.get() && lockedVipList) {
        detach(googleAnalyticsHelper::sendEvent(QStringLiteral("page_buyplan")),
               QStringLiteral("googleAnalyticsHelper.sendEvent"));
        widgets.goToVIPPage(this);
        co_return;
    }
    // In developer mode a tap folds or unfolds the zone, and a zone is chosen through its nodes.
    // The smart row has no id and goes on to be chosen as usual.
    if (developerMode() && !zone.id().empty()) {
        expanded_ = !expanded_;
        build();
        co_return;
    }
    home.restartInNewZone();
    home.goToHomeTab();
    // For the smart row this passes the empty id.
    nodes.chooseZone(QString::fromStdString(zone.id()));
}

// Does nothing outside developer mode. What gets chosen is the zone the node belongs to, looked up
// by the node's id, and not the node itself.
void GroupItemWidget::tapNode(const types::Node& node) {
    if (!developerMode()) {
        return;
    }
    home_.requestReconnect();
    nodes_.chooseZone(assets_.getZidByNodeId(QString::fromStdString(node.id())));
}
