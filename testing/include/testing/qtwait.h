// Waits in GUI tests that GoogleTest sees: the event loop runs until a condition holds or its
// deadline passes, and a miss is a gtest failure naming the condition. QtTest's QTRY_, QVERIFY and
// QCOMPARE report into QtTest's own results, which a gtest program never reads: there a wait that
// runs out returns from the test quietly and the test passes. Use these (or EXPECT_/ASSERT_) instead.
#pragma once

#include <QDebug>
#include <QString>
#include <QtCore/qtestsupport_core.h>

#include <string>

#include <gtest/gtest.h>

namespace bltest {

// Runs events until `done()` holds, at most `ms` milliseconds; the failure says what was awaited.
template <class Done>
::testing::AssertionResult WaitedFor(const char* what, Done&& done, int ms) {
    if (QTest::qWaitFor(done, ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for: " << what;
}

// A value as Qt shows it where Qt can (QPoint(1,2), not its bytes), else as gtest prints it.
template <class T>
std::string Shown(const T& v) {
    if constexpr (requires(QDebug d) { d << v; }) {
        QString text;
        QDebug(&text).nospace() << v;
        return text.toStdString();
    } else {
        return ::testing::PrintToString(v);
    }
}

// Runs events until `actual()` equals `expected`; the failure shows both values as they were at
// the deadline.
template <class Actual, class Expected>
::testing::AssertionResult WaitedForEqual(const char* actualText, const char* expectedText, Actual&& actual,
                                          const Expected& expected, int ms) {
    if (QTest::qWaitFor([&] { return actual() == expected; }, ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for: " << actualText << " == " << expectedText
                                         << "\n  " << actualText << " is " << Shown(actual())
                                         << "\n  " << expectedText << " is " << Shown(expected);
}

} // namespace bltest

// Fatal, as a QTRY_ wait was: the test (or the helper it is in) stops at a miss. More text may be
// streamed after it, as after ASSERT_TRUE.
#define BL_ASSERT_WAIT(cond, ms)                                                                                       \
    GTEST_ASSERT_(::bltest::WaitedFor(#cond, [&] { return bool(cond); }, (ms)), GTEST_FATAL_FAILURE_)
#define BL_ASSERT_WAIT_EQ(actual, expected, ms)                                                                       \
    GTEST_ASSERT_(::bltest::WaitedForEqual(#actual, #expected, [&] { return (actual); }, (expected), (ms)),            \
                  GTEST_FATAL_FAILURE_)
