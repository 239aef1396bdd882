// The pages that read the chip, without a window: the chip folders and the chip list, the facts
// the RAM-clearing page takes from a format file (instruction set, program memory, RAM banks) and
// its messages, the three forms of the routine for fixtures and for every bundled chip, the bank
// check boxes, and the bank variables placed first-fit into a chip's banks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "snippetgen/chippages.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace snippetgen;

// These are the English texts 3038 and 3039, each with a line end added. The generated code is
// compared exactly, so the blanks before the line ends count.
const std::string kNotes =
    "//Only support the V3 compiler, it must be used when the optimization option is selected.  \r\n"
    "//When using this function, note that all variables in the selected RAM space will be cleared. \r\n";

// A format file with `operands` operand lines, the rom line and the ram lines given.
std::string Fmt(int operands, const std::string& rom, const std::vector<std::string>& rams) {
    // The sections stand in a fixed order, with the rom and ram lines directly under
    // %microcomputer. The rom argument is inserted as it is, so a test can pass a comment in its
    // place to leave the line out.
    std::string f = "; fixture\r\n%microcomputer\r\n" + rom + "\r\n";
    for (const std::string& r : rams)
        f += r + "\r\n";
    f += "%operand\r\n";
    // Writes numbered lines; their count is what tells the instruction sets apart, 5 for the
    // standard and 7 for the extended one.
    for (int i = 0; i < operands; ++i)
        f += std::to_string(i) + ", 3, 0, 0FFH\r\n";
    f += "\r\n%register_info\r\nIAR0 000H 0FFH\r\n%mnemonic\r\n1, 00000H, 0FFFFH, NOP\r\n";
    return f;
}

// Tests share one model across their cases, so each selection also has to replace what the
// previous chip left behind.
class ChipFixture : public ::testing::Test {
protected:
    // A chip file X.fmt in the folder and a model that reads it.
    RamClearModel& Select(const std::string& text, const std::string& name = "X") {
        dir_.Write(name + ".fmt", text);
        model_.m_chipDirs = dir_.path();
        // EXPECT is used because ASSERT needs a function returning void, and this one returns the
        // model.
        EXPECT_TRUE(model_.SelectChip(name));
        return model_;
    }
    bltest::TempDir dir_;
    RamClearModel model_;
};

