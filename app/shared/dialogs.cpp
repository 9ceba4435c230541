#include "app/shared/dialogs.h"

#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/views/widgets/cross_button.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/misc.h"
#include "app/shared/picture_file.h"
#include "app/shared/plain_label.h"
#include "app/shared/toasts.h"
#include "app/theme/screen_adapter.h"
#include "app/theme/theme_default.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "vuraze/types/notify.pb.h"

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <memory>

bool QivDialog::isDialogShowing = false;

namespace {

// The shown-callback of the last showIndividualityDialog call, one per app context.
struct IndividualityCallback {
    std::function<void(bool)> last;
};

// The current context's; a call without a context keeps its own.
std::shared_ptr<IndividualityCallback> individualityCallback() {
    return AppContext::exists() ? AppContext::current().sharedState<IndividualityCallback>()
                                : std::make_shared<IndividualityCallback>();
}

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

// Completes once the dialog has finished or is gone. The wait ends a turn of the event loop
// later, so the card that emitted the signal is never deleted under its own handler.
class DialogFinished {
public:
    explicit DialogFinished(QDialog* dialog) : dialog_(dialog) {}
    // Hidden, not merely invisible: a card stays open in a window that is hidden meanwhile.
    bool await_ready() const noexcept { return dialog_.isNull() || dialog_->isHidden(); }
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

// The card's picture from the packaged assets, fitted inside its box; "vector" tells whether it is
// drawn from an SVG.
connection_widgets::Picture* assetPicture(const QString& asset, QWidget* parent) {
    auto* picture = new connection_widgets::Picture(parent);
    picture->setObjectName(QStringLiteral("icon"));
    picture->setAsset(asset);
    picture->setProperty("vector", picture->isVector());
    return picture;
}

// Declares that `body` paints every pixel of its rectangle but its rounded corners (of this
// radius): whatever lies wholly beneath the rest is hidden while the card is open.
constexpr const char* kSolidRadius = "cardSolidRadius";
void markSolid(QWidget* body, double radius) {
    body->setProperty(kSolidRadius, radius);
}

// A panel drawn with a packaged picture over it, with rounded corners: the picture keeps its
// proportions, fills the panel's width or height and is cut at the bottom or the sides (the
// canvas colour shows where the picture is missing or transparent).
class PicturePanel : public QFrame {
public:
    PicturePanel(const QString& asset, double radius, QWidget* parent)
        : QFrame(parent), image_(picture_file::read(misc::assetPath(asset))), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // Drawn once per size and colour: whatever changes beneath the card repaints it, and
        // scaling the picture costs far more than copying it.
        const qreal ratio = devicePixelRatioF();
        const QColor base = palette().color(QPalette::Base);
        if (drawn_.size() != (QSizeF(size()) * ratio).toSize() || drawnBase_ != base) {
            drawn_ = QPixmap((QSizeF(size()) * ratio).toSize());
            drawn_.setDevicePixelRatio(ratio);
            drawn_.fill(Qt::transparent);
            drawnBase_ = base;
            QPainter painter(&drawn_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), radius_, radius_);
            painter.setClipPath(clip);
            painter.fillRect(rect(), base);
            if (!image_.isNull()) {
                const QSizeF picture =
                    QSizeF(image_.size())
                        .scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
                painter.drawImage(QRectF(QPointF((width() - picture.width()) / 2, 0), picture),
                                  image_);
            }
        }
        {
            QPainter painter(this);
            painter.drawPixmap(0, 0, drawn_);
        }
        QFrame::paintEvent(event);
    }

private:
    QImage image_;
    double radius_;
    QPixmap drawn_;
    QColor drawnBase_;
};

// The cards standing open, from the bottom to the top.
QList<QPointer<QDialog>>& openCardList() {
    static QList<QPointer<QDialog>> cards;
    return cards;
}

