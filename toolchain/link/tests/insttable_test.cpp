// The instruction table read from a chip format file, and the encoder of generated code.
#include <string>

#include <gtest/gtest.h>

#include "records/cfgcodec.h"
#include "chipstack.h"
#include "fixtures.h"
#include "insttable.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using binder::InstructionTable;

// An entry is looked up by mnemonic number and the kinds of its two operands, so the checks below
// cover the key as well as the words stored under it.
TEST(LinkInstructionTable, ReadsTheMicrocomputerAndMnemonicSections) {
    InstructionTable t;
    t.LoadText(linktest::TestChipFmt());
    EXPECT_EQ(t.width(), 14);  // the rom line of %microcomputer, not the one of %interrupt
    EXPECT_EQ(t.size(), 11u);
    const binder::InstructionEntry* mov = t.Find(binder::kMov, binder::kOpA, binder::kOpField1);
    ASSERT_NE(mov, nullptr);
    EXPECT_EQ(mov->bits, 0x0700);
    // A 1 in the mask marks a bit the opcode fixes, a 0 one the operand may fill. 0xBF80 leaves
    // bits 0 to 6 and bit 14 open, eight bits that are not adjacent; Encode below depends on that
    // split.
    EXPECT_EQ(mov->mask, 0xBF80);
    // Operand order is part of the key: the store form is an entry apart from the load form, and a
    // pair the table lacks gives a null pointer, not the nearest match.
    EXPECT_NE(t.Find(binder::kMov, binder::kOpField1, binder::kOpA), nullptr);
    EXPECT_EQ(t.Find(binder::kMov, binder::kOpA, binder::kOpWdt), nullptr);
}

TEST(LinkInstructionTable, LineForms) {
    struct Case {
        const char* line;
        int32_t mnemonic, kind1, kind2;
        uint16_t bits, mask;
    };
    // White space separates the operands: "a,&1" without a space yields the first kind and no
    // second, while a space or tab after the comma yields both. A bracketed "[&1]" counts as no
    // kind, an unknown mnemonic such as lcall still makes an entry under kIcNon, and the "&1"
    // behind a semicolon is not taken as an operand.
    const Case cases[] = {
        {"1, 0700h, 0BF80h, mov a,&1", binder::kMov, binder::kOpA, binder::kOpNone, 0x0700, 0xBF80},
        {"1, 0700h, 0BF80h, mov a, &1", binder::kMov, binder::kOpA, binder::kOpField1, 0x0700, 0xBF80},
        {"1,0700h,0BF80h,MOV\tA,\t&1", binder::kMov, binder::kOpA, binder::kOpField1, 0x0700, 0xBF80},
        {"1, 2000h, 3800h, call &3", binder::kCall, binder::kOpField3, binder::kOpNone, 0x2000, 0x3800},
        {"1, 0001h, 0FFFFh, clr wdt1", binder::kClr, binder::kOpWdt1, binder::kOpNone, 1, 0xFFFF},
        {"1, 0380h, 0BF80h, addm a, [&1]", binder::kAddm, binder::kOpA, binder::kOpNone, 0x0380, 0xBF80},
        {"2, 1234h, 0FFFFh, 0, 0, lcall &3", binder::kIcNon, binder::kOpNone, binder::kOpNone, 0x1234, 0xFFFF},
        {"1, 0003h, 0FFFFh, ret ; a comment, &1", binder::kRet, binder::kOpNone, binder::kOpNone, 3, 0xFFFF},
    };
    for (const Case& c : cases) {
        InstructionTable t;
        // A fresh table for each line keeps the size at 1 and the entry under test at index 0.
        t.LoadText(std::string("%microcomputer\nrom 0, 0FFFh, 0FFFFh, 0\n%mnemonic\n") + c.line + "\n");
        ASSERT_EQ(t.size(), 1u) << c.line;
        const auto& e = t.entries()[0];
        EXPECT_EQ(e.mnemonic, c.mnemonic) << c.line;
        EXPECT_EQ(e.kind1, c.kind1) << c.line;
        EXPECT_EQ(e.kind2, c.kind2) << c.line;
        EXPECT_EQ(e.bits, c.bits) << c.line;
        EXPECT_EQ(e.mask, c.mask) << c.line;
    }
}

TEST(LinkInstructionTable, LaterLineWinsAndLongLinesAreCut) {
    InstructionTable t;
    t.LoadText("%microcomputer\nrom 0, 0FFFh, 0FFFFh, 0\n%mnemonic\n1, 0000h, 0FFFFh, nop\n1, 0005h, 0FFFFh, nop\n"
               "1, 0001h, 0FFFFh, clr " + std::string(120, ' ') + "wdt\n");
    EXPECT_EQ(t.Find(binder::kNop, 0, 0)->bits, 5);
    // The operand lies beyond the 127 characters a line is read with.
    EXPECT_NE(t.Find(binder::kClr, binder::kOpNone, binder::kOpNone), nullptr);
}

