// The decoders against what mnemox writes: every instruction form of every bundled chip's format
// file is assembled, decoded and read back; a form added to a chip file joins the table by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "chipformat/chipformat.h"
#include "chipinfo/chipinfo.h"
#include "disview/dasm.h"
#include "disview/instrdecode.h"
#include "testing/env.h"
#include "testing/program.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using disview::CDasm;

// The operand values written into every form, as the source, the listing and the IDE's decoder
// write them.
struct OperandTexts {
    const char* source;
    const char* listing;
};
const OperandTexts kOperands[] = {
    {"?", "?"},                  // 0: the whole word, no instruction form uses it
    {"[45H]", "[045H]"},         // 1: data address
    {"5AH", "5AH"},              // 2: immediate
    {"123H", "123H"},            // 3: program address
    {"[45H].3", "[045H].3"},     // 4: bit
    {"[245H]", "[0245H]"},       // 5: 16-bit data address
    {"[245H].3", "[0245H].3"},   // 6: bit of a 16-bit address
};

// Forms whose words an earlier form of the file takes first; the listing reads them as that one.
const std::pair<const char*, const char*> kAliases[] = {{"CLR WDT1", "CLR WDT"}};

struct FormCase {
    std::string source;   // as written for mnemox
    std::string listing;  // as the listing reads it
    int words = 1;
};

std::vector<FormCase> FormsOf(const chipformat::ChipFormat& fmt) {
    std::vector<FormCase> out;
    for (const chipformat::Form& f : fmt.forms) {
        FormCase c;
        c.words = f.words;
        std::string src = f.mnemonic, lst = f.mnemonic;
        for (const chipformat::PatternItem& item : fmt.ItemsOf(f)) {
            std::string s, l;
            switch (item.kind) {
            case chipformat::PatternItem::Operand:
                s = kOperands[item.value].source;
                l = kOperands[item.value].listing;
                break;
            case chipformat::PatternItem::Number: s = l = std::to_string(item.value); break;
            default: s = l = item.text;
            }
            if (item.kind == chipformat::PatternItem::Mark && item.text == ",") {
                src += ",", lst += ",";
                continue;
            }
            src += " " + s;
            lst += " " + l;
        }
        for (const auto& [from, to] : kAliases)
            if (lst == from) lst = to;
        c.source = src;
        c.listing = lst;
        out.push_back(c);
    }
    return out;
}

