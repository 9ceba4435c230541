/*
 * Lays out a row of picture, title, value, badge and arrow and fills it through set(). The
 * constructor creates the widgets and fixes their order; set() then shows or hides the optional
 * ones, and the getters read the state back from the widgets, as the tile keeps no copy. The
 * picture is a TintedPicture, which turns an asset into a silhouette in the text colour and reuses
 * it for later repaints.
 */
#include "app/pages/views/widgets/account_tile.h"

#include "app/pages/views/widgets/elided_label.h"
#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"

#include <QHBoxLayout>
#include <QPainter>

using connection_widgets::Glyph;
using connection_widgets::Picture;
using connection_widgets::setTextColour;

namespace {

// A picture drawn whole in one colour (its shape only), so line art in any colour follows the
// theme.
class TintedPicture : public Picture {
public:
    explicit TintedPicture(QWidget* parent) : Picture(parent) {}
    void setTint(const QColor& tint) {
        if (tint_ != tint) {
            tint_ = tint;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The shape is drawn once per size and tint: a tile repaints at every hover, and the
        // picture's pixels are decoded for each drawing.
        const qreal ratio = devicePixelRatioF();
        // The size in device pixels: a 22 by 22 picture at a ratio of 1.5 gets a 33 by 33 pixmap
        // and stays sharp.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // Everything the shape depends on is compared here; a new input to the drawing has to join
        // this test, or an outdated shape stays on screen. The first paint draws because shape_
        // starts out empty.
        if (shape_.size() != pixels || shape_.devicePixelRatio() != ratio || shapeTint_ != tint_ ||
            shapeSource_ != source()) {
            shape_ = QPixmap(pixels);
            // Set before the painter opens, so that drawing uses the widget's logical coordinates
            // and rect() covers the whole pixmap.
            shape_.setDevicePixelRatio(ratio);
            // A new QPixmap has undefined contents, and the tinting below depends on the alpha
            // outside the shape being zero.
            shape_.fill(Qt::transparent);
            QPainter p(&shape_);
            p.setRenderHint(QPainter::Antialiasing);
            paintInto(p, QRectF(rect()));
            // SourceIn keeps the fill only as far as the picture left alpha: an opaque pixel
            // becomes the full tint, a half transparent one half of it, an empty one stays empty.
            // The picture's own colours are lost.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(rect(), tint_);
            shapeTint_ = tint_;
            shapeSource_ = source();
        }
        QPainter(this).drawPixmap(0, 0, shape_);
    }

private:
    QColor tint_{Picture::kInk};
    QPixmap shape_;
    QColor shapeTint_;
    QString shapeSource_;
};

}  // namespace

AccountTile::AccountTile(const QString& picture, QWidget* parent) : ActivatableTile(parent) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(10);
    if (!picture.isEmpty()) {
        picture_ = new TintedPicture(this);
        picture_->setObjectName(QStringLiteral("tilePicture"));
        picture_->setAsset(picture);
        picture_->setFixedSize(22, 22);
        Tile::showOnly(picture_);
        row->addWidget(picture_);
    }
    // The title may hold the user's e-mail address, up to its length bound: it ends in an
    // ellipsis where the tile's room ends instead of widening the page.
    title_ = new ElidedLabel(this);
    title_->setObjectName(QStringLiteral("tileTitle"));
    badge_ = new PlainLabel(QStringLiteral("!"), this);
    badge_->setObjectName(QStringLiteral("tileBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(16, 16);
    value_ = new PlainLabel(this);
    value_->setObjectName(QStringLiteral("tileValue"));
    arrow_ = new Glyph(Glyph::forwardArrow, fixed_colours::kMarkGrey, this);
    arrow_->setObjectName(QStringLiteral("tileArrow"));
    arrow_->setFixedSize(16, 16);
    for (QWidget* part : {static_cast<QWidget*>(title_), static_cast<QWidget*>(badge_),
                          static_cast<QWidget*>(value_), static_cast<QWidget*>(arrow_)}) {
        Tile::showOnly(part);
    }
    // The title alone has a stretch, so it takes the spare width and pushes the value, badge and
    // arrow to the far end.
    row->addWidget(title_, 1);
    row->addWidget(value_);
    row->addWidget(badge_);
    row->addWidget(arrow_);
}

// Replaces the whole content and look at once, so a change of text or theme needs a call with all
// the values. An empty value hides its label.
void AccountTile::set(const QString& title, const QString& value, bool badge, bool arrow,
                      const Look& look) {
    title_->setText(title);
    setAccessibleName(title);
    value_->setText(value);
    value_->setVisible(!value.isEmpty());
    badge_->setVisible(badge);
    arrow_->setVisible(arrow);
    // The value's font is set only together with the title's, so comparing the title's is enough
    // for both.
    if (title_->font() != look.font) {
        title_->setFont(look.font);
        value_->setFont(look.font);
    }
    setTextColour(title_, look.text);
    setTextColour(value_, look.muted);
    // A radius of 8 on the 16 pixel square makes a circle. QColor::name() gives #rrggbb, so any
    // transparency of the badge colour is dropped.
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: "
                                         "8px; font-weight: 700; font-size: 11px; }")
                              .arg(look.badge.name()));
    arrow_->setColour(look.muted);
    if (picture_ != nullptr) {
        // The member has the base type, but the constructor stores nothing other than a
        // TintedPicture in it, which makes this cast valid.
        static_cast<TintedPicture*>(picture_)->setTint(look.text);
    }
    setColours(look.background, QColor());
    setFocusColour(look.focus);
}

QString AccountTile::title() const {
    return title_->text();
}

// After set(), isHidden() tells what was chosen there even while the page is not on screen;
// isVisible() would be false then. hasBadge() and hasArrow() rest on the same difference.
QString AccountTile::value() const {
    return value_->isHidden() ? QString() : value_->text();
}

bool AccountTile::hasBadge() const {
    return !badge_->isHidden();
}

bool AccountTile::hasArrow() const {
    return !arrow_->isHidden();
}
