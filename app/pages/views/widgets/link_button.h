#pragma once

#include <QColor>
#include <QPushButton>

// A link inside a line of text: underlined, the hand cursor, no frame. Mouse, Space and Enter
// press it.
class LinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit LinkButton(QWidget* parent = nullptr);
    void setColour(const QColor& colour);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
