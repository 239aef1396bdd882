// The intermediate operators: fields of a code and names.
#include <string>

#include <gtest/gtest.h>

#include "kcc/dag.h"

namespace {

using namespace kcc;

// Takes a code apart again after MakeOp has packed it: generic operator, type code and size each
// come back unchanged. GenericName wants the generic shifted right by four, and gives an empty
// string for 0 and 59.
TEST(OperatorTest, FieldsOfACode) {
    int op = MakeOp(kASGN, kTcU, 2);
    EXPECT_EQ(op, 2103);
    EXPECT_EQ(OpGeneric(op), kASGN);
    EXPECT_EQ(OpTypeCode(op), kTcU);
    EXPECT_EQ(OpSize(op), 2);
    EXPECT_EQ(OpWithoutSize(op), kASGN + kTcU);
    EXPECT_EQ(GenericName(0), std::string(""));
    EXPECT_EQ(GenericName(59), std::string(""));
    EXPECT_EQ(GenericName(kADDRS >> 4), std::string("ADDRS"));
    EXPECT_EQ(TypeLetter(kTcNone), std::string("0"));
    EXPECT_EQ(TypeLetter(12), std::string("12"));
}

} // namespace
