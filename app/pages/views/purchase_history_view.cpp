/*
 * Draws a user's orders as rows of product text, payment day and payment method. The constructor
 * ties build() to the orders, the theme and the language, so a change to one of them makes the
 * whole list anew. build() takes its own copy of the orders and gives the lazy column a function
 * that makes row i through orderRow() when it is needed. What an order bought is kept as text in
 * its map of extra values, which productText() turns into one phrase.
 */
#include "app/pages/views/purchase_history_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/tile_divider.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using connection_widgets::Picture;
using connection_widgets::scaledFont;
using connection_widgets::setTextColour;
using connection_widgets::TopBar;

namespace {

// A missing key reads as an empty string, the same as a value that is there but empty, so callers
// need no check of their own. find() leaves the order's map as it is.
QString extension(const vuraze::types::Order& order, const char* key) {
    const auto it = order.extends().find(key);
    return it == order.extends().end() ? QString() : QString::fromStdString(it->second);
}

// GOOGLE and IAPGOOGLE share a picture, and so do APPLE and IAPAPPLE. A method without a case
// gives an empty path, which orderRow() takes to mean no picture at all.
QString payIcon(vuraze::types::PayMethod method) {
    switch (method) {
        case vuraze::types::ALI:
            return QStringLiteral("assets/vip/alipaycropped.webp");
        case vuraze::types::WECHAT:
            return QStringLiteral("assets/vip/wechatpaycropped.webp");
        case vuraze::types::CARD:
            return QStringLiteral("assets/vip/cardpaycropped.webp");
        case vuraze::types::GOOGLE:
        case vuraze::types::IAPGOOGLE:
            return QStringLiteral("assets/vip/googleplaypaycropped.webp");
        case vuraze::types::APPLE:
        case vuraze::types::IAPAPPLE:
            return QStringLiteral("assets/vip/applepaycropped.webp");
        case vuraze::types::CRYPTO:
            return QStringLiteral("assets/vip/pay_crypto_icon.webp");
        default:
            return QString();
    }
}

}  // namespace

PurchaseHistoryView::PurchaseHistoryView(QWidget* parent)
    : ListPage(parent),
      users_(controller<UserController>()),
      home_(controller<HomeController>()),
      system_(controller<SystemController>()) {
    setObjectName(QStringLiteral("PurchaseHistoryView"));
    connect(topBar(), &TopBar::backPressed, this,
            [this] { home_.goToPage(PageIndex::accountSettings); });
    bindRefresh(this, {&users_.userOrders, &system_.isDark, &system_.systemLang},
                [this] { build(); });
    // The first list is made here, without waiting for one of the bound values to change.
    build();
}

QString PurchaseHistoryView::productText(const vuraze::types::Order& order,
                                         const QString& systemLang, const S& s) {
    // "1" is weeks, "2" months and "3" years; any other value, or none, counts as days. The free
    // time has no unit of its own and uses this one too.
    const QString unit = extension(order, "usageUnit");
    const QString unitText = unit == QLatin1String("1")   ? s.PriceWeekFull()
                             : unit == QLatin1String("2") ? s.PriceMonthFull()
                             : unit == QLatin1String("3") ? s.PriceYearFull()
                                                          : s.PriceDayFull();
    const bool english = systemLang == QLatin1String("en");
    const QString usage = extension(order, "usageTime");
    const QString free = extension(order, "freeTime");
    bool ok = false;
    // The number only decides on the plural; the phrase shows the text as it came. Text that is
    // not a number leaves ok false and the unit singular.
    const int u = usage.toInt(&ok);
    // With "en", unit "2", usage "1" and free "7", u is 1 and keeps "Month", while f is 7 and
    // gives "Months": "1 Month Free 7 Months".
    const QString paidUnit = unitText + (english && ok && u > 1 ? QStringLiteral("s") : QString());
    const int f = free.toInt(&ok);
    const QString freeUnit = unitText + (english && ok && f >= 2 ? QStringLiteral("s") : QString());
    const QString type = extension(order, "orderType");
    // Types "2" and "4" put a word in front and return below, before the free time is looked at,
    // so such a row does not mention free time.
    const QString label = type == QLatin1String("2")   ? s.compensate()
                          : type == QLatin1String("4") ? s.award()
                                                       : QString();
    if (!label.isEmpty()) {
        return label + u' ' + usage + u' ' + paidUnit;
    }
    // An empty value and the exact text "0" both mean no free time: usage "3", unit "2" and free
    // "0" give "3 Months".
    if (!free.isEmpty() && free != QLatin1String("0")) {
        return usage + u' ' + paidUnit + u' ' + s.Free1() + u' ' + free + u' ' + freeUnit;
    }
    return usage + u' ' + paidUnit;
}

