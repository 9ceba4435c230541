#pragma once

#include <QString>
#include <QWidget>

// The "up to date" notice of the update check: a round badge with a check mark and the text
// under it, on a transparent card without shadow. It spans the overlay's height so that the
// card sits at 0.8 of the way from the middle to the bottom edge; it never takes a click.
class AlreadyNewestToast : public QWidget {
    Q_OBJECT
public:
    AlreadyNewestToast(const QString& text, QSize area, QWidget* parent = nullptr);

    QSize sizeHint() const override { return area_; }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect cardRect() const;

    QString text_;
    QSize area_;
};
