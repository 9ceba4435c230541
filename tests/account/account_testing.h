#pragma once

// What the account screens' tests share: typing into a form's input (a card's texts come from
// tests/support/cards.h).

#include "app/pages/views/widgets/account_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace account_testing {

// Key events carrying each character (a surrogate pair in one event), so non-ASCII text is
// typed too; the input's old text goes first.
inline void type(AccountInput* input, const QString& text) {
    input->edit()->setFocus();
    input->edit()->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units = text.at(i).isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, units));
        QApplication::sendEvent(input->edit(), &press);
        i += units - 1;
    }
}

}  // namespace account_testing