TEST_F(ChipFixture, TheFormatFileGivesInstructionSetRomAndBanks) {
    struct FactCase {
        const char* what;
        std::string text;
        bool extended, bigRom;
        // Addresses are written in decimal, relative to the bank: 180H to 1FFH is "bank1 128 255",
        // the high byte giving the bank and the low byte the address.
        std::vector<std::string> banks; // "bankN start end"
        std::vector<std::string> messages;
    };
    const std::string rom = "rom 0000H, 3FFFH, 0FFFFH, 0000H";
    const std::string twoBanks = "ram 080H, 0FFH, 000H";
    // Besides the two plain cores, the cases cover damaged input, where reading goes on with what
    // remains usable. Six operand lines give a message and count as standard, and a bad or absent
    // rom line gives a message and small memory. Of the oddly shaped ram lines only 240H to 27FH
    // is taken, as bank 2 from 64 to 127; the later line for bank 2 does not replace it, and none
    // of them causes a message.
    const std::vector<FactCase> cases = {
        {"standard",
         Fmt(5, rom, {twoBanks, "ram 180H, 1FFH, 000H"}),
         false,
         true,
         {"bank0 128 255", "bank1 128 255"},
         {}},
        {"extended", Fmt(7, rom, {twoBanks}), true, false, {"bank0 128 255"}, {}},
        {"six operands",
         Fmt(6, rom, {twoBanks}),
         false,
         true,
         {"bank0 128 255"},
         {"讀取fmt中\"%operand\"的條數，既不是7，也不是5，無法獲得MCU是否是擴展指令"}},
        {"small rom", Fmt(5, "rom 0000H, 1FFFH, x, y", {twoBanks}), false, false, {"bank0 128 255"}, {}},
        {"rom of four words",
         Fmt(5, "rom 0000H, 1FFFH, x", {twoBanks}),
         false,
         false,
         {"bank0 128 255"},
         {"rom信息錯誤！"}},
        {"no rom line",
         Fmt(5, "; none", {twoBanks}),
         false,
         false,
         {"bank0 128 255"},
         {"error! 在fmt找不到rom所在的行！"}},
        {"ram lines of the wrong shape",
         Fmt(5, rom,
             {"ram 080H,0FFH,000H", "ram 0080h, 00FFh, 0000h", "ram 000H, 07FH, 000H, Special",
              "ram 240H, 27FH, 001H", "ram 200H, 2FFH, 000H", "program 1H, 2H, 3H"}),
         false,
         true,
         {"bank2 64 127"},
         {}},
        {"an operand section start with blanks",
         [] {
             std::string t = Fmt(5, "rom 0000H, 1FFFH, x, y", {"ram 080H, 0FFH, 000H"});
             // The 8 is the length of "%operand". Two blanks after the heading are enough for the
             // section not to be found, while the rom and ram lines are still read.
             t.replace(t.find("%operand"), 8, "%operand  ");
             return t;
         }(),
         false,
         false,
         {"bank0 128 255"},
         {"Fmt document error, \"%operand\" and \"%mnemonic\" cannot be found in the document"}},
    };
    for (const FactCase& c : cases) {
        // Created before the selection, because the messages come while the chip is read, and anew
        // for each case so that the counts do not mix.
        plat::MessageRecorder messages;
        RamClearModel& m = Select(c.text);
        EXPECT_EQ(m.m_extended, c.extended) << c.what;
        // The program memory's size matters to the standard core only and is not read for the other.
        if (!c.extended) {
            EXPECT_EQ(m.m_bigRom, c.bigRom) << c.what;
        }
        std::vector<std::string> banks;
        for (const auto& [n, r] : m.m_banks)
            banks.push_back(r.bankName + " " + std::to_string(r.startAddr) + " " + std::to_string(r.endAddr));
        EXPECT_EQ(banks, c.banks) << c.what;
        EXPECT_EQ(messages.texts(), c.messages) << c.what;
        // Selecting a chip makes one box per bank, ticked from the start.
        EXPECT_EQ(m.panel.boxes.size(), m.m_banks.size()) << c.what;
        EXPECT_TRUE(m.panel.AllTicked()) << c.what;
    }
    // Prefix and suffix may occur together when reading; writing gives lower-case digits, as in
    // the generated loops.
    EXPECT_EQ(HexWordToInt("0x1FH"), 0x1F);
    EXPECT_EQ(IntToHexText(0), "0x0");
    EXPECT_EQ(IntToHexText(255), "0xff");
}

TEST(ChipFolders, TheListAndTheLookupWalkTheFolders) {
    bltest::TempDir dir;
    dir.Write("a/ONE.fmt", "x");
    dir.Write("a/two.fmt", "a's");
    dir.Write("b/Two.FMT", "b's");
    dir.Write("b/three.fmt", "b's three");
    dir.Write("b/notes.txt", "x");
    // The blank entry between the semicolons must be skipped.
    const std::string dirs = dir / "a" + "; ;" + dir / "b";
    // "Two.FMT" is missing from the list because it differs from "two" only in case, and the first
    // folder's spelling stays. The text file is not a chip.
    EXPECT_EQ(ListChips(dirs), (std::vector<std::string>{"ONE", "three", "two"}));
    EXPECT_EQ(ReadChipText(dirs, "three"), "b's three") << "found in the second folder";
    EXPECT_EQ(ReadChipText(dirs, "TWO"), "a's") << "the first folder wins, the name without regard to case";
    // From either folder this path would reach the existing a/two.fmt, so the refusal comes from
    // the name itself and not from an absent file.
    EXPECT_FALSE(ReadChipText(dirs, "../a/two"));
    EXPECT_FALSE(ReadChipText(dirs, ""));
    // The call takes the first folder off the list, trims it and removes the semicolon too; after
    // the last folder the list is empty.
    std::string list = " x ;y";
    EXPECT_EQ(SplitFirstFolder(list), "x");
    EXPECT_EQ(list, "y");
    EXPECT_EQ(SplitFirstFolder(list), "y");
    EXPECT_EQ(list, "");

    // The install folder of the settings store: the first product key of the suite's name.
    bltest::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    EXPECT_EQ(InstallFolder(), "");
    // A product that does not match must be passed over, though it has a folder of its own.
    ASSERT_TRUE(plat::Settings::User().SetString("SOFTWARE\\Varnel Inc.\\Other", "Dir", "/wrong"));
    ASSERT_TRUE(plat::Settings::User().SetString("SOFTWARE\\Varnel Inc.\\Varnel Benchline V3\\1.0", "Dir",
                                                 "/opt/suite"));
    EXPECT_EQ(InstallFolder(), "/opt/suite");

    // Folders from the variable come ahead of the remaining ones, hence the semicolon in the
    // comparison. An empty variable counts as unset, and the list then starts in the install
    // folder.
    bltest::ScopedEnv cfg("QXCFG", dirs.c_str());
    EXPECT_TRUE(ChipFolders("/opt/suite").starts_with(dirs + ";"));
    bltest::ScopedEnv none("QXCFG", "");
    EXPECT_TRUE(ChipFolders("/opt/suite").starts_with("/opt/suite/MCU;"));
}

