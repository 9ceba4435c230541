#include "tests/support/cards.h"

#include "app/shared/dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QtGlobal>

namespace testing_support {

QList<QDialog*> openCards(const QString& name) {
    QList<QDialog*> out;
    for (QDialog* card : QivDialog::openCards()) {
        if (name.isEmpty() || card->objectName() == name) {
            out.append(card);
        }
    }
    return out;
}

QDialog* topCard(const QString& name) {
    const QList<QDialog*> cards = openCards(name);
    return cards.isEmpty() ? nullptr : cards.last();
}

QString cardText(QDialog* card) {
    QStringList texts;
    for (QLabel* label : card->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

bool pressCardButton(QDialog* card, const QString& text) {
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

bool showsUnderVeil(const QColor& seen, const QColor& under, const QColor& veil) {
    const double a = veil.alphaF();
    auto close = [a](double seenChannel, double underChannel, double veilChannel) {
        return qAbs(seenChannel - ((1 - a) * underChannel + a * veilChannel)) <= 2.0 / 255;
    };
    return close(seen.redF(), under.redF(), veil.redF()) &&
           close(seen.greenF(), under.greenF(), veil.greenF()) &&
           close(seen.blueF(), under.blueF(), veil.blueF());
}

}  // namespace testing_support
