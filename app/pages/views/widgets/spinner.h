#pragma once

#include "app/pages/views/widgets/spinning_widget.h"
#include "app/theme/fixed_colours.h"

#include <QColor>

// A small busy ring, shown in place of the update pill while the check runs.
class Spinner : public SpinningWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    void setColour(const QColor& c) { colour_ = c; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_ = fixed_colours::kBrandBlue;
};