// The window a card of this context is drawn in: the context's own window, else the window of
// the user interface's root (a context that is gone), else none.
QWidget* hostWindowOf(QWidget* context) {
    if (context != nullptr) {
        return context->window();
    }
    if (auto* overlay = toast::ToastOverlay::current()) {
        return overlay->root()->window();
    }
    return nullptr;
}

// Notes whether the mouse was pressed on the widgets inside `area` while it watches.
class MousePressWatch : public QObject {
public:
    explicit MousePressWatch(QWidget* area) : QObject(area), area_(area) {}
    ~MousePressWatch() override { stop(); }
    void start() {
        pressed_ = false;
        qApp->installEventFilter(this);
    }
    void stop() { qApp->removeEventFilter(this); }
    bool pressed() const { return pressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            (watched == area_ || area_->isAncestorOf(static_cast<QWidget*>(watched)))) {
            pressed_ = true;
        }
        return false;
    }

private:
    QWidget* area_;
    bool pressed_ = false;
};

// One open card inside its window: a child that covers the whole window and draws the veil,
// with the card over all of it. Drawn in the window's own surface, the veil and the card look
// the same with or without a compositing manager (a translucent window of their own turned
// black without one). While it is the top card of its window, the keyboard stays in it: Tab
// goes round its controls, and focus that lands elsewhere in the window comes back.
class CardOverlay : public QWidget {
public:
    CardOverlay(QWidget* host, QDialog* card)
        : QWidget(host), host_(host), card_(card), hostObject_(host), cardObject_(card) {
        setObjectName(QStringLiteral("cardOverlay"));
        setFocusPolicy(Qt::StrongFocus);
        const theme_default::Theme theme = QivDialog::darkInUse() ? theme_default::darkTheme(host)
                                                                  : theme_default::lightTheme(host);
        veil_ = theme.colors.barrier;
        // Content built by a caller takes the theme's colours from here.
        theme.applyTo(this);
        // The control Tab reaches wears the frame's own focus ring, in the card's theme.
        focusRing_ = new keyboard_focus::FocusRing(this);
        focusRing_->setColour(theme.colors.primary);
        mouseWatch_ = new MousePressWatch(this);
        card->setParent(this, Qt::Widget);
        // Placed by the overlay: a dialog that was never moved would centre itself over its
        // parent's window at its first show, as a window does.
        card->setGeometry(QRect(QPoint(0, 0), host->size()));
        setGeometry(host->rect());
        hide();
        host->installEventFilter(this);
        card->installEventFilter(this);
        connect(card, &QObject::destroyed, this, &QObject::deleteLater);
        focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                              [this](QWidget*, QWidget* now) { keepFocus(now); });
    }
    // The overlay's widgets give up the focus while QWidget's destructor runs, after this
    // class's part is gone: the watch ends first.
    ~CardOverlay() override { disconnect(focusWatch_); }

    QDialog* card() const { return card_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == hostObject_ && event->type() == QEvent::Resize) {
            setGeometry(host_->rect());
        } else if (watched == cardObject_ && event->type() == QEvent::ShowToParent) {
            opened();  // also in a window that is hidden now: the card waits there
        } else if (watched == cardObject_ && event->type() == QEvent::HideToParent) {
            closed();
        }
        return false;
    }

    void resizeEvent(QResizeEvent*) override {
        if (card_) {
            card_->setGeometry(rect());
        }
    }

    void paintEvent(QPaintEvent* event) override {
        // The main window's frame has rounded corners; the veil follows them. Only the parts
        // that touch a corner need the rounded outline: the rest (most repaints, which come
        // from the page beneath) is a plain fill of the rectangles to repaint.
        constexpr int kRadius = 10;
        QPainter painter(this);
        const QRect r = rect();
        const QRect corners[] = {
            QRect(r.topLeft(), QSize(kRadius, kRadius)),
            QRect(QPoint(r.right() - kRadius + 1, r.top()), QSize(kRadius, kRadius)),
            QRect(QPoint(r.left(), r.bottom() - kRadius + 1), QSize(kRadius, kRadius)),
            QRect(QPoint(r.right() - kRadius + 1, r.bottom() - kRadius + 1),
                  QSize(kRadius, kRadius)),
        };
        QPainterPath veil;
        for (const QRect& part : event->region()) {
            const bool nearCorner = std::any_of(std::begin(corners), std::end(corners),
                                                [&](const QRect& c) { return c.intersects(part); });
            if (!nearCorner) {
                painter.fillRect(part, veil_);
                continue;
            }
            if (veil.isEmpty()) {
                veil.addRoundedRect(QRectF(r), kRadius, kRadius);
            }
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(part);
            painter.fillPath(veil, veil_);
            painter.restore();
        }
    }

    // Keys that reach the overlay itself (it holds the focus while the card has no control that
    // took it) are the card's: Escape closes it where it may be closed.
    void keyPressEvent(QKeyEvent* event) override {
        // A key the card leaves comes back here on its way up; the window beneath gets none.
        if (card_ && !forwarding_) {
            forwarding_ = true;
            QCoreApplication::sendEvent(card_, event);
            forwarding_ = false;
        }
        event->accept();
    }

    bool focusNextPrevChild(bool next) override {
        QList<QWidget*> chain;
        for (QWidget* w = nextInFocusChain(); w != this && w != nullptr;
             w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus) != 0) {
                chain.append(w);
            }
        }
        if (chain.isEmpty()) {
            return true;
        }
        const qsizetype at = chain.indexOf(QApplication::focusWidget());
        qsizetype to = next ? at + 1 : at - 1;
        if (at < 0) {
            to = next ? 0 : chain.size() - 1;
        }
        to = (to + chain.size()) % chain.size();
        chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    bool isTop() const {
        for (qsizetype i = openCardList().size() - 1; i >= 0; --i) {
            QDialog* card = openCardList()[i];
            if (card != nullptr && card->parentWidget() != nullptr &&
                card->parentWidget()->parentWidget() == host_) {
                return card == card_;
            }
        }
        return false;
    }

    void opened() {
        QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr && focused->window() == host_ &&
            dynamic_cast<CardOverlay*>(focused) == nullptr) {
            previousFocus_ = focused;
            previousMarked_ = keyboard_focus::isMarked(focused);
        }
        mouseWatch_->start();
        openCardList().removeAll(card_);
        openCardList().append(card_);
        show();
        raise();
        takeFocus();
    }

    void closed() {
        mouseWatch_->stop();
        hide();
        openCardList().removeAll(card_);
        openCardList().removeAll(nullptr);
        // The card beneath (if any) gets the keyboard back, else whoever had it before.
        for (qsizetype i = openCardList().size() - 1; i >= 0; --i) {
            QDialog* below = openCardList()[i];
            if (below != nullptr && below->parentWidget() != nullptr &&
                below->parentWidget()->parentWidget() == host_) {
                below->parentWidget()->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (previousFocus_ && previousFocus_->isVisible()) {
            // A card answered from the keyboard gives the keyboard its mark back where it was:
            // what the answer opens next (a page that replaces this one) goes on from there.
            const bool marked = previousMarked_ && !mouseWatch_->pressed();
            previousFocus_->setFocus(marked ? Qt::TabFocusReason : Qt::OtherFocusReason);
        }
    }

    void takeFocus() {
        QWidget* inside = card_ ? card_->focusWidget() : nullptr;
        if (inside != nullptr && isAncestorOf(inside) && inside->isVisible()) {
            inside->setFocus(Qt::OtherFocusReason);
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }

    void keepFocus(QWidget* now) {
        if (now == nullptr || now == this || isAncestorOf(now) || !isVisible() ||
            now->window() != host_ || !isTop()) {
            return;
        }
        // After the handler that moved it (the window gives its view the focus on activation).
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isTop()) {
                takeFocus();
            }
        });
    }

    QPointer<QWidget> host_;
    QPointer<QDialog> card_;
    // The two watched objects, for comparison only: an object being destroyed still sends
    // events (its children leave it) after it has stopped being a QWidget or a QDialog, so
    // the typed pointers above must not be read then.
    const QObject* hostObject_;
    const QObject* cardObject_;
    QMetaObject::Connection focusWatch_;
    QPointer<QWidget> previousFocus_;
    bool previousMarked_ = false;
    MousePressWatch* mouseWatch_ = nullptr;
    keyboard_focus::FocusRing* focusRing_ = nullptr;
    QColor veil_;
    bool forwarding_ = false;
};

