#include "app/pages/views/widgets/picture.h"

#include "app/shared/misc.h"
#include "app/shared/picture_file.h"
#include "app/theme/fixed_colours.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace connection_widgets {

namespace {
// The size of the picture in a file, read from its header (empty when the file cannot be read
// as a picture). Sizes read are kept for the run, as pages are rebuilt often and their pictures
// rarely change; a file not readable yet (a download to come) is looked at again next time.
QSize pictureSize(const QString& file) {
    static QHash<QString, QSize> sizes;
    if (const auto it = sizes.constFind(file); it != sizes.cend()) {
        return *it;
    }
    const QSize size = picture_file::size(file);
    if (size.isEmpty()) {
        return QSize();
    }
    sizes.insert(file, size);
    return size;
}

// The picture with the pixels of the artwork's ink (and its anti-aliased edges, which keep the
// ink's colour at a lower alpha) drawn in `ink`; the picture itself without one.
QImage inked(const QImage& image, const QColor& ink) {
    if (!ink.isValid() || ink == Picture::kInk) {
        return image;
    }
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb to = ink.rgb();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) > 0 && near(qRed(px), Picture::kInk.red()) &&
                near(qGreen(px), Picture::kInk.green()) && near(qBlue(px), Picture::kInk.blue())) {
                line[x] = qRgba(qRed(to), qGreen(to), qBlue(to), qAlpha(px));
            }
        }
    }
    return out;
}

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

Picture::~Picture() = default;

void Picture::invalidate() {
    drawn_ = QPixmap();
    update();
}

void Picture::clear() {
    drawn_ = QPixmap();
    source_.clear();
    file_.clear();
    fromFile_ = false;
    natural_ = QSize();
    svg_.reset();
    broken_ = false;
    update();
}

void Picture::setAsset(const QString& asset) {
    if (asset == source_) {
        return;
    }
    clear();
    source_ = asset;
    const QString file = misc::assetPath(asset);
    if (isVectorName(asset)) {
        svg_ = std::make_unique<QSvgRenderer>(file);
    } else {
        file_ = file;
        natural_ = pictureSize(file);
    }
    update();
}

void Picture::setFile(const QString& path) {
    if (path == source_) {
        return;
    }
    clear();
    source_ = path;
    file_ = path;
    fromFile_ = true;
    natural_ = pictureSize(path);
    broken_ = natural_.isEmpty();
    update();
}

void Picture::setBroken() {
    if (broken_ && source_ == QLatin1String("broken")) {
        return;
    }
    clear();
    source_ = QStringLiteral("broken");
    broken_ = true;
    update();
}

bool Picture::isVectorName(const QString& name) {
    return name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

QSize Picture::naturalSize() const {
    if (svg_ && svg_->isValid()) {
        return svg_->defaultSize();
    }
    return natural_;
}

bool Picture::isNull() const {
    return natural_.isEmpty() && (!svg_ || !svg_->isValid());
}

QImage Picture::decode() const {
    if (file_.isEmpty() || natural_.isEmpty() || broken_) {
        return QImage();
    }
    return picture_file::read(file_);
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
        if (source_.isEmpty() || !QPixmapCache::find(key, &drawn_)) {
            const QImage image = decode();
            if (!natural_.isEmpty() && image.isNull()) {
                // The header read but the pixels do not: from now on there is no picture (a
                // file shows the broken mark, as one unreadable from the start does).
                natural_ = QSize();
                broken_ = fromFile_;
            }
            drawn_ = QPixmap(pixels);
            drawn_.setDevicePixelRatio(ratio);
            drawn_.fill(Qt::transparent);
            QPainter into(&drawn_);
            drawInto(into, QRectF(QPointF(0, 0), QSizeF(size())), image);
            into.end();
            if (!source_.isEmpty()) {
                QPixmapCache::insert(key, drawn_);
            }
        }
    }
    QPainter p(this);
    p.drawPixmap(0, 0, drawn_);
}

void Picture::paintInto(QPainter& painter, const QRectF& box) const {
    drawInto(painter, box, svg_ ? QImage() : decode());
}

void Picture::drawInto(QPainter& p, const QRectF& box, const QImage& image) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool vector = svg_ && svg_->isValid();
    const QSizeF content = QSizeF(naturalSize());
    // A file whose header reads but whose pixels do not shows the broken mark.
    const bool broken = broken_ || (fromFile_ && !natural_.isEmpty() && image.isNull());
    // Where the picture lands: the whole box when it is cut to a circle or covers the box, else
    // fitted inside it; rounded corners and the edge follow that shape.
    const QRectF shape = broken || circular_ || cover_ ? box : fitted(content, box);
    if (circular_ || radius_ > 0) {
        QPainterPath clip;
        if (circular_) {
            clip.addEllipse(box);
        } else {
            clip.addRoundedRect(shape, radius_, radius_);
        }
        p.setClipPath(clip);
    }
    if (broken) {
        // A grey frame with a torn corner: the picture could not be shown.
        const QRectF r = box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2,
                                      -box.height() * 0.2);
        p.setPen(QPen(fixed_colours::kMarkGrey, std::max(1.0, r.width() / 10)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.drawLine(r.topLeft() + QPointF(r.width() * 0.55, 0),
                   r.bottomLeft() + QPointF(r.width() * 0.35, 0));
    } else if (vector) {
        svg_->render(&p, fitted(content, box, circular_ || cover_));
    } else if (!image.isNull()) {
        p.drawImage(fitted(content, box, circular_ || cover_), inked(image, ink_));
    }
    if (edge_.isValid() && !broken && !isNull()) {
        // One logical pixel along the shape, all of it inside.
        const double w = 1.0;
        const QRectF line = shape.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const double r = std::max(0.0, radius_ - w / 2);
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

}  // namespace connection_widgets
