/*
 * Builds the inbox page and redraws it from observables: a bar with a back action, a header with
 * the unread count, and a scrolled column of rows made on demand. A change to the controller's
 * list, its count or the dark flag leads to build(), which restyles the fixed parts and then
 * resets the column. A press on a row's action writes a mark to the preference store and calls
 * refreshList(), so the new state comes back through the controller and not by editing the row on
 * screen. Rows are therefore disposable, and their handlers carry their own copies of the record.
 */
#include "app/pages/views/inbox_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/model/notify_rules.h"
#include "app/pages/views/widgets/hairline.h"
#include "app/pages/views/widgets/inbox_row.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/page_bar.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/observable.h"
#include "app/shared/prefs_store.h"
#include "app/shared/toasts.h"
#include "app/theme/fixed_colours.h"
#include "app/theme/theme_default.h"
#include "app/theme/theme_manager.h"

#include "l10n.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using connection_widgets::Hairline;
using connection_widgets::heightUnits;
using connection_widgets::scaledFont;
using connection_widgets::setTextColour;
using connection_widgets::widthUnits;

namespace {
const QColor kOrange(0xFF, 0x82, 0x00);
}

InboxView::InboxView(QWidget* parent)
    : QWidget(parent),
      msg_(controller<MsgController>()),
      home_(controller<HomeController>()),
      system_(controller<SystemController>()) {
    setObjectName(QStringLiteral("InboxView"));
    // Without this the window colour that build() puts in the palette would not be painted behind
    // a child widget.
    setAutoFillBackground(true);
    bar_ = new PageBar(this);
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("inboxHeader"));
    heading_ = new QLabel(header_);
    heading_->setObjectName(QStringLiteral("inboxHeading"));
    unread_ = new QLabel(header_);
    unread_->setObjectName(QStringLiteral("unreadCount"));
    for (QLabel* label : {heading_, unread_}) {
        label->setTextFormat(Qt::PlainText);
    }
    auto* headerLine = new QHBoxLayout(header_);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->addWidget(heading_, 0, Qt::AlignCenter);
    headerLine->addStretch(1);
    headerLine->addWidget(unread_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("inboxList"));
    scroll_->setWidgetResizable(false);  // the column sizes itself
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // the rows take the focus, not the frame
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row is made when it comes near the view: the service may send thousands.
    list_ = new LazyColumn(scroll_, scroll_);
    scroll_->setWidget(list_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(header_, 0, Qt::AlignLeft);
    column->addSpacing(12);
    column->addWidget(scroll_, 1);

    connect(bar_, &PageBar::backPressed, this,
            [this] { home_.goToPage(PageIndex::accountSettings); });
    // The list follows the controller's rows, whoever set them; the count is read with them.
    bindRefresh(this, {&msg_.inboxList, &msg_.unreadCount, &system_.isDark}, [this] { build(); });
    // The first build shows whatever rows the controller already holds; the refresh started next
    // brings newer ones through the binding above.
    build();
    detach(refreshList(), QStringLiteral("InboxView.refreshList"));
}

QCoro::Task<> InboxView::refreshList() {
    // The controller is taken into a local before the wait, and nothing after the wait touches the
    // page, so the coroutine does not need the page once it has suspended.
    MsgController& msg = msg_;
    co_await msg.refreshInboxlist();
}

QList<InboxRow*> InboxView::rows() const {
    QList<InboxRow*> made;
    for (QWidget* item : list_->madeRows()) {
        // The column's items come in two shapes: the first is the row itself, later ones are a
        // wrapper holding a separator and the row. The cast finds the first shape, the child
        // search the second; a change to the nesting in buildInboxList() must keep one of them
        // working.
        auto* row = qobject_cast<InboxRow*>(item);
        made << (row != nullptr ? row : item->findChild<InboxRow*>());
    }
    return made;
}

void InboxView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    // Starts from the current palette so that only the window colour changes. The list gets the
    // same palette explicitly, to match the page around it.
    QPalette p = palette();
    p.setColor(QPalette::Window, colours.background);
    setPalette(p);
    list_->setPalette(p);
    bar_->set(s.inbox(), colours.text, scaledFont(15, this, true),
              int(widthUnits(25, this) * PageBar::arrowScale()));
    heading_->setText(s.inbox());
    heading_->setFont(scaledFont(14, this, true));
    setTextColour(heading_, colours.text);
    unread_->setText(QString::number(msg_.unreadCount.get()) + QLatin1Char(' ') + s.unread());
    unread_->setFont(scaledFont(13, this));
    setTextColour(unread_, kOrange);
    // The header is sized before the rows are rebuilt, and again on each resize, since its width
    // is computed from the window and not left to the layout.
    sizeHeader();
    buildInboxList();
}

