/*
 * Paints the widgets of a connection page by hand: pictures, line glyphs, a pulsing round button,
 * a fading label, tiles and rows, a bar with a back arrow, and a voucher button. Setters store new
 * values and ask for a repaint, timers move an animation on and do the same, and the paint events
 * draw from the stored state. Costly drawings are kept as pixmaps and dropped or keyed anew when
 * something they depend on changes. StartButton and VoucherButton each own a hidden Picture, which
 * they draw into their own pixmaps through paintInto instead of showing it.
 */
#include "app/pages/views/widgets/connection_widgets.h"

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/shared/misc.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace connection_widgets {

QFont scaledFont(double designSize, const QWidget* context, bool bold) {
    QFont f = theme_default::baseFont();
    // The size is set in pixels, which replaces whatever size the theme's base font carries.
    f.setPixelSize(theme_default::toPixels(theme_default::textAwareSize(designSize, context)));
    f.setBold(bold);
    return f;
}

int widthUnits(double x, const QWidget* context) {
    return theme_default::toPixels(theme_default::screenAwareWidth(x, context));
}

int heightUnits(double x, const QWidget* context) {
    return theme_default::toPixels(theme_default::screenAwareSize(x, context));
}

void setFontOnce(QWidget* widget, const QFont& font) {
    // Refreshes can call this freely: an equal font is not set again, and a widget that inherits
    // an equal font goes on inheriting it.
    if (widget->font() != font) {
        widget->setFont(font);
    }
}

void setTextColour(QWidget* widget, const QColor& colour) {
    if (widget->palette().color(QPalette::WindowText) == colour &&
        widget->palette().color(QPalette::ButtonText) == colour) {
        return;  // a palette set again would lay the widget out again
    }
    QPalette p = widget->palette();
    // Labels draw with WindowText, buttons with ButtonText and inputs with Text, so one helper
    // serves them. setColor without a colour group covers the disabled state too, so a disabled
    // widget keeps this colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(role, colour);
    }
    widget->setPalette(p);
}

namespace {
// Decoded pictures by file, kept for the run: pages are rebuilt often, their pictures rarely
// change.
const QImage& cachedImage(const QString& file) {
    // The returned reference points into this hash, and a later insertion may move the entries.
    // The callers copy it into image_ at once; the copy shares the pixels, so it costs little.
    static QHash<QString, QImage> cache;
    auto it = cache.find(file);
    if (it == cache.end()) {
        // A file that cannot be decoded is kept as a null image, which setFile then reports as
        // broken, and it is not read again.
        it = cache.insert(file, QImage(file));
    }
    return *it;
}

// The picture with the pixels of the artwork's ink (and its anti-aliased edges, which keep the
// ink's colour at a lower alpha) drawn in `ink`; the picture itself without one.
QImage inked(const QImage& image, const QColor& ink) {
    if (!ink.isValid() || ink == Picture::kInk) {
        return image;
    }
    // ARGB32 is not premultiplied, so a half-transparent edge pixel still holds the full ink
    // colour and can be compared with kInk. It also gives the 32 bits per pixel that the QRgb cast
    // below needs. Writing goes to a copy, so the cached picture keeps its own colours.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb to = ink.rgb();
    // A channel value of 100 matches 76 to 124. All three channels have to match before a pixel is
    // recoloured.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) > 0 && near(qRed(px), Picture::kInk.red()) &&
                near(qGreen(px), Picture::kInk.green()) && near(qBlue(px), Picture::kInk.blue())) {
                // The pixel's own alpha is kept, so an edge at alpha 128 stays half transparent in
                // the new colour; the alpha of `ink` plays no part.
                line[x] = qRgba(qRed(to), qGreen(to), qBlue(to), qAlpha(px));
            }
        }
    }
    return out;
}

// Scales the picture to the box in its own proportions and centres it. A 200x100 picture in a
// 100x100 box becomes 100x50 with 25 free above and below; with `cover` it stays 200x100 and
// sticks out 50 on the left and right. An empty picture has no proportions to keep, so the box
// itself is returned.
QRectF fitted(const QSizeF& picture, const QRectF& box, bool cover = false) {
    if (picture.isEmpty()) {
        return box;
    }
    const QSizeF size =
        picture.scaled(box.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}
}  // namespace

Picture::Picture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Defined here, where QSvgRenderer is a complete type, as destroying a unique_ptr to it requires.
Picture::~Picture() = default;

void Picture::invalidate() {
    // A null pixmap measures 0x0, which differs from the widget's pixel size, so the next
    // paintEvent fetches or draws the picture again.
    drawn_ = QPixmap();
    update();
}

// Forgets the source but not the look: circle, cover, corner radius, edge and ink stay and apply
// to the next picture.
void Picture::clear() {
    drawn_ = QPixmap();
    source_.clear();
    image_ = QImage();
    svg_.reset();
    broken_ = false;
    update();
}

