#pragma once

#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace connection_widgets {
class TopBar;
}

// A page of the frame made of a top bar with a back arrow over a scrolling list that the page
// draws anew: the base of the voucher page and the purchase history. A list drawn anew keeps
// the place of the one it replaces: how far it was scrolled and, when the keyboard was in it, the
// control that had the focus (the same control of the same row, or the nearest one left), so a
// refresh never sends the keyboard back to the top of the window.
class ListPage : public QWidget {
    Q_OBJECT
public:
    explicit ListPage(QWidget* parent = nullptr);

protected:
    // Applies the theme and the title, throws the previous list away and answers the column of a
    // fresh one. What is added to `below()` afterwards stands under the list.
    QVBoxLayout* freshList(bool dark, const QString& title, int sideMargin, int spacing);
    QVBoxLayout* below() const { return below_; }
    // The scroll area of the list made last.
    QScrollArea* listScroll() const { return scroll_; }
    connection_widgets::TopBar* topBar() const { return topBar_; }

private:
    // Where the keyboard and the scroll bar stood in the list that goes.
    struct Place {
        int scroll = 0;
        bool keyboard = false;  // the keyboard was in the list
        bool marked = false;    // and wore the focus mark
        int row = -1;           // the row (of the list's lazy column) whose control had it
        int stop = -1;          // that control among the row's stops, or among the list's
    };
    Place placeInList() const;
    // Puts the new list where the old one stood, once it is built and laid out.
    void keepPlace(const Place& place);

    connection_widgets::TopBar* topBar_;
    QWidget* content_ = nullptr;
    QVBoxLayout* below_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::optional<Place> kept_;  // waiting for the new list
};
