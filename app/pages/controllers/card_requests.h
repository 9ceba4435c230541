#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace vuraze::types {
class Notify;
}

// What controllers ask of the user interface beyond a text toast (notice::showToast): the cards
// and the few widgets they cannot build themselves. The user interface implements CardService
// and fills the context's `ServiceSlot<CardService>` with it when it is built
// (ui_services::install); the free functions below forward to it. Without a service a request
// shows nothing and completes at once.
namespace cards {

// The buttons of the desktop card.
struct TabletActions {
    std::function<void()> onPositiveButtonPressed;  // after the card has closed
    std::function<void()> onNegativeButtonPressed;  // accepted, never used
    std::function<void()> onClosebuttonPressed;     // before the card closes
    // The button destroys what it confirms (an account closed, a device unbound): drawn in the
    // danger colour.
    bool destructive = false;
};

// The update card's texts and actions; the user interface sizes it after the window.
struct UpdateRequest {
    QString content;
    std::function<void()> onUpdate;
    bool showBrowserButton = false;
    std::function<void()> onBrowserDownload;
    bool force = false;
    QString updateText;
    QString browserText;
};

// The body of an update card: where a download shows its progress.
class UpdateProgress {
public:
    // Shows the download's progress (0 to 1) in place of the buttons.
    virtual void update(double progress) = 0;

protected:
    ~UpdateProgress() = default;
};

// The handle of one update card: the update check shows and closes it through it, and the
// download reports its progress to it.
class UpdateCard {
public:
    virtual ~UpdateCard() = default;
    // True while the card is on screen.
    virtual bool isShowing() const = 0;
    // Closes the card if it is on screen; answers whether it did.
    virtual QCoro::Task<bool> dismiss() = 0;
    // Forwards a progress value to the body while the card is on screen.
    virtual void update(double progress) = 0;
    // The body, while it exists.
    virtual UpdateProgress* widget() const = 0;
};

class CardService {
public:
    virtual ~CardService() = default;

    // The desktop card (QivDialog::showQivTabletDialog).
    virtual QCoro::Task<> showTabletCard(QWidget* context, QString iconAsset, QString message,
                                         QString buttonText, QString title,
                                         TabletActions actions) = 0;
    // The notification card (QivDialog::showQivTabletVoucerDialog).
    virtual QCoro::Task<> showNotifyCard(QWidget* context, const vuraze::types::Notify& notify,
                                         QString buttonText) = 0;
    // The set-password reminder sheet (QivDialog::showSetPasswordSheet), outside the one-card
    // rule.
    virtual QCoro::Task<> showSetPasswordSheet(QWidget* context, QString title, QString message,
                                               QString buttonText, std::function<void()> onButton,
                                               std::function<void()> onClose) = 0;
    // A card of the service that drops further desktop cards is open (QivDialog::isDialogShowing).
    virtual bool guardedCardOpen() const = 0;
    // The update card over context, shown without waiting.
    virtual std::shared_ptr<UpdateCard> showUpdateCard(QWidget* context, UpdateRequest request) = 0;
    // The "already the newest version" toast with text.
    virtual void showAlreadyNewest(const QString& text) = 0;
    // The purchase failure card in window (dark colours when dark), opened without waiting;
    // onFinished gets its result (QDialog::Accepted or Rejected) while receiver exists.
    virtual void showPurchaseFailure(QWidget* window, bool dark, QObject* receiver,
                                     std::function<void(int result)> onFinished) = 0;
    // The root of the user interface, where cards of a context that is gone are drawn.
    virtual QWidget* uiRoot() const = 0;
};

// The service of the current app context (nullptr: none).
CardService* service();

QCoro::Task<> showTabletCard(QWidget* context, QString iconAsset, QString message,
                             QString buttonText, QString title, TabletActions actions = {});
QCoro::Task<> showNotifyCard(QWidget* context, const vuraze::types::Notify& notify,
                             QString buttonText);
QCoro::Task<> showSetPasswordSheet(QWidget* context, QString title, QString message,
                                   QString buttonText, std::function<void()> onButton,
                                   std::function<void()> onClose);
bool guardedCardOpen();
std::shared_ptr<UpdateCard> showUpdateCard(QWidget* context, UpdateRequest request);
void showAlreadyNewest(const QString& text);
void showPurchaseFailure(QWidget* window, bool dark, QObject* receiver,
                         std::function<void(int result)> onFinished);
QWidget* uiRoot();

}  // namespace cards
