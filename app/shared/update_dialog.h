#pragma once

#include "app/pages/controllers/card_requests.h"
#include "app/shared/update_widget.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

// The handle of one update dialog: the update check shows and closes it through it, and the
// download reports its progress to it.
class UpdateDialog : public QObject, public cards::UpdateCard {
    Q_OBJECT
public:
    // Builds the dialog and its body over context and shows it, without waiting.
    static std::shared_ptr<UpdateDialog> showUpdate(QWidget* context, UpdateWidget::Params params);

    UpdateDialog(QWidget* context, UpdateWidget::Params params);

    // Puts the dialog on screen; completes when it has closed.
    QCoro::Task<> show();
    // Closes the dialog if it is on screen; answers whether it did.
    QCoro::Task<bool> dismiss() override;
    // Forwards a progress value to the body while the dialog is on screen.
    void update(double progress) override;

    // True while the dialog is on screen.
    bool isShowing() const override { return isShowing_; }
    // The body, while it exists.
    UpdateWidget* widget() const override { return widget_; }

    // The window that holds the body (it refuses every request to go back).
    QDialog* window() const { return dialog_; }

private:
    bool isShowing_ = false;
    QPointer<QWidget> context_;
    QPointer<QDialog> dialog_;
    QPointer<UpdateWidget> widget_;
};