void Picture::setAsset(const QString& asset) {
    if (asset == source_) {
        return;
    }
    // Has to come before the new source is stored, since it empties source_. It also drops the
    // other kind of picture: a valid SVG left in svg_ would be drawn in place of a new image.
    clear();
    source_ = asset;
    const QString file = misc::assetPath(asset);
    if (asset.endsWith(QLatin1String(".svg"))) {
        svg_ = std::make_unique<QSvgRenderer>(file);
    } else {
        image_ = cachedImage(file);
    }
    update();
}

void Picture::setFile(const QString& path) {
    if (path == source_) {
        return;
    }
    clear();
    source_ = path;
    image_ = cachedImage(path);
    // Only a picture set by path gets the broken mark; an asset that fails to load leaves the
    // widget blank.
    broken_ = image_.isNull();
    update();
}

void Picture::setBroken() {
    if (broken_ && source_ == QLatin1String("broken")) {
        return;
    }
    clear();
    // The word takes the place of a path: it makes a repeated call return early, gives the mark
    // its own key in the pixmap cache, and differs from the real path, so a later setFile loads
    // that file.
    source_ = QStringLiteral("broken");
    broken_ = true;
    update();
}

bool Picture::isNull() const {
    // An SVG renderer that could not parse its file counts as no picture, and so does the broken
    // state after setBroken.
    return image_.isNull() && (!svg_ || !svg_->isValid());
}

void Picture::setCircular(bool circular) {
    circular_ = circular;
    invalidate();
}

void Picture::setCover(bool cover) {
    cover_ = cover;
    invalidate();
}

void Picture::setCornerRadius(double radius) {
    radius_ = radius;
    invalidate();
}

void Picture::setEdge(const QColor& colour) {
    if (colour != edge_) {
        edge_ = colour;
        invalidate();
    }
}

void Picture::setInk(const QColor& ink) {
    if (ink != ink_) {
        ink_ = ink;
        invalidate();
    }
}

void Picture::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // Sizes are compared in device pixels: 100x40 at a ratio of 1.5 is 150x60. A resize and a move
    // to a screen with another ratio are therefore both noticed here, without a handler of their
    // own.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (drawn_.size() != pixels) {
        // Pictures come back (the start button's looks take turns): what was drawn for a source
        // at a size is kept for the next time.
        const QString key = QStringLiteral("connection-picture|%1|%2x%3|%4%5|%6|%7|%8")
                                .arg(source_)
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(int(circular_))
                                .arg(int(cover_))
                                .arg(radius_)
                                .arg(edge_.isValid() ? edge_.name(QColor::HexArgb) : QString())
                                .arg(ink_.isValid() ? ink_.name() : QString());
        // QPixmapCache is shared by the whole process and may drop entries, so a miss just means
        // drawing again. An empty source is neither looked up nor stored.
        if (source_.isEmpty() || !QPixmapCache::find(key, &drawn_)) {
            drawn_ = QPixmap(pixels);
            // Set before painting, so that the painter works in logical units and a box of size()
            // fills the whole pixmap.
            drawn_.setDevicePixelRatio(ratio);
            drawn_.fill(Qt::transparent);
            QPainter into(&drawn_);
            paintInto(into, QRectF(QPointF(0, 0), QSizeF(size())));
            into.end();
            if (!source_.isEmpty()) {
                QPixmapCache::insert(key, drawn_);
            }
        }
    }
    QPainter p(this);
    p.drawPixmap(0, 0, drawn_);
}

