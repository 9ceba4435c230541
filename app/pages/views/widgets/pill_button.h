#pragma once

#include <QColor>
#include <QPushButton>
#include <QSize>
#include <QString>

// A button drawn as a pill: round at both ends whatever its height (a style sheet drops the
// rounding where the radius exceeds half the height, which depends on the language's font), in
// the colours it is given.
class PillButton : public QPushButton {
    Q_OBJECT
public:
    PillButton(const QString& text, QWidget* parent = nullptr);
    void setColours(const QColor& fill, const QColor& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor text_;
};