// Puts a card on screen: inside the window of its context, or, with no window to draw it in, as
// a window of its own, centred on the screen.
void present(QWidget* context, QDialog* card, const QSize& standaloneSize) {
    if (QWidget* host = hostWindowOf(context)) {
        new CardOverlay(host, card);
        card->show();
        return;
    }
    card->setParent(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    card->setWindowModality(Qt::ApplicationModal);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    card->setGeometry(
        QRect(area.center() - QPoint(standaloneSize.width() / 2, standaloneSize.height() / 2),
              standaloneSize));
    openCardList().append(card);
    QObject::connect(card, &QDialog::finished, [card] { openCardList().removeAll(card); });
    card->show();
    card->activateWindow();
}

// One card of the service around its content, centred on it. A dismissible card also closes
// on a tap on the veil; Escape does what the card's own close control does, or nothing where
// it has none; any other card closes only through its own controls.
class ModalCard : public QDialog {
public:
    ModalCard(QWidget* context, bool dismissible, const QString& name)
        : context_(context), dismissible_(dismissible), dark_(QivDialog::darkInUse()) {
        setObjectName(name);
        // Content inside the card scales with the main window, not with the card.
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

    // What Escape does: the card's own close control.
    void setOnEscape(std::function<void()> onEscape) { onEscape_ = std::move(onEscape); }

    void open() {
        const QSize alone = content_ ? content_->size() + QSize(48, 48) : QSize(400, 300);
        present(context_, this, alone);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        if (content_) {
            content_->move((width() - content_->width()) / 2, (height() - content_->height()) / 2);
        }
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
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            if (onEscape_) {
                onEscape_();
            } else if (dismissible_) {
                reject();
            }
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
    std::function<void()> onEscape_;
    theme_default::ThemeColors colors_;
};

QPushButton* roundCloseButton(ModalCard* card, int diameter, QWidget* parent) {
    auto* close = new connection_widgets::CrossButton(parent);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setFixedSize(diameter, diameter);
    close->setProperty(keyboard_focus::kRound, true);
    const auto& c = card->colors();
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; } "
                       "QPushButton:hover { background: %3; }")
            .arg(theme_default::cssColor(c.secondary))
            .arg(diameter / 2)
            .arg(theme_default::cssColor(c.divider)));
    close->setCrossColours(c.textMuted);
    return close;
}

