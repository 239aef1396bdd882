// mnemoxg in memory: its number rule, its expression grammar, names, statements of its own and
// the bytes of the C debug records its pragmas make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdebug.h"
#include "mnemox/objrec.h"
#include "tool_fixture.h"
#include "unit_fixture.h"

namespace {

using namespace mnemox;

// Makes a string from a literal with zero bytes in it; the length comes from the array size less
// the terminator, where a plain const char* would stop at the first \x00. Literals are split after
// an escape such as "\x04" "bits" because b is a hex digit and would otherwise become part of the
// escape.
template <size_t N>
std::string B(const char (&s)[N]) {
    return std::string(s, N - 1);
}

// Lets the shared fixture build a CdebugAsm in place of its usual assembler, with English
// messages.
AsmFactory Cdebug() {
    return [](toolchan::ToolChannel& ch, const AsmEnvironment& env) -> std::unique_ptr<Asm> {
        return std::make_unique<mnemoxg::CdebugAsm>(ch, env, plat::kLangEnglish);
    };
}

// The h suffix wins over a prefix, but 0x wins over a final b or d, so 0x1b is 27 and 0x12d is
// 12Dh. A character that is no digit in the radix counts as 0 and sets nonDigit: 12F gives 1, 12,
// 120, and 102b is read as binary 100, which is 4.
TEST(MnemoxgNumbers, RadixFromTheLastLetterOrThePrefix) {
    struct Case {
        const char* text;
        uint32_t value;
        bool nonDigit;
    };
    const Case cases[] = {
        {"010", 8, false},   {"0x1b", 27, false},  {"0X1F", 31, false},  {"0b101", 5, false},
        {"0B101", 5, false}, {"1010b", 10, false}, {"0FFh", 255, false}, {"12", 12, false},
        {"0", 0, false},     {"0x12d", 0x12D, false}, {"12d", 12, false}, {"17o", 15, false},
        {"0xffH", 0xFF, true},  // the h rule takes every character before it: x is no digit
        {"09", 0, true},     {"12F", 120, true},   {"102b", 4, true},
    };
    for (const Case& c : cases) {
        NumberValue v = mnemoxg::ConvertNumber(c.text);
        EXPECT_EQ(v.value, c.value) << c.text;
        EXPECT_EQ(v.nonDigit, c.nonDigit) << c.text;
    }
}

// Puts the assembler in code section 1 at 0x10 with a few names ready: two labels in that section,
// 8 apart, and a byte and a bit in section 3. The expression tests below take their numbers from
// these offsets.
class Mnemoxg : public ::testing::Test {
protected:
    void SetUp() override {
        a().secIndex = 1;
        a().secKind = kKindCode;
        a().loc = 0x10;
        f.Label("L1", 1, 0x20);
        f.Label("L2", 1, 0x28);
        f.Data("VAR", kNameByteData, 3, 0x2345);
        f.Data("flag", kNameBit, 3, 13);
    }
    Asm& a() { return f.a(); }
    // The cast holds only because f is built with the Cdebug() factory.
    mnemoxg::CdebugAsm& g() { return static_cast<mnemoxg::CdebugAsm&>(f.a()); }
    // The records the statements left in the module body so far.
    std::vector<asmtest::ObjRecord> Body() {
        std::vector<asmtest::ObjRecord> recs;
        std::string why;
        EXPECT_TRUE(asmtest::ReadObject(a().tbnBuffer, recs, why)) << why;
        return recs;
    }
    asmtest::AsmFixture f{true, Cdebug()};
};

// Shifts share a level with * and bind tighter than +, so 1 << 2 + 1 is 4 + 1 and 1 << 2 * 3 is 4
// * 3. The ! is a bitwise complement that binds looser than + and < but tighter than == and &: ! 1
// < 2 is the complement of 1, while ! 0 == 0 compares FFFFFFFFh with 0. The | is worked out before
// a ^ on its right: 1 | 2 ^ 3 is 3 ^ 3. Bracketed parts are added before the bank is taken, so
// [20F0h][20h] is 2110h and gives 21h.
TEST_F(Mnemoxg, ExpressionsFollowTheCDebugPrecedence) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"1 << 2 + 1", 5},
        {"1 + 2 << 3", 17},
        {"1 << 2 * 3", 12},
        {"2 * 3 >> 1", 3},
        {"! 0 == 0", 0},
        {"! 1 < 2", static_cast<int32_t>(0xFFFFFFFE)},
        {"! 1 + 1", static_cast<int32_t>(0xFFFFFFFD)},
        {"! 1 & 3", 2},
        {"1 | 2 ^ 3", 0},
        {"6 ^ 3 & 1", 7},
        {"3 > 2 == 1", 1},
        {"HIGH 1234h SHL 1", 0x24},
        {"-7 / 2", -3},
        {"-7 % 2", -1},
        {"0x10 + 010", 0x18},
        {"BANK [2345h]", 0x23},
        {"BANK [2300h][45h]", 0x23},
        {"BANK [20F0h][20h]", 0x21},
        {"RAM_BANK [2345h]", 0x23},
        {"RAM_BANK [20F0h][20h]", 0x21},
        {"OFFSET [10h][4]", 0x14},
        {"BANK 6000h", 0x60},
        {"L2 - L1", 8},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(f.Eval(c.text), 0) << c.text;
        // A result of 0 from Eval is not enough; the message must be clear and the value absolute,
        // which L2 - L1 is because both labels lie in section 1.
        EXPECT_EQ(a().msg, 0u) << c.text;
        EXPECT_TRUE(a().er.absolute()) << c.text;
        EXPECT_EQ(a().er.value, c.value) << c.text;
    }
}

