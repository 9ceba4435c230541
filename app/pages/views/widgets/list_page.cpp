#include "app/pages/views/widgets/list_page.h"

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/theme/theme_default.h"

#include <QScrollArea>
#include <QVBoxLayout>

using connection_widgets::TopBar;

ListPage::ListPage(QWidget* parent) : QWidget(parent), topBar_(new TopBar(this)) {
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_->back()->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(topBar_);
}

QVBoxLayout* ListPage::freshList(bool dark, const QString& title, int sideMargin, int spacing) {
    const theme_default::ThemeColors& colours = theme_default::colors(dark);
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    p.setColor(QPalette::WindowText, colours.text);
    setPalette(p);
    topBar_->set(title, colours.text, connection_widgets::scaledFont(16, this, true));

    delete content_;
    content_ = new QWidget(this);
    below_ = new QVBoxLayout(content_);
    below_->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(content_);
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list that fits is no stop of Tab: the ring would go round the whole list and Tab on it
    // would do nothing.
    keyboard_focus::tabStopWhileScrolling(scroll);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(sideMargin, 8, sideMargin, 16);
    column->setSpacing(spacing);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    below_->addWidget(scroll, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(content_, 1);
    return column;
}
