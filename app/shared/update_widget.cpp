#include "app/shared/update_widget.h"

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/shared/dialogs.h"
#include "app/shared/number_progress.h"
#include "app/shared/pixel_font.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGoldenRatio = 0.618;

// The space kept free above and below the dialog in the window.
constexpr int kWindowMargin = 24;

// The header picture, `width` wide and as high as its proportions ask (half as high when it is
// missing), scaled to cover its box.
connection_widgets::Picture* headerPicture(int width, QWidget* parent) {
    auto* picture = new connection_widgets::Picture(parent);
    picture->setObjectName(QStringLiteral("updateHeader"));
    picture->setAsset(QStringLiteral("assets/update_bg_app_top.webp"));
    picture->setCover(true);
    const QSize natural = picture->naturalSize();
    const double ratio =
        natural.isEmpty() ? 0.5 : double(natural.height()) / std::max(1, natural.width());
    picture->setFixedSize(width, std::max(1, int(std::lround(width * ratio))));
    return picture;
}

// The white panel: square upper corners, lower corners rounded by 8.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const double radius = 8;
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - radius);
        path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
        path.lineTo(r.left() + radius, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
        path.closeSubpath();
        painter.fillPath(path, fixed_colours::kPanelWhite);
    }
};

// A label that reports a press: the message closes the dialog as the close button does.
class PressableLabel : public PlainLabel {
public:
    PressableLabel(const QString& text, std::function<void()> onPress, QWidget* parent)
        : PlainLabel(text, parent), onPress_(std::move(onPress)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        PlainLabel::mouseReleaseEvent(event);
        if (onPress_) {
            onPress_();
        }
    }

private:
    std::function<void()> onPress_;
};

// The close button, 30 by 30: a round mark in the theme's colours (its text colour on its
// surface colour), readable on the veil in either theme.
class CloseButton : public QPushButton {
public:
    explicit CloseButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("updateClose"));
        setFixedSize(30, 30);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("close"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme_default::ThemeColors& colours = theme_default::colors(QivDialog::darkInUse());
        painter.setPen(QPen(colours.text, 1.5));
        painter.setBrush(colours.canvas);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(colours.text, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(10, 10), QPointF(20, 20));
        painter.drawLine(QPointF(20, 10), QPointF(10, 20));
    }
};

}  // namespace

