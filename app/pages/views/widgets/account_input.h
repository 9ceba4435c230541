#pragma once

#include "app/shared/observable.h"

#include <QString>
#include <QWidget>

class EyeButton;
class PlainLabel;
class QLineEdit;
namespace connection_widgets {
class Picture;
}
namespace theme_default {
struct ThemeColors;
}

// One input row of an account form: an icon, the text input bound to a controller's input cell,
// an eye button for a password, and the red line under it. Enter in the input emits submitted.
class AccountInput : public QWidget {
    Q_OBJECT
public:
    AccountInput(const QString& iconAsset, bool secret, QWidget* parent = nullptr);

    // Typing writes the cell; a new value of the cell (an emptied input) is shown.
    void bind(Observable<QString>& cell);
    void setHint(const QString& hint);
    void setReadOnly(bool readOnly);
    // The red line under the row; an empty text leaves an empty gap.
    void setError(const QString& error);
    void applyColours(const theme_default::ThemeColors& colours, const QFont& font,
                      const QFont& small);

    QLineEdit* edit() const { return edit_; }
    EyeButton* eye() const { return eye_; }
    PlainLabel* errorLine() const { return error_; }

signals:
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCell();

    Observable<QString>* cell_ = nullptr;
    QLineEdit* edit_;
    EyeButton* eye_ = nullptr;
    PlainLabel* error_;
    QWidget* frame_;
};
