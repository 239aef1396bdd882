// The debug records of the compiler's "#pragma debug" lines and of the labels, sections and
// line entries, with /Z and without it.
#include <string>

#include <gtest/gtest.h>

#include "asmrun.h"

namespace {

using kccasmtest::AsmRun;
using kccasmtest::ObjRecord;

std::string Counted(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
std::string W(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string B(uint8_t v) { return std::string(1, static_cast<char>(v)); }

std::string All(const std::vector<ObjRecord>& records) {
    std::string s;
    for (const ObjRecord& r : records) s += r.payload + '|';
    return s;
}

const char* kText =
    "#line 1 \"d.c\"\n"
    "_data .section 'DATA'\n"
    "_g db ?\n"
    "#pragma debug variable 4 1 _g g\n"
    "#pragma debug array 20 4 300 1 _g garr\n"
    "#pragma debug variable 4 1 _nothing n\n"
    "#pragma debug struct_begin 21 point\n"
    "#pragma debug field 0 4 x\n"
    "#pragma debug field 1 4 3 y\n"
    "#pragma debug struct_end\n"
    "prog .section 'CODE'\n"
    "#pragma debug scope 1 0\n"
    "#line 2\n"
    "_f proc\n"
    "#pragma debug scope 2 1\n"
    "#line 3\n"
    " nop\n"
    " nop\n"
    "#line 4\n"
    " nop\n"
    "#pragma debug scope 1 0\n"
    "#line 5\n"
    " ret\n"
    "_f endp\n"
    "?L1: nop\n";

TEST(EmbeddedDebug, RecordsOfPragmasLabelsAndLines) {
    bltest::TempDir dir;
    AsmRun r = kccasmtest::Assemble(dir, kText, {.debug = true});
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    ASSERT_EQ(r.Of(0x70).size(), 1u);
    EXPECT_EQ(r.Of(0x70)[0].payload, Counted("d.c"));

    std::string symbols = All(r.Of(0x76));
    // Section names, labels and data names, and the C variables at their symbol's offset; no
    // entry for a name beginning with '?' or a variable whose symbol is not defined.
    for (const std::string& e : {Counted("_data") + W(0) + B(1), Counted("_g") + W(0) + B(4),
                                 Counted("g") + W(0) + B(4), Counted("garr") + W(0) + B(20),
                                 Counted("prog") + W(0) + B(1), Counted("_f") + W(0) + B(1)})
        EXPECT_NE(symbols.find(e), std::string::npos) << e;
    EXPECT_EQ(symbols.find("?L1"), std::string::npos);
    EXPECT_EQ(symbols.find(Counted("n")), std::string::npos);

    std::string types = All(r.Of(0x7A));
    EXPECT_NE(types.find(B(20) + B(1) + Counted("garr") + W(300) + B(4)), std::string::npos);
    EXPECT_NE(types.find(B(21) + B(2) + Counted("point") + B(0) + Counted("x") + B(4) + B(1) + Counted("y") + W(3) + B(4)),
              std::string::npos);

    // One line entry per source line that emitted something: lines 1 (data), 3, 4 and 5.
    std::string lines = All(r.Of(0x94));
    EXPECT_NE(lines.find(W(3) + W(0) + W(4) + W(2) + W(5) + W(3)), std::string::npos);
    EXPECT_EQ(lines.find(W(3) + W(1)), std::string::npos);

    // Scope 1 spans line entries 2 to 4 (entry 1 is the data line); scope 2 holds no variables
    // and is dropped.
    ASSERT_EQ(r.Of(0xC2).size(), 1u);
    EXPECT_EQ(r.Of(0xC2)[0].payload, W(1) + W(0) + B(2) + B(4));
}

TEST(EmbeddedDebug, WithoutDebugOnlyStructuresAreWritten) {
    bltest::TempDir dir;
    AsmRun r = kccasmtest::Assemble(dir, kText);
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    EXPECT_TRUE(r.Of(0x76).empty());
    EXPECT_TRUE(r.Of(0x94).empty());
    EXPECT_TRUE(r.Of(0xC2).empty());
    EXPECT_TRUE(r.Of(0x70).empty());
    ASSERT_EQ(r.Of(0x7A).size(), 1u);
    EXPECT_EQ(r.Of(0x7A)[0].payload.substr(0, 2), B(21) + B(2));
}

TEST(EmbeddedDebug, AnOtherLineAbandonsAStructure) {
    bltest::TempDir dir;
    AsmRun r = kccasmtest::Assemble(dir,
                                    "prog .section 'CODE'\n"
                                    "#pragma debug union_begin 22 u\n"
                                    "#pragma debug field 0 4 a\n"
                                    " nop\n"
                                    "#pragma debug union_begin 23 v\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    EXPECT_TRUE(r.Of(0x7A).empty());
    EXPECT_EQ(r.Words(), (std::vector<uint16_t>{0}));  // the NOP is still assembled
}

TEST(EmbeddedDebug, ATaglessUnionIsNamedByItsNumber) {
    bltest::TempDir dir;
    AsmRun r = kccasmtest::Assemble(dir, "prog .section 'CODE'\n"
                                         "#pragma debug union_begin 42 2\n"
                                         "#pragma debug field 0 15 f\n"
                                         "#pragma debug field 0 14 u\n"
                                         "#pragma debug union_end\n");
    ASSERT_EQ(r.result.errors, 0u) << r.out;
    ASSERT_EQ(r.Of(0x7A).size(), 1u);
    EXPECT_NE(r.Of(0x7A)[0].payload.find(B(42) + B(3) + Counted("2") + B(0) + Counted("f") + B(15) + B(0) + Counted("u") + B(14)),
              std::string::npos);
}

} // namespace
