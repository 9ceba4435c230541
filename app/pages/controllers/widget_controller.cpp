#include "app/pages/controllers/widget_controller.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/shared/app_context.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

template <class Fn>
void callIfSet(const Fn& fn) {
    if (fn) {
        fn();
    }
}

// Paints the secondary-colour strip and the hairline; colours come from the palette the theme
// installed, so the divider follows a theme change.
class TileDivider : public QWidget {
public:
    TileDivider(double inset, QWidget* parent) : QWidget(parent), inset_(inset) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Mid));
        pen.setWidthF(0.5);
        painter.setPen(pen);
        const double y = height() / 2.0;
        painter.drawLine(QPointF(inset_, y), QPointF(width() - inset_, y));
    }

private:
    double inset_;
};

QLabel* sheetText(const QString& text, const QFont& font, QWidget* context) {
    auto* label = new PlainLabel(text, context);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

WidgetController::WidgetController(Hooks hooks, QObject* parent)
    : QObject(parent),
      home_(controller<HomeController>()),
      scrolls_(controller<ScrollsController>()),
      hooks_(std::move(hooks)) {}

void WidgetController::goToVIPPage(QWidget* context) {
    if (context != nullptr) {
        home_.pageIndex.set(PageIndex::vip);
    }
    callIfSet(hooks_.initGetProduct);
    callIfSet(hooks_.initGetPaymentMethod);
    if (scrolls_.vipScrollController.hasClients()) {
        scrolls_.vipScrollController.jumpTo(0);
    }
    home_.pageIndex.set(PageIndex::vip);
}

void WidgetController::goToUserPage(QWidget*) {
    callIfSet(hooks_.refreshVoucherOverview);
    home_.pageIndex.set(PageIndex::account);
}

QCoro::Task<> WidgetController::goToHomePage(QWidget*) {
    QPointer<WidgetController> self(this);
    if (hooks_.refreshUserInfo) {
        co_await hooks_.refreshUserInfo();
    }
    if (!self) {
        co_return;
    }
    callIfSet(hooks_.clearVipExpired);
    home_.pageIndex.set(PageIndex::home);
    if (hooks_.productsEmpty && hooks_.productsEmpty()) {
        callIfSet(hooks_.initGetProduct);
    }
}

void WidgetController::goToVoucherPage(QWidget*, BottomNavIndex origin) {
    home_.pageIndex.set(PageIndex::voucher);
    if (hooks_.setVoucherSelectMode) {
        hooks_.setVoucherSelectMode(origin == BottomNavIndex::vip);
    }
    callIfSet(hooks_.refreshAllPromotions);
}

QWidget* WidgetController::tabletTileDivider(QWidget* context, double inset) {
    return new TileDivider(theme_default::screenAwareWidth(inset, context), context);
}

QLabel* WidgetController::bottomsheetHeaderText(const QString& text, QWidget* context) {
    return sheetText(text, theme_default::textStyles(context).displayLarge, context);
}

QLabel* WidgetController::bottomsheetMsgtext(const QString& text, QWidget* context) {
    return sheetText(text, theme_default::textStyles(context).displayMedium, context);
}
