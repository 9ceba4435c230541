#pragma once

#include "app/pages/views/widgets/tile.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace connection_widgets {

// A radio row: a label and a round radio mark; tapping anywhere on it chooses it.
class RadioRow : public Tile {
    Q_OBJECT
public:
    RadioRow(const QString& value, QWidget* parent = nullptr);
    const QString value;
    void set(const QString& text, bool selected, const QColor& textColour, const QColor& accent,
             const QFont& font);
    bool selected() const { return selected_; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    bool selected_ = false;
    QColor accent_;
};

}  // namespace connection_widgets