// The labels of a panel that is light in both themes (white, or light artwork) take the light
// theme's text colour: the dark theme's would be light on light.
QString labelsOnLightPanel(const QString& panelName) {
    return QStringLiteral("QFrame#%1 QLabel { color: %2; }")
        .arg(panelName, theme_default::cssColor(theme_default::lightColors().text));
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
    keyboard_focus::tabStopWhileScrolling(scroll);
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
    markSolid(frame, radius);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* panel = new QFrame(frame);
    panel->setObjectName(QStringLiteral("iconPanel"));
    panel->setFixedWidth(size.width() * 2 / 5);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(pad, pad, pad, pad);
    panelLayout->addWidget(assetPicture(iconAsset, panel));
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
        button->setDefault(true);  // Return and Enter confirm
        button->setProperty(
            "variant", actions.destructive ? QStringLiteral("danger") : QStringLiteral("filled"));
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
    card->setOnEscape([close] { close->click(); });

    card->setContent(frame, size);
    return card;
}

// The column of a panel the size of the window: the alert picture, the title and the message
// from the top, left-aligned; what follows goes to the bottom.
QVBoxLayout* alertColumn(QWidget* context, QFrame* panel, int margin, const QString& title,
                         const QString& message) {
    const theme_default::TextStyles text = theme_default::textStyles(context);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(margin, margin * 2, margin, margin);
    column->setSpacing(margin / 2);
    auto* picture = assetPicture(QStringLiteral("assets/icon-alert.webp"), panel);
    picture->setFixedHeight(toPixels(theme_default::screenAwareSize(96, context)));
    column->addWidget(picture);
    column->addWidget(textLabel(title, text.titleLarge, Qt::AlignLeft | Qt::AlignTop,
                                QStringLiteral("title"), panel));
    column->addWidget(textLabel(message, text.bodyLarge, Qt::AlignLeft | Qt::AlignTop,
                                QStringLiteral("message"), panel));
    column->addStretch(1);
    return column;
}

