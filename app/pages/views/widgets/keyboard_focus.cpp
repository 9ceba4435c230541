#include "app/pages/views/widgets/keyboard_focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace keyboard_focus {

namespace {

void collect(const QWidget* parent, QList<QWidget*>& out) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr || w->isWindow() || w->isHidden()) {
            continue;  // a hidden widget hides its whole subtree
        }
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) {
            out << w;
        }
        collect(w, out);
    }
}

// The part of `widget` left visible by its ancestors up to `frame`, in frame coordinates.
QRect visiblePart(const QWidget* widget, const QWidget* frame) {
    if (widget == frame) {
        return frame->rect();  // its own ancestors lie outside the frame
    }
    QRect visible(widget->mapTo(frame, QPoint()), widget->size());
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != frame;
         p = p->parentWidget()) {
        visible &= QRect(p->mapTo(frame, QPoint()), p->size());
    }
    return visible & frame->rect();
}

}  // namespace

void reachable(QWidget* control) {
    control->setFocusPolicy(Qt::TabFocus);
}

QList<QWidget*> tabChain(const QWidget* root) {
    QList<QWidget*> out;
    collect(root, out);
    return out;
}

namespace {
constexpr char kEntry[] = "keyboardEntry";
}  // namespace

void setEntry(QWidget* page, QWidget* control) {
    page->setProperty(kEntry, QVariant::fromValue(static_cast<QObject*>(control)));
}

QWidget* entryOf(const QWidget* page) {
    const QList<QWidget*> chain = tabChain(page);
    auto* named = qobject_cast<QWidget*>(page->property(kEntry).value<QObject*>());
    return named != nullptr && chain.contains(named) ? named : chain.value(0, nullptr);
}

bool moveFocus(QWidget* root, bool next) {
    const QList<QWidget*> chain = tabChain(root);
    if (chain.isEmpty()) {
        return false;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0) {
        to = next ? 0 : chain.size() - 1;
    } else {
        to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    }
    QWidget* target = chain[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollIntoView(target, root);
    return true;
}

void scrollIntoView(QWidget* control, const QWidget* root) {
    for (QWidget* p = control->parentWidget(); p != nullptr && p != root; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(control);
        }
    }
}

namespace {
constexpr char kRingBox[] = "focusRingBox";
constexpr char kRingBoxRadius[] = "focusRingBoxRadius";
}  // namespace

void ringAround(QWidget* control, QWidget* box, double boxRadius) {
    control->setProperty(kRingBox, QVariant::fromValue(static_cast<QObject*>(box)));
    control->setProperty(kRingBoxRadius, boxRadius);
}

QWidget* ringedWidget(QWidget* control) {
    auto* box = qobject_cast<QWidget*>(control->property(kRingBox).value<QObject*>());
    return box != nullptr && box->isAncestorOf(control) ? box : control;
}

bool isMarked(const QWidget* control) {
    for (const QWidget* p = control != nullptr ? control->parentWidget() : nullptr; p != nullptr;
         p = p->parentWidget()) {
        if (const auto* ring = p->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly)) {
            return ring->target() == control && ring->isVisible();
        }
    }
    return false;
}

void tabStopWhileScrolling(QAbstractScrollArea* area) {
    area->setFocusPolicy(Qt::NoFocus);
    QObject::connect(
        area->verticalScrollBar(), &QScrollBar::rangeChanged, area,
        [area](int, int max) { area->setFocusPolicy(max > 0 ? Qt::StrongFocus : Qt::NoFocus); });
}

bool isActivationKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

FocusRing::FocusRing(QWidget* frame) : QWidget(frame), frame_(frame) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Focus changes and moves of the control's ancestors reach the ring wherever they happen.
    qApp->installEventFilter(this);
}

FocusRing::~FocusRing() {
    qApp->removeEventFilter(this);
}

void FocusRing::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void FocusRing::follow(QWidget* control) {
    target_ = control;
    place();
}

void FocusRing::drop() {
    target_ = nullptr;
    hide();
}

void FocusRing::place() {
    if (!target_ || !target_->isVisible() || !frame_->isAncestorOf(target_)) {
        hide();
        return;
    }
    const QWidget* ringed = ringedWidget(target_);
    if (!frame_->isAncestorOf(ringed)) {
        // The box a control names may hold this frame (a card's ring over a page's field): the
        // mark stays on what lies inside the frame, the only part it can place.
        ringed = target_;
    }
    const QRect around = QRect(ringed->mapTo(frame_, QPoint()), ringed->size())
                             .adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap);
    // Within what is visible of the parent, and the ring's width beyond it where the
    // grandparent still shows it: a parent no larger than its control (a text input's row) must
    // not cut the ring off.
    const QWidget* parent = ringed->parentWidget();
    QRect visible = visiblePart(parent != nullptr ? parent : ringed, frame_);
    if (parent != nullptr && parent != frame_ && parent->parentWidget() != nullptr) {
        visible = visible.adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap) &
                  visiblePart(parent->parentWidget(), frame_);
    }
    const QRect shown = around & visible;
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setGeometry(shown);
    show();
    raise();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: {
            auto* w = qobject_cast<QWidget*>(watched);
            // A dialog that shows sends its default button a focus-in of its own, though the
            // focus stays where it was: only the control that really has the focus is marked.
            if (w == nullptr || !frame_->isAncestorOf(w) || QApplication::focusWidget() != w) {
                break;
            }
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason) {
                follow(w);
            } else if (reason == Qt::ActiveWindowFocusReason && w == target_) {
                place();  // the window is back: so is the mark
            } else {
                drop();
            }
            break;
        }
        case QEvent::FocusOut:
            if (watched == target_) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
                    hide();  // kept for the window's return
                } else {
                    drop();
                }
            }
            break;
        case QEvent::MouseButtonPress:
            // The mouse took over: the mark goes (the focus stays where it was for the next Tab).
            if (target_ && watched->isWidgetType() &&
                frame_->isAncestorOf(static_cast<QWidget*>(watched))) {
                drop();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (target_ && watched != this && watched->isWidgetType() &&
                (watched == target_ || static_cast<QWidget*>(watched)->isAncestorOf(target_))) {
                place();
            }
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool onColour = target_ && target_->property(kOnColourSurface).toBool();
    p.setPen(QPen(onColour ? fixed_colours::kOnColour : colour_, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (target_ && target_->property(kRound).toBool()) {
        const double side = std::min(box.width(), box.height());
        p.drawEllipse(QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
        return;
    }
    // Around a rounded box the ring follows its corners, 2 px out (the middle of the pen).
    const QVariant boxRadius = target_ ? target_->property(kRingBoxRadius) : QVariant();
    const double radius = boxRadius.isValid() && ringedWidget(target_) != target_
                              ? boxRadius.toDouble() + kRingGap - 1
                              : std::min(8.0, box.height() / 2);
    p.drawRoundedRect(box, radius, radius);
}

}  // namespace keyboard_focus
