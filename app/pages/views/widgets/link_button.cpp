#include "app/pages/views/widgets/link_button.h"

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/theme/theme_default.h"

#include <QKeyEvent>

LinkButton::LinkButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Focused by the keyboard only, and marked by the frame's ring like every other control: a
    // click leaves no mark behind, and the keyboard stays where the user was typing.
    keyboard_focus::reachable(this);
}

void LinkButton::setColour(const QColor& colour) {
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                 "color: %1; text-decoration: underline; padding: 0px; "
                                 "outline: none; }")
                      .arg(theme_default::cssColor(colour)));
}

void LinkButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