// Draws the picture into `box` in the painter's own coordinates, whether or not this widget is
// shown, and leaves the painter's state as it found it. The widget's size is not used, so the
// owner of a hidden Picture chooses the place and the scale.
void Picture::paintInto(QPainter& p, const QRectF& box) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool vector = svg_ && svg_->isValid();
    const QSizeF content = vector ? QSizeF(svg_->defaultSize()) : QSizeF(image_.size());
    // Where the picture lands: the whole box when it is cut to a circle or covers the box, else
    // fitted inside it; rounded corners and the edge follow that shape.
    const QRectF shape = broken_ || circular_ || cover_ ? box : fitted(content, box);
    if (circular_ || radius_ > 0) {
        QPainterPath clip;
        // A circle wins over a corner radius when both are set.
        if (circular_) {
            clip.addEllipse(box);
        } else {
            clip.addRoundedRect(shape, radius_, radius_);
        }
        p.setClipPath(clip);
    }
    if (broken_) {
        // A grey frame with a torn corner: the picture could not be shown.
        const QRectF r = box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2,
                                      -box.height() * 0.2);
        p.setPen(QPen(QColor(0x9A, 0xA3, 0xB1), std::max(1.0, r.width() / 10)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        // In a 100x100 box the frame is 60x60 from (20, 20) with a pen of 6, and this stroke runs
        // from (53, 20) down to (41, 80).
        p.drawLine(r.topLeft() + QPointF(r.width() * 0.55, 0),
                   r.bottomLeft() + QPointF(r.width() * 0.35, 0));
    } else if (vector) {
        svg_->render(&p, fitted(content, box, circular_ || cover_));
    } else if (!image_.isNull()) {
        // The ink is applied to raster pictures only; an SVG keeps the colours of its file.
        p.drawImage(fitted(content, box, circular_ || cover_), inked(image_, ink_));
    }
    if (edge_.isValid() && !broken_ && !isNull()) {
        // One logical pixel along the shape, all of it inside.
        const double w = 1.0;
        // A pen is centred on its path, so the path moves in by half the width: for a shape from 0
        // to 100 it runs from 0.5 to 99.5 and the line covers 0 to 1 at the left. The radius
        // shrinks by the same half, 12 to 11.5, to stay parallel to the corner.
        const QRectF line = shape.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const double r = std::max(0.0, radius_ - w / 2);
        // The line already lies inside the shape and needs no clip.
        p.setClipping(false);
        p.setPen(QPen(edge_, w));
        p.setBrush(Qt::NoBrush);
        if (circular_) {
            p.drawEllipse(line);
        } else {
            p.drawRoundedRect(line, r, r);
        }
    }
    p.restore();
}

Glyph::Glyph(Kind kind, QColor colour, QWidget* parent)
    : QWidget(parent), kind_(kind), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Glyph::setColour(const QColor& colour) {
    if (colour != colour_) {
        colour_ = colour;
        update();
    }
}

void Glyph::setKind(Kind kind) {
    if (kind != kind_) {
        kind_ = kind;
        update();
    }
}

void Glyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given on a 24x24 grid, scaled to the largest square that fits and
    // centred. A 48x24 widget moves the grid 12 to the right at scale 1; at 36x36 the scale is 1.5
    // and the 2.2 pen becomes 3.3.
    const double s = std::min(width(), height());
    p.translate((width() - s) / 2, (height() - s) / 2);
    p.scale(s / 24.0, s / 24.0);
    QPen pen(colour_, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind_) {
        case forwardArrow:
            p.drawPolyline(QPolygonF({{9, 5}, {16, 12}, {9, 19}}));
            break;
        case back:
            p.drawPolyline(QPolygonF({{15, 5}, {8, 12}, {15, 19}}));
            break;
        case arrowRight:
            p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}}));
            break;
        case arrowDown:
            p.drawPolyline(QPolygonF({{6, 9}, {12, 15}, {18, 9}}));
            break;
        case cart:
            p.drawPolyline(QPolygonF({{2, 4}, {5, 4}, {8, 15}, {19, 15}, {21, 7}, {6, 7}}));
            p.setBrush(colour_);
            p.drawEllipse(QPointF(9, 19), 1.4, 1.4);
            p.drawEllipse(QPointF(18, 19), 1.4, 1.4);
            break;
        case lightning:
            p.setPen(Qt::NoPen);
            p.setBrush(colour_);
            p.drawPolygon(QPolygonF({{13, 2}, {5, 13}, {11, 13}, {10, 22}, {19, 10}, {13, 10}}));
            break;
        case sparkle: {
            p.setPen(Qt::NoPen);
            p.setBrush(colour_);
            QPainterPath star;
            // Four curves join the tips at the top, right, bottom and left. Their control points
            // lie one unit off the centre (12, 12) on each axis, which pulls the sides in and
            // leaves narrow points.
            star.moveTo(12, 2);
            star.quadTo(13, 11, 22, 12);
            star.quadTo(13, 13, 12, 22);
            star.quadTo(11, 13, 2, 12);
            star.quadTo(11, 11, 12, 2);
            p.drawPath(star);
            break;
        }
        case debug:
            p.drawRoundedRect(QRectF(7, 7, 10, 13), 5, 5);
            p.drawLine(QPointF(12, 10), QPointF(12, 20));
            p.drawLine(QPointF(3, 12), QPointF(7, 12));
            p.drawLine(QPointF(17, 12), QPointF(21, 12));
            p.drawLine(QPointF(9, 4), QPointF(10, 7));
            p.drawLine(QPointF(15, 4), QPointF(14, 7));
            break;
    }
}

