#pragma once

#include <QLabel>

// The label of every screen. Texts here are data, much of it from the local service (zone, city
// and tag names, notification titles and bodies, user ids, error messages), so they are shown as
// the characters they hold. A plain QLabel guesses rich text from what it is given and would
// fetch whatever an <img> in a name points at, on the GUI thread.
class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget* parent = nullptr) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
    }
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr) : PlainLabel(parent) {
        setText(text);
    }
};
