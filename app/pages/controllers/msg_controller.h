#pragma once

#include "app/pages/model/records/inbox.h"
#include "app/shared/logger.h"
#include "app/shared/observable.h"

#include "vuraze/types/notify.pb.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// Brings the service's notifications to the user: fetches the list, keeps the inbox rows and
// their unread count, and shows the popups due on the two triggers ("openapp" when the home
// screen has started, "connected" when the tunnel has come up) within each notification's own
// click limits, which the local preference store keeps across runs.
class MsgController : public QObject {
    Q_OBJECT
public:
    MsgController() = default;

    // The notifications of the last successful fetch, in the service's order.
    QList<vuraze::types::Notify> notifies;
    Observable<QList<Inbox>> inboxList{QList<Inbox>()};
    Observable<int> unreadCount{0};

    // Fetches the list and starts the rebuild of the inbox rows; never fails towards its caller
    // (a failure keeps the previous list and rows).
    QCoro::Task<> init();

    // Rebuilds the inbox rows and the unread count from the list and the read and deleted marks.
    QCoro::Task<> refreshInboxlist();

    // Shows, over context, the popups of the list due for trigger and spends their counters;
    // never fails towards its caller. A counter is spent only for a card that is really shown.
    QCoro::Task<> getNotify(QWidget* context, QString trigger);

private:
    static const Logger log;  // "MsgController"

    void showPopup(QWidget* context, const vuraze::types::Notify& notify);
    bool popupWouldShow(const vuraze::types::Notify& notify) const;
};
