// The voucher page: its groups in view mode, the usable vouchers with Confirm in select mode,
// and where Back and Confirm lead.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/navigation_rail.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/voucher_view.h"
#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/lazy_column.h"
#include "app/pages/views/widgets/voucher_card.h"
#include "app/shared/detach.h"
#include "tests/support/app_scene.h"
#include "tools/devservice/demo_data.h"

#include "l10n.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

using namespace testing_support;
using testing_support::waitUntil;

namespace {
VoucherPtr voucher(int id, VoucherStatus status) {
    auto v = std::make_shared<Voucher>();
    v->id = id;
    v->status = status;
    v->amount = 5;
    v->currency = QStringLiteral("USD");
    return v;
}

struct Page {
    AppScene scene{{.window = QSize(600, 800)}};
    VoucherController& vouchers = controller<VoucherController>();
    PageWindow& window = scene.window;
    VoucherView* view = nullptr;

    Page(bool selectMode, QList<VoucherPtr> list) {
        scene.startMirrors();
        scene.signIn(user(types::COMBO_B, 1'800'000'000));
        vouchers.selectMode.set(selectMode);
        view = window.place<VoucherView>();
        window.show();
        if (!waitUntil([&] { return vouchers.refreshCount > 0 && !vouchers.isRefreshing.get(); })) {
            throw std::runtime_error("the page's voucher refresh did not end");
        }
        vouchers.vouchers = list;
        vouchers.onUpdate();
        QApplication::processEvents();
    }
    // The cards made so far, in page order.
    QList<VoucherCard*> cards() const { return view->findChildren<VoucherCard*>(); }
    // Group headers and card ids, in page order.
    QStringList shown() const {
        QStringList out;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (w->objectName() == QLatin1String("groupHeader")) {
                out << static_cast<QLabel*>(w)->text();
            } else if (auto* card = qobject_cast<VoucherCard*>(w)) {
                out << QString::number(card->voucher->id);
            }
        }
        return out;
    }
};
// The voucher page in the desktop frame, as the keyboard meets it: the account holds `count`
// vouchers of the demo's kind (every fourth one used) and the service offers its two current
// promotions and a coming one.
struct FramedPage {
    AppScene scene{{.window = QSize(900, 700)}};
    VoucherController& vouchers = controller<VoucherController>();
    NavRail* frame = nullptr;
    keyboard_focus::FocusRing* ring = nullptr;

    explicit FramedPage(int count) {
        // The service offers what runs by its own clock: the app's reads the same time.
        scene.clock.setWallMs(QDateTime::currentMSecsSinceEpoch());
        scene.startMirrors();
        const QString id = scene.signIn(user(types::COMBO_B, 1'800'000'000));
        scene.state().setUserPromotions(id, devservice::demo::vouchers(scene.nowSeconds(), count));
        scene.state().setPromotions(devservice::demo::promotions(scene.nowSeconds()));
        // No notification of the session: its card (the welcome card) would take the keyboard
        // from the list whenever it arrives, which on a slow run is in the middle of a test.
        scene.state().setNotifications({});
        frame = scene.window.place<NavRail>();
        scene.home.pageIndex.set(PageIndex::voucher);
        scene.window.showOnScreen();
        scene.window.activateWindow();  // the keyboard's window
        if (!QTest::qWaitForWindowActive(&scene.window) ||
            !waitUntil([&] { return rowCount() == rowsOf(count) && rows()->isVisible(); })) {
            throw std::runtime_error(
                "the voucher page did not show the list: " + std::to_string(rowCount()) +
                " rows, page " + std::to_string(frame->shownIndex()));
        }
        ring = frame->findChild<keyboard_focus::FocusRing*>();
    }
    // Rows of the list: the two offers, the usable vouchers and the used ones.
    static int rowsOf(int count) { return 2 + count; }
    LazyColumn* rows() const {
        QWidget* page = frame->currentPage();
        return page != nullptr ? page->findChild<LazyColumn*>() : nullptr;
    }
    int rowCount() const { return rows() != nullptr ? rows()->count() : 0; }
    QScrollArea* scroll() const { return frame->currentPage()->findChild<QScrollArea*>(); }
    // Where the keyboard is in the list: row and stop of that row, or (-1, -1).
    std::pair<int, int> focusAt() const {
        QWidget* focused = QApplication::focusWidget();
        const int row = rows()->indexOf(focused);
        if (row < 0) {
            return {-1, -1};
        }
        return {row, int(LazyColumn::tabStopsOf(rows()->row(row)).indexOf(focused))};
    }
    // Whether the focused control is wholly in view and wears the mark.
    bool focusShown() const {
        QWidget* focused = QApplication::focusWidget();
        QWidget* viewport = scroll()->viewport();
        if (focused == nullptr || !viewport->isAncestorOf(focused)) {
            return false;
        }
        const QRect at(focused->mapTo(viewport, QPoint()), focused->size());
        return viewport->rect().contains(at) && ring != nullptr && ring->target() == focused &&
               ring->isVisible();
    }
    static void tab(bool next = true) {
        QTest::keyClick(QApplication::focusWidget(), next ? Qt::Key_Tab : Qt::Key_Backtab);
    }
};

}  // namespace

class VoucherPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }
    void cleanup() { closeCards(); }

