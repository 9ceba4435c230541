/*
 * Shows the user's vouchers in one of two forms: all of them grouped by status, or, in select
 * mode, the usable ones with a button below. `build()` draws the whole page from the voucher
 * controller's current state, and changes reach it through a scheduled refresh. The vouchers are
 * first flattened into entries, a header, a card or both, from which the lazy column makes its
 * rows by index. Select mode also decides where Back leads and whether it drops the chosen
 * voucher.
 */
#include "app/pages/views/voucher_view.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/spinner.h"
#include "app/pages/views/widgets/top_bar.h"
#include "app/pages/views/widgets/voucher_card.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/shared/app_context.h"
#include "app/shared/detach.h"
#include "app/shared/plain_label.h"
#include "app/theme/theme_default.h"

#include "l10n.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using connection_widgets::scaledFont;
using connection_widgets::setTextColour;
using connection_widgets::TopBar;

// The refresh is set up before the request starts and before `onUpdate` is assigned, as the
// callbacks below use it. The last call draws what the controller already holds, without waiting
// for the answer.
VoucherView::VoucherView(QWidget* parent)
    : ListPage(parent),
      vouchers_(controller<VoucherController>()),
      home_(controller<HomeController>()),
      products_(controller<ProductController>()),
      system_(controller<SystemController>()) {
    setObjectName(QStringLiteral("VoucherView"));
    connect(topBar(), &TopBar::backPressed, this, &VoucherView::back);

    // The voucher list itself is not among these sources; changes to it are announced through
    // `onUpdate` below.
    refresh_ = bindRefresh(
        this,
        {&vouchers_.selectMode, &vouchers_.isRefreshing, &system_.isDark, &system_.systemLang},
        [this] { build(); });
    // A different product redraws the page in select mode only; the grouped list is left as it is.
    connect(&products_.curProduct, &ObservableBase::changed, this, [this] {
        if (vouchers_.selectMode.get()) {
            refresh_->schedule();
        }
    });
    detach(vouchers_.refreshAllPromotions(),
           QStringLiteral("VoucherController.refreshAllPromotions"));
    // The callback sits in the shared controller and can still be called after this page has gone.
    // The guarded pointer then reads null and the call does nothing.
    QPointer<CoalescedRefresh> refresh(refresh_);
    vouchers_.onUpdate = [refresh] {
        if (refresh) {
            refresh->schedule();
        }
    };
    build();
}

// Keeps the order of the list and puts a voucher in at most one group. From TOUSE, USED,
// UNCLAIMED, EXPIRED, the `used` group takes the second and the fourth, in that order. A voucher
// with a status not named here would appear in no group.
QList<VoucherPtr> VoucherView::group(const QList<VoucherPtr>& list, Group which) {
    QList<VoucherPtr> out;
    for (const VoucherPtr& v : list) {
        const bool in = (which == Group::fresh && v->status == VoucherStatus::UNCLAIMED) ||
                        (which == Group::usable && v->status == VoucherStatus::TOUSE) ||
                        (which == Group::used &&
                         (v->status == VoucherStatus::USED || v->status == VoucherStatus::EXPIRED));
        if (in) {
            out << v;
        }
    }
    return out;
}

void VoucherView::build() {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    QVBoxLayout* column = freshList(system_.isDark.get(), s.VoucherTitle(), 24, 10);
    QWidget* list = column->parentWidget();
    const bool select = vouchers_.selectMode.get();
    // Tests the whole list, not the usable part. In select mode with nothing but used vouchers the
    // page therefore goes on to `buildSelectList()`, which shows its own header for that case.
    if (vouchers_.vouchers.isEmpty()) {
        auto* none = new PlainLabel(s.noVoucher(), list);
        none->setObjectName(QStringLiteral("noVoucher"));
        none->setFont(scaledFont(14, this));
        setTextColour(none, colours.text);
        none->setContentsMargins(8, 0, 8, 0);
        column->addWidget(none);
    } else if (select) {
        buildSelectList(column);
    } else {
        buildViewList(column);
    }
    // Takes up the spare height, so that a short list stays at the top.
    column->addStretch(1);
    if (select) {
        // The button is there in select mode even when the list is empty; it then gets false and
        // offers the way to claim vouchers.
        below()->addWidget(buildConfirmButton(!group(vouchers_.vouchers, Group::usable).isEmpty()));
    } else {
        below()->addSpacing(8);
    }
}

// The header travels with the first voucher of its group, so an empty group leaves no header
// behind. With no fresh, two usable and one used voucher there are three entries: header with
// card, card alone, header with card.
void VoucherView::buildViewList(QVBoxLayout* column) {
    const S& s = S::of(this);
    buildLoading(column);
    const struct {
        Group group;
        QString header;
    } groups[] = {{Group::fresh, s.voucherNew()},
                  {Group::usable, s.voucherYour()},
                  {Group::used, s.voucherUsed()}};
    QList<Entry> entries;
    for (const auto& g : groups) {
        const QList<VoucherPtr> members = group(vouchers_.vouchers, g.group);
        for (qsizetype k = 0; k < members.size(); ++k) {
            entries << Entry{k == 0 ? g.header : QString(), members[k]};
        }
    }
    buildEntries(entries, column);
}

