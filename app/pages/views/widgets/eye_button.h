#pragma once

#include <QAbstractButton>
#include <QColor>

// The eye beside a password input: an open eye while the password is hidden, a crossed-out eye
// while it is shown. Pressing it (mouse, Space or Enter) flips the state.
class EyeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit EyeButton(QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    // True while the password it guards is hidden (the open eye).
    bool passwordHidden() const { return !isChecked(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override { return {24, 24}; }

private:
    QColor colour_;
};
