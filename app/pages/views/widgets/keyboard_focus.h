#pragma once

#include "app/theme/fixed_colours.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;

// Keyboard use of the desktop frame: which controls Tab reaches and in what order, and the mark
// that shows where the keyboard focus is.
namespace keyboard_focus {

// Makes a control a stop of Tab. Only the keyboard moves the focus onto it: a click leaves no
// focus mark behind on a control the user aimed at with the mouse.
void reachable(QWidget* control);

// The stops of Tab inside `root`, in the order of the widget tree: a parent's controls before
// its children's, children in the order they were made (the title bar, the rail, the page, the
// home panel, the collapse tab in the frame). Hidden and disabled controls are left out.
QList<QWidget*> tabChain(const QWidget* root);

// Where the keyboard enters `page` when the page it was in is replaced by this one: the control
// the page named with setEntry (a form whose Tab goes round its inputs only names its first
// input), else the first stop of its chain; nullptr without a stop.
void setEntry(QWidget* page, QWidget* control);
QWidget* entryOf(const QWidget* page);

// Moves the focus to the next (or previous) stop of root's chain after the focused control,
// around the end, and scrolls it into view inside any scroll area. False without a stop.
bool moveFocus(QWidget* root, bool next);

// Scrolls every scroll area between `root` and `control` so that the control is in view.
void scrollIntoView(QWidget* control, const QWidget* root);

// Makes a scroll area a stop of Tab only while it has something to scroll: a text that fits
// would hold a Tab before the controls that follow it (a card's button).
void tabStopWhileScrolling(QAbstractScrollArea* area);

// The Enter and Return keys press the focused button, as Space does.
bool isActivationKey(int key);

// The focus mark of a frame: a ring in the theme's highlight colour (setColour) around the control
// inside the frame that the keyboard has put the focus on. It follows the control when the layout
// or a scroll area moves it, stays within what is visible of the control's parent, and goes at a
// click or when anything but Tab moves the focus. A round control (the property kRound set)
// gets a round ring.
inline constexpr char kRound[] = "roundFocusRing";
// A control that stands on a coloured picture (a banner) gets its ring in the colour drawn on
// such surfaces: the theme's highlight colour would vanish there.
inline constexpr char kOnColourSurface[] = "focusRingOnColourSurface";

// The ring of `control` goes around `box`, an ancestor drawn as a box with corners rounded by
// boxRadius (a text input inside its rounded field), instead of around the control itself.
void ringAround(QWidget* control, QWidget* box, double boxRadius);
// The widget the ring of `control` goes around: its box, or the control itself.
QWidget* ringedWidget(QWidget* control);
// How far the ring stands out from the widget it goes around, on every side.
inline constexpr int kRingGap = 3;

// Whether the focus mark of the frame around `control` is showing on it: the keyboard, not the
// mouse or the program, put the focus there.
bool isMarked(const QWidget* control);

class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* frame);
    ~FocusRing() override;

    // The control the ring is around, or nullptr.
    QWidget* target() const { return target_; }
    // The theme's highlight colour.
    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* control);
    void drop();
    void place();

    QWidget* frame_;
    QPointer<QWidget> target_;
    QColor colour_ = fixed_colours::kFocusBlue;
};

}  // namespace keyboard_focus