UpdateWidget::UpdateWidget(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("updateWidget"));
    const QSizeF window = theme_default::windowSizeOf(parent);
    const double fitWidth = kGoldenRatio * std::min(window.width(), window.height());
    const int width = std::max(1, int(std::lround(params_.width > 0 ? params_.width : fitWidth)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    QWidget* header = headerPicture(width, this);
    column->addWidget(header, 0, Qt::AlignHCenter);

    auto* panel = new Panel(this);
    panel->setObjectName(QStringLiteral("updatePanel"));
    panel->setFixedWidth(width);
    auto* panelOuter = new QVBoxLayout(panel);
    panelOuter->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel);
    scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("updateScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    keyboard_focus::tabStopWhileScrolling(scroll);  // the first Tab reaches the button
    auto* inner = new QWidget(scroll);
    panelLayout_ = new QVBoxLayout(inner);
    panelLayout_->setContentsMargins(16, 8, 16, 8);
    panelLayout_->setSpacing(8);
    panelLayout_->addSpacing(int(std::lround(params_.contentTopGap)));
    auto* message = new PressableLabel(
        params_.content, [this] { emit closeRequested(); }, inner);
    message->setObjectName(QStringLiteral("updateMessage"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setFont(pixelFont(params_.contentFontSize));
    message->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme_default::cssColor(fixed_colours::kPanelText)));
    panelLayout_->addWidget(message);
    scroll->setWidget(inner);
    panelOuter->addWidget(scroll);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    panelWidth_ = width;
    // The panel scrolls only what does not fit in the window: the header, the close mark and a
    // margin take the rest.
    const int closeParts = params_.force ? 0 : 50 + 30;
    maxPanelHeight_ =
        std::max(60, int(window.height()) - header->height() - closeParts - 2 * kWindowMargin);

    if (!params_.force) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("updateCloseLine"));
        line->setFixedSize(2, 50);  // 1.5 wide, drawn on whole pixels
        line->setAutoFillBackground(true);
        // In the close mark's surface colour.
        line->setStyleSheet(QStringLiteral("background: %1;")
                                .arg(theme_default::cssColor(
                                    theme_default::colors(QivDialog::darkInUse()).canvas)));
        column->addWidget(line, 0, Qt::AlignHCenter);
        auto* close = new CloseButton(this);
        connect(close, &QPushButton::clicked, this, &UpdateWidget::closeRequested);
        column->addWidget(close, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    rebuildActions();
}

void UpdateWidget::update(double progress) {
    // Shown in its card, even while the main window that holds the card is hidden.
    if (!isVisibleTo(window())) {
        return;
    }
    progress_ = progress;
    rebuildActions();
}

QPushButton* UpdateWidget::actionButton(const QString& text, const QString& name,
                                        const QString& colours,
                                        const std::function<void()>& action) {
    auto* button = new QPushButton(text, actions_);
    button->setObjectName(name);
    button->setFont(pixelFont(params_.buttonFontSize, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { %1 border: none; border-radius: 5px; "
                                         "padding: 6px; }")
                              .arg(colours));
    connect(button, &QPushButton::clicked, this, [action] {
        if (action) {
            action();
        }
    });
    return button;
}

void UpdateWidget::rebuildActions() {
    if (actions_ != nullptr) {
        // Once the bar is there it only moves on: the buttons never come back.
        if (auto* bar = actions_->findChild<NumberProgress*>(); bar != nullptr && progress_ >= 0) {
            bar->setValue(progress_);
            return;
        }
        actions_->hide();
        actions_->deleteLater();
    }
    const theme_default::ThemeColors& colours = theme_default::colors(QivDialog::darkInUse());
    actions_ = new QWidget(panelLayout_->parentWidget());
    auto* layout = new QVBoxLayout(actions_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (progress_ < 0) {
        // The primary colour darkened until its white label reads at more than 4.5:1 (on the
        // primary colour itself it reads at 3:1, too little for a label this size).
        QPushButton* confirm =
            actionButton(params_.updateText, QStringLiteral("updateButton"),
                         QStringLiteral("background: %1; color: %2;")
                             .arg(theme_default::cssColor(colours.primary.darker(130)),
                                  theme_default::cssColor(colours.onPrimary)),
                         params_.onUpdate);
        confirm->setDefault(true);  // Return and Enter confirm the update
        layout->addWidget(confirm);
        QWidget* last = confirm;
        if (params_.showBrowserButton) {
            last = actionButton(
                params_.browserText, QStringLiteral("browserButton"),
                QStringLiteral("color: %1;").arg(theme_default::cssColor(colours.primary)),
                params_.onBrowserDownload);
            layout->addWidget(last);
            QWidget::setTabOrder(confirm, last);
        }
        // Tab reaches the buttons before the close mark below the panel, made earlier.
        if (auto* close = findChild<QPushButton*>(QStringLiteral("updateClose"))) {
            QWidget::setTabOrder(last, close);
        }
    } else {
        layout->addWidget(new NumberProgress(progress_, actions_));
    }
    panelLayout_->addWidget(actions_);
    actions_->show();
    fitPanel();
}

void UpdateWidget::fitPanel() {
    // As high as the message and what follows it at the panel's width (the bar is higher than
    // the buttons it replaces), so no scroll bar comes up while the download runs.
    QLayout* inner = panelLayout_;
    inner->activate();
    const int wanted = inner->hasHeightForWidth() ? inner->totalHeightForWidth(panelWidth_)
                                                  : inner->totalSizeHint().height();
    scroll_->setMinimumHeight(std::min(wanted, maxPanelHeight_));
    // A bar only where the window is too low: Qt hides an "as needed" bar only a turn after its
    // range has gone, and while it shows the narrower text may need it again.
    scroll_->setVerticalScrollBarPolicy(wanted <= maxPanelHeight_ ? Qt::ScrollBarAlwaysOff
                                                                  : Qt::ScrollBarAsNeeded);
}
