#pragma once

// Qt's QTRY_* macros look at their condition every 50 ms (a time-out of 5 s is cut into 50 ms
// steps, each a full qWait), so every one whose event is not there at once costs 50 ms even when
// the event comes a millisecond later. Included after <QTest>, the same macros look every
// millisecond, with the same time-out (in real time) and the same report on failure. test_env.h
// includes it, so every test program has it.

#include <QDeadlineTimer>
#include <QTest>

#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                             \
    if (!(expr)) {                                                           \
        QTest::qWait(0);                                                     \
    }                                                                        \
    int qt_test_i = 0;                                                       \
    for (const QDeadlineTimer qt_test_deadline(timeoutValue);                \
         !qt_test_deadline.hasExpired() &&                                   \
         !(QTest::runningTest() && QTest::currentTestFailed()) && !(expr);   \
         qt_test_i = int((timeoutValue)-qt_test_deadline.remainingTime())) { \
        QTest::qWait(1);                                                     \
    }                                                                        \
    (void)qt_test_i;                                                         \
    (void)(step);