struct FormCase {
    const char* what;
    int operands;
    const char* rom;
    std::vector<std::string> rams;
    // Positions in the list of boxes. In these fixtures they equal the bank numbers, as the banks
    // run from 0 without a gap.
    std::vector<int> ticked;
    std::string body; // between the opening and closing of the routine (forms B and C)
};

// With two or more ticked banks that follow each other and have equal ranges, the routine is one
// loop over the banks (B). A gap, a differing range or a single bank other than 0 gives a block
// per bank (C). The variants within a form come from the core and the size of program memory.
TEST_F(ChipFixture, TheRoutineTakesFormABOrC) {
    // The two differ in the end address alone: 3FFFH counts as big, 0FFFH does not.
    const char* big = "rom 0000H, 3FFFH, 0FFFFH, 0000H";
    const char* small = "rom 0000H, 0FFFH, 0FFFFH, 0000H";
    const std::vector<std::string> equal = {"ram 080H, 0FFH, 000H", "ram 180H, 1FFH, 000H",
                                            "ram 280H, 2FFH, 000H"};
    // Bank 2 starts at 0xC0 here, so banks 1 and 2 cannot share a loop.
    const std::vector<std::string> unequal = {"ram 080H, 0FFH, 000H", "ram 180H, 1FFH, 000H",
                                              "ram 2C0H, 2FFH, 000H"};
    // The loop stops with the pointer at 0xff, and the write after it clears that last byte.
    // Running to 0xff inclusive would not end with an eight-bit pointer, which wraps to 0.
    const std::string inner =
        "\t\tfor(_mp1 = 0x80; _mp1 < 0xff; _mp1++)\r\n\t\t\t_iar1 = 0;\r\n\t\t_iar1 = 0;\r\n";
    const auto block = [](const char* pointer, const char* start) {
        return std::string("\tfor(") + pointer + " = " + start + "; " + pointer + " < 0xff; " + pointer +
               "++)\r\n\t\t_iar1 = 0;\r\n\t_iar1 = 0;\r\n";
    };
    // With big program memory the mask 0xe0 keeps the upper three bits of _bp while the bank is
    // set below them; with small memory _bp is simply assigned. For banks 1 and 2 in form B1, _bp
    // starts at 1, stands at 3 after the loop, and the final decrement takes it back to 2.
    const std::vector<FormCase> cases = {
        {"B2: standard, small",
         5,
         small,
         equal,
         {1, 2},
         "\tfor(_tblp = 1; _tblp <= 2; _tblp++)\r\n\t{\r\n\t\t_bp = _tblp;\r\n" + inner + "\t}\r\n"},
        {"B1: standard, big, from bank 0",
         5,
         big,
         equal,
         {0, 1},
         "\t_bp = _bp & 0xe0;\r\n\tfor(_tblp = 0; _tblp <= 1; _tblp++, _bp++)\r\n\t{\r\n" + inner +
             "\t}\r\n\t_bp--;\r\n"},
        {"B1: standard, big, from bank 1",
         5,
         big,
         equal,
         {1, 2},
         "\t_bp = _bp & 0xe0;\r\n\t_bp += 1;\r\n\tfor(_tblp = 1; _tblp <= 2; _tblp++, _bp++)\r\n\t{\r\n" +
             inner + "\t}\r\n\t_bp--;\r\n"},
        {"B3: extended",
         7,
         big,
         equal,
         {0, 1, 2},
         "\tfor(_mp1h = 0; _mp1h <= 2; _mp1h++)\r\n\t{\r\n\t\tfor(_mp1l = 0x80; _mp1l < 0xff; "
         "_mp1l++)\r\n\t\t\t_iar1 = "
         "0;\r\n\t\t_iar1 = 0;\r\n\t}\r\n"},
        {"C2: one bank other than 0", 5, small, equal, {1}, "\t_bp = 1;\r\n" + block("_mp1", "0x80")},
        {"C2: banks 0 and 2",
         5,
         small,
         equal,
         {0, 2},
         "\t_bp = 0;\r\n" + block("_mp1", "0x80") + "\t_bp = 2;\r\n" + block("_mp1", "0x80")},
        {"C1: banks 0 and 2, big",
         5,
         big,
         equal,
         {0, 2},
         "\t_tblp = _bp&0xe0;\r\n\t_bp = _tblp;\r\n" + block("_mp1", "0x80") + "\t_bp = _tblp + 2;\r\n" +
             block("_mp1", "0x80")},
        {"C2: ranges that differ, extended",
         7,
         small,
         unequal,
         {1, 2},
         "\t_mp1h = 1;\r\n" + block("_mp1l", "0x80") + "\t_mp1h = 2;\r\n" + block("_mp1l", "0xc0")},
    };
    for (const FormCase& c : cases) {
        plat::MessageRecorder messages;
        Select(Fmt(c.operands, c.rom, c.rams));
        // Selecting has ticked the boxes, so they are cleared before the case's own ticks are set.
        model_.TickAll(false);
        for (int b : c.ticked)
            model_.panel.boxes[static_cast<size_t>(b)].checked = true;
        // The name given here ends up in the #include line as "X.h".
        model_.GenerateCode("X");
        EXPECT_EQ(model_.m_strCode,
                  "#include \"X.h\"\r\n" + kNotes + "void Clr_RAM()\r\n{\r\n" + c.body + "}\r\n")
            << c.what;
        EXPECT_TRUE(messages.texts().empty()) << c.what;
    }

    // Form A: bank 0 alone, with its own registers and no header.
    Select(Fmt(5, small, {"ram 000H, 0FFH, 000H", "ram 180H, 1FFH, 000H"}));
    // Bank 1 stays in the model; taking its tick away is enough to get the form for bank 0 alone.
    model_.panel.boxes[1].checked = false;
    model_.GenerateCode("X");
    EXPECT_EQ(model_.m_strCode,
              kNotes + "static volatile unsigned char _iar0 __attribute__ ((at(0x0)));\r\n"
                       "static volatile unsigned char _mp0 __attribute__ ((at(0x1)));\r\n"
                       "void Clr_RAM()\r\n{\r\n\tfor(_mp0 = 0x0; _mp0 < 0xff; _mp0++)\r\n\t\t_iar0 = 0;\r\n"
                       "\t_iar0 = 0;\r\n}\r\n");
    // No bank ticked: no text and no message.
    plat::MessageRecorder messages;
    // m_strCode still holds the form A text at this point, so the empty result shows that it was
    // cleared.
    model_.TickAll(false);
    model_.GenerateCode("X");
    EXPECT_EQ(model_.m_strCode, "");
    EXPECT_TRUE(messages.texts().empty());
}

