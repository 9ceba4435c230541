#pragma once

#include "app/shared/logger.h"
#include "app/shared/misc_util.h"

#include "vuraze/types/order.pb.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

class QWidget;
class SystemController;
class UserAccount;
class UserMirror;
class UserPeers;

// The account's completed orders for the purchase history, and the card of a failed purchase.
class AccountOrders : public QObject {
    Q_OBJECT
public:
    AccountOrders(UserAccount& account, UserMirror& mirror, UserPeers& peers,
                  SystemController& system, ClientSource clients);

    // The card of a failed purchase over the caller's window. Its cross and Try Again lead home
    // after a user refresh; Escape leads back to the subscription page. Returns at once.
    void showPurchageFailure(QWidget* context);
    // The account's completed orders, newest first; an empty list on failure.
    QCoro::Task<QList<vuraze::types::Order>> getOrders();
    // Reloads userOrders (not waited for) and shows the purchase history at once.
    void refreshUserPurchaseInfo();

private:
    Logger logger{QStringLiteral("UserController")};
    UserAccount& account_;
    UserMirror& mirror_;
    UserPeers& peers_;
    SystemController& system_;
    ClientSource clients_;
};