TEST(LinkInstructionTable, MnemonicAndKindTexts) {
    // Several names begin with another one (addm and add, swapa and swap, tabrdc and tabrd, sza
    // and sz), so the longer name has to be recognised before the shorter. Case does not matter,
    // and text after the name is ignored.
    const std::pair<const char*, int32_t> mnemonics[] = {
        {"addm a", binder::kAddm}, {"add a", binder::kAdd},   {"swapa", binder::kSwapa},  {"swap", binder::kSwap},
        {"tabrdc", binder::kTabrdc}, {"tabrd", binder::kTabrd}, {"SZA", binder::kSza},    {"sz", binder::kSz},
        {"reti", binder::kReti},   {"xyz", binder::kIcNon}};
    for (const auto& [text, n] : mnemonics) EXPECT_EQ(InstructionTable::MnemonicNumber(text), n) << text;
    const std::pair<const char*, int32_t> kinds[] = {{"a,", binder::kOpA},       {"A", binder::kOpA},
                                                     {"wdt1", binder::kOpWdt1},  {"wdt2", binder::kOpWdt2},
                                                     {"wdt", binder::kOpWdt},    {"&3", binder::kOpField3},
                                                     {"[&1]", 77}};
    // The second argument is what comes back for a text that is no known kind; 77 shows that it is
    // passed through unchanged.
    for (const auto& [text, k] : kinds) EXPECT_EQ(InstructionTable::OperandKindOf(text, 77), k) << text;
    // Names and numbers must convert both ways without loss, which also fails if one name is a
    // prefix that hides another.
    for (int32_t n = 0; n < binder::kMnemonicCount; ++n)
        EXPECT_EQ(InstructionTable::MnemonicNumber(InstructionTable::MnemonicName(n)), n) << n;
    EXPECT_EQ(InstructionTable::OperandKindName(binder::kOpField4), "&4");
    EXPECT_EQ(InstructionTable::MnemonicName(99), "");
}

