#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>

// The action button of an account form. While busy its label is empty and two dots of two
// colours circle over it; it stays enabled (the form ignores presses while its request runs).
// Enter and Space press it.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget* parent = nullptr);

    // The label shown while not busy.
    void setLabel(const QString& label);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    void setColours(const QColor& fill, const QColor& onFill, const QColor& second);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncAnimation();

    QString label_;
    bool busy_ = false;
    int phase_ = 0;
    QTimer animation_;
    QColor onFill_;
    QColor second_;
};
