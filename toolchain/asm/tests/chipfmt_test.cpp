/*
 * Tests LoadChipFormat on small chip descriptions, checking both the ChipFormat it fills and the
 * names it enters in an assembler's name store. Good texts go through the fixture's Load and are
 * compared field by field, while faulty ones each run against an assembler of their own and need
 * only be reported as Bad.
 */
#include <gtest/gtest.h>

#include <string>

#include "mnemox/chipfmt.h"
#include "unit_fixture.h"

namespace {

using namespace mnemox;

class AsmChipFile : public ::testing::Test {
protected:
    // Adds the final line feed, so texts may end without one. Only chip is reset here; the name
    // store carries over when a test loads more than once.
    ChipLoadResult Load(const std::string& text) {
        chip = ChipFormat{};
        return LoadChipFormat(text + "\n", f.a().names, chip);
    }
    // Declared before chip and so destroyed after it, because chip points to entries of this name
    // store, callMnemonic for one.
    asmtest::AsmFixture f{false};
    ChipFormat chip;
};

TEST_F(AsmChipFile, ReadsMemoryRegistersOperandsAndForms) {
    ASSERT_EQ(Load(asmtest::kChip), ChipLoadResult::Ok);
    const MachineDesc& m = chip.machine;
    EXPECT_EQ(m.codeUnit, 1);
    EXPECT_EQ(m.romEnd, 0x1FFFu);
    EXPECT_EQ(m.romBanks, 1u);
    EXPECT_EQ(m.wordMask, 0xFFFF);
    ASSERT_EQ(m.ram.size(), 1u);
    EXPECT_EQ(m.ramBanks, 1u);
    NameEntry* acc = f.a().names.Find("acc", false, true);
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->kind, kNameRegister);
    EXPECT_EQ(acc->number, 5u);
    EXPECT_EQ(f.a().names.Find("PCL", false, true)->number, 5u);  // "ACC = 5" does not advance
    ASSERT_TRUE(chip.operands[3]);
    EXPECT_EQ(chip.operands[3]->cls, 5u);
    ASSERT_EQ(chip.operands[3]->fields.size(), 2u);
    EXPECT_EQ(chip.operands[3]->fields[1].source, 3u);
    EXPECT_FALSE(chip.operands[5]);
    // The form defined last comes first.
    NameEntry* mov = f.a().names.Find("MOV", false, true);
    ASSERT_TRUE(mov && mov->forms);
    // Walks the list from its head: 0C00h was defined last, 0700h before it and 0F00h before that.
    EXPECT_EQ(mov->forms->templ[0], 0x0C00);
    EXPECT_EQ(mov->forms->next->templ[0], 0x0700);
    EXPECT_EQ(mov->forms->next->next->templ[0], 0x0F00);
    EXPECT_EQ(mov->forms->next->next->items.size(), 3u);
    EXPECT_EQ(chip.callMnemonic, f.a().names.Find("call", false, true));
}

TEST_F(AsmChipFile, DerivesBankCountsAndSkipsWhatComesFirst) {
    struct Case {
        const char* romEnd;
        uint32_t banks;
    };
    // The expected counts fit whole steps of 2000h: 2000h as the last address makes 2001h
    // addresses, still one bank, and 5FFFh makes 6000h, three banks.
    for (const Case& c : {Case{"1FFFh", 1}, Case{"2000h", 1}, Case{"3FFFh", 2}, Case{"5FFFh", 3}}) {
        SCOPED_TRACE(c.romEnd);
        // The lines before %microcomputer would be faults if they were parsed. The rest mixes
        // upper and lower case, and commas with plain blanks, all of which must load.
        std::string text = std::string("%interrupt\nanything at all !\n%microcomputer\nROM 0, ") + c.romEnd +
                           " 0FFFh 0\nRam 0 0FFh 0\nram 100h, 1FFh, 3, special\n%register\nA\n%mnemonic\n1 0 0 NOP\n";
        ASSERT_EQ(Load(text), ChipLoadResult::Ok);
        EXPECT_EQ(chip.machine.romBanks, c.banks);
        EXPECT_EQ(chip.machine.ramBanks, 2u);
        // The 3 from the ram line combines with 80h for "special", giving 83h.
        EXPECT_EQ(chip.machine.ram[1].attr, 0x83);
        EXPECT_EQ(chip.machine.wordMask, 0x0FFF);
    }
}