// A relocatable label can't be subtracted from a number or multiplied, and BANK and RAM_BANK
// refuse a label in parentheses, a code label and a bare number in the forms shown. HIGH_NIBBLE,
// LOW_NIBBLE and DEFINED are looked up as ordinary names here, hence the undefined-symbol message.
TEST_F(Mnemoxg, ExpressionFaultsAndTheWordsThatAreNoOperators) {
    struct Case {
        const char* text;
        uint32_t msg;
    };
    const Case cases[] = {
        {"5 / 0", kMsgConstant}, {"5 % 0", kMsgConstant},   {"5 - L1", kMsgSyntax},
        {"L1 * 2", kMsgConstant}, {"BANK (L1)", kMsgExprSyntax}, {"RAM_BANK L1", kMsgExprSyntax},
        {"RAM_BANK 12", kMsgExprSyntax}, {"HIGH_NIBBLE", kMsgUndefined}, {"DEFINED", kMsgUndefined},
        {"LOW_NIBBLE + 1", kMsgUndefined},
    };
    for (const Case& c : cases) {
        f.Eval(c.text);
        EXPECT_EQ(a().msg, c.msg) << c.text;
    }
}

TEST_F(Mnemoxg, RelocatableResultsBitOffsetsAndBanks) {
    // Taking a number from a label keeps it relocatable and moves the offset: 20h - 1 is 1Fh.
    ASSERT_EQ(f.Eval("L1 - 1"), 0);
    EXPECT_EQ(a().er.cls, kRelPlain);
    EXPECT_EQ(a().er.offset, 0x1F);
    // A bit at bit 13 of a relocatable section lies in byte 1.
    ASSERT_EQ(f.Eval("OFFSET flag"), 0);
    EXPECT_EQ(a().er.offset, 1);
    // Cleared first so that the true below can only come from this evaluation.
    a().ramBankSeen = false;
    ASSERT_EQ(f.Eval("RAM_BANK VAR"), 0);
    EXPECT_EQ(a().er.cls, kRelBank);
    EXPECT_TRUE(a().ramBankSeen);
    // With extendedOperands set the same BANK 6000h that gives 60h in the precedence test gives 3.
    a().extendedOperands = true;
    ASSERT_EQ(f.Eval("BANK 6000h"), 0);
    EXPECT_EQ(a().er.value, 3);
}

