#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRegion>
#include <QString>

namespace connection_widgets {

class FrameTicker;
class Picture;

// The start button: the picture of the tunnel state inside a ring in the state's colour, over
// a glow of that colour that breathes (its blur and spread run from 1 to 5 and back, 500 ms
// each way) while the button can be seen.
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
    bool breathing() const;

    // How often the glow is redrawn while it breathes: at most this often, and only when the
    // frame to show differs from the one shown. The page's other animations tick on multiples
    // of it, in the same turn of the event loop.
    static constexpr int kFrameMs = 100;
    // The frames of one way (1 to 5): the glow shows these and the same number back.
    static constexpr int kFramesPerWay = 500 / kFrameMs;
    static_assert(500 % kFrameMs == 0, "a way of the glow is a whole number of frames");
    // How many glow frames have been drawn (for the benchmarks and tests).
    int framesDrawn() const { return framesDrawn_; }
    // How many are kept: each frame shown, drawn when it is first shown, whatever its colours.
    int framesKept() const { return int(frames_cache_.size()); }
    // The part of the button a frame of the glow changes, and all that a frame repaints and
    // sends to the display: the ring between the ring's edge and the widest glow, in bands.
    QRegion glowRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const QImage& frame(int step);
    // The colour of each coverage of a frame: the ring's colour over the backdrop.
    QList<QRgb> frameColours() const;
    // The glow's blur and spread at a frame of a way (0: 1, kFramesPerWay: 5).
    static double glowAt(int step);
    const QPixmap& face();
    int step() const;
    void nextFrame();
    // Schedules a repaint unless nothing of the button shows.
    void refresh();

    QString picture_;
    QColor ring_;
    Picture* image_;
    // The square of the glow's widest circle.
    QRect glowRect() const;

    FrameTicker* frames_;
    // Shown once: from then on the glow breathes on the ticks' clock.
    bool started_ = false;
    // Glow and ring per frame of a way, drawn when that frame is first shown at this size, as
    // their coverage (one byte a pixel) with a colour table of the ring's colour over the
    // backdrop: a frame of the breathing glow only copies one of them, and a change of state
    // colour or backdrop changes their tables, not their pixels (drawing a frame, eight smoothed
    // circles, costs the GUI thread more than the rest of a status change; a frame in four bytes
    // a pixel per colour held 0.66 MB per colour shown).
    QHash<int, QImage> frames_cache_;
    // The colours the kept frames' tables hold: ring, backdrop.
    QRgb framesColours_[2] = {0, 0};
    // The picture inside the ring (the size of the ring's inside), drawn once per picture and
    // size: a frame of the glow paints this one widget, not a child over it as well, and a
    // state that comes back (connecting, then connected again) finds its picture still drawn.
    QHash<QString, QPixmap> faces_;
    void dropFrames();
    QSize drawnSize_;
    QRegion glowRegion_;  // glowRegion() at drawnSize_
    QColor backdrop_;
    int shownStep_ = -1;
    int framesDrawn_ = 0;
};

}  // namespace connection_widgets