std::string WithoutBlanks(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Assembles the lines into an absolute code section at 0 and links it; the image's words.
std::vector<uint16_t> Assemble(const std::string& chip, const std::vector<std::string>& lines, std::string* log) {
    bltest::TestProgram prog(chip);
    std::string text = "CODE .SECTION AT 0 'CODE'\n";
    for (const std::string& l : lines) text += " " + l + "\n";
    text += " END\n";
    prog.Add("forms.asm", text);
    if (!prog.Build()) {
        *log = prog.log() + "\n" + text;
        return {};
    }
    std::string tsk = prog.dir().Read("prog.tsk");
    std::vector<uint16_t> words;
    for (size_t i = 32; i + 1 < tsk.size(); i += 2)
        words.push_back(static_cast<uint16_t>(uint8_t(tsk[i]) | uint8_t(tsk[i + 1]) << 8));
    return words;
}

class ChipForms : public ::testing::TestWithParam<const char*> {};

TEST_P(ChipForms, EveryFormReadsBackAsItsSourceLine) {
    if (!bltest::CanAssemble()) GTEST_SKIP() << "mnemox is not built";
    const std::string chip = GetParam();
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::TempDir dir;
    std::string fmtText = dir.Read(bltest::ChipsDir() + "/" + chip + ".fmt");
    std::optional<chipformat::ChipFormat> fmt = chipformat::ReadChipFormat(fmtText);
    ASSERT_TRUE(fmt);
    std::vector<FormCase> forms = FormsOf(*fmt);
    ASSERT_GT(forms.size(), 60u);

    std::vector<std::string> sources;
    for (const FormCase& f : forms) sources.push_back(f.source);
    std::string log;
    std::vector<uint16_t> words = Assemble(chip, sources, &log);
    ASSERT_FALSE(words.empty()) << log;

    chipinfo::CChipInfo info;
    info.m_sMcuName = chip;
    CDasm dasm(&info, nullptr);
    ASSERT_TRUE(disview::LoadFormatFile(chip));
    ASSERT_EQ(disview::InstructionTable().size(), forms.size());

    std::vector<std::string> listed;
    size_t at = 0;
    for (const FormCase& f : forms) {
        SCOPED_TRACE(f.source);
        ASSERT_LE(at + f.words, words.size());
        uint16_t w = words[at], w2 = f.words == 2 ? words[at + 1] : 0;
        EXPECT_EQ(disview::IsDoubleWordStart(w), f.words == 2);
        const disview::CODEINFO* entry = nullptr;
        std::string text = f.words == 2 ? dasm.DecodeDoubleWord(w, w2, &entry) : dasm.DecodeWord(w, &entry);
        EXPECT_NE(entry, nullptr);
        EXPECT_EQ(text, f.listing);
        listed.push_back(text);

        // The program pane's decoder, which knows the cores without the chip file.
        std::string mnemonic, operand;
        EXPECT_EQ(disview::DecodeInstructionAt(16, w, w2, mnemonic, operand), f.words);
        std::string expect = f.source;
        for (const auto& [from, to] : kAliases)
            if (expect == from) expect = to;
        EXPECT_EQ(WithoutBlanks(mnemonic + " " + operand), WithoutBlanks(expect));
        at += f.words;
    }
    // The listing's text assembles to the same words.
    EXPECT_EQ(Assemble(chip, listed, &log), words) << log;
}

INSTANTIATE_TEST_SUITE_P(Bundled, ChipForms, ::testing::Values("QX48C10", "QX48R30", "QX66X50"));

TEST(InstructionWords, TheCoresDecodeByTheirTables) {
    struct Case {
        int width;
        uint32_t value;
        const char* mnemonic;
        const char* operand;
    };
    const Case cases[] = {
        {12, 0x0A05, "JMP", "5H"},
        {12, 0x0D25, "CLR", "[5H].1"},
        {12, 0x0FFF, "SZ", "[1fH].7"},
        {12, 0x0006, "DW", "6H"},
        {12, 0x00CA, "ADD", "A,[0aH]"},   // a first digit that is a letter gets a 0
        {12, 0x00DA, "ADD", "A,[1aH]"},
        {13, 0x10DA, "ADD", "A,[3aH]"},   // the 13-bit core's memory field has bit 12 above bit 4
        {13, 0x1A05, "JMP", "205H"},
        {16, 0x0A05, "SUB", "A,5H"},
        {16, 0x4345, "ADD", "A,[0c5H]"},  // bit 14 is the address's bit 7
        {16, 0xE123, "CALL", "1923H"},    // bits 14 and 15 are the address's bits 11 and 12
        {16, 0x31C5, "SET", "[45H].3"},
        {16, 0x0800, "SBC", "A,0H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string m, o;
        disview::DecodeInstructionWord(c.width, static_cast<uint16_t>(c.value), m, o);
        EXPECT_EQ(m, c.mnemonic);
        EXPECT_EQ(o, c.operand);
    }
    for (int width : {12, 13, 16}) {
        std::string m, o;
        disview::DecodeInstructionWord(width, 0x0001, m, o);
        EXPECT_EQ(m + " " + o, "CLR WDT");
        disview::DecodeInstructionWord(width, 0x0005, m, o);
        EXPECT_EQ(m + " " + o, "CLR WDT2");
        disview::DecodeInstructionWord(width, 0x0000, m, o);
        EXPECT_EQ(m + o, "NOP");
    }
}

TEST(InstructionWords, LongFormsTakeTwoWordsButNotTheBranches) {
    std::string m, o;
    ASSERT_TRUE(disview::DecodeLongInstruction(0x00128312, m, o));
    EXPECT_EQ(m + " " + o, "LADD A,[1212H]");
    ASSERT_TRUE(disview::DecodeLongInstruction(0x0002B1C5, m, o));
    EXPECT_EQ(m + " " + o, "LSET [245H].3");
    EXPECT_FALSE(disview::DecodeLongInstruction(0x0000A800, m, o));  // JMP 1000H
    EXPECT_FALSE(disview::DecodeLongInstruction(0x0000E005, m, o));  // CALL 1805H
    EXPECT_FALSE(disview::DecodeLongInstruction(0x00000300, m, o));  // bit 15 clear
    EXPECT_FALSE(disview::DecodeLongInstruction(0x01008300, m, o));  // bits 24-31 set
    // The program pane falls back to the single word.
    EXPECT_EQ(disview::DecodeInstructionAt(16, 0xA800, 0x0300, m, o), 1);
    EXPECT_EQ(m + " " + o, "JMP 1000H");
}

TEST(FormatFile, TemplatesBecomeFormatsAndTypes) {
    std::vector<disview::CODEINFO> t;
    disview::ReadFormatText("%operand\n1, 00300H, 0BF80H, NOT A, &1\n%mnemonic ; forms\n"
                            "1, 00300H, 0BF80H, ADD A, &1 ; comment\n"
                            "2, 8000, C000, 0, FF00, LOP &5 X\n"
                            "1, 02800H, 03800H, JMP &3\n"
                            "3, 0, 0, TOO LONG\n"
                            "  1, 0, 0FFFFH, NOP  \n"
                            "%other\n1, 1, 1, GONE\n",
                            t);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].code, 0x0300);
    EXPECT_EQ(t[0].mask, 0xBF80);
    EXPECT_EQ(t[0].format, "ADD A, %s");
    EXPECT_EQ(t[0].type, 1);
    EXPECT_EQ(t[1].code, 0x8000);
    EXPECT_EQ(t[1].mask, 0xC000);
    EXPECT_EQ(t[1].type, 5);
    EXPECT_EQ(t[1].format, "LOP %s X");
    EXPECT_EQ(t[2].format, "JMP %XH");
    EXPECT_EQ(t[2].type, 3);
    EXPECT_EQ(t[3].format, "NOP");
    EXPECT_EQ(t[3].type, 0);
}