void InboxView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizeHeader();
}

// Half as wide as the window less 61 design units.
void InboxView::sizeHeader() {
    // If 61 units come to 61 pixels, a window 1000 wide gives 500 - 61 = 439, while one 100 wide
    // gives -11, which is raised to 0 because a widget's width can't be negative. The measure is
    // the top-level window, not this page.
    header_->setFixedWidth(std::max(0, window()->width() / 2 - widthUnits(61, this)));
    header_->setContentsMargins(widthUnits(20, this), 0, 0, 0);
}

void InboxView::buildInboxList() {
    // The row that has the focus keeps it across the rebuild, by its notification.
    QString focused;
    for (InboxRow* row : rows()) {
        // With no focused widget the pointer is null and isAncestorOf() is false for the rows, so
        // the id stays empty and no focus is set later.
        if (row->isAncestorOf(QApplication::focusWidget())) {
            focused = row->row.id;
        }
    }
    const QList<Inbox> items = msg_.inboxList.get();
    // The list is captured by value because rows may be made later, on scrolling, when the
    // controller may already hold another list; index and record then still belong together.
    // Colours and sizes are read when a row is made.
    list_->reset(int(items.size()), [this, items](int i, QWidget* parent) -> QWidget* {
        InboxRow* row = inboxRow(items[i], parent);
        if (i == 0) {
            return row;
        }
        // From the second row on, the separator above it goes with it.
        auto* item = new QWidget(parent);
        auto* column = new QVBoxLayout(item);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new Hairline(1, item);
        line->setColour(fixed_colours::kInboxLine);
        auto* inset = new QWidget(item);
        auto* insetLine = new QHBoxLayout(inset);
        insetLine->setContentsMargins(widthUnits(10, this), 0, widthUnits(10, this), 0);
        insetLine->addWidget(line);
        column->addWidget(inset);
        // The row was created under the column's parent; it moves into the wrapper so that both
        // are shown, placed and deleted as one item.
        row->setParent(item);
        column->addWidget(row);
        return item;
    });
    // The old widgets can't be reused after the reset, so the focus is matched by id. A row that
    // has gone from the list, or is not made yet at this point, does not get it back.
    if (!focused.isEmpty()) {
        for (InboxRow* row : rows()) {
            if (row->row.id == focused) {
                row->panel()->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

InboxRow* InboxView::inboxRow(const Inbox& item, QWidget* parent) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    auto* row = new InboxRow(item, parent);
    InboxRow::Look look;
    // A read row blends into the page background; an unread one gets the card colour from the
    // dynamic theme.
    look.background = item.isRead ? colours.background : ThemeDynamic::color().unreadCardColor;
    look.title = colours.text;
    look.hint = colours.textMuted;
    look.focus = colours.primary;
    look.titleFont = scaledFont(14, this, true);
    look.hintFont = scaledFont(12, this);
    look.deleteText = s.delete_();
    // The label names what the press will do, not the present state: a read row offers "unread".
    look.readText = item.isRead ? s.unread() : s.read();
    row->set(look);
    connect(row, &InboxRow::tapped, this, [content = item.content] { toast::showToast(content); });
    // The record is captured by value, since the reference points into the list held by the
    // column's factory, which a later reset may replace while a handler is still in use.
    connect(row, &InboxRow::readPressed, this, [this, item] { toggleRead(item); });
    connect(row, &InboxRow::deletePressed, this, [this, item] { remove(item); });
    return row;
}

void InboxView::toggleRead(const Inbox& row) {
    if (PrefsStore* prefs = AppContext::current().prefs()) {
        // Writes the opposite of the state the row was made with: a row drawn as unread stores
        // true. The write comes before the refresh so that the refresh can see it.
        prefs->setBool(notify_rules::readKey(row.id), !row.isRead);
    }
    detach(refreshList(), QStringLiteral("InboxView.refreshList"));
}

void InboxView::remove(const Inbox& row) {
    if (PrefsStore* prefs = AppContext::current().prefs()) {
        // Deleting only sets a flag under the row's key; no widget is removed here. Without a
        // preference store nothing is recorded, yet the refresh still runs.
        prefs->setBool(notify_rules::deletedKey(row.id), true);
    }
    detach(refreshList(), QStringLiteral("InboxView.refreshList"));
}
