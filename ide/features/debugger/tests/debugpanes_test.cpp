// What the debugger's text panes show, without a window: program lines with register names, the
// register, stack and status texts, and the trace rows as stops add them.
#include <gtest/gtest.h>

#include "chipinfo/chipinfo.h"
#include "debuggerfeature/debugpanes.h"

namespace shellapp {
void PrintTo(const LineRun& r, std::ostream* os) { *os << "{" << r.start << "," << r.length << "," << int(r.kind) << "}"; }
}  // namespace shellapp

namespace {

using namespace shellapp;

chipinfo::CChipInfo Chip() {
    chipinfo::CChipInfo c;
    c.m_sMcuName = "QX66X50";
    chipinfo::ChipRegister status{"STATUS", 0x0A, {}};
    status.bits[0] = "C";
    status.bits[2] = "Z";
    c.m_listRegisters = {{"ACC", 0x05, {}}, status};
    return c;
}

TEST(ProgramPaneLines, OperandsTakeRegisterAndBitNames) {
    const chipinfo::CChipInfo chip = Chip();
    struct Case {
        const char* operand;
        const char* named;
    };
    const Case cases[] = {
        {"A,[5H]", "A,ACC"},       {"[5H],A", "ACC,A"},     {"[0aH].0", "C"},   {"[0aH].1", "STATUS.1"},
        {"[45H].3", "[45H].3"},    {"A,5aH", "A,5aH"},      {"", ""},           {"WDT", "WDT"},
    };
    for (const Case& c : cases) EXPECT_EQ(NameOperands(c.operand, chip), c.named) << c.operand;
}

TEST(ProgramPaneLines, FillDecodesEachLineOnceAndMarksProtectedWords) {
    const chipinfo::CChipInfo chip = Chip();
    // MOV A, [05H]; LADD A, [0245H] over two words; a protected word; JMP 3.
    const std::vector<uint16_t> rom = {0x0705, 0x8345, 0x0002, 0x1234, 0x2803};
    int reads = 0;
    ProgramListing listing;
    ASSERT_TRUE(listing.SetRange(0, 4));
    EXPECT_FALSE(listing.SetRange(0, 4));
    auto word = [&](uint32_t a) {
        ++reads;
        return rom[a];
    };
    auto isProtected = [](uint32_t a) { return a == 3; };
    listing.Fill(word, isProtected, chip, 16);
    const std::vector<std::string> expect = {
        "0000\t0705\tMOV    A,ACC ",
        "0001\t8345\tLADD   A,[245H]",
        "0002\t0002",
        "0003\t----",
        "0004\t2803\tJMP    3H    ",
    };
    EXPECT_EQ(listing.Lines(), expect);
    const int first = reads;
    listing.Fill(word, isProtected, chip, 16);
    EXPECT_EQ(reads, first) << "filled lines are not read again";
    EXPECT_EQ(listing.LineOf(4), 4);
    EXPECT_EQ(listing.LineOf(5), -1);
    ASSERT_TRUE(listing.SetRange(0, 2));
    EXPECT_EQ(listing.Lines(), std::vector<std::string>(3));
}

TEST(RegisterPaneLines, ValueFormsByDisplayMode) {
    const chipinfo::CChipInfo chip = Chip();
    const chipinfo::ChipRegister& acc = chip.m_listRegisters[0];
    const chipinfo::ChipRegister& status = chip.m_listRegisters[1];
    struct Case {
        const chipinfo::ChipRegister* reg;
        int mode;
        std::optional<uint8_t> value;
        bool readable;
        const char* text;
    };
    const Case cases[] = {
        {&acc, kRegHex, 0x05, true, "ACC   :[05H] = 05H "},
        {&acc, kRegDecimal, 0xC8, true, "ACC   :[05H] = 200 "},
        {&acc, kRegBinary, 0x05, true, "ACC   :[05H] = 00000101B "},
        {&status, kRegHex, 0x05, true, "STATUS:[0AH] = 05H  Z C"},
        {&status, kRegBinary, 0x02, true, "STATUS:[0AH] = 00000010B "},  // a set bit without a name
        {&acc, kRegHex, std::nullopt, true, "ACC   :[05H] = @@H"},
        {&acc, kRegHex, std::nullopt, false, "ACC   :[@@H] = Error"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegisterLine(*c.reg, 6, c.mode, c.value, c.readable), c.text);
}

// The bracketed address is drawn in the comment colour; only what follows "=" turns red when the
// value changed; a line without brackets or "=" is text throughout.
TEST(RegisterPaneLines, ColourRunsOfALine) {
    using K = LineRun::Kind;
    struct Case {
        const char* line;
        bool changed;
        std::vector<LineRun> runs;
    };
    const Case cases[] = {
        {"ACC   :[05H] = 05H ", false, {{0, 7, K::kText}, {7, 5, K::kComment}, {12, 7, K::kText}}},
        {"ACC   :[05H] = 05H ", true, {{0, 7, K::kText}, {7, 5, K::kComment}, {12, 2, K::kText}, {14, 5, K::kChanged}}},
        {"STATUS:[0AH] = 00000010B  Z C", true,
         {{0, 7, K::kText}, {7, 5, K::kComment}, {12, 2, K::kText}, {14, 15, K::kChanged}}},
        {"ACC   :[@@H] = Error", false, {{0, 7, K::kText}, {7, 5, K::kComment}, {12, 8, K::kText}}},
        {"ACC", true, {{0, 3, K::kText}}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RegisterLineRuns(c.line, c.changed), c.runs);
    }
}

TEST(ProgramPaneLines, TheCodeWordIsInTheCommentColour) {
    using K = LineRun::Kind;
    struct Case {
        const char* line;
        std::vector<LineRun> runs;
    };
    const Case cases[] = {
        {"0000\t0F00\tMOV    A,0H    ", {{0, 4, K::kText}, {4, 5, K::kComment}, {9, 16, K::kText}}},
        {"0005\t1234", {{0, 4, K::kText}, {4, 5, K::kComment}}},  // a two-word instruction's second word
        {"0100\t----", {{0, 4, K::kText}, {4, 5, K::kComment}}},  // a protected word
        {"0100", {{0, 4, K::kText}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProgramLineRuns(c.line), c.runs);
    }
}

TEST(StackPaneLines, LevelsAndStatusStrip) {
    EXPECT_EQ(StackLine(0, uint16_t(0x0123), "/p/main.asm", 12), "00: 0123 /p/main.asm(12)");
    EXPECT_EQ(StackLine(10, uint16_t(0x0123), "", -1), "0a: 0123");
    EXPECT_EQ(StackLine(1, std::nullopt, "", -1), "01: @@@@");
    EXPECT_EQ(StackStatusText(true, 3), "ICE STKPTR = 03");
    EXPECT_EQ(StackStatusText(true, 0), "ICE STKPTR = 00            Stack Status: E/F");
    EXPECT_EQ(StackStatusText(false, 3), "ICE STKPTR = @@");
}

std::vector<TraceRow> Rows(int n, int from) {
    std::vector<TraceRow> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)].pc = std::to_string(from + i);
    return v;
}

TEST(TracePaneRows, StopsAppendDropTheOldestAndWrap) {
    TraceRows rows;
    rows.Update(1500, false, 2048, Rows(1500, 0));
    ASSERT_EQ(rows.Rows().size(), 1500u);
    EXPECT_EQ(rows.Number(0), "+0000:");
    EXPECT_EQ(rows.Number(1499), "+1499:");
    // Depth 0: a stop with pointer 700 drops the 152 oldest rows and appends 700.
    rows.Update(2200, false, 2048, Rows(700, 1500));
    ASSERT_EQ(rows.Rows().size(), 2048u);
    EXPECT_EQ(rows.Rows().front().pc, "152");
    EXPECT_EQ(rows.Rows().back().pc, "2199");
    EXPECT_EQ(rows.Number(2047), "+2199:");
    // A wrapped buffer replaces every row, oldest first.
    rows.Update(9000, true, 2048, Rows(2048, 7000));
    ASSERT_EQ(rows.Rows().size(), 2048u);
    EXPECT_EQ(rows.Rows().front().pc, "7000");
    rows.Reset();
    EXPECT_TRUE(rows.Rows().empty());
    // Numbers run below zero when the counter is behind the rows (after a counter reset).
    rows.Update(2, false, 2048, Rows(4, 0));
    EXPECT_EQ(rows.Number(0), "-0002:");
}

TEST(TracePaneRows, InstructionCellLaysOutMnemonicAndOperands) {
    EXPECT_EQ(TraceInstructionText("MOV", "A,[45H]"), "MOV                 A,[45H]");
    EXPECT_EQ(TraceInstructionText("NOP", ""), "NOP");
    EXPECT_EQ(TraceInstructionText("", ""), "");
}

// The trace text's line of a row: the parts of the switched-on fields in their order.
TEST(TraceTextLines, PartsFollowTheSwitches) {
    TraceRow row;
    row.pc = "0012";
    row.code = "1A05";
    row.instruction = TraceInstructionText("MOV", "A,[45H]");
    row.dat = " 5";
    row.fileLine = "main.asm(14)";
    row.source = "MOV A,[45H]";
    row.status = 0xA0;  // bits 5 and 7
    TraceRow longName = row;
    longName.fileLine = "a_source_file_with_a_long_name.asm(1234)";
    TraceRow unknown = row;  // no debug information for the address
    unknown.fileLine.clear();
    unknown.source.clear();
    using On = std::array<uint16_t, 10>;
    const On all{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::string instruction = " MOV                 A,[45H]" + std::string(41 - 28, ' ');
    const std::string fileLine = " main.asm(14)" + std::string(30 - 13, ' ');
    struct Case {
        const char* what;
        const TraceRow& row;
        On on;
        bool withData;
        std::string line;
    } cases[] = {
        {"every field", row, all, true, "0012 1A05" + instruction + "  5 0 1 0 1" + fileLine + " MOV A,[45H]"},
        {"no data byte or status bits on the USB ICE", row, all, false, "0012 1A05" + instruction + fileLine + " MOV A,[45H]"},
        {"every switch off", row, On{}, true, ""},
        {"the PC alone", row, On{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, "0012"},
        {"status bits 4 and 7", row, On{0, 0, 0, 0, 1, 0, 0, 1, 0, 0}, true, " 0 1"},
        {"a long file name cut at 30 with its blank", longName, On{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, true,
         " a_source_file_with_a_long_nam"},
        {"an address without a source line", unknown, On{1, 0, 0, 0, 0, 0, 0, 0, 1, 1}, true, "0012 "},
        {"the source line alone: its blank leads", row, On{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true, " MOV A,[45H]"},
    };
    for (const Case& c : cases) EXPECT_EQ(TraceTextLine(c.row, c.on, c.withData), c.line) << c.what;
}

TEST(TracePaneRows, FindTestsEveryCellOfARowByTheOptions) {
    TraceRows rows;
    std::vector<TraceRow> v(4);
    v[0].pc = "0012";
    v[0].instruction = "MOV                 A,[45H]";
    v[1].pc = "0013";
    v[1].instruction = "JMP                 12H";
    v[1].fileLine = "main.asm(7)";
    v[2].pc = "0014";
    v[2].source = "mov a, 12h ; twelve";
    v[3].pc = "0015";
    v[3].instruction = "MOVE";
    rows.Update(4, false, 2048, std::move(v));
    constexpr uint32_t kCase = 0x01, kWord = 0x02;
    struct Case {
        const char* text;
        uint32_t flags;
        int start;
        bool up;
        int row;
    };
    const Case cases[] = {
        {"12", 0, 0, false, -1},         // a cell must start with the text: "0012" does not
        {"0012", 0, 0, false, 0},        // the PC cell
        {"mov", 0, 0, false, 0},         // without match case "mov" finds "MOV"
        {"mov", kCase, 0, false, 2},     // with it only the source line
        {"mov", 0, 1, false, 2},         // from a start row on
        {"MOV", kWord, 0, false, 0},     // a whole word anywhere in a cell
        {"MOV", kWord, 1, false, 2},     // "MOVE" is not the word, the source's "mov" is
        {"12H", kWord, 0, false, 1},     // "[12H" in the operands of row 1
        {"main", 0, 3, true, 1},         // backwards from a start row
        {"0015", 0, 2, true, -1},        // backwards never looks past the start
        {"+0001:", 0, 0, false, 1},      // the "No." column takes part
        {"", 0, 0, false, -1},           // nothing to find
        {"0012", 0, 4, false, -1},       // a start beyond the last row
        {"0012", 0, -1, true, -1},       // Find Previous on the first row
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows.Find(c.text, c.flags, c.start, c.up), c.row) << c.text << " from " << c.start;
}

} // namespace
