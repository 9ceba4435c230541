#pragma once

#include <QColor>
#include <QList>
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
QString cardText(QDialog* card);

// Clicks the card's button with this text; false when it has none.
bool pressCardButton(QDialog* card, const QString& text);

// Whether a pixel of the window shows `under` beneath the cards' veil (within 2 of each
// channel): what every part of the window outside a card must look like.
bool showsUnderVeil(const QColor& seen, const QColor& under, const QColor& veil);

}  // namespace testing_support
