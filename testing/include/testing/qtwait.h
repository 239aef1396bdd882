// Waits in GUI tests that GoogleTest sees: the event loop runs until a condition holds or its
// deadline passes, and a miss is a gtest failure naming the condition. QtTest's QTRY_, QVERIFY and
// QCOMPARE report into QtTest's own results, which a gtest program never reads: there a wait that
// runs out returns from the test quietly and the test passes. Use these (or EXPECT_/ASSERT_) instead.
#pragma once

#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace bltest {

// Runs events until `done()` holds, at most `ms` milliseconds; the failure says what was awaited.
template <class Done>
::testing::AssertionResult WaitedFor(const char* what, Done&& done, int ms) {
    if (QTest::qWaitFor(done, ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for: " << what;
}

// Runs events until `actual()` equals `expected`; the failure shows both values as they were at
// the deadline.
template <class Actual, class Expected>
::testing::AssertionResult WaitedForEqual(const char* actualText, const char* expectedText, Actual&& actual,
                                          const Expected& expected, int ms) {
    if (QTest::qWaitFor([&] { return actual() == expected; }, ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for: " << actualText << " == " << expectedText
                                         << "\n  " << actualText << " is " << ::testing::PrintToString(actual())
                                         << "\n  " << expectedText << " is " << ::testing::PrintToString(expected);
}

} // namespace bltest

// Fatal, as a QTRY_ wait was: the test (or the helper it is in) stops at a miss. More text may be
// streamed after it, as after ASSERT_TRUE.
#define BL_ASSERT_WAIT(cond, ms) ASSERT_TRUE(::bltest::WaitedFor(#cond, [&] { return bool(cond); }, (ms)))
#define BL_EXPECT_WAIT(cond, ms) EXPECT_TRUE(::bltest::WaitedFor(#cond, [&] { return bool(cond); }, (ms)))
#define BL_ASSERT_WAIT_EQ(actual, expected, ms)                                                                       \
    ASSERT_TRUE(::bltest::WaitedForEqual(#actual, #expected, [&] { return (actual); }, (expected), (ms)))