void VoucherView::buildSelectList(QVBoxLayout* column) {
    const S& s = S::of(this);
    buildLoading(column);
    const QList<VoucherPtr> usable = group(vouchers_.vouchers, Group::usable);
    // The first entry exists even when nothing is usable: `value(0)` of an empty list gives a null
    // voucher, and `buildEntries()` draws such an entry as a header alone. The loop below starts
    // at 1 because voucher 0 is already in here.
    QList<Entry> entries{
        {usable.isEmpty() ? s.voucherNoAvailable() : s.voucherAvailable(), usable.value(0)}};
    for (qsizetype k = 1; k < usable.size(); ++k) {
        entries << Entry{QString(), usable[k]};
    }
    buildEntries(entries, column);
}

// The spinner is placed above the rows and does not replace them, so known vouchers stay visible
// during a refresh. With no vouchers at all it does not appear, as `build()` then calls neither
// list builder.
void VoucherView::buildLoading(QVBoxLayout* column) {
    if (vouchers_.isRefreshing.get()) {
        auto* loading = new Spinner(column->parentWidget());
        loading->setObjectName(QStringLiteral("loading"));
        loading->setFixedSize(24, 24);
        column->addWidget(loading, 0, Qt::AlignHCenter);
    }
}

void VoucherView::buildEntries(const QList<Entry>& entries, QVBoxLayout* column) {
    auto* rows = new LazyColumn(listScroll(), column->parentWidget());
    rows->setObjectName(QStringLiteral("voucherRows"));
    // The same spacing is used between rows and, further down, between a header and its card, so
    // the gaps look alike whether or not two items share a row.
    rows->setSpacing(column->spacing());
    column->addWidget(rows);
    // Entries and spacing are copied into the callback, since rows can be made after this function
    // has returned and the caller's list has gone.
    rows->reset(int(entries.size()),
                [this, entries, spacing = column->spacing()](int i, QWidget* parent) -> QWidget* {
                    const Entry& entry = entries[i];
                    // The order of the tests matters: an entry without a header is a card and must
                    // have a voucher; one with a header but no voucher is the header alone; what
                    // remains has both and is stacked in one row.
                    if (entry.header.isEmpty()) {
                        return buildCard(entry.voucher, parent);
                    }
                    if (!entry.voucher) {
                        return buildVoucherGroupHeader(entry.header, parent);
                    }
                    // A group's header goes with its first card, so that every row is about a
                    // card's height (the rows not made yet are counted at the first one's height).
                    auto* item = new QWidget(parent);
                    auto* stack = new QVBoxLayout(item);
                    stack->setContentsMargins(0, 0, 0, 0);
                    stack->setSpacing(spacing);
                    stack->addWidget(buildVoucherGroupHeader(entry.header, item));
                    stack->addWidget(buildCard(entry.voucher, item));
                    return item;
                });
}

QWidget* VoucherView::buildVoucherGroupHeader(const QString& text, QWidget* parent) {
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    auto* header = new PlainLabel(text, parent);
    header->setObjectName(QStringLiteral("groupHeader"));
    header->setFont(scaledFont(14, this, true));
    setTextColour(header, colours.text);
    return header;
}

// The action holds its own copy of the voucher pointer, so it still refers to this voucher if the
// controller's list is replaced before the press. The guarded page pointer turns a late call into
// nothing.
QWidget* VoucherView::buildCard(const VoucherPtr& voucher, QWidget* parent) {
    QPointer<VoucherView> self(this);
    return new VoucherCard(
        voucher,
        [self, voucher] {
            if (self) {
                detach(self->vouchers_.doVoucherAction(self, voucher),
                       QStringLiteral("VoucherController.doVoucherAction"));
            }
        },
        vouchers_, products_, system_.isDark.get(), parent);
}

// `anyUsable` is settled when the page is built and decides both the label and the action, so the
// two agree. A change in the list brings a new button with the next redraw.
QWidget* VoucherView::buildConfirmButton(bool anyUsable) {
    const S& s = S::of(this);
    const theme_default::ThemeColors& colours = theme_default::colors(system_.isDark.get());
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 8, 0, 16);
    auto* button = new QPushButton(anyUsable ? s.confirm() : s.voucherOverviewClaim(), bar);
    button->setObjectName(QStringLiteral("confirmButton"));
    button->setAutoDefault(true);
    // The one argument fills both places marked %1, so border and text share the primary colour.
    // The thicker border marks keyboard focus.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %1;"
                                         " border-radius: 8px; padding: 8px 32px;"
                                         " background: transparent; }"
                                         " QPushButton:focus { border-width: 2px; }")
                              .arg(theme_default::cssColor(colours.primary)));
    // With a usable voucher the press only returns to the subscription page and leaves the
    // selection untouched. Without one it leaves select mode and fetches the vouchers again; the
    // page stays open, and a change of `selectMode` redraws it as the grouped list.
    connect(button, &QPushButton::clicked, this, [this, anyUsable] {
        if (anyUsable) {
            home_.goToPage(PageIndex::vip);
            return;
        }
        vouchers_.leaveSelectMode();
        detach(vouchers_.refreshAllPromotions(),
               QStringLiteral("VoucherController.refreshAllPromotions"));
    });
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    return bar;
}

// Leaving select mode this way gives up the chosen voucher before the subscription page is shown,
// unlike the confirm button, which keeps it. From the grouped list Back leads to the account page.
void VoucherView::back() {
    if (vouchers_.selectMode.get()) {
        vouchers_.clearVoucher();
        home_.goToPage(PageIndex::vip);
    } else {
        home_.goToPage(PageIndex::account);
    }
}
