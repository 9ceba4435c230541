#pragma once

#include "app/shared/update_widget.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

// The handle of one update dialog: the update check shows and closes it through it, and the
// download reports its progress to it.
class UpdateDialog : public QObject {
    Q_OBJECT
public:
    // Builds the dialog and its body over context and shows it, without waiting.
    static std::shared_ptr<UpdateDialog> showUpdate(QWidget* context, UpdateWidget::Params params);

    UpdateDialog(QWidget* context, UpdateWidget::Params params);

    // Puts the dialog on screen; completes when it has closed.
    QCoro::Task<> show();
    // Closes the dialog if it is on screen; answers whether it did.
    QCoro::Task<bool> dismiss();
    // Forwards a progress value to the body while the dialog is on screen.
    void update(double progress);

    // True while the dialog is on screen.
    bool isShowing() const { return isShowing_; }
    // The body, while it exists.
    UpdateWidget* widget() const { return widget_; }

    // The window that holds the body (it refuses every request to go back).
    QDialog* window() const { return dialog_; }

private:
    bool isShowing_ = false;
    QPointer<QWidget> context_;
    QPointer<QDialog> dialog_;
    QPointer<UpdateWidget> widget_;
};