SelectionMark::SelectionMark(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SelectionMark::set(bool checked, const QColor& colour, const QColor& tick) {
    if (checked != checked_ || colour != colour_ || tick != tick_) {
        checked_ = checked;
        colour_ = colour;
        tick_ = tick;
        update();
    }
}

void SelectionMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(width(), height());
    // The margin of 1 leaves room for the outer half of the ring's pen: at s = 24 the circle is 22
    // across, the pen is 2 wide, and the ring's outer side just touches the square.
    const QRectF r((width() - s) / 2 + 1, (height() - s) / 2 + 1, s - 2, s - 2);
    if (checked_) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(r);
        QPen tick(tick_, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        // The tick's points are shares of the circle's box, so it grows with the mark: at s = 24
        // it runs from about (6.9, 12.4) through (10.7, 16) to (17.3, 8.9).
        p.drawPolyline(QPolygonF({r.topLeft() + QPointF(r.width() * 0.27, r.height() * 0.52),
                                  r.topLeft() + QPointF(r.width() * 0.44, r.height() * 0.68),
                                  r.topLeft() + QPointF(r.width() * 0.74, r.height() * 0.36)}));
    } else {
        p.setPen(QPen(colour_, std::max(1.0, s / 12)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
    }
}

StartButton::StartButton(QWidget* parent) : QAbstractButton(parent), image_(new Picture(this)) {
    setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(this);
    setProperty(keyboard_focus::kRound, true);
    image_->setCircular(true);
    image_->hide();  // drawn by paintEvent, from face_
    frames_.setInterval(kFrameMs);
    connect(&frames_, &QTimer::timeout, this, &StartButton::nextFrame);
}

void StartButton::setLook(const QString& picture, const QColor& ring) {
    if (picture == picture_ && ring == ring_) {
        return;
    }
    // Only another picture drops the drawn face. A new ring colour needs no clearing, because the
    // colour is part of the key in frames_cache_, and going back to an earlier colour finds its
    // frames again.
    if (picture != picture_) {
        face_ = QPixmap();
    }
    picture_ = picture;
    ring_ = ring;
    image_->setAsset(picture);
    update();
}

void StartButton::setBackdrop(const QColor& colour) {
    if (colour == backdrop_) {
        return;
    }
    backdrop_ = colour;
    // The attribute tells Qt that paintEvent covers every pixel, so nothing is painted underneath
    // first. That holds only when frame() fills its pixmap with an opaque colour; with a
    // translucent or unset backdrop the parent has to show through.
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.isValid() && backdrop_.alpha() == 255);
    // The backdrop is painted into the frames but is not part of their key, so the old ones must
    // go.
    frames_cache_.clear();
    update();
}

// Rounds the glow to quarter units, so 2.3 gives step 9. As the glow stays between 1 and 5, the
// steps run from 4 to 20, and a ring colour needs at most 17 cached frames.
int StartButton::step() const {
    return int(std::lround(glow() * 4));
}

void StartButton::nextFrame() {
    // The glow crosses 16 steps in 500 ms, about one in 31 ms; a tick that still falls in the step
    // on screen asks for no paint.
    if (step() != shownStep_) {
        // A deferred paint of the whole button: it joins any other paint of the window due in
        // this turn, and costs no more than a clipped one (a region of several rectangles
        // costs more to compose than the few pixels it spares).
        update();
    }
}

// Returns the drawing of ring and glow for one step, made on first use. The reference points into
// the cache, so use it before asking for another frame.
const QPixmap& StartButton::frame(int step) {
    // The step takes the low 8 bits and the ring's 32-bit colour the bits above, so no two pairs
    // of colour and step share a key.
    const quint64 key = (quint64(ring_.rgba()) << 8) | quint64(step & 0xFF);
    auto it = frames_cache_.find(key);
    if (it != frames_cache_.end()) {
        return *it;
    }
    ++framesDrawn_;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap((QSizeF(size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(backdrop_.isValid() ? backdrop_ : QColor(Qt::transparent));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The picture is 150 units, the ring 151 with a 10-unit border, the glow 150: the widget's
    // short side is the ring's outer size plus room for the glow.
    const double side = std::min(width(), height());
    // With a short side of 171 the ring is 151 across and one unit is 1. At step 20 g is 5, and
    // the outermost glow circle has a radius of 75 + 5 + 5 = 85, just inside the half side of
    // 85.5.
    const double ringSize = side * 151.0 / 171.0;
    const double unit = ringSize / 151.0;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double g = step / 4.0 * unit;
    // The glow: a shadow whose blur and spread equal g, around a circle of 150 units.
    const double r = 75 * unit;
    p.setPen(Qt::NoPen);
    // Drawn from the largest circle to the smallest, with alpha rising from about 0.017 to 0.10.
    // The circles overlap, so the glow thickens towards the ring.
    for (int i = 6; i >= 1; --i) {
        QColor c = ring_;
        c.setAlphaF(0.10 * (7 - i) / 6.0);
        p.setBrush(c);
        const double rr = r + g + g * i / 6.0;
        p.drawEllipse(centre, rr, rr);
    }
    p.setBrush(ring_);
    p.drawEllipse(centre, r + g, r + g);
    // The ring.
    const double outer = ringSize / 2;
    // A filled disc, not an outline: the picture drawn over it in paintEvent leaves just its
    // border showing.
    p.drawEllipse(centre, outer, outer);
    p.end();
    return *frames_cache_.insert(key, pixmap);
}

double StartButton::glow() const {
    // Before the first show the clock has not started, and the glow rests at its smallest.
    if (!clock_.isValid()) {
        return 1.0;
    }
    // 1 -> 5 in 500 ms, then back in 500 ms.
    const double phase = double(clock_.elapsed() % 1000) / 500.0;
    // A triangle wave: 250 ms gives t = 0.5 and a glow of 3, 500 ms gives 5, and 750 ms is back at
    // 3.
    const double t = phase <= 1.0 ? phase : 2.0 - phase;
    return 1.0 + 4.0 * t;
}

void StartButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // Restarting the clock makes the pulse begin at its smallest glow on each show.
    clock_.start();
    frames_.start();
}

void StartButton::hideEvent(QHideEvent* event) {
    frames_.stop();  // nothing breathes off screen
    QAbstractButton::hideEvent(event);
}

void StartButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Remembered for nextFrame, which compares the current step with the one painted last.
    shownStep_ = step();
    p.drawPixmap(0, 0, frame(shownStep_));
    if (face_.isNull()) {
        const qreal ratio = devicePixelRatioF();
        face_ = QPixmap((QSizeF(size()) * ratio).toSize());
        face_.setDevicePixelRatio(ratio);
        face_.fill(Qt::transparent);
        QPainter f(&face_);
        // The hidden child's geometry is in the button's coordinates, so it serves directly as the
        // place to draw in the button-sized pixmap.
        image_->paintInto(f, image_->geometry());
    }
    p.drawPixmap(0, 0, face_);
}

void StartButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (size() != drawnSize_) {
        // The frames and the picture are drawn for one size (a resize event of the same size,
        // as a hidden widget gets on each grab, keeps them).
        drawnSize_ = size();
        frames_cache_.clear();
        face_ = QPixmap();
        // No real step is -1, so the next tick is sure to ask for a paint.
        shownStep_ = -1;
    }
    const double side = std::min(width(), height());
    const double outer = side * 151.0 / 171.0 / 2;
    // Takes the 10-unit border off the radius: for a side of 171 the outer radius is 75.5 and the
    // inner 65.5, so the picture gets a 131x131 square from (20, 20).
    const double inner = outer - 10 * (outer * 2 / 151.0);
    const QPointF centre(width() / 2.0, height() / 2.0);
    image_->setGeometry(
        QRectF(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner)).toAlignedRect());
}

