#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QString>
#include <QWidget>

namespace connection_widgets {

class FrameTicker;

// A centred text that is drawn steady, or fading in: its opacity runs from 0.5 towards 2.0 over
// 2 s (full once past 1.0) when a fading text is set or shown, then it stays steady.
class FadingLabel : public QWidget {
    Q_OBJECT
public:
    explicit FadingLabel(QWidget* parent = nullptr);
    void set(const QString& text, bool fading, const QColor& colour, const QFont& font);
    const QString& text() const { return text_; }
    bool fading() const { return fading_; }
    // Whether the fade is running now (it stops once the text is fully shown).
    bool animating() const;
    double opacity() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startFade();

    QString text_;
    bool fading_ = false;
    QColor colour_;
    FrameTicker* frames_;
    QElapsedTimer clock_;
    // The size hint for the text and font in use (a layout asks for it many times per pass).
    mutable QSize hint_;
};

}  // namespace connection_widgets