    // View mode: new, usable, used in this order, in list order within; coming and not-claimed
    // vouchers are left out, and an empty group goes with its header.
    void viewGroups() {
        Page page(false, {voucher(1, VoucherStatus::USED), voucher(2, VoucherStatus::TOUSE),
                          voucher(3, VoucherStatus::UNCLAIMED), voucher(4, VoucherStatus::EXPIRED),
                          voucher(5, VoucherStatus::COMING), voucher(6, VoucherStatus::TOUSE),
                          voucher(7, VoucherStatus::NOTE_CLAIMED)});
        QTRY_COMPARE(page.shown(), QStringList({"New Vouchers", "3", "Your Vouchers", "2", "6",
                                                "Used Vouchers", "1", "4"}));
        page.view->findChild<QAbstractButton*>(QStringLiteral("backButton"))->click();
        QCOMPARE(page.scene.home.pageIndex.get(), int(PageIndex::account));
    }

    void onlyUsedGroup() {
        Page page(false, {voucher(1, VoucherStatus::USED)});
        QTRY_COMPARE(page.shown(), QStringList({"Used Vouchers", "1"}));
    }

    // Select mode lists the usable vouchers; Confirm returns to the subscription page with the
    // selection, Back without it.
    void selectMode() {
        Page page(true, {voucher(2, VoucherStatus::TOUSE), voucher(3, VoucherStatus::UNCLAIMED)});
        QTRY_COMPARE(page.shown(), QStringList({"Available Vouchers", "2"}));
        auto* confirm = page.view->findChild<QPushButton*>(QStringLiteral("confirmButton"));
        QCOMPARE(confirm->text(), QStringLiteral("Confirm"));
        page.vouchers.selectedVoucher.set(page.vouchers.vouchers.first());
        confirm->click();
        QCOMPARE(page.scene.home.pageIndex.get(), int(PageIndex::vip));
        QVERIFY(page.vouchers.selectedVoucher.get() != nullptr);
        page.scene.home.pageIndex.set(PageIndex::voucher);
        page.view->findChild<QAbstractButton*>(QStringLiteral("backButton"))->click();
        QCOMPARE(page.scene.home.pageIndex.get(), int(PageIndex::vip));
        QVERIFY(page.vouchers.selectedVoucher.get() == nullptr);
    }

    // Without a usable voucher the button offers claiming, which turns the page to view mode.
    void selectModeWithoutUsable() {
        Page page(true, {voucher(3, VoucherStatus::UNCLAIMED)});
        QTRY_COMPARE(page.shown(), QStringList({"No Available Voucher"}));
        auto* claim = page.view->findChild<QPushButton*>(QStringLiteral("confirmButton"));
        QCOMPARE(claim->text(), QStringLiteral("Claim Voucher"));
        const int refreshes = page.vouchers.refreshCount;
        claim->click();
        QVERIFY(!page.vouchers.selectMode.get());
        QTRY_VERIFY(page.vouchers.refreshCount > refreshes);
        QTRY_VERIFY(page.view->findChild<QPushButton*>(QStringLiteral("confirmButton")) == nullptr);
    }

    // A long list makes its cards as they come into view: scrolled to its end it shows the last
    // one, and what lies between is never made.
    void longListMadeAsItComes() {
        QList<VoucherPtr> list;
        for (int id = 1; id <= 400; ++id) {
            list << voucher(id, VoucherStatus::TOUSE);
        }
        Page page(false, list);
        QTRY_VERIFY(!page.cards().isEmpty());
        const int made = int(page.cards().size());
        QVERIFY2(made < 100, qPrintable(QString::number(made)));
        QCOMPARE(page.shown().mid(0, 3), QStringList({"Your Vouchers", "1", "2"}));

        auto* bar = page.view->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY((bar->setValue(bar->maximum()), page.cards().last()->voucher->id == 400));
        QVERIFY(page.cards().size() < 300);
    }