TEST_F(Mnemoxg, LongNamesLocalLabelsAndReservedWords) {
    // The second name matches the first for 31 characters and then differs. If names were cut at
    // 31, the two would collide and the second line would report a duplicate.
    std::string longName(200, 'a');
    std::string other = std::string(31, 'a') + "b";
    EXPECT_EQ(f.Line(longName + ": NOP"), 0u);
    EXPECT_EQ(f.Line(other + ": NOP"), 0u);
    ASSERT_NE(a().names.Find(longName, false), nullptr);
    EXPECT_EQ(a().names.Find(longName, false)->name.size(), 200u);
    // Local label numbers end at 29.
    EXPECT_EQ(f.Line("$29: NOP"), 0u);
    EXPECT_EQ(f.Line("$30: NOP"), 48u);
    // The digits follow the number rule, so the leading 0 makes $010 octal and the label is number
    // 8.
    EXPECT_EQ(f.Line("$010: NOP"), 0u);
    NameEntry* eight = a().names.Find(a().LocalLabelName(8), false);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->kind, kNameCodeLabel);
    // A reserved word can't stand alone as a statement, yet it is accepted as the type of an
    // EXTERN, where it gives type 30 and a code label.
    EXPECT_EQ(f.Line("cromtype"), kMsgUnexpected);
    EXPECT_EQ(f.Line("        EXTERN _t : cromtype"), 0u);
    ASSERT_FALSE(a().tables.externals.empty());
    EXPECT_EQ(a().tables.externals.back().type, 30);
    EXPECT_EQ(a().names.Find("_t", false)->kind, kNameCodeLabel);
}

// Without a class word the section is CODE, and without PRIVATE the attribute gains bit 04h: 24h
// against 20h. Each line opens a new section, so secIndex points at the one just made.
TEST_F(Mnemoxg, SectionWordsOfTheCDebugBuild) {
    struct Case {
        const char* line;
        uint8_t attr;
        uint16_t cls;
    };
    const Case cases[] = {
        {"S1 .SECTION PRIVATE", 0x20, kClassCode},
        {"S2 .SECTION", 0x24, kClassCode},
        {"S3 .SECTION WORD COMMON 'DATA'", 0x48, kClassData},
        {"S4 .SECTION AT 100H 'CODE'", 0x00, kClassCode},
        {"S5 .SECTION 'crom'", 0x24, kClassCrom},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(f.Line(c.line), 0u) << c.line;
        const Section& s = a().tables.section(a().secIndex);
        EXPECT_EQ(s.attr, c.attr) << c.line;
        EXPECT_EQ(s.classIndex, c.cls) << c.line;
    }
    // The last row left the 'crom' section current.
    EXPECT_EQ(a().secKind, kKindCrom);
    // 'ROM' is no class: the section stays CODE and the word is left over.
    EXPECT_EQ(f.Line("S6 .SECTION 'ROM'"), kMsgUnexpected);
}

TEST_F(Mnemoxg, BuiltinMacrosForFarCallsAndTableReads) {
    // No source line runs between this call and the lookups, so both macros are the assembler's
    // own.
    g().BeforeFirstStatement();
    NameEntry* fcall = a().names.Find("fcall", false);
    ASSERT_TRUE(fcall && fcall->kind == kNameMacro);
    // Stored lines keep their line feed and the parameter name fname, which is not yet replaced.
    std::vector<std::string> lines(fcall->macro->lines.begin(), fcall->macro->lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"mov a,0\n", "mov [04H],a\n", "nop\n", "call fname\n", "mov a,0\n",
                                               "mov [04H],a\n", "nop\n"}));
    NameEntry* tabrd = a().names.Find("tabrd", false);
    ASSERT_TRUE(tabrd && tabrd->kind == kNameMacro);
    EXPECT_EQ(tabrd->macro->lines.front(), "tabrdc rname\n");
}

