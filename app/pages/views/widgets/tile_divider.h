#pragma once

#include <QWidget>

// A row 1 high in the theme's secondary colour holding a 0.5-thick divider in the divider
// colour, inset on both sides: between rows of the desktop lists. Colours come from the palette
// the theme installed, so the divider follows a theme change.
class TileDivider : public QWidget {
public:
    TileDivider(double inset, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double inset_;
};

// The divider of the desktop lists, inset by screenAwareWidth(inset) of context's window.
QWidget* tabletTileDivider(QWidget* context, double inset);
