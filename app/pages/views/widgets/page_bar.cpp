/*
 * Lays out a back button and a stretching title in one row and passes the button's click on as
 * `backPressed`. The constructor fixes structure and behaviour; text, font, colours and sizes come
 * from `set`, which can be called again to restyle the bar.
 */
#include "app/pages/views/widgets/page_bar.h"

#include "app/pages/views/widgets/glyph.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/theme/fixed_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using connection_widgets::Glyph;

PageBar::PageBar(QWidget* parent)
    : QWidget(parent),
      back_(new QPushButton(this)),
      arrow_(new Glyph(Glyph::back, fixed_colours::kSlate, back_)),
      title_(new QLabel(this)) {
    setObjectName(QStringLiteral("pageBar"));
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setFlat(true);
    back_->setAutoDefault(true);  // Enter presses it, as Space does
    back_->setFocusPolicy(Qt::StrongFocus);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setAccessibleName(QStringLiteral("Back"));
    // The arrow lies over the button as its child; clicks on it must fall through to the button.
    arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->setObjectName(QStringLiteral("pageBarTitle"));
    title_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(back_);
    row->addWidget(title_, 1);
    connect(back_, &QPushButton::clicked, this, &PageBar::backPressed);
}

// Caps large factors only: 2.0 gives 1.5, while 0.8 stays 0.8.
double PageBar::arrowScale(double textScaleFactor) {
    return std::min(textScaleFactor, 1.5);
}

void PageBar::set(const QString& title, const QColor& textColour, const QFont& font,
                  int arrowSize) {
    title_->setText(title);
    title_->setFont(font);
    connection_widgets::setTextColour(title_, textColour);
    arrow_->setColour(textColour);
    // The button is the arrow plus 6 pixels on each side: size 24 gives a 36 pixel button, size 8
    // is raised to 12 and gives 24.
    const int edge = std::max(12, arrowSize);
    back_->setFixedSize(edge + 12, edge + 12);
    arrow_->setGeometry(6, 6, edge, edge);
}
