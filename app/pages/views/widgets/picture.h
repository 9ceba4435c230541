#pragma once

#include "app/theme/fixed_colours.h"

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;
class QSvgRenderer;

namespace connection_widgets {

// A picture that fills the widget, keeping its proportions: a packaged asset by its name
// ("assets/fastspeed.webp"; SVG drawn as a vector), a picture from a local file, or the
// broken-picture mark. source() tells which. The one widget that shows a picture, on the pages
// and in the cards.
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
    // Whether an asset of this name is drawn as a vector: its name ends in ".svg", in any case.
    static bool isVectorName(const QString& name);
    // Whether the asset shown is drawn as a vector.
    bool isVector() const { return svg_ != nullptr; }
    // The picture's own size (an SVG's default size); empty when there is none.
    QSize naturalSize() const;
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
    static constexpr QColor kInk = fixed_colours::kSlate;
    // Draws what it shows into another painter's box.
    void paintInto(QPainter& painter, const QRectF& box) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidate();
    // The raster picture's pixels, decoded for a drawing and not kept: what is drawn is kept
    // (drawn_ and the pixmap cache), so a picture decoded at its full size would only sit in
    // memory, and one never drawn (a look not shown yet) costs no decoding at all.
    QImage decode() const;
    // paintInto with the pixels of a raster picture, decoded by the caller.
    void drawInto(QPainter& painter, const QRectF& box, const QImage& image) const;

    QString source_;
    QString file_;   // the raster file shown; empty for a vector, the broken mark or nothing
    QSize natural_;  // its size, from the file's header
    bool fromFile_ = false;  // shown by setFile: an unreadable file shows the broken mark
    std::unique_ptr<QSvgRenderer> svg_;
    QPixmap drawn_;  // what was drawn last, at the widget's size: redrawn only when it changes
    bool broken_ = false;
    bool circular_ = false;
    bool cover_ = false;
    double radius_ = 0;
    QColor edge_;
    QColor ink_;
};

}  // namespace connection_widgets
