#include "app/shared/dialogs.h"

#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/screen_adapter.h"
#include "app/theme/theme_default.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include "vuraze/types/notify.pb.h"

#include <coroutine>
#include <memory>

bool QivDialog::isDialogShowing = false;
std::function<void(bool)> QivDialog::individualityCallback;

namespace {

using theme_default::toPixels;

// Runs a caller's action; whatever it throws is printed and goes no further than this handler.
void runAction(const std::function<void()>& action, const QString& what) {
    if (!action) {
        return;
    }
    try {
        action();
    } catch (...) {
        detach_detail::reportEscaped(what, std::current_exception());
    }
}

bool darkInUse() {
    if (!AppContext::exists()) {
        return false;
    }
    auto* system = AppContext::current().registry().tryFind<SystemController>();
    return system != nullptr && system->isDark.get();
}

// Completes once the dialog has finished or is gone. The wait ends a turn of the event loop
// later, so the card that emitted the signal is never deleted under its own handler.
class DialogFinished {
public:
    explicit DialogFinished(QDialog* dialog) : dialog_(dialog) {}
    bool await_ready() const noexcept { return dialog_.isNull() || !dialog_->isVisible(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [waiting, resumed] {
            if (*resumed) {
                return;
            }
            *resumed = true;
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
        };
        QObject::connect(dialog_, &QDialog::finished, resume);
        QObject::connect(dialog_, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QDialog> dialog_;
};

// A picture from the packaged assets, fitted inside the widget with its aspect ratio kept: a
// vector picture when the name contains ".svg", else a raster image.
class AssetPicture : public QWidget {
public:
    AssetPicture(const QString& asset, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("icon"));
        const QString file = misc::assetPath(asset);
        const bool vector = asset.contains(QStringLiteral(".svg"));
        setProperty("vector", vector);
        if (vector) {
            svg_ = std::make_unique<QSvgRenderer>(file);
        } else {
            image_ = QImage(file);
        }
    }
    bool isVector() const { return svg_ != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        if (svg_ && svg_->isValid()) {
            svg_->render(&painter, fitted(QSizeF(svg_->defaultSize())));
        } else if (!image_.isNull()) {
            painter.drawImage(fitted(QSizeF(image_.size())), image_);
        }
    }

private:
    QRectF fitted(const QSizeF& natural) const {
        if (natural.isEmpty()) {
            return rect();
        }
        const QSizeF size = natural.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }

    std::unique_ptr<QSvgRenderer> svg_;
    QImage image_;
};

// A panel drawn with a packaged picture over it, with rounded corners: the picture keeps its
// proportions, fills the panel's width or height and is cut at the bottom or the sides (the
// canvas colour shows where the picture is missing or transparent).
class PicturePanel : public QFrame {
public:
    PicturePanel(const QString& asset, double radius, QWidget* parent)
        : QFrame(parent), image_(misc::assetPath(asset)), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.setClipPath(clip);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        if (!image_.isNull()) {
            const QSizeF size =
                QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, 0), size), image_);
        }
        QFrame::paintEvent(event);
    }

private:
    QImage image_;
    double radius_;
};

// The window of one card: frameless and transparent, laid over the window of its context with a
// veil, the content centred on it. A dismissible card also closes on a tap on the veil or on
// Escape; any other card closes only through its own controls.
class ModalCard : public QDialog {
public:
    ModalCard(QWidget* context, bool dismissible, const QString& name)
        : QDialog(context != nullptr ? context->window() : nullptr,
                  Qt::Dialog | Qt::FramelessWindowHint),
          context_(context),
          dismissible_(dismissible),
          dark_(darkInUse()) {
        setObjectName(name);
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowModality(Qt::ApplicationModal);
        // Content inside the card scales with the main window, not with the card's window.
        setProperty(theme_default::kWindowSizeProperty, theme_default::windowSizeOf(context));
        const theme_default::Theme theme =
            dark_ ? theme_default::darkTheme(context) : theme_default::lightTheme(context);
        colors_ = theme.colors;
        theme.applyTo(this);
        setStyleSheet(
            styleSheet() +
            QStringLiteral("QLabel { color: %1; }").arg(theme_default::cssColor(colors_.text)));
    }

    const theme_default::ThemeColors& colors() const { return colors_; }
    QWidget* context() const { return context_; }

