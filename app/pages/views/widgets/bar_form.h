#pragma once

#include "app/pages/views/widgets/input_ring.h"

#include <QWidget>

class PageBar;
class PlainLabel;
class QVBoxLayout;
class HomeController;
class SystemController;

// What the e-mail and password pages of the account settings share: a bar whose back arrow
// leads to the account settings page, a centred column below it on the theme's background, and
// a Tab ring among the page's text inputs where the page sets one (the password page does; the
// e-mail page has none, so Tab goes on from its one input to its button and the bar).
class BarForm : public QWidget {
    Q_OBJECT
public:
    BarForm(HomeController& home, SystemController& system, QWidget* parent);

    PageBar* bar() const { return bar_; }

protected:
    QVBoxLayout* column() const { return column_; }
    PlainLabel* addLine(const QString& objectName);
    // The title and the colours of the bar and the background.
    void refreshBar(const QString& title);
    bool focusNextPrevChild(bool next) override;

    HomeController& home_;
    SystemController& system_;
    InputRing ring_;

private:
    PageBar* bar_;
    QVBoxLayout* column_;
};
