#pragma once

#include <QList>
#include <QPointer>

class AccountInput;

// The Tab ring of a form: Tab and Shift+Tab (which arrives as Backtab) move the focus among the
// form's text inputs only, around the ends; from any other control they go to an entry input.
// The form calls move from its focusNextPrevChild.
class InputRing {
public:
    // The inputs in order, and where Tab and Shift+Tab go when none of them has the focus.
    void set(const QList<AccountInput*>& ring, AccountInput* forwardEntry,
             AccountInput* backwardEntry);
    bool isEmpty() const { return ring_.isEmpty(); }
    // Moves the focus; false when the ring is empty (the form then does what Qt would).
    bool move(bool next);

private:
    QList<QPointer<AccountInput>> ring_;
    QPointer<AccountInput> forwardEntry_;
    QPointer<AccountInput> backwardEntry_;
};
