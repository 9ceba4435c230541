/*
 * Keeps short messages floating over a root widget: text near the bottom, custom content in the
 * centre, a notification at the top. The free functions look up the current overlay and call one
 * of its show methods, which stores the toast in a member and ends in place(), where the toast
 * gets its timer, position and stacking. Timeout and replacement both go through dismiss(), and
 * the QPointer members turn null by themselves once a toast is deleted. The overlay filters the
 * root's events to lay toasts out again on a resize and to lift them when a child is added.
 */
#include "app/shared/toasts.h"

#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace toast {
namespace {

// A QPointer, so it reads as null once the overlay has been destroyed along with its root.
QPointer<ToastOverlay>& currentOverlay() {
    static QPointer<ToastOverlay> overlay;
    return overlay;
}

// Hides at once but deletes later, because the call can come from the timeout of a timer that is
// the toast's own child; deleting directly would destroy that timer while it is still emitting.
void dismiss(QWidget* toast) {
    if (toast != nullptr) {
        toast->hide();
        toast->deleteLater();
    }
}

}  // namespace

ToastOverlay::ToastOverlay(QWidget* root) : QObject(root), root_(root) {
    setObjectName(QStringLiteral("toastOverlay"));
    root->installEventFilter(this);
}

ToastOverlay* ToastOverlay::install(QWidget* root) {
    if (root == nullptr) {
        return nullptr;
    }
    auto* overlay = root->findChild<ToastOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    if (overlay == nullptr) {
        overlay = new ToastOverlay(root);
    }
    currentOverlay() = overlay;
    overlay->sink_ = ServiceSlot<notice::Sink>::Installed(overlay);
    return overlay;
}

ToastOverlay* ToastOverlay::current() {
    return currentOverlay();
}

// As current(): the notices of an overlay that is gone fall through, never to an older one (its
// sink_ empties the slot it filled).
ToastOverlay::~ToastOverlay() = default;

void ToastOverlay::showNotice(const QString& text, std::chrono::milliseconds duration) {
    showText(text, duration);
}

// Goes through the namespace function, so the box lands on the current overlay.
void ToastOverlay::showDiagnostic(const QString& data, const QString& name) {
    showLongToast(data, name);
}

// Entries of deleted toasts stay in the list as nulls until the next showWidget, so they are
// skipped here.
QList<QWidget*> ToastOverlay::customToasts() const {
    QList<QWidget*> out;
    for (const auto& toast : custom_) {
        if (toast) {
            out.append(toast);
        }
    }
    return out;
}

QWidget* ToastOverlay::showText(const QString& text, std::chrono::milliseconds duration) {
    dismiss(text_);
    // The overlay's own style follows the theme installed on the root.
    const bool dark = root_->palette().color(QPalette::Window).lightness() < 128;
    const theme_default::ThemeColors& colors = theme_default::colors(dark);
    auto* label = new PlainLabel(text, root_);
    label->setObjectName(QStringLiteral("textToast"));
    label->setTextFormat(Qt::PlainText);  // toasts carry service texts: never markup
    // Clicks pass through to the page underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    QFont font = theme_default::baseFont();
    font.setPixelSize(theme_default::toPixels(theme_default::textAwareSize(14, root_)));
    // Font and style are both set before the size hint is read for the wrapping decision, since
    // each changes the label's width.
    label->setFont(font);
    // The two-string arg fills %1 and %2 together; each later call fills the lowest number left,
    // so their order must stay radius, vertical padding, horizontal padding.
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; "
                       "padding: %4px %5px; }")
            .arg(theme_default::cssColor(colors.toastBackground),
                 theme_default::cssColor(colors.toastText))
            .arg(theme_default::toPixels(theme_default::screenAwareWidth(8, root_)))
            .arg(theme_default::toPixels(theme_default::screenAwareSize(8, root_)))
            .arg(theme_default::toPixels(theme_default::screenAwareWidth(16, root_))));
    // One line while it fits; wrapped only when it would not.
    label->setWordWrap(label->sizeHint().width() > maxToastWidth());
    // Stored before place(), because layoutToasts positions only what the members hold.
    text_ = label;
    return place(label, duration);
}

QWidget* ToastOverlay::showWidget(QWidget* content, std::chrono::milliseconds duration) {
    if (content == nullptr) {
        return nullptr;
    }
    // Reparenting hides a widget, even one already visible; place() shows it again.
    content->setParent(root_);
    custom_.removeAll(nullptr);
    custom_.append(content);
    return place(content, duration);
}

QWidget* ToastOverlay::showNotification(QWidget* content, std::chrono::milliseconds duration) {
    if (content == nullptr) {
        return nullptr;
    }
    dismiss(notification_);
    content->setParent(root_);
    notification_ = content;
    return place(content, duration);
}