FadingLabel::FadingLabel(QWidget* parent) : QWidget(parent) {
    frames_.setInterval(StartButton::kFrameMs);
    connect(&frames_, &QTimer::timeout, this, [this] {
        if (opacity() >= 1.0) {
            frames_.stop();  // fully shown: steady until the text changes
        }
        update();
    });
}

void FadingLabel::set(const QString& text, bool fading, const QColor& colour, const QFont& font) {
    // Worked out before the members are overwritten. The fade starts over when fading is turned on
    // or the text changes; a refresh with the same text lets a running fade go on.
    const bool restart = fading && (!fading_ || text != text_);
    const bool changed = text != text_ || fading != fading_ || colour != colour_;
    text_ = text;
    fading_ = fading;
    colour_ = colour;
    if (font != this->font()) {
        setFont(font);
        // sizeHint depends on both the font and the text, so the layout is told when either
        // changes.
        updateGeometry();
    } else if (changed) {
        updateGeometry();
    }
    if (!fading_) {
        // While hidden no fade is started here; showEvent does that once the label appears.
        frames_.stop();
    } else if (restart && isVisible()) {
        startFade();
    }
    if (changed) {
        update();
    }
}

double FadingLabel::opacity() const {
    if (!fading_ || !clock_.isValid()) {
        return 1.0;
    }
    const double t = std::min(1.0, double(clock_.elapsed()) / 2000.0);
    // Starts at 0.5 and is at 0.75 after about 333 ms. Full opacity comes after about 667 ms,
    // where the outer min holds it; the 2000 ms only set the slope.
    return std::min(1.0, 0.5 + 1.5 * t);
}

void FadingLabel::startFade() {
    clock_.start();
    frames_.start();
    update();
}

void FadingLabel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fading_) {
        startFade();
    }
}

void FadingLabel::hideEvent(QHideEvent* event) {
    frames_.stop();
    QWidget::hideEvent(event);
}

QSize FadingLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text_) + 8, fm.height() + 4);
}

void FadingLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(opacity());
    p.setPen(colour_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

Tile::Tile(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(this);
}

void Tile::setColours(const QColor& fill, const QColor& border) {
    if (fill != fill_ || border != border_) {
        fill_ = fill;
        border_ = border;
        update();
    }
}

void Tile::showOnly(QWidget* child) {
    // Mouse events pass through the child to the tile, so a click on a label inside it presses the
    // tile.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid colour means none: without a border and a fill, the tile draws nothing and only
    // its children show.
    p.setPen(border_.isValid() ? QPen(border_, 1) : Qt::NoPen);
    p.setBrush(fill_.isValid() ? QBrush(fill_) : QBrush(Qt::NoBrush));
    // Half a unit in, the 1-unit line falls on whole pixels and is not cut off at the widget's
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

RadioRow::RadioRow(const QString& v, QWidget* parent)
    : Tile(parent), value(v), label_(new PlainLabel(this)) {
    setObjectName(QStringLiteral("radio-") + value);
    showOnly(label_);
}

void RadioRow::set(const QString& text, bool selected, const QColor& textColour,
                   const QColor& accent, const QFont& font) {
    label_->setText(text);
    label_->setFont(font);
    setTextColour(label_, textColour);
    selected_ = selected;
    accent_ = accent;
    // A font 17 high would give 37, so the row takes 40; a font 30 high gives 50.
    setMinimumHeight(std::max(QFontMetrics(font).height() + 20, 40));
    // No layout manages the label, so it is placed here and again in resizeEvent. It starts at 16
    // and ends 44 before the right edge, clear of the mark, whose outer side lies 35 before that
    // edge. The max keeps the width from going negative in a very narrow row.
    label_->setGeometry(16, 0, std::max(0, width() - 60), height());
    update();
}

void RadioRow::resizeEvent(QResizeEvent* event) {
    Tile::resizeEvent(event);
    label_->setGeometry(16, 0, std::max(0, width() - 60), height());
}

QString RadioRow::text() const {
    return label_->text();
}

void RadioRow::paintEvent(QPaintEvent* event) {
    Tile::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The mark has a radius of 10 from a height of 40 upwards; a row 20 high gets 5.
    const double r = std::min(10.0, height() / 4.0);
    const QPointF c(width() - 24, height() / 2.0);
    p.setPen(QPen(selected_ ? accent_ : QColor(0x9A, 0xA3, 0xB1), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent_);
        p.drawEllipse(c, r / 2, r / 2);
    }
}

TopBar::TopBar(QWidget* parent)
    : QWidget(parent), back_(new Tile(this)), arrow_(nullptr), title_(new PlainLabel(this)) {
    setObjectName(QStringLiteral("topBar"));
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setFixedSize(36, 36);
    arrow_ = new Glyph(Glyph::back, QColor(0x4A, 0x55, 0x68), back_);
    // 6 free on each side centres the 24-unit glyph in the 36-unit tile. The glyph lets mouse
    // events through, so a click on the arrow lands on the tile.
    arrow_->setGeometry(6, 6, 24, 24);
    title_->setObjectName(QStringLiteral("topBarTitle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(back_);
    row->addWidget(title_, 1);
    connect(back_, &QAbstractButton::clicked, this, &TopBar::backPressed);
}

void TopBar::set(const QString& title, const QColor& textColour, const QFont& font) {
    title_->setText(title);
    title_->setFont(font);
    setTextColour(title_, textColour);
    arrow_->setColour(textColour);
}

Hairline::Hairline(double thickness, QWidget* parent) : QWidget(parent), thickness_(thickness) {
    // The widget takes whole units while the pen keeps the exact thickness: 0.5 gives a height of
    // 1, and 1.5 a height of 2.
    setFixedHeight(std::max(1, int(std::ceil(thickness))));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Hairline::setColour(const QColor& colour) {
    if (colour != colour_) {
        colour_ = colour;
        update();
    }
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(colour_, thickness_));
    p.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
}

namespace {
// The label's colour sweep: one character lit at a time, 200 ms each.
const QColor kSweep[] = {QColor(0x8E, 0x44, 0xAD), QColor(0x34, 0x98, 0xDB),
                         QColor(0xF1, 0xC4, 0x0F), QColor(0xE7, 0x4C, 0x3C)};
constexpr int kSweepMs = 200;
constexpr int kResizeMs = 500;
}  // namespace

VoucherButton::VoucherButton(QWidget* parent)
    : QAbstractButton(parent), picture_(new Picture(this)) {
    setCursor(Qt::PointingHandCursor);
    keyboard_focus::reachable(this);
    picture_->hide();  // drawn by paintEvent, turned with the button
    picture_->setAsset(QStringLiteral("assets/voucher_home_btn.webp"));
    frames_.setInterval(StartButton::kFrameMs);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // Held at 1 so that a late tick lands exactly on the target size and ends the animation;
        // after 250 ms the picture is halfway there.
        const double t = std::min(1.0, resize_.elapsed() / double(kResizeMs));
        const QSizeF to = big_ ? kBig : kSmall;
        pictureSize_ = fromSize_ + (to - fromSize_) * t;
        if (t >= 1.0) {
            frames_.stop();
        }
        update();
    });
    sweep_.setInterval(kSweepMs);
    connect(&sweep_, &QTimer::timeout, this, [this] {
        // The counter just runs on; labelText and paintEvent take it modulo the lengths of the
        // texts.
        ++sweepStep_;
        update(labelRect().toAlignedRect());  // only the label's colours move
    });
    shake_.setInterval(StartButton::kFrameMs);
    connect(&shake_, &QTimer::timeout, this, [this] {
        // Two turns each way, 8 degrees, then still.
        static const double kAngles[] = {6, 8, 0, -8, -6, 0, 6, 8, 0, -8, -6, 0};
        // The tick after the twelfth angle ends the shake and paints the button upright.
        if (shakeStep_ >= int(std::size(kAngles))) {
            shake_.stop();
            angle_ = 0;
        } else {
            angle_ = kAngles[shakeStep_++];
        }
        update();
    });
}

void VoucherButton::set(int unclaimed, bool big, const QString& claimText,
                        const QString& voucherText, const QFont& font, const QColor& textColour) {
    // Compared before the members are overwritten, or the call would look unchanged every time.
    const bool same = unclaimed == unclaimed_ && big == big_ && claimText == claimText_ &&
                      voucherText == voucherText_ && font == this->font() &&
                      textColour == textColour_;
    unclaimed_ = unclaimed;
    claimText_ = claimText;
    voucherText_ = voucherText;
    textColour_ = textColour;
    setFontOnce(this, font);
    if (big != big_) {
        big_ = big;
        // The animation starts from the size shown now, so a switch back halfway through does not
        // jump.
        fromSize_ = pictureSize_;
        resize_.start();
        frames_.start();
    }
    // Starting a running timer would begin its interval anew, and frequent refreshes could hold
    // the sweep back, so it is started only when idle.
    if (unclaimed_ > 0 && !sweep_.isActive()) {
        sweep_.start();
    } else if (unclaimed_ <= 0) {
        sweep_.stop();
    }
    if (!same) {
        update();
    }
}

void VoucherButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The ticket's key holds the picture's size, not the button's. A change of height alone would
    // leave the key the same, so the drawing is dropped here.
    ticket_ = QPixmap();
}

const QPixmap& VoucherButton::ticket() {
    const QRectF pic = pictureRect();
    // The key names what the drawing depends on besides the button's size. The angle is left out
    // because paintEvent turns the finished pixmap, so a shake reuses one drawing, while a size
    // change draws a new one as the picture grows or shrinks.
    const QString key = QStringLiteral("%1x%2 %3 %4 %5")
                            .arg(pic.width())
                            .arg(pic.height())
                            .arg(unclaimed_)
                            .arg(font().key())
                            .arg(devicePixelRatioF());
    if (key == ticketKey_ && !ticket_.isNull()) {
        return ticket_;
    }
    ticketKey_ = key;
    const qreal ratio = devicePixelRatioF();
    ticket_ = QPixmap((QSizeF(size()) * ratio).toSize());
    ticket_.setDevicePixelRatio(ratio);
    ticket_.fill(Qt::transparent);
    QPainter p(&ticket_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    picture_->paintInto(p, pic);
    if (unclaimed_ > 0) {
        const QRectF badge = badgeRect();
        const double d = badge.height();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.drawEllipse(badge);
        p.setPen(Qt::white);
        QFont f = font();
        f.setBold(true);
        // The digits take 60 % of the badge, 12 pixels in a badge of 20, but not less than 8.
        f.setPixelSize(std::max(8, int(d * 0.6)));
        p.setFont(f);
        p.drawText(badge, Qt::AlignCenter, QString::number(unclaimed_));
    }
    return ticket_;
}

QString VoucherButton::labelText() const {
    if (unclaimed_ <= 0) {
        return voucherText_;
    }
    // Each text stays for one sweep across its characters.
    const int claimSteps = std::max<qsizetype>(1, claimText_.size());
    const int voucherSteps = std::max<qsizetype>(1, voucherText_.size());
    // With texts of 5 and 7 characters the cycle has 12 steps: 0 to 4 show the claim text and 5 to
    // 11 the voucher text.
    const int step = sweepStep_ % (claimSteps + voucherSteps);
    return step < claimSteps ? claimText_ : voucherText_;
}

void VoucherButton::shake() {
    // A call during a shake starts it again from the first angle.
    shakeStep_ = 0;
    shake_.start();
}

namespace {
// The room on each side of the big picture, as a share of the button's width: the badge stands
// out of the picture's corner by a fifth of its size, and the shake turns the corners by 8°.
constexpr double kVoucherMargin = 0.08;
}  // namespace

QSize VoucherButton::sizeFor(int pictureWidth, int labelHeight) {
    // Solves for the width that leaves pictureWidth between the two margins: 100 / 0.84 is 119.05,
    // rounded up to 120, with about 9.5 on each side. The height adds one margin above the picture
    // and none below, where the label follows directly.
    const double width = pictureWidth / (1 - 2 * kVoucherMargin);
    const double picture = pictureWidth * kBig.height() / kBig.width();
    return QSize(int(std::ceil(width)),
                 int(std::ceil(width * kVoucherMargin + picture)) + labelHeight);
}

double VoucherButton::margin() const {
    return width() * kVoucherMargin;
}

QRectF VoucherButton::pictureRect() const {
    const double inner = width() - 2 * margin();
    const double scaleW = inner / kBig.width();
    // pictureSize_ is measured in the units of kBig, and the scale makes the big picture fill the
    // width between the margins. A smaller one is centred across and stands on the same bottom
    // line.
    const QSizeF size(pictureSize_.width() * scaleW, pictureSize_.height() * scaleW);
    return QRectF(QPointF(margin() + (inner - size.width()) / 2,
                          margin() + kBig.height() * scaleW - size.height()),
                  size);
}

QRectF VoucherButton::labelRect() const {
    // Uses the height of kBig, not the current picture's, so the label stays in place while the
    // picture changes size.
    const double top = margin() + kBig.height() * ((width() - 2 * margin()) / kBig.width());
    return QRectF(0, top, width(), height() - top);
}

QRectF VoucherButton::badgeRect() const {
    const QRectF pic = pictureRect();
    // For a picture 100 high the badge is 32 across and sticks out 6.4 to the right and above.
    // Small pictures still get 14.
    const double d = std::max(14.0, pic.height() * 0.32);
    return QRectF(pic.right() - d * 0.8, pic.top() - d * 0.2, d, d);
}

bool VoucherButton::hitButton(const QPoint& pos) const {
    if (labelRect().contains(pos)) {
        // While vouchers are unclaimed, a mouse press on the label does not count and the picture
        // area has to be hit; with none left, the label works too.
        return unclaimed_ <= 0;
    }
    return rect().contains(pos);
}

void VoucherButton::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A sweep tick asks for the label's rectangle alone, and then the ticket above it need not be
    // drawn again. A larger region repaints both.
    if (!labelRect().toAlignedRect().contains(event->rect())) {
        // The ticket (picture and badge) from its cached drawing, turned while it shakes.
        p.save();
        if (angle_ != 0) {
            // Moving the origin to the middle and back makes the ticket turn about the button's
            // centre, not its top left corner.
            p.translate(rect().center());
            p.rotate(angle_);
            p.translate(-rect().center());
        }
        p.drawPixmap(0, 0, ticket());
        p.restore();
    }
    const QString text = labelText();
    const QRectF lr = labelRect();
    p.setFont(font());
    if (unclaimed_ <= 0) {
        p.setPen(textColour_);
        p.drawText(lr, Qt::AlignHCenter | Qt::AlignTop, text);
        return;
    }
    // The sweep lights one character: the text is drawn in three runs around it.
    const QFontMetricsF fm(font());
    double x = lr.center().x() - fm.horizontalAdvance(text) / 2;
    // With texts of 5 and 7 characters, step 5 is the first of the second text and lights index 5,
    // then 6, then 0 to 4: each character is lit once while the text is shown, though not from the
    // first one on.
    const int lit = sweepStep_ % std::max<qsizetype>(1, text.size());
    // The colour moves on when the index wraps: for 5 characters, step 8 gives 8 / 5 = 1, the
    // second colour. The max above and here prevents a division by zero for an empty text.
    const QColor sweep = kSweep[(sweepStep_ / std::max<qsizetype>(1, text.size())) % 4];
    // drawText at a point takes the baseline, while the rectangle form used without a sweep aligns
    // the top; adding the ascent puts both at the same height.
    const double baseline = lr.top() + fm.ascent();
    const QString runs[] = {text.left(lit), text.mid(lit, 1), text.mid(lit + 1)};
    for (int i = 0; i < 3; ++i) {
        // A run is empty before the first character, after the last, or when there is no text.
        if (runs[i].isEmpty()) {
            continue;
        }
        p.setPen(i == 1 ? sweep : textColour_);
        p.drawText(QPointF(x, baseline), runs[i]);
        x += fm.horizontalAdvance(runs[i]);
    }
}

}  // namespace connection_widgets
