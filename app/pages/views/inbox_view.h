#pragma once

#include "app/pages/model/records/inbox.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class HomeController;
class InboxRow;
class LazyColumn;
class MsgController;
class PageBar;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SystemController;

// The inbox (desktop page 21, which nothing in the frame opens): the notification rows that
// MsgController keeps, the unread count, and per row a tap that shows its text in a toast and
// the actions that slide in: mark read or unread, delete. The marks live in the local
// preference store; the page keeps no rows of its own.
class InboxView : public QWidget {
    Q_OBJECT
public:
    explicit InboxView(QWidget* parent = nullptr);

    // Asks MsgController for fresh rows; the list follows its rows.
    QCoro::Task<> refreshList();

    // The rows made so far (those near the view), in list order.
    QList<InboxRow*> rows() const;
    QLabel* unreadLabel() const { return unread_; }
    PageBar* bar() const { return bar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void sizeHeader();
    void buildInboxList();
    InboxRow* inboxRow(const Inbox& item, QWidget* parent);
    void toggleRead(const Inbox& row);
    void remove(const Inbox& row);

    MsgController& msg_;
    HomeController& home_;
    SystemController& system_;
    PageBar* bar_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* unread_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    LazyColumn* list_ = nullptr;
};
