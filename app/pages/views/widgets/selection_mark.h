#pragma once

#include <QColor>
#include <QWidget>

namespace connection_widgets {

// The round selection mark of a row: filled with a check, or an empty ring.
class SelectionMark : public QWidget {
    Q_OBJECT
public:
    explicit SelectionMark(QWidget* parent = nullptr);
    // The mark in `colour`; a check is drawn in `tick` on it (the theme's background, so it
    // stands out in both themes).
    void set(bool checked, const QColor& colour, const QColor& tick);
    bool checked() const { return checked_; }
    QColor colour() const { return colour_; }
    QColor tick() const { return tick_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
    QColor colour_;
    QColor tick_;
};

}  // namespace connection_widgets
