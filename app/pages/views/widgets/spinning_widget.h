#pragma once

#include <QWidget>

class QTimer;

// A widget that animates while it is shown: its phase (degrees) advances every frame, and its
// timer runs only while the widget is visible.
class SpinningWidget : public QWidget {
    Q_OBJECT
public:
    SpinningWidget(int degreesPerFrame, QWidget* parent = nullptr);

protected:
    int phase() const { return phase_; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int phase_ = 0;
};
