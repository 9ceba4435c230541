#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace connection_widgets {

class Glyph;

// The top bar of the settings pages: a back arrow and a title.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget* parent = nullptr);
    void set(const QString& title, const QColor& textColour, const QFont& font);
    QAbstractButton* back() const { return back_; }
    QLabel* title() const { return title_; }

signals:
    void backPressed();

private:
    QAbstractButton* back_;
    Glyph* arrow_;
    QLabel* title_;
};

}  // namespace connection_widgets
