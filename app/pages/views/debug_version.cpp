/*
 * Shows diagnostic texts of the application and lets a tester choose the request mode. The
 * constructor creates the rows and check boxes, then starts loadPrefs() and build(), whose queries
 * run side by side and fill in their parts as the answers come. rows_ and modeBoxes_ are addressed
 * by position, so the order in which they are filled matters. The mode list stays hidden until the
 * preferences are read; after that selectMode() keeps the boxes and the stored mode in step.
 */
#include "app/pages/views/debug_version.h"

#include "app/pages/controllers/assets_controller.h"
#include "app/pages/controllers/develop_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("debugDivider"));
    return line;
}

// Values can be long, so the text wraps, and it can be marked with the mouse to copy it.
QLabel* textRow(QWidget* parent, const QString& name) {
    auto* label = new PlainLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// The position of a label is the mode's number: it is compared with request_model() and passed to
// setDevModelV2(). "DNS" at position 2 stands for mode 2, so reordering the list would change the
// meaning of stored values.
const QStringList& DebugVersionView::requestModeLabels() {
    static const QStringList labels{QStringLiteral("All"), QStringLiteral("Node"),
                                    QStringLiteral("DNS"), QStringLiteral("Backup"),
                                    QStringLiteral("SSS"), QStringLiteral("API")};
    return labels;
}

DebugVersionView::DebugVersionView(QWidget* parent)
    : QWidget(parent),
      develop_(controller<DevelopController>()),
      assets_(controller<AssetsController>()),
      system_(controller<SystemController>()) {
    setObjectName(QStringLiteral("DebugVersionView"));
    // The colours are read once, here; build() does not touch them, so the page keeps the theme it
    // was opened with.
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    // The selectors rely on the object names set in this file. The title is a QLabel too, but its
    // selector by name is the more specific one, so it gets 15px instead of 12px.
    setStyleSheet(QStringLiteral("#DebugVersionView { background: %1; } QLabel { color: %2; "
                                 "font-size: 12px; } #debugTitle { font-size: 15px; font-weight: "
                                 "600; } #debugDivider { color: %3; }")
                      .arg(c.background.name(), c.text.name(), c.divider.name()));
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("debugBack"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, [this] {
        // Without a router above this widget the button does nothing.
        if (Router* r = Router::of(this)) {
            r->pop();
        }
    });
    auto* title = new PlainLabel(QStringLiteral("app debug data"), this);
    title->setObjectName(QStringLiteral("debugTitle"));
    top->addWidget(back);
    top->addWidget(title, 1);
    outer->addLayout(top);

    auto* scroll = new QScrollArea(this);
    // Lets the content follow the width of the scroll area, which the wrapping rows need.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    // The order fixes the indices used in build(): 0 is the application info, 4 the preferences, 6
    // the node addresses. A name added in the middle would shift the rows after it.
    const char* names[] = {"appInfoRow", "flavorRow",   "appVersionRow", "appStateRow",
                           "prefsRow",   "snapshotRow", "nodeIpsRow"};
    for (int i = 0; i < 7; ++i) {
        QLabel* row = textRow(content, QString::fromLatin1(names[i]));
        rows_ << row;
        column->addWidget(row);
        column->addWidget(divider(content));
    }
    // A fixed text; build() skips index 1 for this reason.
    rows_[1]->setText(QStringLiteral("FLAVOR: official"));

    auto* captcha = new QPushButton(QStringLiteral("显示验证码"), content);
    captcha->setObjectName(QStringLiteral("captchaButton"));
    connect(captcha, &QPushButton::clicked, this, [this] {
        detach(assets_.setCaptcha(), QStringLiteral("AssetsController.setCaptcha"));
    });
    column->addWidget(captcha);
    column->addWidget(divider(content));
    auto* boom = new QPushButton(QStringLiteral("触发异常"), content);
    boom->setObjectName(QStringLiteral("exceptionButton"));
    // The test exception goes to the guard's console line; it never ends the process.
    connect(boom, &QPushButton::clicked, this, [] {
        runGuarded(QStringLiteral("DebugVersionView"),
                   [] { throw std::runtime_error("debug page test exception"); });
    });
    column->addWidget(boom);
    column->addWidget(divider(content));
    auto* heading = new PlainLabel(QStringLiteral("选择请求方式"), content);
    heading->setObjectName(QStringLiteral("modeHeading"));
    column->addWidget(heading);

    modeList_ = new QWidget(content);
    modeList_->setObjectName(QStringLiteral("requestModeList"));
    auto* modes = new QVBoxLayout(modeList_);
    modes->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < requestModeLabels().size(); ++i) {
        auto* box = new QCheckBox(requestModeLabels().at(i), modeList_);
        box->setObjectName(QStringLiteral("mode_") + requestModeLabels().at(i));
        // Uses clicked, which Qt emits for the user's action but not for setChecked(). With
        // toggled, refreshModes() would call selectMode() again. The index is captured by value
        // because the loop variable ends with the loop.
        connect(box, &QCheckBox::clicked, this, [this, i] { selectMode(i); });
        modeBoxes_ << box;
        modes->addWidget(box);
    }
    // Stays hidden until loadPrefs() has finished, so no choice can be made that the loaded mode
    // would then overwrite.
    modeList_->hide();
    column->addWidget(modeList_);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    detach(loadPrefs(), QStringLiteral("DebugVersionView.loadPrefs"));
    build();
}