TEST(RamClear, EachBundledChipGetsItsRoutine) {
    const std::string start = "void Clr_RAM()\r\n{\r\n";
    const auto block = [](const char* pointer, const char* from) {
        return std::string("\tfor(") + pointer + " = " + from + "; " + pointer + " < 0xff; " + pointer +
               "++)\r\n\t\t_iar1 = 0;\r\n\t_iar1 = 0;\r\n";
    };
    // The texts follow from the ram and rom lines of the bundled chip files, so a change to those
    // lines must be carried over here.
    const std::vector<std::pair<std::string, std::string>> chips = {
        {"QX48C10", kNotes +
                        "static volatile unsigned char _iar0 __attribute__ ((at(0x0)));\r\n"
                        "static volatile unsigned char _mp0 __attribute__ ((at(0x1)));\r\n" +
                        start +
                        "\tfor(_mp0 = 0x40; _mp0 < 0x7f; _mp0++)\r\n\t\t_iar0 = 0;\r\n\t_iar0 = 0;\r\n}\r\n"},
        // Two banks of different ranges and 16K words of program memory: one block per bank.
        {"QX48R30", "#include \"QX48R30.h\"\r\n" + kNotes + start +
                        "\t_tblp = _bp&0xe0;\r\n\t_bp = _tblp;\r\n" + block("_mp1", "0x40") +
                        "\t_bp = _tblp + 1;\r\n" + block("_mp1", "0x60") + "}\r\n"},
        // The extended core's three equal banks: one loop over them.
        {"QX66X50", "#include \"QX66X50.h\"\r\n" + kNotes + start +
                        "\tfor(_mp1h = 0; _mp1h <= 2; _mp1h++)\r\n\t{\r\n\t\tfor(_mp1l = 0x60; _mp1l < 0xff; "
                        "_mp1l++)\r\n"
                        "\t\t\t_iar1 = 0;\r\n\t\t_iar1 = 0;\r\n\t}\r\n}\r\n"},
    };
    for (const auto& [chip, expected] : chips) {
        plat::MessageRecorder messages;
        // No box is touched afterwards: the routine covers the chip's full set of banks, as ticked
        // on selection.
        RamClearModel m;
        m.m_chipDirs = bltest::ChipsDir();
        ASSERT_TRUE(m.SelectChip(chip)) << chip;
        m.GenerateCode(chip);
        EXPECT_EQ(m.m_strCode, expected) << chip;
        EXPECT_TRUE(messages.texts().empty()) << chip << ": " << ::testing::PrintToString(messages.texts());
    }
}