// The timer is a child of the toast, so a toast replaced early takes its timer with it. Layout
// comes before show() so that the toast first appears in its final position.
QWidget* ToastOverlay::place(QWidget* toast, std::chrono::milliseconds duration) {
    auto* timer = new QTimer(toast);
    timer->setObjectName(QStringLiteral("toastTimer"));
    timer->setSingleShot(true);
    timer->setInterval(duration);
    connect(timer, &QTimer::timeout, toast, [toast] { dismiss(toast); });
    timer->start();
    layoutToasts();
    toast->show();
    toast->raise();
    return toast;
}

// With a margin of 24 pixels a root 400 wide allows 352; a root 40 wide would give -8, which is
// raised to 1.
int ToastOverlay::maxToastWidth() const {
    const int margin = theme_default::toPixels(theme_default::screenAwareWidth(24, root_));
    return std::max(1, root_->width() - 2 * margin);
}

void ToastOverlay::layoutToasts() {
    const QSize area = root_->size();
    const int maxWidth = maxToastWidth();
    // Caps the width first and then asks for the height at that width, so wrapped text gets the
    // extra lines it needs.
    auto fit = [&](QWidget* toast) {
        QSize hint = toast->sizeHint();
        const int width = std::min(hint.width(), maxWidth);
        const int height =
            toast->hasHeightForWidth() ? toast->heightForWidth(width) : hint.height();
        return QSize(width, height);
    };
    if (text_) {
        const QSize size = fit(text_);
        // Centred, a little above the bottom edge.
        const int bottom =
            area.height() - theme_default::toPixels(theme_default::screenAwareSize(72, root_));
        // On a low root the toast stops at the top edge: height 100, offset 72 and a toast 40 high
        // give 28 - 40 = -12, so y becomes 0.
        text_->setGeometry((area.width() - size.width()) / 2, std::max(0, bottom - size.height()),
                           size.width(), size.height());
    }
    for (const auto& toast : custom_) {
        if (toast) {
            const QSize size = fit(toast);
            toast->setGeometry((area.width() - size.width()) / 2,
                               (area.height() - size.height()) / 2, size.width(), size.height());
        }
    }
    if (notification_) {
        const QSize size = fit(notification_);
        notification_->setGeometry(
            (area.width() - size.width()) / 2,
            theme_default::toPixels(theme_default::screenAwareSize(16, root_)), size.width(),
            size.height());
    }
}

// The order sets the stacking: custom toasts lowest with the newest above the older, then the
// text, then the notification on top.
void ToastOverlay::raiseToasts() {
    for (const auto& toast : custom_) {
        if (toast) {
            toast->raise();
        }
    }
    if (text_) {
        text_->raise();
    }
    if (notification_) {
        notification_->raise();
    }
}

// A new toast also triggers ChildAdded, but before it is stored in a member, which is why place()
// raises it itself. The event is passed on, so the root still handles it.
bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_) {
        if (event->type() == QEvent::Resize) {
            layoutToasts();
        } else if (event->type() == QEvent::ChildAdded) {
            // A page added to the root later would otherwise cover the toasts.
            raiseToasts();
        }
    }
    return QObject::eventFilter(watched, event);
}

QWidget* showToast(const QString& text, std::chrono::milliseconds duration) {
    ToastOverlay* overlay = ToastOverlay::current();
    return overlay != nullptr ? overlay->showText(text, duration) : nullptr;
}

namespace {
// Hands caller-built content to the current overlay; without one the content is discarded.
QWidget* throughCurrent(QWidget* content, std::chrono::milliseconds duration,
                        QWidget* (ToastOverlay::*show)(QWidget*, std::chrono::milliseconds)) {
    ToastOverlay* overlay = ToastOverlay::current();
    if (overlay == nullptr) {
        // Content is given away even when nothing is shown, so a caller must not use it after a
        // nullptr answer.
        delete content;
        return nullptr;
    }
    return (overlay->*show)(content, duration);
}
}  // namespace

QWidget* showToastWidget(QWidget* content, std::chrono::milliseconds duration) {
    return throughCurrent(content, duration, &ToastOverlay::showWidget);
}

QWidget* showNotification(QWidget* content, std::chrono::milliseconds duration) {
    return throughCurrent(content, duration, &ToastOverlay::showNotification);
}

// The box starts without a parent; showNotification either hands it to the root or deletes it.
QWidget* showLongToast(const QString& data, const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("longToast"));
    box->setFixedWidth(400);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* label = new PlainLabel(
        QStringLiteral("接口名称:") + name + QStringLiteral("\n 返回数据: ") + data, box);
    // Wrapping makes the box's height depend on its width, which layoutToasts then asks for; the
    // text has 400 - 12 - 12 = 376 pixels per line.
    label->setWordWrap(true);
    QFont font = theme_default::baseFont();
    font.setPixelSize(12);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    // A plain child widget paints no background of its own, so the page would show through the
    // text.
    box->setAutoFillBackground(true);
    return showNotification(box, std::chrono::seconds(8));
}

}  // namespace toast
