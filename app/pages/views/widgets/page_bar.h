#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace connection_widgets {
class Glyph;
}

// The app bar of the help, policy, about and inbox pages: a back arrow and a title, on the
// page's background. The arrow is a button reached with Tab and pressed with Enter or Space.
class PageBar : public QWidget {
    Q_OBJECT
public:
    explicit PageBar(QWidget* parent = nullptr);

    // arrowSize is the arrow's edge in pixels; the title is plain text.
    void set(const QString& title, const QColor& textColour, const QFont& font, int arrowSize);
    QPushButton* back() const { return back_; }
    QLabel* title() const { return title_; }

    // The system's text scale factor as the arrow takes it: at most 1.5. The desktop has none of
    // its own, so the factor is 1.
    static double arrowScale(double textScaleFactor = 1.0);

signals:
    void backPressed();

private:
    QPushButton* back_;
    connection_widgets::Glyph* arrow_;
    QLabel* title_;
};
