/*
 * Looks up the focused input anew on each move instead of storing a position, and holds the inputs
 * weakly, so deleted ones read as null.
 */
#include "app/pages/views/widgets/input_ring.h"

#include "app/pages/views/widgets/account_input.h"

#include <QLineEdit>

void InputRing::set(const QList<AccountInput*>& ring, AccountInput* forwardEntry,
                    AccountInput* backwardEntry) {
    ring_.clear();
    for (AccountInput* input : ring) {
        ring_.append(input);
    }
    forwardEntry_ = forwardEntry;
    backwardEntry_ = backwardEntry;
}

bool InputRing::move(bool next) {
    if (ring_.isEmpty()) {
        return false;
    }
    qsizetype at = -1;
    for (qsizetype i = 0; i < ring_.size(); ++i) {
        if (ring_[i] && ring_[i]->edit()->hasFocus()) {
            at = i;
        }
    }
    AccountInput* target = nullptr;
    if (at < 0) {
        target = next ? forwardEntry_.data() : backwardEntry_.data();
    } else {
        const qsizetype n = ring_.size();
        // Adding n - 1 steps back without going negative: among three inputs, back from 0 gives (0
        // + 2) % 3 = 2.
        target = ring_[(at + (next ? 1 : n - 1)) % n].data();
    }
    if (target != nullptr) {
        target->edit()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    // Also true when the target is null: the focus then stays where it is.
    return true;
}
