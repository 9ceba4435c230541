#pragma once

#include "app/pages/views/widgets/spinning_widget.h"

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
    QColor left_{0x3B, 0x6E, 0xF5};
    QColor right_{0xFF, 0x5A, 0x4E};
};