// A number that does not fit the short form takes two bytes, low byte first, with the top bit set:
// 300 is 12Ch, stored as 2C 81, while 12 and 44 take one byte. Names are stored as a length byte
// and text, without their quotes.
TEST_F(Mnemoxg, TypeRecordsOfThePragmas) {
    a().optDebug = true;
    struct Case {
        const char* source;
        std::string payload;
    };
    const Case cases[] = {
        {"#pragma debug array 12 3 10 0\n", B("\x0C\x01\x00\x0A\x00\x03")},
        {"#pragma debug array 300 3 10 0\n", B("\x2C\x81\x01\x00\x0A\x00\x03")},
        {"#pragma debug pointer 44 300 0\n", B("\x2C\x04\x00\x2C\x81")},
        {"#pragma debug struct_begin 40 \"pt\"\n"
         "#pragma debug field 1 3 300 \"x\"\n"
         "#pragma debug field 5 3 300 y\n"
         "#pragma debug field 21 4 2 5 \"bits\"\n"
         "#pragma debug field 21 4 2 5 nobits\n"
         "#pragma debug field 6 3 9 \"n\"\n"
         "#pragma debug struct_end\n",
         B("\x28\x02\x02pt"
           "\x01\x01x\x2C\x00\x03"
           "\x05\x01y\x2C\x01\x03"
           "\x15\x04" "bits\x02\x05\x04"
           "\x15\x00\x02\x05\x04"
           "\x06\x01n\x03")},
        {"#pragma debug union_begin 41 u\n#pragma debug union_end\n", B("\x29\x03\x01u")},
    };
    for (const Case& c : cases) {
        // Clears the module body so that the single record found belongs to this case. The whole
        // structure, from struct_begin to struct_end, comes out as one record.
        a().tbnBuffer.clear();
        EXPECT_TRUE(f.Source(c.source).empty()) << c.source;
        std::vector<asmtest::ObjRecord> recs = Body();
        ASSERT_EQ(recs.size(), 1u) << c.source;
        EXPECT_EQ(recs[0].type, mnemox::kRecCType);
        EXPECT_EQ(recs[0].payload, c.payload) << c.source;
    }
    // A member list broken off by another pragma is lost, with message 10.
    a().tbnBuffer.clear();
    // The member list is still open when the scope line arrives, and nothing of it may reach the
    // module body.
    auto got = f.Source("#pragma debug struct_begin 40 pt\n#pragma debug scope 1 1\n");
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{1, kMsgUnexpected}}));
    EXPECT_TRUE(Body().empty());
}

// Each symbol ends in its type number, 5 for the variable and 40 (28h) for the structure. Unlike
// in the type records, the quotes stay part of the name here, so "s" has length 3.
TEST_F(Mnemoxg, AbsoluteVariablesAndTheirRanges) {
    a().optDebug = true;
    a().currentFile = "t.asm";
    EXPECT_EQ(f.Line("#pragma debug scope 1 1"), 0u);
    EXPECT_EQ(f.Line("#pragma debug variable 5 1 [20h].3 flag 1"), 0u);
    EXPECT_EQ(f.Line("#pragma debug struct 0 40 1 [30h] \"s\" 4"), 0u);
    EXPECT_EQ(g().absSymbols.payload(), B("\x01\x00" "\x04" "flag\x03\x01\x05" "\x03\"s\"\x30\x00\x28"));
    // After the leading byte each range is an address and a size, 16 bits each with the low byte
    // first: 20h with 1 byte and 30h with 4.
    EXPECT_EQ(g().absRanges.payload(), B("\x00" "\x20\x00\x01\x00" "\x30\x00\x04\x00"));
    EXPECT_EQ(g().absCount, 2);
    ASSERT_EQ(g().cblocks.size(), 1u);
    EXPECT_EQ(g().cblocks[0].variables, std::vector<uint16_t>{1});  // the structure is no variable of the block
}

// Being passed over has two forms. The variable and array lines are still read to their end, so an
// unknown name or a leftover word is reported, while the scope line is not, and its extra 9 goes
// unnoticed.
TEST_F(Mnemoxg, PragmaFaultsAndTheLinesWithoutDebugInformation) {
    struct Case {
        const char* line;
        uint32_t msg;
        const char* name;
    };
    const Case cases[] = {
        {"#pragma debug variable 5 1 [20h].3 flag 1", 0, ""},  // read and passed over without /z
        {"#pragma debug variable 5 1 nosuch \"x\"", kMsgUnexpected, "nosuch"},
        {"#pragma debug bogus 1", kMsgUnexpected, "bogus"},
        {"#pragma bogus", kMsgUnexpected, "bogus"},
        {"#pragma debug scope 1 1 9", 0, ""},  // without /z the scope line is passed over
        {"#pragma debug array 12 3 10 0 extra", kMsgUnexpected, "extra"},
        {"#pragma translator x \"4.1\" more", kMsgUnexpected, "more"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Line(c.line), c.msg) << c.line;
        // The name is compared only for lines with a message; for the others the table's empty
        // string is just a filler.
        if (c.msg) {
            EXPECT_EQ(a().msgName, c.name) << c.line;
        }
    }
    EXPECT_TRUE(g().cblocks.empty());
}

