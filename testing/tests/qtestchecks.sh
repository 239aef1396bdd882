#!/bin/sh
# The tests run under GoogleTest, which never reads QtTest's results: a QTRY_, QVERIFY or QCOMPARE
# that fails there lets its test pass. Names each one in the tree's sources; testing/qtwait.h has
# the waits to use instead.
src=${1:?usage: qtestchecks.sh SOURCE-FOLDER}
hits=$(grep -rnE --include='*.cpp' --include='*.h' --exclude-dir='.git' --exclude-dir='build*' \
    '\b(QTRY_[A-Z_]+|QVERIFY[A-Z_0-9]*|QCOMPARE[A-Z_]*|QFAIL|QEXPECT_FAIL)[[:space:]]*\(' "$src")
if [ -n "$hits" ]; then
    printf '%s\n' "$hits"
    echo "QtTest checks in GoogleTest sources (a miss passes there): use testing/qtwait.h or EXPECT_/ASSERT_" >&2
    exit 1
fi
echo "no QtTest checks"
