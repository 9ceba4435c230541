#pragma once

#include <QAbstractButton>
#include <QColor>

namespace connection_widgets {

// A tappable panel with rounded corners whose children only show things: taps anywhere on it
// are the panel's.
class Tile : public QAbstractButton {
    Q_OBJECT
public:
    explicit Tile(QWidget* parent = nullptr);
    void setColours(const QColor& fill, const QColor& border);
    // Makes a child show only: its taps reach the tile.
    static void showOnly(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
};

}  // namespace connection_widgets