TEST(RamClear, NoChipAndTooManyBanksAreTold) {
    plat::MessageRecorder messages;
    RamClearModel m;
    m.GenerateCode("X");
    EXPECT_EQ(m.m_strCode, "");
    // ASSERT stops the test here if there is no message, since the next line reads the first one.
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_TRUE(messages.texts()[0].starts_with("錯誤: bank"));

    m.m_chipDirs = "/nowhere";
    EXPECT_FALSE(m.SelectChip("QX48R30"));

    // 65 banks: 64 boxes, told once; generating then finds the boxes short of the banks.
    bltest::TempDir dir;
    std::vector<std::string> rams;
    // The bank number goes in front of the low byte in hex: bank 0 gives 080H to 0FFH and bank 64
    // gives 4080H to 40FFH.
    for (int b = 0; b < 65; ++b)
        rams.push_back(plat::StrPrintf("ram %X80H, %XFFH, 000H", b, b));
    dir.Write("MANY.fmt", Fmt(5, "rom 0000H, 0FFFH, 0FFFFH, 0000H", rams));
    m.m_chipDirs = dir.path();
    // Drops the messages of the part above, so that the count below belongs to this selection.
    messages.Clear();
    ASSERT_TRUE(m.SelectChip("MANY"));
    EXPECT_EQ(m.m_banks.size(), 65u);
    EXPECT_EQ(m.panel.boxes.size(), 64u);
    // Ids start at 4000, so the 64th box has 4063.
    EXPECT_EQ(m.panel.boxes.back().id, 4063);
    // 64 boxes in rows of five need 13 rows; the last one starts at 12 * 25 = 300 and is 20 high.
    EXPECT_EQ(m.panel.contentBottom, 12 * 25 + 20) << "13 rows";
    EXPECT_EQ(messages.count(), 1u);
    messages.Clear();
    m.GenerateCode("MANY");
    EXPECT_EQ(m.m_strCode, "");
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_TRUE(messages.texts()[0].starts_with("錯誤：CButton數目"));
}

