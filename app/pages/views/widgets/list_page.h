#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace connection_widgets {
class TopBar;
}

// A page of the frame made of a top bar with a back arrow over a scrolling list that the page
// draws anew: the base of the voucher page and the purchase history.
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
    connection_widgets::TopBar* topBar_;
    QWidget* content_ = nullptr;
    QVBoxLayout* below_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};
