#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class QPainter;
class QSvgRenderer;

// Small widgets of the connection pages. None of them does anything but draw in paintEvent.
namespace connection_widgets {

// The theme's font at a design size, scaled to the window of `context`.
QFont scaledFont(double designSize, const QWidget* context, bool bold = false);
// Design widths and heights in pixels of the window of `context`.
int widthUnits(double x, const QWidget* context);
int heightUnits(double x, const QWidget* context);
// The colour a widget draws its text in, whatever role its parent gives it.
void setTextColour(QWidget* widget, const QColor& colour);
// Sets a font unless the widget has it already (a new font lays the widget out again).
void setFontOnce(QWidget* widget, const QFont& font);

// A picture that fills the widget, keeping its proportions: a packaged asset by its name
// ("assets/fastspeed.webp"; SVG drawn as a vector), a picture from a local file, or the
// broken-picture mark. source() tells which.
class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);
    ~Picture() override;

    void setAsset(const QString& asset);
    void setFile(const QString& path);
    void setBroken();
    void clear();
    // The asset name, the file path, "broken" or "".
    const QString& source() const { return source_; }
    bool isNull() const;
    void setCircular(bool circular);
    // Fills the whole box, cutting off what stands out, instead of fitting inside it.
    void setCover(bool cover);
    void setCornerRadius(double radius);
    // A thin line of this colour around the picture's shape, so a flag with a white field keeps
    // its outline on a white page; no line for an invalid colour, nor around the broken mark.
    void setEdge(const QColor& colour);
    QColor edge() const { return edge_; }
    // Draws the artwork's ink (kInk, the needle of the speed gauges) in this colour, so marks
    // drawn in it follow the theme; an invalid colour keeps the artwork's own.
    void setInk(const QColor& ink);
    QColor ink() const { return ink_; }
    static constexpr QColor kInk{0x4A, 0x55, 0x68};
    // Draws what it shows into another painter's box.
    void paintInto(QPainter& painter, const QRectF& box) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidate();

    QString source_;
    QImage image_;
    std::unique_ptr<QSvgRenderer> svg_;
    QPixmap drawn_;  // what was drawn last, at the widget's size: redrawn only when it changes
    bool broken_ = false;
    bool circular_ = false;
    bool cover_ = false;
    double radius_ = 0;
    QColor edge_;
    QColor ink_;
};

// Small drawn marks of the pages.
class Glyph : public QWidget {
    Q_OBJECT
public:
    enum Kind { forwardArrow, cart, lightning, sparkle, debug, arrowDown, arrowRight, back };
    Glyph(Kind kind, QColor colour, QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    void setKind(Kind kind);
    Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QColor colour_;
};

// The round selection mark of a row: filled with a check, or an empty ring.
class SelectionMark : public QWidget {
    Q_OBJECT
public:
    explicit SelectionMark(QWidget* parent = nullptr);
    // The mark in `colour`; a check is drawn in `tick` on it (the theme's background, so it
    // stands out in both themes).
    void set(bool checked, const QColor& colour, const QColor& tick);
    bool checked() const { return checked_; }
    QColor colour() const { return colour_; }
    QColor tick() const { return tick_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
    QColor colour_;
    QColor tick_;
};

// The start button: the picture of the tunnel state inside a ring in the state's colour, over
// a glow of that colour that breathes (its blur and spread run from 1 to 5 and back, 500 ms
// each way) while the button is on screen.
class StartButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StartButton(QWidget* parent = nullptr);

    void setLook(const QString& picture, const QColor& ring);
    // The flat colour of the page behind the button: the frames are drawn on it and the button
    // paints itself whole, so a frame of the glow does not repaint the page under it. An
    // invalid colour: drawn over whatever the page paints there.
    void setBackdrop(const QColor& colour);
    const QString& picture() const { return picture_; }
    QColor ring() const { return ring_; }
    // The glow's blur and spread now (1 to 5).
    double glow() const;
    bool breathing() const { return frames_.isActive(); }

    // How often the glow is redrawn while it breathes.
    static constexpr int kFrameMs = 50;
    // How many glow frames have been drawn into the cache (for the benchmarks and tests).
    int framesDrawn() const { return framesDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const QPixmap& frame(int step);
    int step() const;
    void nextFrame();

    QString picture_;
    QColor ring_;
    Picture* image_;
    QTimer frames_;
    QElapsedTimer clock_;
    // Glow and ring drawn once per glow step (a quarter of a design unit) and colour for the
    // current size: a frame of the breathing glow only copies one of them, and a change of
    // state colour finds the frames of the other colours still there.
    QHash<quint64, QPixmap> frames_cache_;
    // The picture inside the ring, drawn once per picture and size: a frame of the glow paints
    // this one widget, not a child over it as well.
    QPixmap face_;
    QSize drawnSize_;
    QColor backdrop_;
    int shownStep_ = -1;
    int framesDrawn_ = 0;
};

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
    bool animating() const { return frames_.isActive(); }
    double opacity() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startFade();

    QString text_;
    bool fading_ = false;
    QColor colour_;
    QTimer frames_;
    QElapsedTimer clock_;
};

// A tappable panel with rounded corners whose children only show things: taps anywhere on it
// are the panel's.
class Tile : public QAbstractButton {
    Q_OBJECT
public:
    explicit Tile(QWidget* parent = nullptr);
    void setColours(const QColor& fill, const QColor& border);
    // Makes a child show only: its taps reach the tile.
    static void showOnly(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
};

// A radio row: a label and a round radio mark; tapping anywhere on it chooses it.
class RadioRow : public Tile {
    Q_OBJECT
public:
    RadioRow(const QString& value, QWidget* parent = nullptr);
    const QString value;
    void set(const QString& text, bool selected, const QColor& textColour, const QColor& accent,
             const QFont& font);
    bool selected() const { return selected_; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    bool selected_ = false;
    QColor accent_;
};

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

// A thin line of the theme's divider colour.
class Hairline : public QWidget {
    Q_OBJECT
public:
    Hairline(double thickness, QWidget* parent = nullptr);
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double thickness_;
    QColor colour_;
};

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
    // The label shown now.
    QString labelText() const;
    QSizeF pictureSize() const { return pictureSize_; }
    // Two quick turns to each side.
    void shake();
    bool shaking() const { return shake_.isActive(); }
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
    // The picture with its badge, drawn once per size, count and font.
    const QPixmap& ticket();

    int unclaimed_ = 0;
    bool big_ = false;
    QString claimText_;
    QString voucherText_;
    QColor textColour_;
    QSizeF pictureSize_ = kSmall;
    QSizeF fromSize_ = kSmall;
    QElapsedTimer resize_;
    QTimer frames_;
    QTimer sweep_;
    int sweepStep_ = 0;
    QTimer shake_;
    int shakeStep_ = 0;
    double angle_ = 0;
    Picture* picture_;
    QPixmap ticket_;
    QString ticketKey_;
};

}  // namespace connection_widgets