// Going back to scope 2 1 ends the inner block and returns to block 0, where a third block might
// be expected.
TEST_F(Mnemoxg, ScopesNestAndEnd) {
    a().optDebug = true;
    for (const char* l : {"#pragma debug scope 2 1", "#pragma debug scope 3 2", "#pragma debug scope 2 1"})
        EXPECT_EQ(f.Line(l), 0u) << l;
    ASSERT_EQ(g().cblocks.size(), 2u);
    EXPECT_FALSE(g().cblocks[0].endPending);
    EXPECT_TRUE(g().cblocks[1].endPending);
    EXPECT_EQ(g().currentBlock, 0u);
}

} // namespace

namespace {

using namespace mnemox;

// Works on the data records. Debug output is off so that no other records mix with them, and Body
// closes the open block first: until then its bytes are not yet a record in the buffer. Calling
// Body therefore changes the assembler's state.
class MnemoxgData : public ::testing::Test {
protected:
    void SetUp() override { f.a().optDebug = false; }
    Asm& a() { return f.a(); }
    std::vector<asmtest::ObjRecord> Body() {
        a().CloseBlock();
        std::vector<asmtest::ObjRecord> recs;
        std::string why;
        EXPECT_TRUE(asmtest::ReadObject(a().tbnBuffer, recs, why)) << why;
        return recs;
    }
    asmtest::AsmFixture f{true, Cdebug()};
};

TEST_F(MnemoxgData, BytesPackTwoToACodeWord) {
    // The NOP fills word 0, bytes 1 and 2 fill word 1, and 3 takes half of word 2. The location
    // counter already stands at 3, and halfWord remembers the free byte.
    ASSERT_TRUE(f.Source("C .SECTION 'CODE'\n        NOP\n        DB 1, 2, 3\n").empty());
    EXPECT_EQ(a().loc, 3u);
    EXPECT_TRUE(a().halfWord);
    // A data block begun on the half-filled word starts at its second byte.
    a().needNewData = true;
    ASSERT_TRUE(f.Source("        DB 4\n        NOP\n").empty());
    EXPECT_FALSE(a().halfWord);
    std::vector<asmtest::ObjRecord> recs = Body();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].payload, B("\x01\x00\x00" "\x00\x00\x01\x02\x03"));
    // The record's offset counts bytes, not words: the second half of word 2 is byte 5. The 4 goes
    // there, and the NOP follows as a whole word.
    EXPECT_EQ(recs[1].payload, B("\x01\x05\x00" "\x04\x00\x00"));
}

// Follows data through three sections. DC stores each character of a string as a word of its own,
// so 'AB' becomes 41 00 42 00, and t lies at word 1, right after the MOV.
TEST_F(MnemoxgData, WordsConstantDataAndBankFixups) {
    auto got = f.Source("D .SECTION 'DATA'\n"
                        "var DB 0\n"
                        "C .SECTION 'CODE'\n"
                        "        MOV ACC, RAM_BANK var\n"
                        "t       DC 1, 'AB'\n"
                        "R .SECTION 'CROM'\n"
                        "        DW 1234h, later\n"
                        "        DC 1234h\n");
    EXPECT_TRUE(got.empty());
    NameEntry* t = a().names.Find("t", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, kNameConstData);
    EXPECT_EQ(t->label.offset, 1u);
    std::vector<asmtest::ObjRecord> recs = Body();
    std::vector<std::string> kinds;
    for (const auto& r : recs) kinds.push_back(std::to_string(r.type));
    // DATA's record, CODE's record with its fix-up and bank fix-up (section 2, word 0), CROM's.
    ASSERT_EQ(kinds, (std::vector<std::string>{"160", "160", "156", "149", "160"}));
    EXPECT_EQ(recs[3].payload, B("\x02\x00\x00"));
    EXPECT_EQ(recs[1].payload, B("\x02\x00\x00" "\x00\x0F" "\x01\x00\x41\x00\x42\x00"));
    // An undefined DW item in a const-ROM section counts as 1, unmasked words otherwise.
    EXPECT_EQ(recs[4].payload, B("\x03\x00\x00" "\x34\x12\x01\x00\x34\x12"));
}

