/*
 * Pins down when an Observable reports a change: writing an equal value is silent, while a
 * different one emits changed once and makes set() return true. The first tests count that signal
 * with a QSignalSpy for ints, protobuf messages, lists and NaN. The last two cover bindRefresh,
 * which gathers writes to several observables into one later callback, so they must let the event
 * loop run before they count.
 */
#include "app/shared/observable.h"
#include "tests/support/test_env.h"

#include <google/protobuf/duration.pb.h>

#include <QSignalSpy>

class ObservableTest : public QObject {
    Q_OBJECT
private slots:
    void notifiesOncePerChange_data() {
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<int>("notifications");
        QTest::newRow("same value as initial") << QList<int>{0} << 0;
        QTest::newRow("one change") << QList<int>{1} << 1;
        QTest::newRow("repeated equal writes") << QList<int>{1, 1, 1} << 1;
        // Each write is compared with the value just before it, not with older ones: from 0, the
        // writes 1, 0, 1 all differ, giving 3.
        QTest::newRow("back and forth") << QList<int>{1, 0, 1} << 3;
    }
    void notifiesOncePerChange() {
        QFETCH(QList<int>, writes);
        QFETCH(int, notifications);
        Observable<int> value(0);
        QSignalSpy spy(&value, &ObservableBase::changed);
        for (int w : writes) {
            value.set(w);
        }
        QCOMPARE(spy.count(), notifications);
        QCOMPARE(value.get(), writes.last());
    }

    void messagesCompareByContent() {
        google::protobuf::Duration a;
        a.set_seconds(5);
        Observable<google::protobuf::Duration> value(a);
        QSignalSpy spy(&value, &ObservableBase::changed);
        google::protobuf::Duration same;
        same.set_seconds(5);
        QVERIFY(!value.set(same));
        google::protobuf::Duration other;
        other.set_seconds(5);
        // One nanosecond is the whole difference from the stored value, so comparing seconds alone
        // would miss it.
        other.set_nanos(1);
        QVERIFY(value.set(other));
        QCOMPARE(spy.count(), 1);
    }

    void listsOfMessagesCompareElementwise() {
        google::protobuf::Duration d;
        d.set_seconds(1);
        Observable<QList<google::protobuf::Duration>> list(QList{d});
        QSignalSpy spy(&list, &ObservableBase::changed);
        QVERIFY(!list.set(QList{d}));
        d.set_seconds(2);
        QVERIFY(list.set(QList{d}));
        QVERIFY(list.set({}));
        QCOMPARE(spy.count(), 2);
    }

    void nanDoesNotNotifyForever() {
        Observable<double> value(std::numeric_limits<double>::quiet_NaN());
        QSignalSpy spy(&value, &ObservableBase::changed);
        // NaN is unequal to itself, so a plain == check would take this write for a change.
        value.set(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(spy.count(), 0);
    }

    // Three writes of one status in one turn rebuild the view once, after the turn.
    void refreshIsCoalescedPerTurn() {
        QObject view;
        Observable<int> state(0);
        Observable<QString> node;
        Observable<QString> reason;
        int refreshes = 0;
        int seenState = -1;
        bindRefresh(&view, {&state, &node, &reason}, [&] {
            ++refreshes;
            seenState = state.get();
        });
        state.set(2);
        node.set(QStringLiteral("tokyo-1"));
        reason.set(QStringLiteral("Fastest"));
        QCOMPARE(refreshes, 0);  // never inside the writer's call
        QVERIFY(testing_support::waitUntil([&] { return refreshes > 0; }));
        // The wait can end at the first refresh; another pass over the event loop lets a surplus
        // queued one show up in the count.
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 1);
        QCOMPARE(seenState, 2);

        state.set(3);
        QVERIFY(testing_support::waitUntil([&] { return refreshes == 2; }));
    }

    void refreshEndsWithItsView() {
        Observable<int> state(0);
        int refreshes = 0;
        {
            QObject view;
            bindRefresh(&view, {&state}, [&] { ++refreshes; });
            state.set(1);  // scheduled, but the view goes before the turn ends
        }
        // The observable outlives the view, so this write comes when the bound view is already
        // destroyed and must not run the callback either.
        state.set(2);
        QTest::qWait(20);
        QCOMPARE(refreshes, 0);
    }
};

ZENT_TEST_MAIN(ObservableTest)
#include "test_observable.moc"
