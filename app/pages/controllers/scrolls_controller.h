#pragma once

#include "app/shared/observable.h"

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QScrollBar;

// A scroll position shared between a page and the code that moves it: the page attaches its
// scroll view; others may jump it while it is attached.
class ScrollPosition : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void attach(QAbstractScrollArea* view);
    void attach(QScrollBar* bar);
    void detach() { bar_.clear(); }
    // A scroll view is attached and still exists.
    bool hasClients() const { return !bar_.isNull(); }
    int offset() const;
    void jumpTo(int offset);

private:
    QPointer<QScrollBar> bar_;
};

// Scroll positions shared between screens and controllers.
class ScrollsController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    ScrollPosition vipScrollController;       // the subscription page's list
    ScrollPosition selectorScrollController;  // the zone picker's list
    ScrollPosition policyScrollController;    // the privacy policy page
    Observable<bool> vipScrollEnd{false};
    Observable<bool> selectorScrollEnd{false};
    // The zone picker's list reached its end, or left it.
    void noteSelectorAtEnd(bool atEnd) { selectorScrollEnd.set(atEnd); }
};
