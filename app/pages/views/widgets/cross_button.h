#pragma once

#include <QColor>
#include <QPushButton>

namespace connection_widgets {

// A close button: a drawn cross over the button's own look (its style sheet's background and
// hover background), in colours its owner sets. It has no text, so its accessible name says
// what it does.
class CrossButton : public QPushButton {
    Q_OBJECT
public:
    explicit CrossButton(QWidget* parent = nullptr);
    // The cross's colour, and its colour while the pointer is over the button (invalid: the
    // same).
    void setCrossColours(const QColor& colour, const QColor& hover = QColor());
    // The colour the cross is drawn in now.
    QColor crossColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    QColor hover_;
};

}  // namespace connection_widgets
