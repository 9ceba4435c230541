/*
 * Keeps a text field and an observable string in step and shows them as one rounded box with an
 * error line below. What the user types goes from the QLineEdit to the cell; a change of the cell
 * comes back through showCell(). The event filter copies the input's focus into a property of the
 * frame, and the style sheet set by applyColours() picks the edge colour from that property.
 */
#include "app/pages/views/widgets/account_input.h"

#include "app/pages/views/widgets/eye_button.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

using connection_widgets::Picture;

namespace {
// Used for both the keyboard's focus ring and the style sheet's border, so the two follow the same
// curve.
constexpr int kFieldRadius = 8;  // the corners of the field's box
}  // namespace

AccountInput::AccountInput(const QString& iconAsset, bool secret, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit), error_(new PlainLabel), frame_(new QWidget) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    frame_->setObjectName(QStringLiteral("inputFrame"));
    auto* row = new QHBoxLayout(frame_);
    row->setContentsMargins(12, 4, 8, 4);
    auto* icon = new Picture(frame_);
    icon->setAsset(iconAsset);
    icon->setFixedSize(18, 18);
    row->addWidget(icon);
    // The input gets its parent before ringAround() is given both widgets; frame_ and error_ are
    // adopted when the column takes them in.
    edit_->setParent(frame_);
    edit_->setFrame(false);
    edit_->setMinimumHeight(30);
    // The keyboard's focus mark goes around the whole rounded field.
    keyboard_focus::ringAround(edit_, frame_, kFieldRadius);
    row->addWidget(edit_, 1);
    // Without secret, eye_ stays null, which applyColours() checks and callers of eye() must
    // expect.
    if (secret) {
        edit_->setEchoMode(QLineEdit::Password);
        eye_ = new EyeButton(frame_);
        row->addWidget(eye_);
        connect(eye_, &EyeButton::toggled, this, [this](bool shown) {
            edit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        });
    }
    column->addWidget(frame_);
    error_->setObjectName(QStringLiteral("errorLine"));
    // Keeps 16 pixels free even while there is no error, so the rows below hardly move when a
    // short one appears.
    error_->setMinimumHeight(16);
    column->addWidget(error_);
    connect(edit_, &QLineEdit::returnPressed, this, &AccountInput::submitted);
    edit_->installEventFilter(this);
}

bool AccountInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        frame_->setProperty("focused", event->type() == QEvent::FocusIn);
        // Qt does not match a style sheet's property selectors again when a dynamic property
        // changes; without this pair the edge would keep its old colour.
        frame_->style()->unpolish(frame_);
        frame_->style()->polish(frame_);
    }
    return QWidget::eventFilter(watched, event);
}

// The cell is kept by address, so it has to outlive this input. Bind once: a second call would add
// its connections to the first ones.
void AccountInput::bind(Observable<QString>& cell) {
    cell_ = &cell;
    // textEdited comes from the user's edits only, not from setText(), so a value shown by
    // showCell() is not written back to the cell.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (cell_ != nullptr) {
            cell_->set(text);
        }
    });
    connect(&cell, &ObservableBase::changed, this, [this] { showCell(); });
    showCell();
}

void AccountInput::showCell() {
    // setText() would move the cursor to the end. Typing x into "abc" after the a writes "axbc" to
    // the cell; when that change arrives here the texts are equal, and the cursor stays behind the
    // x.
    if (cell_ != nullptr && edit_->text() != cell_->get()) {
        edit_->setText(cell_->get());
    }
}

void AccountInput::setHint(const QString& hint) {
    edit_->setPlaceholderText(hint);
}

void AccountInput::setReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}

void AccountInput::setError(const QString& error) {
    error_->setText(error);
}

void AccountInput::applyColours(const theme_default::ThemeColors& c, const QFont& font,
                                const QFont& small) {
    // The order of the arg() calls matters: the first fills %1 to %3 together, and each later one
    // fills the lowest number left, so the radius lands in %4 and the focus colour in %5.
    frame_->setStyleSheet(
        // The box, not the input inside it, shows the focus: its edge in the highlight colour.
        QStringLiteral("#inputFrame { background: %1; border: 1px solid %2; border-radius: %4px; }"
                       "#inputFrame[focused=\"true\"] { border-color: %5; }"
                       "QLineEdit { background: transparent; color: %3; "
                       "border: 1px solid transparent; lineedit-password-character: 8226; }")
            .arg(theme_default::cssColor(c.canvas), theme_default::cssColor(c.divider),
                 theme_default::cssColor(c.text))
            .arg(kFieldRadius)
            .arg(theme_default::cssColor(c.primary)));
    QPalette p = edit_->palette();
    p.setColor(QPalette::PlaceholderText, c.textMuted);
    edit_->setPalette(p);
    connection_widgets::setFontOnce(edit_, font);
    connection_widgets::setFontOnce(error_, small);
    connection_widgets::setTextColour(error_, c.error);
    if (eye_ != nullptr) {
        eye_->setColour(c.textMuted);
    }
}
