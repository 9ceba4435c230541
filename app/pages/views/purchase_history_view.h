#pragma once

#include "app/pages/views/widgets/list_page.h"

#include "vuraze/types/order.pb.h"

#include <QWidget>

class HomeController;
class S;
class SystemController;
class UserController;

// The purchase history (desktop page 8): the account's completed orders, newest first, each with
// what was bought, the day it was paid and how.
class PurchaseHistoryView : public ListPage {
    Q_OBJECT
public:
    explicit PurchaseHistoryView(QWidget* parent = nullptr);

    // "3 Months", "1 Month Free 7 Months", "Bonus 7 Days": what an order bought. The plural "s"
    // only for the system language "en".
    static QString productText(const vuraze::types::Order& order, const QString& systemLang,
                               const S& s);

private:
    void build();
    // An order's row with the divider that follows it.
    QWidget* orderRow(const vuraze::types::Order& order, QWidget* parent);

    UserController& users_;
    HomeController& home_;
    SystemController& system_;
};