    // Tab walks the long list made as it comes: from the back arrow into the first row, then
    // every control of every row in list order (a card, then its Claim or Use button), the rows
    // not made yet included, each scrolled into view with the mark on it; after the last
    // control it leaves the list, and Shift+Tab comes back to it.
    void tabWalksTheLazyListInOrder() {
        FramedPage page(60);
        LazyColumn* rows = page.rows();
        QVERIFY2(rows->madeRows().size() < page.rowCount() / 2,
                 qPrintable(QString::number(rows->madeRows().size())));
        QWidget* back =
            page.frame->currentPage()->findChild<QWidget*>(QStringLiteral("backButton"));
        back->setFocus(Qt::TabFocusReason);
        for (int k = 0; k < 2 && page.focusAt().first < 0; ++k) {
            page.tab();  // the list's scroll area may come first
        }
        QCOMPARE(page.focusAt(), std::make_pair(0, 0));

        std::pair<int, int> last = page.focusAt();
        int used = 0;
        while (true) {
            QVERIFY2(
                page.focusShown(),
                qPrintable(QStringLiteral("row %1, stop %2").arg(last.first).arg(last.second)));
            auto* card = qobject_cast<VoucherCard*>(QApplication::focusWidget()->parentWidget());
            if (last.second == 0 && card != nullptr &&
                card->voucher->status == VoucherStatus::USED) {
                ++used;
            }
            page.tab();
            const std::pair<int, int> now = page.focusAt();
            const int stops = int(LazyColumn::tabStopsOf(rows->row(last.first)).size());
            const std::pair<int, int> expected = last.second + 1 < stops
                                                     ? std::make_pair(last.first, last.second + 1)
                                                     : std::make_pair(last.first + 1, 0);
            if (expected.first == page.rowCount()) {
                QCOMPARE(now, std::make_pair(-1, -1));  // out of the list, not held in it
                break;
            }
            QCOMPARE(now, expected);
            last = now;
        }
        QCOMPARE(last.first, page.rowCount() - 1);
        QCOMPARE(used, 15);
        page.tab(false);
        QCOMPARE(page.focusAt(), last);
        QVERIFY(page.focusShown());
    }

    // A refresh draws the list anew; the keyboard stays where it was. Return on an offer's
    // Claim claims it, and after the refresh that follows the keyboard is on the next offer's
    // Claim; deep in the list, it stays on the same control and the list where it was scrolled.
    void keyboardKeepsItsPlaceWhenTheListIsRefreshed() {
        FramedPage page(60);
        LazyColumn* rows = page.rows();
        QWidget* claim = LazyColumn::tabStopsOf(rows->row(0)).value(1);
        QCOMPARE(claim->objectName(), QStringLiteral("claimButton"));
        claim->setFocus(Qt::TabFocusReason);
        const int refreshes = page.vouchers.refreshCount;
        QTest::keyClick(claim, Qt::Key_Return);
        QTRY_COMPARE(page.scene.shownToast(), S::current().voucherClaimSuccess());
        page.scene.clock.advance(2000);
        // The offer is claimed: it leaves the new vouchers, its voucher joins the usable ones.
        QTRY_COMPARE(page.vouchers.unclaimedCount.get(), 1);
        QTRY_VERIFY(page.vouchers.refreshCount > refreshes && !page.vouchers.isRefreshing.get());
        QTRY_COMPARE(page.focusAt(), std::make_pair(0, 1));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("claimButton"));
        QVERIFY(page.focusShown());

        rows = page.rows();
        QWidget* use = LazyColumn::tabStopsOf(rows->ensureRow(40)).value(1);
        QVERIFY(use != nullptr);
        use->setFocus(Qt::TabFocusReason);
        page.scroll()->ensureWidgetVisible(use);
        QTRY_VERIFY(page.focusShown());
        const int scrolled = page.scroll()->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        const int before = page.vouchers.refreshCount;
        detach(page.vouchers.refreshAllPromotions(), QStringLiteral("refresh"));
        // Drawn anew as the refresh starts (with the loading ring) and as it ends.
        QTRY_VERIFY(page.vouchers.refreshCount > before && !page.vouchers.isRefreshing.get() &&
                    page.frame->currentPage()->findChild<QWidget*>("loading") == nullptr);
        QTRY_COMPARE(page.focusAt(), std::make_pair(40, 1));
        QTRY_VERIFY(page.focusShown());
        // Rows not made yet count at an estimated height: near where it was, not at the top.
        QVERIFY(page.scroll()->verticalScrollBar()->value() > scrolled / 2);
    }