    void setContent(QWidget* content, const QSize& size) {
        content_ = content;
        content_->setParent(this);
        content_->setFixedSize(size);
    }

    void showOverContext() {
        const QWidget* window = context_ ? context_->window() : nullptr;
        if (window != nullptr && window->isVisible()) {
            covering_ = true;
            setGeometry(window->geometry());
        } else {
            // No visible window to lay the card over: the card alone, centred on the screen.
            covering_ = false;
            const QSize size = content_ ? content_->size() + QSize(48, 48) : QSize(400, 300);
            QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 0, 0);
            setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
        }
        show();
        activateWindow();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        if (content_) {
            content_->move((width() - content_->width()) / 2, (height() - content_->height()) / 2);
        }
    }

    void paintEvent(QPaintEvent*) override {
        if (!covering_) {
            return;
        }
        // The main window's frame has rounded corners; the veil follows them.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath veil;
        veil.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(veil, colors_.barrier);
    }

    void mousePressEvent(QMouseEvent* event) override {
        const bool outside =
            !content_ || !content_->geometry().contains(event->position().toPoint());
        if (dismissible_ && outside) {
            reject();
            return;
        }
        QDialog::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && !dismissible_) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (!dismissible_) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    QPointer<QWidget> context_;
    QPointer<QWidget> content_;
    bool dismissible_;
    bool dark_;
    bool covering_ = false;
    theme_default::ThemeColors colors_;
};

QPushButton* roundCloseButton(ModalCard* card, int diameter, QWidget* parent) {
    auto* close = new QPushButton(QStringLiteral("✕"), parent);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setFixedSize(diameter, diameter);
    const auto& c = card->colors();
    close->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
            "font-size: %4px; } QPushButton:hover { background: %5; }")
            .arg(theme_default::cssColor(c.secondary), theme_default::cssColor(c.textMuted))
            .arg(diameter / 2)
            .arg(std::max(8, diameter / 2))
            .arg(theme_default::cssColor(c.divider)));
    return close;
}

