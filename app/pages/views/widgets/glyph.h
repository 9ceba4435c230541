#pragma once

#include <QColor>
#include <QWidget>

namespace connection_widgets {

// Small drawn marks of the pages.
class Glyph : public QWidget {
    Q_OBJECT
public:
    enum Kind { forwardArrow, cart, lightning, sparkle, debug, arrowDown, arrowRight, back };
    Glyph(Kind kind, QColor colour, QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    void setKind(Kind kind);
    Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QColor colour_;
};

}  // namespace connection_widgets
