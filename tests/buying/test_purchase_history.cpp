// The purchase history: what each order bought, and the page over the account's completed orders.
#include "app/l10n/app_locale.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/views/page_table.h"
#include "app/pages/views/purchase_history_view.h"
#include "tests/support/app_scene.h"

#include "l10n.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

using namespace testing_support;

namespace {
// A null text leaves its key out of the map, while an empty one writes the key with an empty
// value. Rows can therefore tell a missing field from a blank one, which is why the checks use
// isNull() and not isEmpty().
types::Order order(const QString& unit, const QString& usage, const QString& free,
                   const QString& type) {
    types::Order o;
    auto& ext = *o.mutable_extends();
    if (!unit.isNull()) {
        ext["usageUnit"] = unit.toStdString();
    }
    if (!usage.isNull()) {
        ext["usageTime"] = usage.toStdString();
    }
    if (!free.isNull()) {
        ext["freeTime"] = free.toStdString();
    }
    if (!type.isNull()) {
        ext["orderType"] = type.toStdString();
    }
    return o;
}
}  // namespace

// productText is checked as a plain function over a table. The other tests place the real view in
// an AppScene and read its widgets by object name. The first of them gets its orders through the
// development service; the rest set scene.users.userOrders directly, which the view follows. Rows
// appear some time after the list changes, so a test waits for a row before looking at its labels.
class PurchaseHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // The English texts must be loaded before any test runs: productText gets S::current(), and
    // the page tests compare labels such as "Paid with".
    void initTestCase() { S::load(AppLocale::fromSubtags(QStringLiteral("en"))); }

    void productText_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        // A default QString is null, so in these rows it means that the order lacks the key.
        const QString none;
        // Unit "2" counts months, and a free time of "0" adds no bonus text.
        QTest::newRow("1 month") << "2"
                                 << "1"
                                 << "0" << none << "en"
                                 << "1 Month";
        QTest::newRow("bonus, en") << "2"
                                   << "3"
                                   << "7" << none << "en"
                                   << "3 Months Free 7 Months";
        // The loaded texts are still English here; only the lang argument differs. It decides the
        // plural "s", so 3 and 7 both stay with "Month".
        QTest::newRow("bonus, other language") << "2"
                                               << "3"
                                               << "7" << none << "zh_CN"
                                               << "3 Month Free 7 Month";
        // Order type "4" puts "Bonus" in front and drops the free time, although 3 is given. Unit
        // "0" counts days.
        QTest::newRow("award hides the bonus") << "0"
                                               << "7"
                                               << "3"
                                               << "4"
                                               << "en"
                                               << "Bonus 7 Days";
        // Type "2" has a prefix of its own, and unit "1" counts weeks.
        QTest::newRow("compensation") << "1"
                                      << "2" << none << "2"
                                      << "en"
                                      << "Compensate 2 Weeks";
        // The free time key is present but blank here, which must read as no bonus, just like "0".
        QTest::newRow("year") << "3"
                              << "1"
                              << "" << none << "en"
                              << "1 Year";
        // Both counts choose singular or plural by their own number, so a single free month has no
        // "s".
        QTest::newRow("one free unit") << "2"
                                       << "1"
                                       << "1" << none << "en"
                                       << "1 Month Free 1 Month";
        // A unit outside the known ones falls back to days instead of giving an empty name.
        QTest::newRow("unknown unit in days") << "9"
                                              << "5" << none << none << "en"
                                              << "5 Days";
        // Without a count the unit stays singular and the blank before it remains.
        QTest::newRow("no usage time") << "2" << none << none << none << "en"
                                       << " Month";
    }
    void productText() {
        QFETCH(QString, unit);
        QFETCH(QString, usage);
        QFETCH(QString, free);
        QFETCH(QString, type);
        QFETCH(QString, lang);
        QTEST(PurchaseHistoryView::productText(order(unit, usage, free, type), lang, S::current()),
              "text");
    }

    // Opening the page shows it at once and fills it with the completed orders only.
    void pageOverCompletedOrders() {
        AppScene scene;
        devservice::Timing timing = scene.service.state().timing();
        // The test needs one order to stay open, so it changes only this timing, before any order
        // exists, and completes the first order by hand below.
        timing.orderCompleteMs = -1;
        scene.service.state().setTiming(timing);
        scene.startMirrors();
        scene.signIn(user(types::COMBO_B, 1'800'000'000));
        const auto products = scene.service.state().products();
        // Both orders come from this one request, so completion is what tells them apart. The pay
        // method ALI also decides which icon is expected further down.
        api::CreateOrder::Request create;
        create.set_product_id(products.front().id());
        create.set_pay_method(types::ALI);
        create.set_order_vendor(types::OTHER);
        create.set_currency("USD,discount");
        types::Order paid;
        types::Order pending;
        QVERIFY(scene.service.state().createOrder(create, &paid).ok());
        QVERIFY(scene.service.state().createOrder(create, &pending).ok());
        QVERIFY(scene.service.state().completeOrder(paid.id()));

        auto* view = scene.window.place<PurchaseHistoryView>();
        scene.users.refreshUserPurchaseInfo();
        // A plain QCOMPARE does not wait, so the page must have changed by the time the refresh
        // call returns. The orders arrive later, hence the polling QTRY_COMPARE after it.
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::purchaseHistory));
        QTRY_COMPARE(scene.users.userOrders.get().size(), 1);
        QCOMPARE(scene.users.userOrders.get()[0].id(), paid.id());
        const auto asked =
            scene.service.requests<api::GetOrders::Request>(QStringLiteral("GetOrders"));
        // Shows that the completed state is part of the request itself, which the single order in
        // the list would not prove.
        QCOMPARE(asked.last().state(), types::COMPLETED);
        QTRY_COMPARE(view->findChildren<QWidget*>(QStringLiteral("orderRow")).size(), 1);
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("orderPaid"))->text(),
                 QStringLiteral("Paid with"));
        QCOMPARE(view->findChild<QWidget*>(QStringLiteral("orderIcon"))->property("asset"),
                 QVariant(QStringLiteral("assets/vip/alipaycropped.webp")));
        // fromSecsSinceEpoch gives local time, so the expected day is computed here; a fixed text
        // would depend on the machine's time zone. In the format, MM is the month, whereas mm
        // would be minutes.
        QCOMPARE(
            view->findChild<QLabel*>(QStringLiteral("orderDate"))->text(),
            QDateTime::fromSecsSinceEpoch(scene.service.state().orders().front().payment_time())
                .toString(QStringLiteral("MM/dd/yyyy")));
        view->findChild<QAbstractButton*>(QStringLiteral("backButton"))->click();
        // Read without waiting: the click must have changed the page before it returns.
        QCOMPARE(scene.home.pageIndex.get(), int(PageIndex::accountSettings));
    }

    // Rows follow the list; a free order says so and shows no icon.
    void freeOrderRow() {
        AppScene scene;
        auto* view = scene.window.place<PurchaseHistoryView>();
        types::Order free = order("0", "7", "0", "4");
        free.set_product_id(0);
        // The order has a pay method on purpose: the missing icon then comes from the order being
        // free and not from an unset method.
        free.set_pay_method(types::CARD);
        scene.users.userOrders.set({free});
        QTRY_COMPARE(view->findChildren<QWidget*>(QStringLiteral("orderRow")).size(), 1);
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("orderPaid"))->text(),
                 QStringLiteral("Free"));
        // This means something only because a row is known to exist by now; on an empty page the
        // icon would be missing as well.
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("orderIcon")) == nullptr);
    }

    // What the service writes in an order is shown as it is and stays in its row: a long count
    // without spaces leaves "Paid with" in view.
    void longOrderTextStaysInItsRow() {
        AppScene scene;
        auto* view = scene.window.place<PurchaseHistoryView>();
        // The tag and the entity would change if a label took the text for rich text, and the 200
        // nines offer no blank at which to wrap.
        const QString usage = QStringLiteral("<b>7</b>&amp;") + QString(200, u'9');
        scene.users.userOrders.set({order("0", usage, "0", "1")});
        QTRY_COMPARE(view->findChildren<QWidget*>(QStringLiteral("orderRow")).size(), 1);
        auto* product = view->findChild<QLabel*>(QStringLiteral("orderProduct"));
        QVERIFY(product->text().startsWith(usage));
        // text() returns the raw string whatever the format, so the check above cannot show that
        // the tags are displayed literally. This one does.
        QCOMPARE(product->textFormat(), Qt::PlainText);
        QWidget* viewport = view->findChild<QScrollArea*>()->viewport();
        auto* paid = view->findChild<QLabel*>(QStringLiteral("orderPaid"));
        // Sizes are provisional until the layout has run, so the positions are measured only after
        // the viewport has a realistic width.
        QTRY_VERIFY(viewport->width() > 300 && paid->isVisible());
        // Maps the label's right edge into the viewport's coordinates. In a viewport 800 wide, a
        // label 90 wide at x = 700 ends at 790 and passes; pushed to 750 it would end at 840 and
        // fail. The message prints the measured edge.
        QVERIFY2(paid->mapTo(viewport, QPoint(paid->width(), 0)).x() <= viewport->width(),
                 qPrintable(QString::number(paid->mapTo(viewport, QPoint(paid->width(), 0)).x())));
    }

    // The orders that arrive after the page opened draw the list anew; the keyboard, on the
    // list to scroll it, stays on the new one.
    void keyboardStaysOnTheListWhenOrdersArrive() {
        // Enough orders that the list scrolls, so that it is a Tab stop.
        QList<types::Order> orders;
        for (int i = 1; i <= 30; ++i) {
            orders.append(order("2", QString::number(i), "0", "1"));
        }
        AppScene scene;
        auto* view = scene.window.place<PurchaseHistoryView>();
        scene.users.userOrders.set(orders);
        scene.window.activateWindow();
        // A widget gets keyboard focus only in the active window, so without this wait hasFocus()
        // below could fail for reasons unrelated to the page.
        QVERIFY(QTest::qWaitForWindowActive(&scene.window));
        QTRY_VERIFY(view->findChild<QWidget*>(QStringLiteral("orderRow")) != nullptr);
        auto* list = view->findChild<QScrollArea*>();
        QVERIFY(list != nullptr);
        // A maximum above 0 means that the content is taller than the view. It is known only after
        // the layout, so it is polled.
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(list->hasFocus());
        // The list is drawn anew when orders arrive: the rows shown so far go.
        const QPointer<QWidget> oldRow = view->findChild<QWidget*>(QStringLiteral("orderRow"));
        QVERIFY(oldRow != nullptr);
        orders.append(order("2", "31", "0", "1"));
        scene.users.userOrders.set(orders);
        // Waiting for the old row to go proves that the redraw has happened. Otherwise the focus
        // check could pass on the list from before.
        QTRY_VERIFY(oldRow.isNull());
        // The scroll area is looked up again on each poll because the earlier pointer may belong
        // to a deleted list. The null check keeps "no focus" and "no list yet" from comparing as
        // equal.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr &&
                    QApplication::focusWidget() == view->findChild<QScrollArea*>());
    }
};

ZENT_TEST_MAIN(PurchaseHistoryTest)
#include "test_purchase_history.moc"