TEST(LinkInstructionTable, Encode) {
    InstructionTable t;
    t.LoadText(linktest::TestChipFmt());
    binder::FixupMethod field2;  // bits 0 to 7 of the value to bits 0 to 7
    field2.id = 2;
    field2.fields.push_back({0, 0, 0, 0xFF});
    binder::FixupMethod field1Shifted;  // bits 0-6 to bits 0-6, bit 7 of the value to bit 14
    field1Shifted.id = 1;
    // Each field gives the value's first bit, the word's first bit and a mask applied after the
    // shift. For 0x85 the low seven bits give 0x05 and bit 7 lands on bit 14 as 0x4000, so 0x0700
    // becomes 0x4705.
    field1Shifted.fields = {{0, 0, 0, 0x7F}, {0, 7, 14, 0x1}};
    struct Case {
        const char* what;
        binder::InstructionEntry got;
        uint16_t want;
    };
    // Given a list of methods, Encode applies the one whose id matches the operand's field; if
    // none matches, the value is dropped. With no list at all the value is cut to the mask's zero
    // bits: 0x85 & 0x407F is 0x05, so bit 7 is lost.
    const Case cases[] = {
        {"method of field 2", t.Encode(binder::kMov, binder::kOpA, binder::kOpField2, 0x12, {field2}), 0x0F12},
        {"moved bit", t.Encode(binder::kMov, binder::kOpA, binder::kOpField1, 0x85, {field1Shifted}), 0x4705},
        {"methods of another field leave the word", t.Encode(binder::kMov, binder::kOpA, binder::kOpField1, 0x85, {field2}),
         0x0700},
        {"without methods the value goes where the mask is 0", t.Encode(binder::kMov, binder::kOpA, binder::kOpField1, 0x85),
         0x0705},
        {"value 0", t.Encode(binder::kJmp, binder::kOpField3), 0x2800},
        {"no such entry", t.Encode(binder::kSwap, binder::kOpField1, 0, 5), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.bits, c.want) << c.what;
    // A failed lookup gives an entry with mnemonic 0 and bits 0, not an error, so a caller has to
    // test for it.
    EXPECT_EQ(t.Encode(binder::kSwap).mnemonic, 0);
}

TEST(LinkInstructionTable, StandardPatterns) {
    InstructionTable t;
    t.LoadText(linktest::TestChipFmt());
    // LoadText has already computed these patterns. Those that address RAM carry the address in
    // their low bits: 0x1F04 is the clr opcode 0x1F00 with bank pointer address 4.
    const binder::StandardPatterns& p = t.patterns();
    EXPECT_EQ(p.call.bits, 0x2000);
    EXPECT_EQ(p.jmp.bits, 0x2800);
    EXPECT_EQ(p.clrBankPointer.bits, 0x1F04);
    EXPECT_EQ(p.movBankPointer.bits, 0x0084);
    EXPECT_EQ(p.movAImmediate.bits, 0x0F00);
    EXPECT_EQ(p.movARam.bits, 0x0700);
    EXPECT_EQ(p.setBit.bits, 0x3000);
    EXPECT_EQ(p.tabrdc.bits, 0x1D05);
    EXPECT_EQ(p.ret.bits, 0x0003);
    EXPECT_EQ(p.addmA.bits, 0x0386);
    // Computing again replaces the stored patterns, and address 11 turns 0x1F04 into 0x1F0B.
    t.ComputeStandardPatterns({}, true);  // extended operands: the bank pointer is RAM 11
    EXPECT_EQ(t.patterns().clrBankPointer.bits, 0x1F0B);
}

TEST(LinkInstructionTable, FormatFileIsFoundAlongQxcfg) {
    bltest::TempDir dir;
    dir.Write("two/testchip.FMT", linktest::TestChipFmt());
    // The directory "one" is never created and the list ends in a semicolon: the search has to
    // pass over a missing directory and accept the empty last item.
    bltest::ScopedEnv cfg("QXCFG", ((dir / "one") + ";" + (dir / "two") + ";").c_str());
    auto found = binder::FindChipFormatFile("TESTCHIP");
    ASSERT_TRUE(found.has_value());
    // The name is matched without regard to case, and the path returned has the spelling found on
    // disk.
    EXPECT_EQ(*found, dir / "two/testchip.FMT");
    EXPECT_FALSE(binder::FindChipFormatFile("OTHER"));
    dir.Write("x.fmt", "");
    // The file x.fmt does exist one level above "two", so the empty result shows that a name with
    // a path in it is refused, not that nothing was found.
    EXPECT_FALSE(binder::FindChipFormatFile("../x"));
    InstructionTable t;
    EXPECT_TRUE(t.Load(*found));
    EXPECT_FALSE(t.Load(dir / "none.fmt"));
}

TEST(LinkChipStack, DepthFromTheProgramSectionOfTheConfiguration) {
    // A depth of 0 stands for "none given". Numbers are decimal, or hexadecimal with a final H
    // (0AH is 10); 0, 256 and a number too long for the integer type all end as 0 instead of
    // wrapping round.
    struct Case {
        const char* text;
        uint32_t depth;
    } cases[] = {
        {"[BODY]\n'X',1,2\n[PROGRAM]\nROM, 0, 3FFH, 16\nSTACK, 4\nBANK, 0, 40H, 7FH\n", 4},
        {"[PROGRAM]\r\n  stack ,  16 \r\n", 16},
        {"[PROGRAM]\nSTACK, 0AH\n", 10},
        {"[BODY]\nSTACK, 4\n[PROGRAM]\nROM, 0, 3FFH, 16\n", 0},  // not in [PROGRAM]
        {"[PROGRAM]\nSTACK 4\n", 0},                                // no comma
        {"[PROGRAM]\nSTACK, x\n", 0},
        {"[PROGRAM]\nSTACK, 0\n", 0},
        {"[PROGRAM]\nSTACK, 256\n", 0},
        {"[PROGRAM]\nSTACK, 99999999999999999999\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(binder::StackDepthOfConfiguration(c.text), c.depth) << c.text;

    // The stored (encoded) file beside the format file along QXCFG; a plain or missing one gives 0.
    bltest::TempDir dir;
    dir.Write("QXS1.cfg", chipdata::EncodeCfgBytes("[PROGRAM]\nSTACK, 6\n"));
    // The text is the same as in QXS1, so the different result comes from the missing encoding
    // alone.
    dir.Write("QXS2.cfg", "[PROGRAM]\nSTACK, 6\n");
    bltest::ScopedEnv cfg("QXCFG", dir.path().c_str());
    EXPECT_EQ(binder::ChipStackDepth("QXS1"), 6u);
    EXPECT_EQ(binder::ChipStackDepth("QXS2"), 0u);
    EXPECT_EQ(binder::ChipStackDepth("QXS3"), 0u);
    EXPECT_EQ(binder::ChipStackDepth("../QXS1"), 0u);
}

} // namespace
