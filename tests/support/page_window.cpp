/*
 * Fills the window with pages through a margin-free vertical layout; a page added while the window
 * is visible is shown at once.
 */
#include "tests/support/page_window.h"

#include <QTest>

namespace testing_support {

PageWindow::PageWindow(QSize size) : column_(new QVBoxLayout(this)) {
    resize(size);
    column_->setContentsMargins(0, 0, 0, 0);
}

void PageWindow::add(QWidget* page) {
    column_->addWidget(page);
    if (isVisible()) {
        page->show();
    }
}

bool PageWindow::showOnScreen() {
    show();
    return QTest::qWaitForWindowExposed(this);
}

}  // namespace testing_support
