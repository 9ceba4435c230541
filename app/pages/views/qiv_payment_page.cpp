/*
 * Shows an empty white page with a round close button that leads to the subscription page. The
 * constructor makes the button once; no layout holds it, so each resize puts it back in the top
 * right corner.
 */
#include "app/pages/views/qiv_payment_page.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/views/widgets/cross_button.h"
#include "app/shared/app_context.h"
#include "app/theme/theme_default.h"

#include <QPushButton>

namespace {

constexpr int kCloseSize = 36;
constexpr int kCloseMargin = 12;

}  // namespace

QivPaymentPage::QivPaymentPage(QWidget* parent)
    : QWidget(parent), home_(controller<HomeController>()) {
    setObjectName(QStringLiteral("QivPaymentPage"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The palette's white is painted only with this on.
    setAutoFillBackground(true);

    auto* close = new connection_widgets::CrossButton(this);
    // The page is white in both themes.
    close->setCrossColours(theme_default::lightColors().text);
    close_ = close;
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setFixedSize(kCloseSize, kCloseSize);
    // A radius of half the side, 18 of 36, makes the button a circle.
    close_->setStyleSheet(QStringLiteral("QPushButton { background: white;"
                                         " border: 1px solid #DADDE3; border-radius: %1px; }"
                                         " QPushButton:focus { border: 2px solid #6C91E9; }")
                              .arg(kCloseSize / 2));
    connect(close_, &QPushButton::clicked, this, [this] { home_.goToPage(PageIndex::vip); });
}

void QivPaymentPage::resizeEvent(QResizeEvent*) {
    // On a page 800 wide the button starts at 800 - 36 - 12 = 752.
    close_->move(width() - close_->width() - kCloseMargin, kCloseMargin);
}
