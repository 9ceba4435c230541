#pragma once

#include "app/pages/views/widgets/activatable_tile.h"

#include <QColor>
#include <QFont>
#include <QString>

class PlainLabel;
class QLabel;

namespace connection_widgets {
class Glyph;
class Picture;
}  // namespace connection_widgets

// One row of the account pages: an optional tinted picture, a title, an optional round "!"
// badge, an optional value behind the title and an optional forward arrow. The whole row is one
// control: a tap anywhere on it, Enter or Space presses it, and Tab reaches it.
class AccountTile : public ActivatableTile {
    Q_OBJECT
public:
    // An empty picture leaves the row without one.
    explicit AccountTile(const QString& picture, QWidget* parent = nullptr);

    struct Look {
        QColor text;
        QColor muted;
        QColor background;
        QColor badge;  // the fill of the "!" badge
        QColor focus;
        QFont font;
    };
    void set(const QString& title, const QString& value, bool badge, bool arrow, const Look& look);

    QString title() const;
    QString value() const;
    bool hasBadge() const;
    bool hasArrow() const;

private:
    connection_widgets::Picture* picture_ = nullptr;
    PlainLabel* title_;
    QLabel* badge_;
    PlainLabel* value_;
    connection_widgets::Glyph* arrow_;
};