TEST_F(AsmChipFile, RegisterAddressesRunOn) {
    // "A = 12h" sets the address without advancing it, so B also gets 12h and moves it on to 13h
    // for C. The %register_info section neither enters its names nor disturbs the count, so D
    // continues at 14h.
    ASSERT_EQ(Load("%microcomputer\n%register\nA = 12h, B\nC\n%register_info\nX Y Z\n%register\nD\n%mnemonic\n"),
              ChipLoadResult::Ok);
    NameStore& n = f.a().names;
    EXPECT_EQ(n.Find("A", false, true)->number, 0x12u);
    EXPECT_EQ(n.Find("B", false, true)->number, 0x12u);
    EXPECT_EQ(n.Find("C", false, true)->number, 0x13u);
    EXPECT_EQ(n.Find("D", false, true)->number, 0x14u);
    EXPECT_FALSE(n.Find("X", false, true));
}

TEST_F(AsmChipFile, GrammarFaultsMakeTheFileBad) {
    // A valid beginning, so that a case built on it fails only through what it appends, or through
    // ending there.
    const std::string head = "%microcomputer\nrom 0 1FFFh 0FFFFh 0\n%register\nACC = 5\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Only the result Bad is checked, not its cause, so each text should hold a single fault; a
    // second one could hide that the first is no longer detected.
    const Case cases[] = {
        {"no %microcomputer", "%register\nA\n%mnemonic\n"},
        {"empty file", ""},
        {"unknown key", "%microcomputer\ncolour 3\n%register\n%mnemonic\n"},
        {"rom with three numbers", "%microcomputer\nrom 0 1 2\n%register\n%mnemonic\n"},
        {"ram without its comma before special", "%microcomputer\nram 0 1 2 special\n%register\n%mnemonic\n"},
        {"register missing after %microcomputer", "%microcomputer\n%mnemonic\n"},
        {"duplicate operand id", head + "%operand\n0 1 0 0FFh 0 0 0 0FFh\n0 1 0 0FFh\n%mnemonic\n"},
        {"operand id above 35", head + "%operand\n36 1 0 0FFh\n%mnemonic\n"},
        {"operand groups incomplete", head + "%operand\n0 1 0 0FFh 0 0 0\n%mnemonic\n"},
        {"%register after the operand lines", head + "%operand\n0 1 0 0FFh\n%register\nB\n%mnemonic\n"},
        {"%operand after %register_info", head + "%register_info\nx\n%operand\n0 1 0 1\n%mnemonic\n"},
        {"unknown pattern word", head + "%mnemonic\n1 0 0 MOV ACC , XREG\n"},
        {"pattern names an empty operand slot", head + "%mnemonic\n1 0 0 JMP &7\n"},
        {"more than four code words", head + "%mnemonic\n5 0 0 0 0 0 0 0 0 0 0 NOP\n"},
        {"no mnemonic word", head + "%mnemonic\n1 0 0 ,\n"},
        {"section after %mnemonic", head + "%mnemonic\n1 0 0 NOP\n%operand\n"},
        {"non-digit in a number", head + "%operand\n0 1 0 0FFx\n%mnemonic\n"},
        {"ends before %mnemonic", head},
        {"register name that is a keyword", "%microcomputer\n%register\nIF\n%mnemonic\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new assembler for each case keeps names entered before one fault from affecting the
        // next text.
        asmtest::AsmFixture fresh(false);
        ChipFormat c2;
        EXPECT_EQ(LoadChipFormat(c.text + "\n", fresh.a().names, c2), ChipLoadResult::Bad);
    }
}

TEST_F(AsmChipFile, MnemonicReplacesAnOlderMeaning) {
    // X is first a register, then the mnemonic of the first form. The second form names X again
    // after that change, and the text must still load.
    ASSERT_EQ(Load("%microcomputer\n%register\nX\n%mnemonic\n1 0 0 X\n1 1 0 NOP X\n"), ChipLoadResult::Ok);
    NameEntry* x = f.a().names.Find("X", false, true);
    EXPECT_EQ(x->kind, kNameMnemonic);
}

} // namespace
