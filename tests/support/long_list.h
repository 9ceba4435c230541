#pragma once

// Checks shared by the pages that show a long list the service sends: the rows are made only
// near the view, scrolling makes the others where they belong, Tab goes on in list order, and
// what the client printed about the list is a line of counts, not the list.

#include "app/pages/views/widgets/keyboard_focus.h"
#include "app/pages/views/widgets/lazy_column.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

namespace testing_support {

// The first Tab stop of a row: the row itself, else its first control.
inline QWidget* firstStop(QWidget* row) {
    if ((row->focusPolicy() & Qt::TabFocus) != 0) {
        return row;
    }
    return keyboard_focus::tabChain(row).value(0, nullptr);
}

// The page's list of `count` items. Fails the running test (check QTest::currentTestFailed())
// when fewer rows than `minMade` or a hundred or more were made at first, when Tab from the last
// row made at the top does not reach the next item, or when the end of the scroll area does not
// make the list's last row at the list's end.
inline void checkLongList(QWidget* page, int count, int minMade = 3) {
    auto* column = page->findChild<LazyColumn*>();
    QVERIFY(column != nullptr);
    QCOMPARE(column->count(), count);
    const int made = int(column->madeRows().size());
    QVERIFY2(made >= minMade && made < 100, qPrintable(QString::number(made)));
    // Room for every row, made or not.
    QVERIFY(column->height() >= count * column->madeRows().first()->height() / 2);

    int edge = 0;
    while (edge + 1 < count && column->row(edge + 1) != nullptr) {
        ++edge;
    }
    QVERIFY(column->row(edge + 1) == nullptr);
    QWidget* stop = firstStop(column->row(edge));
    QVERIFY(stop != nullptr);
    stop->setFocus(Qt::TabFocusReason);
    QTest::keyClick(stop, Qt::Key_Tab);
    QCOMPARE(column->indexOf(QApplication::focusWidget()), edge + 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), stop);

    QAbstractScrollArea* area = nullptr;
    for (QWidget* p = column->parentWidget(); p != nullptr && area == nullptr;
         p = p->parentWidget()) {
        area = qobject_cast<QAbstractScrollArea*>(p);
    }
    QVERIFY(area != nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    QWidget* last = column->row(count - 1);
    QVERIFY(last != nullptr);
    // Inside a page the column takes its new height at the page's next layout.
    QTRY_COMPARE(last->geometry().bottom() + 1, column->height());
    QVERIFY2(column->madeRows().size() < 250, qPrintable(QString::number(made)));
}

// What was printed about a list of thousands: a few short lines.
inline void checkPrintedBriefly(const QStringList& lines) {
    qsizetype bytes = 0;
    for (const QString& line : lines) {
        QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));
        bytes += line.size();
    }
    QVERIFY2(lines.size() < 50, qPrintable(QString::number(lines.size())));
    QVERIFY2(bytes < 10'000, qPrintable(QString::number(bytes)));
}

}  // namespace testing_support
