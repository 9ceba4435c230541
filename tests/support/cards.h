#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;

// The cards of the dialog service as a test finds them. A card is drawn inside the window of its
// context, not as a window of its own, so tests ask the service which cards stand open.
namespace testing_support {

// The cards open now (shown and not yet closed), from the bottom to the top; with a name, only
// the cards of that object name ("qivTabletDialog", "qivDialog", "qivVoucherDialog",
// "updateDialog").
QList<QDialog*> openCards(const QString& name = {});

// The card on top (of those with that name), or nullptr.
QDialog* topCard(const QString& name = {});

// The texts of a card's labels joined with "|", to look for a message in.
QString cardText(const QDialog* card);

// Clicks the card's button with this text or object name; false when it has none (or there is
// no card).
bool pressCardButton(QDialog* card, const QString& textOrName);

// Whether a pixel of the window shows `under` beneath the cards' veil (within 2 of each
// channel): what every part of the window outside a card must look like.
bool showsUnderVeil(const QColor& seen, const QColor& under, const QColor& veil);

// The contrast ratio of two colours as the readability guidelines define it: 1 (the same) to 21
// (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// Answers the next card that opens, as a person would: once it stands on screen, clicks its
// button whose text or object name is `button`. Any dialog counts: a card of the dialog service
// or a dialog standing as a window of its own (an alert). One card is answered, while this lives;
// a test sets it up before the action that opens the card, then waits for answered().
class CardAnswer : public QObject {
public:
    explicit CardAnswer(QString button);
    ~CardAnswer() override;

    bool answered() const { return answered_; }
    // The card's labels when it was answered, joined by '|', and its window title.
    const QString& text() const { return text_; }
    const QString& title() const { return title_; }
    // Set when the card had no such button (it is left open).
    bool missedButton() const { return missed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(QDialog* card);

    QString button_;
    QPointer<QDialog> seen_;
    bool answered_ = false;
    bool missed_ = false;
    QString text_;
    QString title_;
};

}  // namespace testing_support
