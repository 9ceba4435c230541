/*
 * Puts a back bar above a centred, top-aligned column for screens that return to the account
 * settings page. A screen fills the column and calls refreshBar() for the title and colours; Tab
 * is offered to ring_ first.
 */
#include "app/pages/views/widgets/bar_form.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace connection_widgets;

BarForm::BarForm(HomeController& home, SystemController& system, QWidget* parent)
    : QWidget(parent),
      home_(home),
      system_(system),
      bar_(new PageBar(this)),
      column_(new QVBoxLayout) {
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(8);
    outer->addWidget(bar_);
    auto* content = new QWidget(this);
    content->setMaximumWidth(380);
    content->setLayout(column_);
    // The side margins count within the 380 pixels, which leaves the rows at most 332.
    column_->setContentsMargins(24, 0, 24, 0);
    column_->setSpacing(6);
    auto* middle = new QHBoxLayout;
    addCentredColumn(middle, content, Qt::AlignTop);
    outer->addLayout(middle, 1);
    connect(bar_, &PageBar::backPressed, this,
            [this] { home_.goToPage(PageIndex::accountSettings); });
}

// The label's parent is found through the layout, which works because the constructor has already
// given the column to its content widget.
PlainLabel* BarForm::addLine(const QString& objectName) {
    auto* line = new PlainLabel(column_->parentWidget());
    line->setObjectName(objectName);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column_->addWidget(line);
    return line;
}

// Reads isDark once and does not listen to it, so the screen must call this again after a theme
// change.
void BarForm::refreshBar(const QString& title) {
    const theme_default::ThemeColors& c = theme_default::colors(system_.isDark.get());
    QPalette p = palette();
    p.setColor(QPalette::Window, c.background);
    setPalette(p);
    bar_->set(title, c.text, scaledFont(15, this, true),
              int(widthUnits(25, this) * PageBar::arrowScale()));
    bar_->setContentsMargins(widthUnits(20, this) - 8, 0, 0, 0);
}

// Only when the ring does not move the focus does Qt's usual order apply.
bool BarForm::focusNextPrevChild(bool next) {
    return ring_.move(next) || QWidget::focusNextPrevChild(next);
}
