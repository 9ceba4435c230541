#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QTimer;

// An icon from the packaged assets, drawn in one colour (its alpha kept), with an optional dot.
class TintedIconButton : public QPushButton {
    Q_OBJECT
public:
    TintedIconButton(const QString& asset, QWidget* parent = nullptr);

    void setTint(const QColor& colour);
    void setBadge(bool on);
    bool badge() const { return badge_; }
    QColor tint() const { return tint_; }
    void setHighlighted(bool on, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString asset_;
    QColor tint_;
    QColor background_ = Qt::transparent;
    bool badge_ = false;
};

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

// A widget that animates while it is shown: its phase (degrees) advances every frame, and its
// timer runs only while the widget is visible.
class SpinningWidget : public QWidget {
    Q_OBJECT
public:
    SpinningWidget(int degreesPerFrame, QWidget* parent = nullptr);

protected:
    int phase() const { return phase_; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int phase_ = 0;
};

// Two dots that circle each other: the loading indicator above the frame.
class TwistingDots : public SpinningWidget {
    Q_OBJECT
public:
    explicit TwistingDots(QWidget* parent = nullptr);
    void setColours(const QColor& left, const QColor& right);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor left_{0x3B, 0x6E, 0xF5};
    QColor right_{0xFF, 0x5A, 0x4E};
};

// A small busy ring, shown in place of the update pill while the check runs.
class Spinner : public SpinningWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    void setColour(const QColor& c) { colour_ = c; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_{0x3B, 0x6E, 0xF5};
};

// Loads a packaged picture; an empty pixmap when it is missing.
QPixmap assetPixmap(const QString& asset);
