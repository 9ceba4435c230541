#pragma once

#include "app/pages/controllers/card_requests.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The percentage bar of a download: 10 high with round ends, filled to `value` (0 to 1), the
// percentage on it in the theme's colours (white on the filled part, the text colour on the
// rest).
class NumberProgress : public QWidget {
    Q_OBJECT
public:
    explicit NumberProgress(double value, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);

    // "100%" from 1 on; below, the whole percentage. The value is the service's whole
    // percentage divided by 100, so it is rounded back to that whole number first (0.29 is
    // "29%", not the "28%" that 0.29 × 100 = 28.999… would truncate to).
    static QString text(double value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_;
};

// The body of the update dialog: the header picture, a white panel with the message and either
// the buttons (before the download) or the percentage bar (once it has begun), and unless
// forced a close button under the panel.
class UpdateWidget : public QWidget, public cards::UpdateProgress {
    Q_OBJECT
public:
    // The texts and actions a controller asks for, and the sizes the window gives.
    struct Params : cards::UpdateRequest {
        double width = 0;  // logical pixels; 0 or less: 0.618 × the smaller window side
        double contentFontSize = 12;
        double buttonFontSize = 10;
        double contentTopGap = 8;
    };

    explicit UpdateWidget(Params params, QWidget* parent = nullptr);

    // Shows the download's progress (0 to 1) in place of the buttons; dropped while the body is
    // not on screen.
    void update(double progress) override;
    using QWidget::update;

    double progress() const { return progress_; }
    const Params& params() const { return params_; }

signals:
    // The close button or a tap on the message: close the dialog.
    void closeRequested();

private:
    void rebuildActions();
    QPushButton* actionButton(const QString& text, const QString& name, const QString& colours,
                              const std::function<void()>& action);

    Params params_;
    double progress_ = -1;
    QVBoxLayout* panelLayout_ = nullptr;
    QWidget* actions_ = nullptr;
};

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
