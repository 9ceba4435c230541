/*
 * Shows a settings page whose widgets are made once in the constructor and then redrawn by
 * build(), which copies the controllers' values, the localised texts and the theme colours into
 * them. User input goes the other way: a handler writes to a controller or starts a detached task,
 * and the page catches up through a direct build() call or through the observables given to
 * bindRefresh. The panel's open state is the one piece of display state kept here;
 * toggleRoutingPanel() flips it and build() reads it for the arrow. All rows must exist before the
 * signals are connected and before the first build(), because both use the member pointers
 * unchecked.
 */
#include "app/pages/views/system_view.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/connection_rules.h"
#include "app/pages/controllers/develop_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/global/permission_helper.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/radio_row.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

using namespace connection_widgets;
namespace config = vuraze::services::app_local::config;

namespace {

// A label that reports taps.
class TapLabel : public PlainLabel {
public:
    // onTap must hold a callable, since calling an empty std::function throws.
    TapLabel(std::function<void()> onTap, QWidget* parent)
        : PlainLabel(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The tap counts on release, and only with the left button inside the label: pressing on the
    // text, dragging off it and letting go there calls nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        PlainLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

// The analytics event and the debug line of one outcome of a permission switch. (The
// desktop's permission plug-in has no system settings page to open for the settings outcome.)
std::function<void()> report(const QString& event, const QString& line) {
    // Both strings are captured by value because the returned function is called after report()
    // has returned, when the caller's temporaries are gone.
    return [event, line] {
        // The event is detached rather than awaited, so the debug line below does not depend on
        // the sending having finished.
        detach(googleAnalyticsHelper::sendEvent(event),
               QStringLiteral("googleAnalyticsHelper.sendEvent"));
        console::printLine(line);
    };
}
}  // namespace

// Builds the page from top to bottom, connects the controls and ends with build(), which supplies
// the first texts, fonts and check states. Until that call the labels are empty.
SystemView::SystemView(QWidget* parent)
    : QWidget(parent),
      permissions({PermissionHelper::location, PermissionHelper::photos,
                   PermissionHelper::appTrackingTransparency}),
      system_(controller<SystemController>()),
      assets_(controller<AssetsController>()),
      develop_(controller<DevelopController>()),
      permissionHelper_(controller<PermissionHelper>()) {
    setObjectName(QStringLiteral("SystemView"));
    // A child widget does not paint its Window colour by default; without this the background that
    // build() puts in the palette would not show.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new TopBar(this);
    connect(topBar_, &TopBar::backPressed, this, [this] {
        // The router is looked up at the moment of the tap, and a page that stands in no router
        // ignores the back button.
        if (Router* router = Router::of(this)) {
            router->pop();
        }
    });
    column->addWidget(topBar_);
    // switchRow() fills the member passed as its second argument, so runOnBoot_ is null before
    // this line and the connects have to come later.
    column->addWidget(switchRow(QStringLiteral("runOnBoot"), runOnBoot_));
    column->addWidget(switchRow(QStringLiteral("startOnRun"), startOnRun_));
    column->addWidget(routingPanel());
    column->addWidget(switchRow(QStringLiteral("location"), location_));
    column->addWidget(switchRow(QStringLiteral("photo"), photo_));
    // Takes the spare height, so the rows stay packed at the top when the window is tall.
    column->addStretch(1);

    connect(runOnBoot_, &QCheckBox::clicked, this, [this](bool on) { system_.runOnBoot = on; });
    connect(startOnRun_, &QCheckBox::clicked, this, [this](bool on) {
        system_.runOnBoot = on;
        build();  // the switch itself always shows on
    });
    // These handlers listen to clicked, which setChecked() does not emit. build() can therefore
    // set the switches without starting a permission flow or calling itself again. With toggled,
    // each correction by build() would look like a new tap.
    connect(location_, &QCheckBox::clicked, this,
            [this] { permissionChanged(QStringLiteral("Location")); });
    connect(photo_, &QCheckBox::clicked, this,
            [this] { permissionChanged(QStringLiteral("Photo")); });

    // Detached, so the flags may change after the page is already drawn; the binding below brings
    // such a change to the switches.
    detach(permissionHelper_.init(permissions), QStringLiteral("PermissionHelper.init"));
    // Using this as the context object ends the connection with the page, while the application
    // object lives on.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &SystemView::onApplicationStateChanged);
    // A change of the rule, the theme or a permission flag redraws the whole page. The two
    // start-up settings are plain values and not in this list, so a change made to them elsewhere
    // shows at the next build().
    bindRefresh(this,
                {&assets_.routingRule, &system_.isDark, &permissionHelper_.locationGranted,
                 &permissionHelper_.photosGranted},
                [this] { build(); });
    build();
}

// Makes one row of label and switch and hands the switch back through box. The object names derive
// from name: "photo" gives photoRow, photoLabel and photoSwitch. build() finds the label again by
// that name, so the suffix and the names used there must stay in step.
QWidget* SystemView::switchRow(const QString& name, QCheckBox*& box) {
    auto* row = new QWidget(this);
    row->setObjectName(name + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    auto* label = new PlainLabel(row);
    label->setObjectName(name + QStringLiteral("Label"));
    layout->addWidget(label, 1);
    box = new QCheckBox(row);
    box->setObjectName(name + QStringLiteral("Switch"));
    layout->addWidget(box);
    return row;
}

// Makes the routing block: a head with the title, the current rule and the arrow tile, and below
// it a body with the two radio rows. Only the arrow tile opens or closes the body; a tap on the
// title goes to the develop controller instead.
QWidget* SystemView::routingPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("routingPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 8, 16, 8);
    auto* head = new QHBoxLayout();
    auto* texts = new QVBoxLayout();
    routingHeader_ =
        new TapLabel([this] { develop_.switchDevelopModel(QStringLiteral("router")); }, panel);
    routingHeader_->setObjectName(QStringLiteral("routingHeader"));
    routingName_ = new PlainLabel(panel);
    routingName_->setObjectName(QStringLiteral("routingRuleName"));
    texts->addWidget(routingHeader_);
    texts->addWidget(routingName_);
    head->addLayout(texts, 1);
    auto* expand = new Tile(panel);
    expand->setObjectName(QStringLiteral("routingExpand"));
    expand->setFixedSize(28, 28);
    expand_ = new Glyph(Glyph::arrowDown, fixed_colours::kMarkGrey, expand);
    // Centres the glyph in its tile: (28 - 20) / 2 leaves 4 on each side.
    expand_->setGeometry(4, 4, 20, 20);
    connect(expand, &QAbstractButton::clicked, this, &SystemView::toggleRoutingPanel);
    head->addWidget(expand);
    column->addLayout(head);
    routingBody_ = new QWidget(panel);
    auto* body = new QVBoxLayout(routingBody_);
    body->setContentsMargins(0, 0, 0, 0);
    autoRow_ = new RadioRow(QStringLiteral("auto"), routingBody_);
    globalRow_ = new RadioRow(QStringLiteral("global"), routingBody_);
    body->addWidget(autoRow_);
    body->addWidget(globalRow_);
    // The handler does not mark the row itself. The mark follows assets_.routingRule, and a change
    // of that value leads to build() through bindRefresh.
    connect(autoRow_, &QAbstractButton::clicked, this, [this] {
        detach(assets_.setRoutingMode(config::AUTO), QStringLiteral("AssetsController.routing"));
    });
    connect(globalRow_, &QAbstractButton::clicked, this, [this] {
        detach(assets_.setRoutingMode(config::FULL), QStringLiteral("AssetsController.routing"));
    });
    // Starts closed, matching the initial false of routingPanelExpanded_. The height limit does
    // the hiding, so the body stays in the layout and can be slid open.
    routingBody_->setMaximumHeight(0);
    routingAnimation_ = new QPropertyAnimation(routingBody_, "maximumHeight", this);
    routingAnimation_->setDuration(200);
    column->addWidget(routingBody_);
    return panel;
}

// Opens or closes the body by animating its height limit. The flag flips at once, so the arrow
// shows the target state while the body is still moving.
void SystemView::toggleRoutingPanel() {
    routingPanelExpanded_ = !routingPanelExpanded_;
    routingAnimation_->stop();
    // Starting from the present limit lets a second tap in mid-movement turn the body round where
    // it is, instead of jumping to fully open or closed first.
    routingAnimation_->setStartValue(routingBody_->maximumHeight());
    // The size hint comes from the body's layout and is not cut by the limit of 0, so it gives the
    // full height even while closed. It is measured at each opening, with the fonts and texts of
    // that moment.
    routingAnimation_->setEndValue(routingPanelExpanded_ ? routingBody_->sizeHint().height() : 0);
    routingAnimation_->start();
    build();
}

// Runs the check for one permission with a report for each of three outcomes: denied, permanently
// denied and granted. Any kind other than "Location" is handled as the photo permission.
void SystemView::permissionChanged(const QString& kind) {
    // The switch's new value does not count: the flow of the permission decides.
    if (kind == QLatin1String("Location")) {
        detach(permissionHelper_.check(
                   {PermissionHelper::location}, kind,
                   report(QStringLiteral("sys_location_denied"),
                          QStringLiteral("Location Permission denied")),
                   report(QStringLiteral("sys_location_permanentlydenied"),
                          QStringLiteral("Location Permission isPermanentlyDenied")),
                   report(QStringLiteral("sys_location_granted"),
                          QStringLiteral("Location Permission granted"))),
               QStringLiteral("PermissionHelper.check"));
    } else {
        detach(permissionHelper_.check({PermissionHelper::photos}, kind,
                                       report(QStringLiteral("sys_photo_denied"),
                                              QStringLiteral("Photo Permission Denied")),
                                       report(QStringLiteral("sys_photo_permanentlydenied"),
                                              QStringLiteral("Photo Permission PermanentlyDenied")),
                                       report(QStringLiteral("sys_photo_granted"),
                                              QStringLiteral("Photo Permission granted"))),
               QStringLiteral("PermissionHelper.check"));
    }
    build();  // the switch shows the flag, not the tap
}

// Runs the same initialisation as the constructor each time the application becomes active; other
// states, such as inactive or hidden, are ignored.
void SystemView::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        detach(permissionHelper_.init(permissions), QStringLiteral("PermissionHelper.init"));
    }
}

// Writes all texts, colours, fonts and states anew from the current values. It may run any number
// of times, as it creates no widgets and its setChecked() calls reach none of the clicked
// handlers.
void SystemView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    setPalette(p);
    topBar_->set(s.systemPreferences(), colours.text, scaledFont(15, this, true));
    const auto labelOf = [this](const QString& name) {
        return findChild<QLabel*>(name + QStringLiteral("Label"));
    };
    // The first strings must equal the names given to switchRow(). A name without a matching label
    // makes the lookup return null, which the loop would dereference.
    const std::pair<QString, QString> texts[] = {
        {QStringLiteral("runOnBoot"), s.runOnBoot()},
        {QStringLiteral("startOnRun"), s.startOnRun()},
        {QStringLiteral("location"), s.locationPermission()},
        {QStringLiteral("photo"), s.photoPermission()}};
    for (const auto& [name, text] : texts) {
        QLabel* label = labelOf(name);
        label->setText(text);
        setFontOnce(label, scaledFont(13, this));
        setTextColour(label, colours.text);
    }
    runOnBoot_->setChecked(system_.runOnBoot);
    startOnRun_->setChecked(system_.startOnRun);
    location_->setChecked(permissionHelper_.locationGranted.get());
    photo_->setChecked(permissionHelper_.photosGranted.get());

    // The rule is compared by its localised name, so both sides must come from the same S. When
    // the name equals neither radio label, neither row is marked.
    const QString ruleName = connection_rules::routingRuleName(assets_.routingRule.get(), s);
    routingHeader_->setText(s.routingMode());
    setFontOnce(routingHeader_, scaledFont(13, this));
    setTextColour(routingHeader_, colours.text);
    routingName_->setText(ruleName);
    setFontOnce(routingName_, scaledFont(10, this));
    setTextColour(routingName_, colours.textMuted);
    expand_->setKind(routingPanelExpanded_ ? Glyph::arrowDown : Glyph::arrowRight);
    // A radio is chosen when its label is the current rule's name.
    autoRow_->set(s.routingMode_Auto(), ruleName == s.routingMode_Auto(), colours.text,
                  colours.primary, scaledFont(12, this));
    globalRow_->set(s.routingMode_Global(), ruleName == s.routingMode_Global(), colours.text,
                    colours.primary, scaledFont(12, this));
    autoRow_->setColours(colours.background, QColor());
    globalRow_->setColours(colours.background, QColor());
}
