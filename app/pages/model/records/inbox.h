#pragma once

#include <QString>

// One row of the inbox, built from a notification and its local read mark.
struct Inbox {
    QString id;  // the notification's id; stem of its "_isRead" and "_isDelete" preferences
    QString title;
    QString content;
    QString time;  // "yyyy-MM-dd hh:mm" (12-hour hour, no AM/PM), or empty
    bool isRead = false;
    QString icon;

    friend bool operator==(const Inbox&, const Inbox&) = default;
};