// Starts the queries without waiting for any, so a slow answer holds up its own row only and the
// rows may fill in any order.
void DebugVersionView::build() {
    // Each call is made in a statement of its own and handed over as a task: our compiler
    // mishandles the argument temporaries of a call whose result is awaited.
    QCoro::Task<QString> appInfo = develop_.getAppInfo();
    detach(fill(rows_[0], {}, {}, std::move(appInfo)), QStringLiteral("getAppInfo"));
    QCoro::Task<QString> appVersion = develop_.getAppVersion();
    detach(fill(rows_[2], {}, {}, std::move(appVersion)), QStringLiteral("getAppVersion"));
    QCoro::Task<QString> appState = develop_.getAppState();
    detach(fill(rows_[3], {}, {}, std::move(appState)), QStringLiteral("getAppState"));
    QCoro::Task<QString> prefs = develop_.getPrefs();
    detach(fill(rows_[4], QStringLiteral("prefs===="), {}, std::move(prefs)),
           QStringLiteral("getPrefs"));
    QCoro::Task<QString> snapshot = develop_.getSnapshortInfo();
    // The answer is placed between prefix and suffix: 42 gives "snapshort Id:{ 42 }".
    detach(fill(rows_[5], QStringLiteral("snapshort Id:{ "), QStringLiteral(" }"),
                std::move(snapshot)),
           QStringLiteral("getSnapshortInfo"));
    QCoro::Task<QString> nodes = develop_.getDefaultNodeInfo();
    detach(fill(rows_[6], QStringLiteral("Default Node IPs:{ "), QStringLiteral(" }"),
                std::move(nodes)),
           QStringLiteral("getDefaultNodeInfo"));
}

// Prefix, suffix and task are taken by value, so they live in the coroutine until the answer
// comes; references to the caller's temporaries would dangle after the first wait.
QCoro::Task<> DebugVersionView::fill(QLabel* label, QString prefix, QString suffix,
                                     QCoro::Task<QString> answer) {
    // The page may be closed before the answer; the row is then gone and the text is dropped.
    QPointer<QLabel> target(label);
    label->clear();  // until the answer arrives
    const QString text = co_await std::move(answer);
    if (target) {
        target->setText(prefix + text + suffix);
    }
}

// Reads the stored request mode and then reveals the list of modes.
QCoro::Task<> DebugVersionView::loadPrefs() {
    QPointer<DebugVersionView> self(this);
    const auto prefs = co_await develop_.getPrefsObject();
    if (!self) {
        co_return;
    }
    selectedModes_.clear();
    // Without preferences no mode is selected, and the list still appears so that one can be
    // chosen.
    if (prefs) {
        const int mode = prefs->internal().request_model();
        // Keeps out numbers that have no box. With six labels 0 to 5 are accepted; 6 or -1 leaves
        // all boxes unchecked.
        if (mode >= 0 && mode < requestModeLabels().size()) {
            selectedModes_ << mode;
        }
    }
    // Has to be set before refreshModes(), which takes the list's visibility from it.
    prefsLoaded_ = true;
    refreshModes();
}

// Replaces the whole selection, so the boxes act as a single choice. The page shows the new mode
// at once, without waiting for setDevModelV2() to finish.
void DebugVersionView::selectMode(int position) {
    selectedModes_ = {position};
    refreshModes();
    detach(develop_.setDevModelV2(position), QStringLiteral("DevelopController.setDevModelV2"));
}

void DebugVersionView::refreshModes() {
    modeList_->setVisible(prefsLoaded_);
    for (int i = 0; i < modeBoxes_.size(); ++i) {
        // Sets each box from the selection, also the one just clicked: Qt unchecks a selected box
        // on a click, and this checks it again.
        modeBoxes_[i]->setChecked(selectedModes_.contains(i));
    }
}
