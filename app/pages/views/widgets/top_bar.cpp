/*
 * Lays out a back button and a title in one row and passes the button's click on as backPressed,
 * so whoever connects to that signal decides where back leads. The title takes all the spare
 * width, which keeps the button at its fixed size beside it.
 */
#include "app/pages/views/widgets/top_bar.h"

#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/tile.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/plain_label.h"
#include "app/theme/fixed_colours.h"

#include <QHBoxLayout>

namespace connection_widgets {

TopBar::TopBar(QWidget* parent)
    : QWidget(parent), back_(new Tile(this)), arrow_(nullptr), title_(new PlainLabel(this)) {
    setObjectName(QStringLiteral("topBar"));
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setFixedSize(36, 36);
    // Placed by hand inside the tile, outside the row's layout: (36 - 24) / 2 = 6 centres it.
    arrow_ = new Glyph(Glyph::back, fixed_colours::kSlate, back_);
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

}  // namespace connection_widgets