ModalCard* buildAlert(QWidget* context, const QString& message,
                      const std::function<void()>& onButton, const QString& buttonText,
                      const QString& title) {
    auto* card = new ModalCard(context, false, QStringLiteral("qivDialog"));
    const QSizeF window = theme_default::windowSizeOf(context);
    const int margin = toPixels(theme_default::screenAwareWidth(24, context));

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("qivAlert"));
    panel->setStyleSheet(QStringLiteral("QFrame#qivAlert { background: white; }") +
                         labelsOnLightPanel(panel->objectName()));
    auto* column = alertColumn(context, panel, margin, title, message);
    const int buttonHeight = toPixels(theme_default::screenAwareSize(40, context));
    auto* button = new QPushButton(buttonText, panel);
    button->setObjectName(QStringLiteral("alertButton"));
    button->setDefault(true);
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

ModalCard* buildSetPasswordSheet(QWidget* context, const QString& title, const QString& message,
                                 const QString& buttonText, const std::function<void()>& onButton,
                                 const std::function<void()>& onClose) {
    auto* card = new ModalCard(context, false, QStringLiteral("setPasswordSheet"));
    const theme_default::TextStyles text = theme_default::textStyles(context);
    const auto& c = card->colors();
    const QSizeF window = theme_default::windowSizeOf(context);
    const int margin = toPixels(theme_default::screenAwareWidth(24, context));
    const QColor orange(0xFF, 0x8A, 0x00);

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("setPasswordPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#setPasswordPanel { background: %1; }")
                             .arg(theme_default::cssColor(c.canvas)));
    auto* column = alertColumn(context, panel, margin, title, message);
    // As high as the form buttons of the desktop (36 design units).
    const int buttonHeight = toPixels(theme_default::screenAwareSize(36, context));
    auto* button = new QPushButton(buttonText, panel);
    button->setObjectName(QStringLiteral("settingsButton"));
    button->setDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(text.labelLarge);
    button->setFixedSize(std::max(1, static_cast<int>(window.width()) - 2 * margin), buttonHeight);
    button->setStyleSheet(
        QStringLiteral("QPushButton#settingsButton { background: transparent; color: %1;"
                       " border: 1px solid %1; border-radius: %2px; }")
            .arg(theme_default::cssColor(orange))
            .arg(buttonHeight / 2));
    column->addWidget(button, 0, Qt::AlignHCenter);
    QObject::connect(button, &QPushButton::clicked, card, [card, onButton] {
        card->hide();
        runAction(onButton, QStringLiteral("set password button"));
        card->done(QDialog::Accepted);
    });

    auto* close =
        roundCloseButton(card, toPixels(theme_default::screenAwareWidth(26, context)), panel);
    close->move(static_cast<int>(window.width()) - close->width() - margin / 2, margin / 2);
    close->raise();
    QObject::connect(close, &QPushButton::clicked, card, [card, onClose] {
        card->hide();
        runAction(onClose, QStringLiteral("set password close button"));
        card->done(QDialog::Rejected);
    });
    card->setOnEscape([close] { close->click(); });
    button->setFocus();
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
    panel->setObjectName(QStringLiteral("qivVoucherPanel"));
    // The artwork is light in either theme.
    panel->setStyleSheet(labelsOnLightPanel(panel->objectName()));
    panel->setFixedSize(panelSize);
    markSolid(panel, adapter.radius(16));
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
    button->setDefault(true);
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
    card->open();
    co_await DialogFinished(card);
    if (alive) {
        alive->deleteLater();
    }
}

}  // namespace

