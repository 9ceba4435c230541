#pragma once

#include "app/pages/controllers/card_requests.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QDialog;
class QWidget;

namespace vuraze::types {
class Notify;
}

// The system's modal cards. Every card is drawn inside the window of its context (of the user
// interface's root when the context is gone), over a veil that covers the whole window, so it
// shows even while the window's content is held back and looks the same with or without a
// compositing manager. The top card of a window keeps the keyboard; Escape closes it where it
// may be closed. Texts and pictures come from the callers. Each operation completes when the
// card it opened has closed, or at once when it opened none; callers as a rule do not wait.
//
// The desktop card and the plain alert share one rule: only one of them can be open at a time,
// and a request made while one is open is dropped with its callbacks, not queued.
class QivDialog {
public:
    // A card of the service is open.
    static bool isDialogShowing;

    // The cards open now (shown and not yet closed), from the bottom to the top.
    static QList<QDialog*> openCards();
    // Whether the opaque body of a card open over `widget` covers all of it, so that nothing of
    // it shows: a widget that changes there need not repaint (closing the card repaints what
    // was beneath). Each card's body declares which of its widgets paint every pixel.
    static bool hidesWholly(const QWidget* widget);
    // Whether cards opened now take the dark theme's colours (the registered SystemController
    // says dark colours are in use).
    static bool darkInUse();

    // The buttons' actions (the card requests of the controllers name the same type).
    using TabletActions = cards::TabletActions;

    // The desktop card: the icon asset (drawn as a vector picture when its name ends in
    // ".svg") in a grey panel on the left; on the right the title, the message (scrolling when
    // long) and, when buttonText is not empty, one filled button; a round close button at the
    // top right. Only its controls close it; Escape does what the close button does.
    static QCoro::Task<> showQivTabletDialog(QWidget* context, QString iconAsset, QString message,
                                             QString buttonText, QString title,
                                             TabletActions actions = {});

    // The plain alert of phone layouts: a white panel the size of the window with the alert
    // picture, the title, the message and one outlined button, which closes the alert and then
    // calls onButton. The button is its only way out: Escape does nothing.
    static QCoro::Task<> showQivDialog(QWidget* context, QString message,
                                       std::function<void()> onButton, QString buttonText,
                                       QString title);

    // A dialog built by the caller, shown modal under the open flag without testing it (so it
    // stacks over a guarded card). With skip, only calls onShown(false). Otherwise calls
    // onShown(true), shows the dialog until it has closed in any way, then calls the most recent
    // shown-callback of its app context with false and clears the open flag. Takes ownership of
    // the dialog.
    static QCoro::Task<> showIndividualityDialog(QWidget* context, bool skip, QDialog* dialog,
                                                 std::function<void(bool)> onShown);

    // The reminder to set a password, a sheet the size of the window: a close mark at the top
    // right, the alert picture, the title, the message and one outlined orange button. Not
    // guarded and not guarding: it neither waits for nor blocks the cards above. The button
    // closes the sheet and then calls onButton; the close mark and Escape close it and then
    // call onClose. Completes when it has closed.
    static QCoro::Task<> showSetPasswordSheet(QWidget* context, QString title, QString message,
                                              QString buttonText, std::function<void()> onButton,
                                              std::function<void()> onClose);

    // A card built by its caller, outside the one-card rule (the open flag is neither tested nor
    // set): drawn inside the window of its context like every card of the service, or as a
    // window of its own where there is none. It closes as a dialog does; the caller hears its
    // end through finished and keeps ownership.
    static void presentCard(QWidget* context, QDialog* card);

    // The notification card: the notification's title and content on the notification picture,
    // one button with buttonText and a round close button below. Not guarded. The button follows
    // an "app:" link to the voucher, subscription, home or account page and closes the card; it
    // does nothing for any other link. The close button, a tap outside or Escape closes it.
    static QCoro::Task<> showQivTabletVoucerDialog(QWidget* context,
                                                   const vuraze::types::Notify& notify,
                                                   QString buttonText);
};
