#include "app/shared/update_dialog.h"

#include "app/shared/detach.h"
#include "app/shared/dialogs.h"
#include "app/theme/theme_default.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The card of the update dialog around the body; the dialog service draws it inside the main
// window over its veil. Escape does what the body's close mark does, and nothing where it has
// none (a forced update); the window system's close and every other request to go back are
// refused: only the body's own controls and the program close it.
class UpdateDialogWindow : public QDialog {
public:
    explicit UpdateDialogWindow(QWidget* context) {
        setObjectName(QStringLiteral("updateDialog"));
        setProperty(theme_default::kWindowSizeProperty, theme_default::windowSizeOf(context));
    }

    void closeDialog() { QDialog::done(QDialog::Rejected); }
    void setOnEscape(std::function<void()> onEscape) { onEscape_ = std::move(onEscape); }

    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            if (onEscape_) {
                onEscape_();
            }
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    std::function<void()> onEscape_;
};

}  // namespace

std::shared_ptr<UpdateDialog> UpdateDialog::showUpdate(QWidget* context,
                                                       UpdateWidget::Params params) {
    auto dialog = std::make_shared<UpdateDialog>(context, std::move(params));
    detach(dialog->show(), QStringLiteral("UpdateDialog::show"));
    return dialog;
}

UpdateDialog::UpdateDialog(QWidget* context, UpdateWidget::Params params) : context_(context) {
    auto* window = new UpdateDialogWindow(context);
    dialog_ = window;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    widget_ = new UpdateWidget(std::move(params), window);
    // Escape presses the close mark, which a forced update does not have.
    if (auto* close = widget_->findChild<QPushButton*>(QStringLiteral("updateClose"))) {
        window->setOnEscape([close] { close->click(); });
    }
    layout->addWidget(widget_);
    connect(widget_, &UpdateWidget::closeRequested, window, [window] { window->closeDialog(); });
}

QCoro::Task<> UpdateDialog::show() {
    QPointer<UpdateDialog> self(this);
    // Named, not a temporary of the co_await expression: the callback outlives this frame in
    // the dialog service, and temporaries of an awaited expression are not safe to hand over.
    std::function<void(bool)> onShown = [self](bool showing) {
        if (self) {
            self->isShowing_ = showing;
        }
    };
    QCoro::Task<> shown =
        QivDialog::showIndividualityDialog(context_, isShowing_, dialog_, std::move(onShown));
    co_await std::move(shown);
}

QCoro::Task<bool> UpdateDialog::dismiss() {
    if (!isShowing_) {
        co_return false;
    }
    isShowing_ = false;
    if (!dialog_) {
        co_return false;
    }
    static_cast<UpdateDialogWindow*>(dialog_.data())->closeDialog();
    co_return true;
}

void UpdateDialog::update(double progress) {
    if (isShowing_ && widget_) {
        widget_->update(progress);
    }
}
