#include "app/pages/views/widgets/link_button.h"

#include "app/theme/theme_default.h"

#include <QKeyEvent>

LinkButton::LinkButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void LinkButton::setColour(const QColor& colour) {
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                 "color: %1; text-decoration: underline; padding: 0px; }"
                                 "QPushButton:focus { border: 1px dotted %1; }")
                      .arg(theme_default::cssColor(colour)));
}

void LinkButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