QLabel* textLabel(const QString& text, const QFont& font, Qt::Alignment alignment,
                  const QString& name, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

// A message that scrolls when it is taller than the space it has.
QScrollArea* scrollingText(QLabel* label, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("messageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(label);
    return scroll;
}

ModalCard* buildTabletCard(QWidget* context, const QString& iconAsset, const QString& message,
                           const QString& buttonText, const QString& title,
                           const QivDialog::TabletActions& actions) {
    auto* card = new ModalCard(context, false, QStringLiteral("qivTabletDialog"));
    const theme_default::TextStyles text = theme_default::textStyles(context);
    const auto& c = card->colors();
    const QSize size(toPixels(theme_default::screenAwareWidth(400, context)),
                     toPixels(theme_default::screenAwareSize(257, context)));
    const int radius = toPixels(theme_default::screenAwareWidth(12, context));
    const int pad = toPixels(theme_default::screenAwareWidth(16, context));

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("qivTabletCard"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#qivTabletCard { background: %1; border-radius: %2px; }"
                       "QFrame#iconPanel { background: %3; border-top-left-radius: %2px;"
                       " border-bottom-left-radius: %2px; }")
            .arg(theme_default::cssColor(c.canvas))
            .arg(radius)
            .arg(theme_default::cssColor(c.secondary)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* panel = new QFrame(frame);
    panel->setObjectName(QStringLiteral("iconPanel"));
    panel->setFixedWidth(size.width() * 2 / 5);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(pad, pad, pad, pad);
    panelLayout->addWidget(new AssetPicture(iconAsset, panel));
    row->addWidget(panel);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(pad, pad + pad / 2, pad, pad);
    right->setSpacing(pad / 2);
    right->addWidget(textLabel(title, text.titleMedium, Qt::AlignHCenter | Qt::AlignTop,
                               QStringLiteral("title"), frame));
    auto* body = textLabel(message, text.bodyMedium, Qt::AlignHCenter | Qt::AlignTop,
                           QStringLiteral("message"), frame);
    right->addWidget(scrollingText(body, frame), 1);
    if (!buttonText.isEmpty()) {
        auto* button = new QPushButton(buttonText, frame);
        button->setObjectName(QStringLiteral("positiveButton"));
        button->setProperty("variant", QStringLiteral("filled"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(text.labelLarge);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(button);
        buttons->addStretch();
        right->addLayout(buttons);
        // Closes first, then acts: the action may open what comes next.
        QObject::connect(button, &QPushButton::clicked, card,
                         [card, onPositive = actions.onPositiveButtonPressed] {
                             card->hide();
                             runAction(onPositive, QStringLiteral("dialog button"));
                             card->done(QDialog::Accepted);
                         });
    }
    row->addLayout(right, 1);

    auto* close =
        roundCloseButton(card, toPixels(theme_default::screenAwareWidth(26, context)), frame);
    close->move(size.width() - close->width() - pad / 2, pad / 2);
    close->raise();
    QObject::connect(close, &QPushButton::clicked, card,
                     [card, onClose = actions.onClosebuttonPressed] {
                         runAction(onClose, QStringLiteral("dialog close button"));
                         card->done(QDialog::Rejected);
                     });

    card->setContent(frame, size);
    return card;
}

ModalCard* buildAlert(QWidget* context, const QString& message,
                      const std::function<void()>& onButton, const QString& buttonText,
                      const QString& title) {
    auto* card = new ModalCard(context, false, QStringLiteral("qivDialog"));
    const theme_default::TextStyles text = theme_default::textStyles(context);
    const QSizeF window = theme_default::windowSizeOf(context);
    const int margin = toPixels(theme_default::screenAwareWidth(24, context));

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("qivAlert"));
    panel->setStyleSheet(QStringLiteral("QFrame#qivAlert { background: white; }"
                                        "QFrame#qivAlert QLabel { color: %1; }")
                             .arg(theme_default::cssColor(theme_default::lightColors().text)));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(margin, margin * 2, margin, margin);
    column->setSpacing(margin / 2);
    auto* picture = new AssetPicture(QStringLiteral("assets/icon-alert.webp"), panel);
    picture->setFixedHeight(toPixels(theme_default::screenAwareSize(96, context)));
    column->addWidget(picture);
    column->addWidget(textLabel(title, text.titleLarge, Qt::AlignLeft | Qt::AlignTop,
                                QStringLiteral("title"), panel));
    column->addWidget(textLabel(message, text.bodyLarge, Qt::AlignLeft | Qt::AlignTop,
                                QStringLiteral("message"), panel));
    column->addStretch(1);
    const int buttonHeight = toPixels(theme_default::screenAwareSize(40, context));
    auto* button = new QPushButton(buttonText, panel);
    button->setObjectName(QStringLiteral("alertButton"));
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(std::max(1, static_cast<int>(window.width()) - 2 * margin), buttonHeight);
    button->setStyleSheet(
        QStringLiteral("QPushButton#alertButton { border-radius: %1px; }").arg(buttonHeight / 2));
    column->addWidget(button, 0, Qt::AlignHCenter);
    QObject::connect(button, &QPushButton::clicked, card, [card, onButton] {
        card->hide();
        runAction(onButton, QStringLiteral("alert button"));
        card->done(QDialog::Accepted);
    });
    card->setContent(panel, window.toSize());
    return card;
}

// Where a notification's "app:" link leads; the switch is started, not awaited.
void followNotifyLink(const QString& url, QWidget* context) {
    auto& widgets = controller<WidgetController>();
    if (url.endsWith(QStringLiteral("/voucher"))) {
        widgets.goToVoucherPage(context, BottomNavIndex::home);
    } else if (url.endsWith(QStringLiteral("/vip"))) {
        widgets.goToVIPPage(context);
    } else if (url.endsWith(QStringLiteral("/home"))) {
        detach(widgets.goToHomePage(context), QStringLiteral("goToHomePage"));
    } else if (url.endsWith(QStringLiteral("/account_settings"))) {
        widgets.goToUserPage(context);
    }
}

ModalCard* buildVoucherCard(QWidget* context, const QString& title, const QString& content,
                            const QString& url, const QString& buttonText) {
    auto* card = new ModalCard(context, true, QStringLiteral("qivVoucherDialog"));
    const ScreenAdapter adapter = ScreenAdapter::of(context);
    const QSize panelSize(toPixels(adapter.width(338)), toPixels(adapter.height(355)));
    const int closeSize = toPixels(adapter.radius(36));
    const int gap = toPixels(adapter.height(16));
    const int pad = toPixels(adapter.width(28));
    // Vertical insets follow the panel's height: taken from the width scale, they filled the
    // whole panel in a wide window and squeezed the button to nothing.
    const int padY = toPixels(adapter.height(28));
    const theme_default::TextStyles text = theme_default::textStyles(context);

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("qivVoucherCard"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    auto* panel = new PicturePanel(QStringLiteral("assets/message_action_dialog.webp"),
                                   adapter.radius(16), holder);
    panel->setFixedSize(panelSize);
    auto* inside = new QVBoxLayout(panel);
    inside->setContentsMargins(pad, padY * 2, pad, padY);
    inside->setSpacing(padY / 2);
    inside->addWidget(
        textLabel(title, text.titleLarge, Qt::AlignCenter, QStringLiteral("title"), panel));
    auto* body = textLabel(content, text.bodyMedium, Qt::AlignHCenter | Qt::AlignTop,
                           QStringLiteral("message"), panel);
    inside->addWidget(scrollingText(body, panel), 1);
    auto* button = new QPushButton(buttonText, panel);
    button->setObjectName(QStringLiteral("goButton"));
    button->setProperty("variant", QStringLiteral("filled"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(text.labelLarge);
    inside->addWidget(button, 0, Qt::AlignHCenter);
    column->addWidget(panel, 0, Qt::AlignHCenter);

    auto* close = roundCloseButton(card, closeSize, holder);
    column->addWidget(close, 0, Qt::AlignHCenter);

    QPointer<QWidget> where(context);
    QObject::connect(button, &QPushButton::clicked, card, [card, url, where] {
        // Anything but an in-app link leaves the card open.
        if (!url.startsWith(QStringLiteral("app:"))) {
            return;
        }
        runAction([&] { followNotifyLink(url, where.data()); },
                  QStringLiteral("notification button"));
        card->done(QDialog::Accepted);
    });
    QObject::connect(close, &QPushButton::clicked, card, [card] { card->done(QDialog::Rejected); });

    card->setContent(holder, QSize(panelSize.width(), panelSize.height() + gap + closeSize));
    return card;
}

// Shows the card and waits until it has closed; the card is gone afterwards.
QCoro::Task<> runCard(ModalCard* card) {
    QPointer<ModalCard> alive(card);
    card->showOverContext();
    co_await DialogFinished(card);
    if (alive) {
        alive->deleteLater();
    }
}

}  // namespace

QCoro::Task<> QivDialog::showQivTabletDialog(QWidget* context, QString iconAsset, QString message,
                                             QString buttonText, QString title,
                                             TabletActions actions) {
    if (isDialogShowing) {
        co_return;
    }
    isDialogShowing = true;
    co_await runCard(buildTabletCard(context, iconAsset, message, buttonText, title, actions));
    isDialogShowing = false;
}

QCoro::Task<> QivDialog::showQivDialog(QWidget* context, QString message,
                                       std::function<void()> onButton, QString buttonText,
                                       QString title) {
    if (isDialogShowing) {
        co_return;
    }
    isDialogShowing = true;
    co_await runCard(buildAlert(context, message, onButton, buttonText, title));
    isDialogShowing = false;
}

QCoro::Task<> QivDialog::showIndividualityDialog(QWidget* context, bool skip, QDialog* dialog,
                                                 std::function<void(bool)> onShown) {
    individualityCallback = onShown;
    if (skip || dialog == nullptr) {
        delete dialog;
        if (onShown) {
            onShown(false);
        }
        co_return;
    }
    if (onShown) {
        onShown(true);
    }
    isDialogShowing = true;
    QPointer<QDialog> alive(dialog);
    if (context != nullptr && dialog->parentWidget() == nullptr) {
        dialog->setParent(context->window(), dialog->windowFlags());
    }
    if (!dialog->property(theme_default::kWindowSizeProperty).isValid()) {
        dialog->setProperty(theme_default::kWindowSizeProperty,
                            theme_default::windowSizeOf(context));
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    co_await DialogFinished(dialog);
    // The callback stored last: another call may have replaced this one's meanwhile.
    if (auto callback = individualityCallback) {
        callback(false);
    }
    isDialogShowing = false;
    if (alive) {
        alive->deleteLater();
    }
}

QCoro::Task<> QivDialog::showQivTabletVoucerDialog(QWidget* context,
                                                   const vuraze::types::Notify& notify,
                                                   QString buttonText) {
    co_await runCard(buildVoucherCard(context, QString::fromStdString(notify.title()),
                                      QString::fromStdString(notify.content()),
                                      QString::fromStdString(notify.url()), buttonText));
}
