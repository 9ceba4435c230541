/*
 * Answers the controllers' card requests with real widgets. One service object without data of its
 * own sits in the CardService slot after install(), and turns each request into a QivDialog card,
 * an update dialog, a toast or a purchase failure card. Calls that return a task hand back the
 * dialog's own, so the caller awaits the dialog directly.
 */
#include "app/main/ui_services.h"

#include "app/pages/controllers/card_requests.h"
#include "app/pages/views/widgets/already_newest_toast.h"
#include "app/pages/views/widgets/purchase_failure_card.h"
#include "app/shared/dialogs.h"
#include "app/shared/service_slot.h"
#include "app/shared/toasts.h"
#include "app/shared/update_dialog.h"
#include "app/theme/theme_default.h"

#include <algorithm>
#include <chrono>

namespace ui_services {
namespace {

using namespace std::chrono_literals;

// The cards of the dialog service and the widgets the controllers ask for.
class DialogCards : public cards::CardService {
public:
    QCoro::Task<> showTabletCard(QWidget* context, QString iconAsset, QString message,
                                 QString buttonText, QString title,
                                 cards::TabletActions actions) override {
        return QivDialog::showQivTabletDialog(context, std::move(iconAsset), std::move(message),
                                              std::move(buttonText), std::move(title),
                                              std::move(actions));
    }

    // The notification is passed on by reference and not copied here, unlike the button text,
    // which is moved.
    QCoro::Task<> showNotifyCard(QWidget* context, const vuraze::types::Notify& notify,
                                 QString buttonText) override {
        return QivDialog::showQivTabletVoucerDialog(context, notify, std::move(buttonText));
    }

    QCoro::Task<> showSetPasswordSheet(QWidget* context, QString title, QString message,
                                       QString buttonText, std::function<void()> onButton,
                                       std::function<void()> onClose) override {
        return QivDialog::showSetPasswordSheet(context, std::move(title), std::move(message),
                                               std::move(buttonText), std::move(onButton),
                                               std::move(onClose));
    }

    // Reads the same flag that MyApp::exitQuestion tests before it shows its question.
    bool guardedCardOpen() const override { return QivDialog::isDialogShowing; }

    // Adds the layout to the request: a window 1000 px wide gives a card of 1000 / 2 - 5 = 495 px.
    std::shared_ptr<cards::UpdateCard> showUpdateCard(QWidget* context,
                                                      cards::UpdateRequest request) override {
        UpdateWidget::Params params;
        // Fills just the request part of params; the layout fields set below are not part of it.
        static_cast<cards::UpdateRequest&>(params) = std::move(request);
        // Half the window wide, the texts at the window's scale, never smaller than the
        // window's own body text and button labels (the design's sizes read 8 to 10 px in the
        // window's usual heights).
        params.width = theme_default::windowSizeOf(context).width() / 2 - 5;
        const theme_default::TextStyles styles = theme_default::textStyles(context);
        // The larger size wins: if 12 scales to 9 px and the body text is 14 px, the content gets
        // 14.
        params.contentFontSize = std::max(theme_default::screenAwareSize(12, context),
                                          double(styles.bodyMedium.pixelSize()));
        params.buttonFontSize = std::max(theme_default::screenAwareSize(10, context),
                                         double(styles.labelLarge.pixelSize()));
        // The gap follows the window's scale alone, with no lower limit as the fonts have.
        params.contentTopGap = theme_default::screenAwareSize(8, context);
        return UpdateDialog::showUpdate(context, std::move(params));
    }

    // The toast is sized from the overlay's root; with no overlay or no root it falls back to an
    // area of 400 by 300, and it is shown for two seconds.
    void showAlreadyNewest(const QString& text) override {
        toast::ToastOverlay* overlay = toast::ToastOverlay::current();
        const QSize area = overlay != nullptr && overlay->root() != nullptr
                               ? overlay->root()->size()
                               : QSize(400, 300);
        toast::showToastWidget(new AlreadyNewestToast(text, area), 2s);
    }

    void showPurchaseFailure(QWidget* window, bool dark, QObject* receiver,
                             std::function<void(int result)> onFinished) override {
        auto* card = new PurchaseFailureCard(window, dark);
        // open() returns at once, so the card has to outlive this call: it is made on the heap and
        // deletes itself when closed.
        card->setAttribute(Qt::WA_DeleteOnClose);
        // With receiver as the connection's context, Qt drops the callback if receiver is
        // destroyed before the card finishes.
        QObject::connect(card, &QDialog::finished, receiver, std::move(onFinished));
        card->open();
    }

    // Null while no toast overlay stands, so callers have to test the result.
    QWidget* uiRoot() const override {
        toast::ToastOverlay* overlay = toast::ToastOverlay::current();
        return overlay != nullptr ? overlay->root() : nullptr;
    }
};

}  // namespace

void install() {
    // Static, because the slot keeps a bare pointer: the object outlasts this call, and every
    // later call, in whichever context, stores the same address.
    static DialogCards service;
    ServiceSlot<cards::CardService>::set(&service);
}

}  // namespace ui_services