TEST(FormatFile, OperandsAreNamedFromRegistersBitsAndVariables) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    chipinfo::CChipInfo info;
    info.m_sMcuName = "QX66X50";
    chipinfo::ChipRegister status{"STATUS", 0x0A, {}};
    status.bits[0] = "C";
    info.m_listRegisters = {{"ACC", 0x05, {}}, status};
    CDasm dasm(&info, nullptr);
    ASSERT_TRUE(disview::LoadFormatFile("QX66X50"));
    struct Case {
        uint16_t first, second;
        const char* text;
    };
    const Case cases[] = {
        {0x0705, 0, "MOV A, ACC"},
        {0x340A, 0, "CLR C"},             // the bit's own name
        {0x350A, 0, "CLR STATUS.2"},      // a bit without a name
        {0x3585, 0, "CLR ACC.3"},
        {0x0745, 0, "MOV A, [045H]"},
        {0x0B3C, 0, "ADD A, 3CH"},
        {0x2923, 0, "JMP 123H"},
        {0x8705, 0x01, "LMOV A, [0105H]"},
        {0x8705, 0x00, "LMOV A, ACC"},    // a 16-bit address of a register
        {0x0006, 0, "dc\t00006H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = disview::IsDoubleWordStart(c.first) ? dasm.DecodeDoubleWord(c.first, c.second, nullptr)
                                                                : dasm.DecodeWord(c.first, nullptr);
        EXPECT_EQ(text, c.text);
    }
    disview::InstructionTable().clear();
    EXPECT_EQ(dasm.DecodeDoubleWord(0x8705, 0x0001, nullptr), "dc\t000018705H");
}

} // namespace