TEST(BankPanel, FiveBoxesARow) {
    BankPanelModel p;
    for (int b = 0; b < 6; ++b)
        p.banks[b] = OneRAM{b, "bank" + std::to_string(b), 0, 0, 0};
    p.CreateBoxes();
    ASSERT_EQ(p.boxes.size(), 6u);
    // Boxes are 75 apart, so the fifth starts at 4 * 75 = 300; with a width of 70 the content
    // reaches 370. The second row starts at 25 and ends at 45.
    EXPECT_EQ(p.boxes[4].left, 300);
    EXPECT_EQ(p.boxes[5].left, 0);
    EXPECT_EQ(p.boxes[5].top, 25);
    EXPECT_EQ(p.boxes[5].id, 4005);
    EXPECT_EQ(p.boxes[5].caption, "bank5");
    EXPECT_EQ(p.contentRight, 370);
    EXPECT_EQ(p.contentBottom, 45);
    // Creating the boxes does not tick them; a chip selection does that separately.
    EXPECT_FALSE(p.AllTicked());
    for (auto& b : p.boxes)
        b.checked = true;
    EXPECT_TRUE(p.AllTicked());
    // A second call builds the boxes anew from the banks instead of adding to them, and the ids
    // start again at 4000.
    p.banks.erase(5);
    p.CreateBoxes();
    EXPECT_EQ(p.boxes.size(), 5u);
    EXPECT_EQ(p.boxes.front().id, 4000);
}

TEST(BankVariables, VariablesFillTheBanksFirstFit) {
    bltest::TempDir dir;
    // Bank 1 gets two ranges, the higher one first, to show that the file's order counts and not
    // the address. The comment after the first ram line is ignored, and the line marked Special
    // adds no range to bank 0.
    dir.Write("B.fmt", "%microcomputer\nrom 0000H, 0FFFH, 0FFFFH, 0000H\nram 080H, 0FFH, 000H ; bank 0\nram "
                       "000H, 07FH, 000H, "
                       "Special\nram 1F0H, 1F3H, 000H\nram 1A0H, 1FFH, 000H\n%operand\n");
    plat::MessageRecorder messages;
    BankModel m;
    m.m_chipDirs = dir.path();
    ASSERT_TRUE(m.LoadChip("B"));
    EXPECT_EQ(m.chip, "B");
    EXPECT_EQ(m.bankList, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(m.RangeLabel(0), "0x80~0xFF ");
    // Labels show the full address including the bank, with a blank after each range.
    EXPECT_EQ(m.RangeLabel(1), "0x1F0~0x1F3 0x1A0~0x1FF ");
    m.Add({"unsigned char", 1, "flag", "0"});
    // Four elements of 2 bytes take 0x81 to 0x88, which leaves 119 bytes up to 0xFF, too few for
    // the 200 asked for below.
    m.Add({"int", 2, "buf[4]", "0"});
    m.Add({"long", 4, "big", "1"});    // the first range of bank 1 holds it exactly
    m.Add({"char", 1, "next", "1"});   // then the second
    m.Add({"char", 1, "far", "7"});    // no such bank
    m.Add({"char", 200, "huge", "0"}); // no room left
    m.GenerateCode();
    // The two variables that find no place are left out of the text, while the others keep their
    // addresses.
    EXPECT_EQ(m.m_strCode, "\r\nstatic volatile unsigned char flag __attribute__((at(0x80)));"
                           "\r\nstatic volatile int buf[4] __attribute__((at(0x81)));"
                           "\r\nstatic volatile long big __attribute__((at(0x1F0)));"
                           "\r\nstatic volatile char next __attribute__((at(0x1A0)));");
    // One message per variable without a place, in the order they were added.
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"RAM bank 7 overflow!", "RAM bank 0 overflow!"}));
    const std::string once = m.m_strCode;
    m.GenerateCode();
    EXPECT_EQ(m.m_strCode, once) << "each generation starts from the ranges' starts";

    EXPECT_FALSE(m.LoadChip("missing"));
    EXPECT_EQ(m.chip, "B") << "a chip not found keeps the one before";
    // Loading another chip replaces the banks and ranges read from the fixture.
    m.m_chipDirs = bltest::ChipsDir();
    ASSERT_TRUE(m.LoadChip("QX48R30"));
    EXPECT_EQ(m.bankList, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(m.RangeLabel(1), "0x160~0x1FF ");
}

} // namespace
