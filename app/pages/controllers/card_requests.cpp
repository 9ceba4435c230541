/*
 * Passes requests for cards and toasts on to the CardService in the context's slot. The slot is
 * read on every call, so a service installed later is picked up without any registration here.
 * Without one, tasks complete at once, queries answer false or null, and the remaining requests do
 * nothing.
 */
#include "app/pages/controllers/card_requests.h"

#include "app/shared/service_slot.h"

#include "vuraze/types/notify.pb.h"

namespace cards {

CardService* service() {
    return ServiceSlot<CardService>::get();
}

QCoro::Task<> showTabletCard(QWidget* context, QString iconAsset, QString message,
                             QString buttonText, QString title, TabletActions actions) {
    if (CardService* current = service()) {
        return current->showTabletCard(context, std::move(iconAsset), std::move(message),
                                       std::move(buttonText), std::move(title), std::move(actions));
    }
    // The caller needs a real task to await, so an empty coroutine supplies one that has already
    // finished. The lambda captures nothing, so its frame refers to nothing that dies with the
    // lambda.
    return []() -> QCoro::Task<> { co_return; }();
}

QCoro::Task<> showNotifyCard(QWidget* context, const vuraze::types::Notify& notify,
                             QString buttonText) {
    if (CardService* current = service()) {
        return current->showNotifyCard(context, notify, std::move(buttonText));
    }
    return []() -> QCoro::Task<> { co_return; }();
}

QCoro::Task<> showSetPasswordSheet(QWidget* context, QString title, QString message,
                                   QString buttonText, std::function<void()> onButton,
                                   std::function<void()> onClose) {
    if (CardService* current = service()) {
        return current->showSetPasswordSheet(context, std::move(title), std::move(message),
                                             std::move(buttonText), std::move(onButton),
                                             std::move(onClose));
    }
    return []() -> QCoro::Task<> { co_return; }();
}

bool guardedCardOpen() {
    CardService* current = service();
    return current != nullptr && current->guardedCardOpen();
}

// The result is null without a service, so callers must test it before using the card.
std::shared_ptr<UpdateCard> showUpdateCard(QWidget* context, UpdateRequest request) {
    CardService* current = service();
    return current != nullptr ? current->showUpdateCard(context, std::move(request)) : nullptr;
}

void showAlreadyNewest(const QString& text) {
    if (CardService* current = service()) {
        current->showAlreadyNewest(text);
    }
}

// Without a service onFinished is never called, so a caller must not rely on it to continue.
void showPurchaseFailure(QWidget* window, bool dark, QObject* receiver,
                         std::function<void(int result)> onFinished) {
    if (CardService* current = service()) {
        current->showPurchaseFailure(window, dark, receiver, std::move(onFinished));
    }
}

QWidget* uiRoot() {
    CardService* current = service();
    return current != nullptr ? current->uiRoot() : nullptr;
}

}  // namespace cards
