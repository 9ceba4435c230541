#pragma once

#include <QColor>
#include <QWidget>

namespace connection_widgets {

// A thin line of the theme's divider colour.
class Hairline : public QWidget {
    Q_OBJECT
public:
    Hairline(double thickness, QWidget* parent = nullptr);
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double thickness_;
    QColor colour_;
};

}  // namespace connection_widgets