bool QivDialog::darkInUse() {
    if (!AppContext::exists()) {
        return false;
    }
    auto* system = AppContext::current().registry().tryFind<SystemController>();
    return system != nullptr && system->isDark.get();
}

bool QivDialog::hidesWholly(const QWidget* widget) {
    if (widget == nullptr || !widget->isVisible()) {
        return false;
    }
    const QWidget* window = widget->window();
    // The widget's branch among the window's children: a card's overlay above it paints later.
    const QWidget* branch = widget;
    while (branch->parentWidget() != nullptr && branch->parentWidget() != window) {
        branch = branch->parentWidget();
    }
    const QObjectList& layers = window->children();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QPointer<QDialog>& card : openCardList()) {
        auto* overlay = card ? dynamic_cast<CardOverlay*>(card->parentWidget()) : nullptr;
        if (overlay == nullptr || overlay->parentWidget() != window || !card->isVisible() ||
            overlay->isAncestorOf(widget) || overlay->graphicsEffect() != nullptr ||
            card->graphicsEffect() != nullptr ||
            layers.indexOf(overlay) < layers.indexOf(const_cast<QWidget*>(branch))) {
            continue;
        }
        for (const QWidget* body : card->findChildren<QWidget*>()) {
            const QVariant radius = body->property(kSolidRadius);
            if (!radius.isValid() || !body->isVisible()) {
                continue;
            }
            bool effect = false;
            for (const QWidget* w = body; w != card; w = w->parentWidget()) {
                effect = effect || w->graphicsEffect() != nullptr;
            }
            // The body without its corners: a band across its whole width, one down its whole
            // height.
            const int r = int(std::ceil(radius.toDouble()));
            const QRect box(body->mapTo(window, QPoint(0, 0)), body->size());
            if (!effect && (box.adjusted(r, 0, -r, 0).contains(area) ||
                            box.adjusted(0, r, 0, -r).contains(area))) {
                return true;
            }
        }
    }
    return false;
}

QList<QDialog*> QivDialog::openCards() {
    QList<QDialog*> out;
    for (const QPointer<QDialog>& card : openCardList()) {
        if (card != nullptr && !card->isHidden()) {
            out.append(card);
        }
    }
    return out;
}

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
    const std::shared_ptr<IndividualityCallback> stored = individualityCallback();
    stored->last = onShown;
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
    presentCard(context, dialog);
    co_await DialogFinished(dialog);
    // The callback stored last: another call may have replaced this one's meanwhile.
    if (auto callback = stored->last) {
        callback(false);
    }
    isDialogShowing = false;
    if (alive) {
        alive->deleteLater();
    }
}

QCoro::Task<> QivDialog::showSetPasswordSheet(QWidget* context, QString title, QString message,
                                              QString buttonText, std::function<void()> onButton,
                                              std::function<void()> onClose) {
    co_await runCard(buildSetPasswordSheet(context, title, message, buttonText, onButton, onClose));
}

void QivDialog::presentCard(QWidget* context, QDialog* card) {
    if (!card->property(theme_default::kWindowSizeProperty).isValid()) {
        card->setProperty(theme_default::kWindowSizeProperty, theme_default::windowSizeOf(context));
    }
    present(context, card, card->sizeHint().expandedTo(QSize(200, 150)));
}

QCoro::Task<> QivDialog::showQivTabletVoucerDialog(QWidget* context,
                                                   const vuraze::types::Notify& notify,
                                                   QString buttonText) {
    co_await runCard(buildVoucherCard(context, QString::fromStdString(notify.title()),
                                      QString::fromStdString(notify.content()),
                                      QString::fromStdString(notify.url()), buttonText));
}
