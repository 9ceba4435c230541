#pragma once

#include "app/pages/views/widgets/spinning_widget.h"
#include "app/theme/fixed_colours.h"

#include <QColor>

// Two dots that circle each other: the loading indicator above the frame.
class TwistingDots : public SpinningWidget {
    Q_OBJECT
public:
    explicit TwistingDots(QWidget* parent = nullptr);
    void setColours(const QColor& left, const QColor& right);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor left_ = fixed_colours::kBrandBlue;
    QColor right_ = fixed_colours::kBrandCoral;
};
