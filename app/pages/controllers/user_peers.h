#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// What the account side tells the controllers it informs (home, widgets, nodes, messages,
// vouchers, the analytics record), as named calls. The account's pieces are handed one at
// construction; the start-up's `UserPeersLink` answers them once the registry holds those
// controllers. This base answers nothing: a call before its peer stands does nothing, as a
// request made before the user interface exists.
class UserPeers {
public:
    virtual ~UserPeers() = default;

    // The desktop page index, and a switch to another page.
    virtual int pageIndex() const { return -1; }
    virtual void goToPage(int index) { Q_UNUSED(index); }
    // Stops the tunnel (not waited for).
    virtual void stopTunnel() {}
    // The subscription page, and the home page, over the caller's screen.
    virtual void openSubscription(QWidget* context) { Q_UNUSED(context); }
    virtual void goHome(QWidget* context) { Q_UNUSED(context); }
    // Asks the service to refresh its node list; the answer of that request (false: refused or
    // nothing asked).
    virtual QCoro::Task<bool> refreshNodes() { co_return false; }
    // Reloads the notifications (not waited for).
    virtual void reloadNotifications() {}
    // Empties the voucher list of an account that is gone, and refreshes the promotions of one
    // that came (neither waited for).
    virtual void clearVouchers() {}
    virtual void refreshPromotions() {}
    // Records which prompt led to the subscription page, for the payment's event.
    virtual void notePayingSource(const QString& source) { Q_UNUSED(source); }
};
