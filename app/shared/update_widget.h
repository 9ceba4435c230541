#pragma once

#include "app/pages/controllers/card_requests.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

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
    void fitPanel();
    QPushButton* actionButton(const QString& text, const QString& name, const QString& colours,
                              const std::function<void()>& action);

    Params params_;
    double progress_ = -1;
    QVBoxLayout* panelLayout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    int panelWidth_ = 1;
    int maxPanelHeight_ = 1;
    QWidget* actions_ = nullptr;
};
