#pragma once

#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

// The main window as a screen test needs it: a window of the desktop's size in which pages stand,
// a page placed in it filling it, shown on the offscreen platform.
namespace testing_support {

class PageWindow : public QWidget {
public:
    explicit PageWindow(QSize size);

    // Makes a page filling the window: the arguments, then the window as its parent. Shown at
    // once when the window is.
    template <class Page, class... Args>
    Page* place(Args&&... args) {
        auto* page = new Page(std::forward<Args>(args)..., this);
        add(page);
        return page;
    }
    // Lets a page made elsewhere (with the window as its parent) fill the window.
    void add(QWidget* page);

    // Shows the window and waits until it is on screen; answers whether it came.
    bool showOnScreen();

private:
    QVBoxLayout* column_;
};

}  // namespace testing_support
