/*
 * Finds dialogs for a test, reads and clicks them, and judges colours on screen. The lookup
 * helpers ask the dialog service afresh on each call and keep no state. CardAnswer instead waits
 * for a dialog to appear: its event filter notes the Show event, and a zero timer then looks for
 * the button and clicks it, so the event loop has to run before an answer can come.
 */
#include "tests/support/cards.h"

#include "app/shared/dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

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
    // The service's bottom-to-top order survives the name filter, so the last match is the topmost
    // card of that name.
    return cards.isEmpty() ? nullptr : cards.last();
}

bool pressCardButton(QDialog* card, const QString& textOrName) {
    if (card == nullptr) {
        return false;
    }
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
        if (button->text() == textOrName || button->objectName() == textOrName) {
            button->click();
            return true;
        }
    }
    return false;
}

// A half-transparent black veil over white should give about 0.5 per channel: 128 of 255 passes,
// bare white fails.
bool showsUnderVeil(const QColor& seen, const QColor& under, const QColor& veil) {
    const double a = veil.alphaF();
    auto close = [a](double seenChannel, double underChannel, double veilChannel) {
        return qAbs(seenChannel - ((1 - a) * underChannel + a * veilChannel)) <= 2.0 / 255;
    };
    return close(seen.redF(), under.redF(), veil.redF()) &&
           close(seen.greenF(), under.greenF(), veil.greenF()) &&
           close(seen.blueF(), under.blueF(), veil.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

CardAnswer::CardAnswer(QString button) : button_(std::move(button)) {
    // The filter sits on the application because the dialog to answer doesn't exist yet.
    QCoreApplication::instance()->installEventFilter(this);
}

CardAnswer::~CardAnswer() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool CardAnswer::eventFilter(QObject* watched, QEvent* event) {
    // The first dialog shown claims `seen_`, and later ones are ignored while it exists. If it is
    // destroyed unanswered, the QPointer clears and the next dialog can be taken.
    if (event->type() == QEvent::Show && seen_.isNull() && !answered_) {
        if (auto* card = qobject_cast<QDialog*>(watched)) {
            seen_ = card;
            // On the next turn: the card is then on screen and its opener waits for the answer.
            QTimer::singleShot(0, this, [this] {
                if (seen_ != nullptr) {
                    answer(seen_);
                }
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void CardAnswer::answer(QDialog* card) {
    for (QAbstractButton* b : card->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && (b->text() == button_ || b->objectName() == button_)) {
            // Texts are copied before the click, which may close or delete the card.
            text_ = cardText(card);
            title_ = card->windowTitle();
            answered_ = true;
            b->click();
            return;
        }
    }
    missed_ = true;
}

QString cardText(const QDialog* card) {
    QStringList texts;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

}  // namespace testing_support
