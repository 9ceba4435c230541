#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>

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
    // The icon at this size in the tint.
    QPixmap tintedIcon(const QSize& size) const;

    QString asset_;
    QColor tint_;
    QColor background_ = Qt::transparent;
    bool badge_ = false;
};
