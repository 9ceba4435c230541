// The voucher page: its groups in view mode, the usable vouchers with Confirm in select mode,
// and where Back and Confirm lead.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/voucher_view.h"
#include "app/pages/views/widgets/voucher_card.h"
#include "tests/support/app_scene.h"

#include "l10n.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <stdexcept>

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