void PurchaseHistoryView::build() {
    const S& s = S::of(this);
    QVBoxLayout* column = freshList(system_.isDark.get(), s.purchaseHistory(), 16, 0);
    // A row is made when it comes near the view: an account may have thousands of orders.
    auto* rows = new LazyColumn(listScroll(), column->parentWidget());
    rows->setObjectName(QStringLiteral("orderRows"));
    column->addWidget(rows);
    // Takes the height left over, so that a short list stays at the top.
    column->addStretch(1);
    // The lambda below keeps this copy by value, because rows are made later, when the
    // controller's list may have changed. The index i then still fits the count given to reset().
    const QList<vuraze::types::Order> orders = users_.userOrders.get();
    rows->reset(int(orders.size()),
                [this, orders](int i, QWidget* parent) { return orderRow(orders[i], parent); });
}

// Builds one order's widgets below parent. Row and divider share one item, so the lazy column
// handles them as a single row.
QWidget* PurchaseHistoryView::orderRow(const vuraze::types::Order& order, QWidget* parent) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    // The row with the divider that follows it.
    auto* item = new QWidget(parent);
    auto* stack = new QVBoxLayout(item);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* row = new QWidget(item);
    row->setObjectName(QStringLiteral("orderRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 10, 8, 10);
    auto* left = new QVBoxLayout;
    auto* product = new PlainLabel(productText(order, system_.systemLang.get(), s), row);
    product->setObjectName(QStringLiteral("orderProduct"));
    product->setWordWrap(true);
    connection_widgets::fitToRow(product);
    product->setFont(scaledFont(14, this, true));
    setTextColour(product, colours.text);
    // payment_time is in seconds since 1970 and is shown as a day in the computer's own time zone,
    // so an order paid near midnight can show a different day elsewhere. A value of 0 shows as
    // 01/01/1970 at UTC.
    auto* date = new PlainLabel(QDateTime::fromSecsSinceEpoch(order.payment_time(), Qt::LocalTime)
                                    .toString(QStringLiteral("MM/dd/yyyy")),
                                row);
    date->setObjectName(QStringLiteral("orderDate"));
    setTextColour(date, colours.textMuted);
    left->addWidget(product);
    left->addWidget(date);
    line->addLayout(left, 1);
    auto* paid = new PlainLabel(order.product_id() == 0 ? s.Free1() : s.paidwith(), row);
    paid->setObjectName(QStringLiteral("orderPaid"));
    setTextColour(paid, colours.text);
    line->addWidget(paid);
    // Product 0 is labelled as free above, and its payment method is not looked up, so it gets no
    // icon.
    const QString icon = order.product_id() == 0 ? QString() : payIcon(order.pay_method());
    if (!icon.isEmpty()) {
        auto* picture = new Picture(row);
        picture->setObjectName(QStringLiteral("orderIcon"));
        // The path is recorded even when the file is absent; the picture is loaded only if it
        // exists.
        picture->setProperty("asset", icon);
        if (QFileInfo::exists(misc::assetPath(icon))) {
            picture->setAsset(icon);
        }
        // The size is fixed with or without a loaded picture, so the row's layout does not depend
        // on the file.
        picture->setFixedSize(48, 20);
        line->addWidget(picture);
    }
    stack->addWidget(row);
    stack->addWidget(tabletTileDivider(item, 8));
    return item;
}
