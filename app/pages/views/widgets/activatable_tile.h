#pragma once

#include "app/pages/views/widgets/tile.h"
#include "app/theme/fixed_colours.h"

// A tile the keyboard reaches: Tab stops on it, Enter, Return and Space press it, and a ring in
// the focus colour shows where the focus is.
class ActivatableTile : public connection_widgets::Tile {
    Q_OBJECT
public:
    explicit ActivatableTile(QWidget* parent = nullptr);
    void setFocusColour(const QColor& colour) { focusColour_ = colour; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor focusColour_ = fixed_colours::kBrandBlue;
};