    // The subscription page's voucher choice opens the list to choose from; Esc there comes
    // back to the choice, scrolled into view with the mark on it (the page is made anew at its
    // top, where the choice is out of sight).
    void keyboardComesBackToTheVoucherChoiceInView() {
        AppScene scene{{.window = QSize(900, 700)}};
        scene.clock.setWallMs(QDateTime::currentMSecsSinceEpoch());
        scene.startMirrors();
        const QString id = scene.signIn(user(types::COMBO_B, 1'800'000'000));
        scene.state().setUserPromotions(id, devservice::demo::vouchers(scene.nowSeconds(), 4));
        auto* frame = scene.window.place<NavRail>();
        scene.home.pageIndex.set(PageIndex::vip);
        QVERIFY(scene.window.showOnScreen());
        scene.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&scene.window));
        auto* ring = frame->findChild<keyboard_focus::FocusRing*>();
        const auto choice = [&] {
            return frame->currentPage()->findChild<QWidget*>(QStringLiteral("voucherBar"));
        };
        QTRY_VERIFY(choice() != nullptr && choice()->isVisible());
        // Reached by Tab from the page's first stop, as a person would.
        QWidget* first = keyboard_focus::tabChain(frame->currentPage()).value(0);
        first->setFocus(Qt::TabFocusReason);
        for (int k = 0; k < 40 && QApplication::focusWidget() != choice(); ++k) {
            FramedPage::tab();
        }
        QCOMPARE(QApplication::focusWidget(), choice());
        const auto shownWithMark = [&](QWidget* control) {
            auto* area = frame->currentPage()->findChild<QScrollArea*>();
            QWidget* viewport = area->viewport();
            const QRect at(control->mapTo(viewport, QPoint()), control->size());
            return QApplication::focusWidget() == control && viewport->rect().contains(at) &&
                   ring->isVisible() && ring->target() == control;
        };
        QTRY_VERIFY(shownWithMark(choice()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(frame->shownIndex(), int(PageIndex::voucher));
        QVERIFY(controller<VoucherController>().selectMode.get());
        QTRY_VERIFY(frame->currentPage()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QTRY_COMPARE(frame->shownIndex(), int(PageIndex::vip));
        QTRY_VERIFY(choice() != nullptr);
        QTRY_VERIFY2(shownWithMark(choice()),
                     qPrintable(QApplication::focusWidget() != nullptr
                                    ? QApplication::focusWidget()->objectName()
                                    : QStringLiteral("nothing")));
    }

    // Text from the service is shown as it is, never as markup, and a long name or description
    // stays inside the card, with the card's button in view.
    void hostileTextStaysPlainAndInside() {
        VoucherPtr v = voucher(1, VoucherStatus::TOUSE);
        v->title = QStringLiteral("<b>Bold</b> &amp; ") + QString(120, u'W');
        v->content = QString(300, u'M');
        Page page(false, {v});
        QTRY_COMPARE(page.cards().size(), 1);
        VoucherCard* card = page.cards().first();
        auto* title = card->findChild<QLabel*>(QStringLiteral("voucherTitle"));
        QCOMPARE(title->text(), v->title);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QWidget* viewport = page.view->findChild<QScrollArea*>()->viewport();
        QTRY_VERIFY(viewport->width() > 400);
        auto* use = card->findChild<QPushButton*>(QStringLiteral("useButton"));
        for (QWidget* w : {static_cast<QWidget*>(card), static_cast<QWidget*>(use)}) {
            const QRect at(w->mapTo(viewport, QPoint()), w->size());
            QVERIFY2(at.right() < viewport->width(),
                     qPrintable(QStringLiteral("%1 ends at %2 of %3")
                                    .arg(w->objectName())
                                    .arg(at.right())
                                    .arg(viewport->width())));
        }
    }

    // An empty list says so.
    void empty() {
        Page page(false, {});
        QTRY_VERIFY(page.view->findChild<QLabel*>(QStringLiteral("noVoucher")) != nullptr);
        QCOMPARE(page.view->findChild<QLabel*>(QStringLiteral("noVoucher"))->text(),
                 QStringLiteral("Stay tune for more."));
    }
};

ZENT_TEST_MAIN(VoucherPageTest)
#include "test_voucher_page.moc"
