#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

namespace connection_widgets {

// Small drawn marks of the pages. They are drawn, not typed: the theme's typeface has no such
// characters, and a mark taken from a fallback font looks different on every machine (or is an
// empty box where no font has it) and costs a second font at start-up.
class Glyph : public QWidget {
    Q_OBJECT
public:
    enum Kind {
        forwardArrow,
        cart,
        lightning,
        sparkle,
        debug,
        arrowDown,
        arrowRight,
        back,
        cross,
        clock
    };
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

// Draws the mark `kind` in `colour`, centred in `box` and as large as its smaller side.
void paintGlyph(QPainter& p, Glyph::Kind kind, const QColor& colour, const QRectF& box);

}  // namespace connection_widgets
