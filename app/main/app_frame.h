#pragma once

#include <QWidget>

// The window's visible edge: the window itself is frameless and transparent, so this light
// grey box with its 1 px border and rounded corners is what the user sees as the window. It
// clips its content to the same rounded shape.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGrey = 188;
    static constexpr qreal kRadius = 10.0;
    static constexpr qreal kBorder = 1.0;

    explicit AppFrame(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
};