// D1 is left with two bits used and opened again later. A counter that started afresh would put c
// at bit 0, on top of a.
TEST_F(MnemoxgData, BitCountersStayWithTheirSection) {
    auto got = f.Source("D1 .SECTION 'DATA'\n"
                        "a DBIT\n"
                        "b DBIT\n"
                        "D2 .SECTION 'DATA'\n"
                        "x DB 0\n"
                        "D1 .SECTION 'DATA'\n"
                        "c DBIT\n");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(a().names.Find("a", false)->label.offset, 0u);
    EXPECT_EQ(a().names.Find("b", false)->label.offset, 1u);
    EXPECT_EQ(a().names.Find("c", false)->label.offset, 2u);
}

} // namespace

namespace {

// Message 35 is the RAM limit and 36 the ROM limit. At F0h, 16 bytes end exactly at FFh and pass,
// while the 17th would lie at 100h. With the ROM ending at 7FFFh, 8000h is still accepted and
// 8001h is not.
TEST(MnemoxgSpace, AbsoluteSectionsAndDataStayInsideTheChip) {
    struct Case {
        const char* source;
        uint32_t msg;
        uint32_t romEnd = 0x1FFF;
    };
    // The fixture chip: ROM 0-1FFFh, RAM 0-FFh in bank 0; a code address may lie anywhere in a
    // larger ROM, up to its end + 1.
    const Case cases[] = {
        {"D .SECTION AT 20H 'DATA'\n", 0},
        {"D .SECTION AT 100H 'DATA'\n", 35},
        {"C .SECTION AT 100H 'CODE'\n", 0},
        {"C .SECTION AT 2100H 'CODE'\n", 36},
        {"C .SECTION AT 3000H 'CODE'\n", 0, 0x7FFF},
        {"C .SECTION AT 8000H 'CROM'\n", 0, 0x7FFF},
        {"C .SECTION AT 8001H 'CODE'\n", 36, 0x7FFF},
        {"D .SECTION AT 0F0H 'DATA'\n        DB 16 DUP (0)\n", 0},
        {"D .SECTION AT 0F0H 'DATA'\n        DB 17 DUP (0)\n", 35},
    };
    for (const Case& c : cases) {
        // A new assembler for each case, since sections and the location counter would carry over.
        asmtest::AsmFixture f{true, Cdebug()};
        // Set before the source runs, as the limit is checked while its statements are assembled.
        f.a().chip.machine.romEnd = c.romEnd;
        auto got = f.Source(c.source);
        uint32_t msg = got.empty() ? 0 : got.back().second;
        EXPECT_EQ(msg, c.msg) << c.source;
    }
}

} // namespace

namespace {

// The second index is added to the first, 10h + 5 = 15h. In 12h.3 the byte operand keeps 12h and
// the bit number has no effect on the word. LIM takes FFh down to 7Fh.
TEST(MnemoxgOperands, ByteOperandsTakeASecondIndexAndTheDotForm) {
    asmtest::AsmFixture f{true, Cdebug()};
    // MOV ACC, [address] is 0700h | address (class 7); MOV ACC, value is 0F00h | value (class 1).
    struct Case {
        const char* line;
        uint16_t word;
    };
    const Case cases[] = {
        {"        MOV ACC, [10h][5]", 0x0715},
        {"        MOV ACC, 12h.3", 0x0F12},
        {"        LIM 0FFh", 0x0E7F},  // class 3: the value ANDed with the maximum, no message
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Line(c.line), 0u) << c.line;
        std::vector<uint16_t> listed = f.Listed();
        ASSERT_FALSE(listed.empty()) << c.line;
        EXPECT_EQ(listed.back(), c.word) << c.line;
    }
}

} // namespace

namespace {

TEST_F(MnemoxgData, LineGroupsOfLinesBeyond16BitsAreLong) {
    a().optDebug = true;
    EXPECT_TRUE(f.Source("#line 70000 \"a.c\"\nC .SECTION 'CODE'\n        NOP\n").empty());
    a().LineEntry();
    std::vector<asmtest::ObjRecord> recs = Body();
    // Without this flag the test would pass when no line record was written at all.
    bool found = false;
    for (const auto& r : recs) {
        if (r.type == mnemox::kRecLongLines) {
            found = true;
            EXPECT_EQ(r.payload.substr(3), B("\x70\x11\x01\x00\x00\x00\x00\x00"));
        }
        // The short form must not appear beside the long one.
        EXPECT_NE(r.type, mnemox::kRecLinnum);
    }
    EXPECT_TRUE(found);
}

} // namespace
