#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

class QPainter;

namespace connection_widgets {

class FrameTicker;
class Picture;

// The home page's floating voucher button: the voucher picture with a badge of the unclaimed
// count, a label below it (alternating "Claim" and "Voucher" in a colour sweep while vouchers
// wait to be claimed), two sizes it moves between in 500 ms, and a rotation shake.
class VoucherButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit VoucherButton(QWidget* parent = nullptr);

    // unclaimed > 0 shows the badge and the alternating label; big picks the larger size.
    void set(int unclaimed, bool big, const QString& claimText, const QString& voucherText,
             const QFont& font, const QColor& textColour);
    int badge() const { return unclaimed_; }
    bool big() const { return big_; }
    // The label shown now, and the character of it the sweep lights (-1: none).
    QString labelText() const;
    int litCharacter() const;
    QSizeF pictureSize() const { return pictureSize_; }
    // Two quick turns to each side.
    void shake();
    bool shaking() const;
    // Whether the label's colour sweep moves now (vouchers wait and the button can be seen).
    bool sweeping() const;
    // Whether a tap at this point belongs to the button: the alternating label takes its taps
    // and does nothing with them; the plain label lets them through to the button.
    bool hitButton(const QPoint& pos) const override;

    // Design sizes of the picture.
    static constexpr QSizeF kBig{128, 70};
    static constexpr QSizeF kSmall{108, 60};
    // The size of a button whose big picture is `pictureWidth` wide, over a label this high:
    // with room around the picture for the badge that stands out of its corner and for the
    // shake, so neither is cut off at the button's edge.
    static QSize sizeFor(int pictureWidth, int labelHeight);
    // Where the badge is drawn (still, unturned).
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

    void resizeEvent(QResizeEvent* event) override;

private:
    double margin() const;
    QRectF pictureRect() const;
    QRectF labelRect() const;
    // The picture with its badge at the current size, drawn once per size, count and font, no
    // larger than they are:
    // a small drawing is copied on the GUI thread, where one of the whole button's size would be
    // handed to Qt's painting threads at every frame of the pulse and the shake.
    const QPixmap& ticket();
    // Where the ticket's drawing stands in the button.
    QRect ticketRect() const;
    // The ticket turned while it shakes, scaled while it is between its two sizes.
    void drawTurnedTicket(QPainter& p, bool between);
    // A label laid out once, as the glyphs of each of its characters: the sweep recolours one
    // character five times a second, and shaping the text again for each frame was most of the
    // button's cost while the page idles.
    struct LaidLabel {
        QFont font;
        double width = 0;
        double shift = 0;  // from the label's top to the layout's top
        QList<QList<QGlyphRun>> characters;
    };
    const LaidLabel& laidLabel(const QString& text);

    int unclaimed_ = 0;
    bool big_ = false;
    QString claimText_;
    QString voucherText_;
    QColor textColour_;
    QSizeF pictureSize_ = kSmall;
    QSizeF fromSize_ = kSmall;
    QElapsedTimer resize_;
    FrameTicker* frames_;
    FrameTicker* sweep_;
    int sweepStep_ = 0;
    FrameTicker* shake_;
    QElapsedTimer shakeClock_;
    double angle_ = 0;
    Picture* picture_;
    // The ticket's drawings, one per size it rests at (the pulse moves between two).
    QHash<QString, QPixmap> tickets_;
    // The two labels of the sweep, for the font they were laid out in.
    QHash<QString, LaidLabel> labels_;
};

}  // namespace connection_widgets
