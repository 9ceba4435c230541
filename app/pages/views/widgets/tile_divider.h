#pragma once

#include <QWidget>

class SystemController;

// A row 1 high in the theme's secondary colour holding a 0.5-thick divider in the divider
// colour, inset on both sides: between rows of the desktop lists. It follows a theme change.
class TileDivider : public QWidget {
public:
    TileDivider(double inset, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double inset_;
    SystemController& system_;
};

// The divider of the desktop lists, inset by screenAwareWidth(inset) of context's window.
QWidget* tabletTileDivider(QWidget* context, double inset);
