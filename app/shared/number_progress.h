#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

// The percentage bar of a download: 10 high with round ends, filled to `value` (0 to 1), the
// percentage on it in the theme's colours (white on the filled part, the text colour on the
// rest).
class NumberProgress : public QWidget {
    Q_OBJECT
public:
    explicit NumberProgress(double value, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);

    // "100%" from 1 on; below, the whole percentage. The value is the service's whole
    // percentage divided by 100, so it is rounded back to that whole number first (0.29 is
    // "29%", not the "28%" that 0.29 × 100 = 28.999… would truncate to).
    static QString text(double value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_;
};
