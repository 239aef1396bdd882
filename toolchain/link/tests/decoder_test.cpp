// The built-in instruction word decoder, and its agreement with the bundled chip format files.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace {

using binder::DecodeInstructionWord;

// Each row pins one way of packing or printing a word. In 0x3D52 the low seven bits give address
// 52H and bits 7 to 9 give bit number 2. In 0x4380 the low seven bits are zero, so the 80H must
// come from the upper bits. A word that is no instruction, such as 0x0006, comes back as `DW` with
// its own value.
TEST(LinkDecoder, Words) {
    struct Case {
        uint16_t word;
        const char* mnemonic;
        const char* operand;
    };
    const Case cases[] = {
        {0x0000, "NOP", ""},         {0x0003, "RET", ""},          {0x0004, "RETI", ""},
        {0x070A, "MOV", "A,[0aH]"},  {0x0F3F, "MOV", "A,3fH"},     {0x2805, "JMP", "5H"},
        {0x3D52, "SZ", "[52H].2"},   {0xFFFF, "DW", "0ffffH"},     {0x0085, "MOV", "[5H],A"},
        {0x4380, "ADDM", "A,[80H]"}, {0x0B00, "ADD", "A,0H"},      {0x0001, "CLR", "WDT"},
        {0x0005, "CLR", "WDT2"},     {0x3400, "CLR", "[0H].0"},    {0x1F00, "CLR", "[0H]"},
        {0x2FFF, "JMP", "7ffH"},     {0xE7FF, "CALL", "1fffH"},   {0x1C80, "ITABRDL", "[0H]"},
        {0x0900, "RET", "A,0H"},     {0x0800, "SBC", "A,0H"},      {0x0006, "DW", "6H"},
    };
    for (const Case& c : cases) {
        binder::DecodedInstruction d = DecodeInstructionWord(c.word);
        EXPECT_EQ(d.mnemonic, c.mnemonic) << std::hex << c.word;
        EXPECT_EQ(d.operand, c.operand) << std::hex << c.word;
    }
}

// The digits are lower case, and a zero goes in front when the first digit would be a letter,
// since an assembler number has to begin with a decimal digit: 0x0A gives "0a", while 0x1F stays
// "1f".
TEST(LinkDecoder, HexText) {
    EXPECT_EQ(binder::DecoderHex(0), "0");
    EXPECT_EQ(binder::DecoderHex(0x0A), "0a");
    EXPECT_EQ(binder::DecoderHex(0x1F), "1f");
    EXPECT_EQ(binder::DecoderHex(0xFFFF), "0ffff");
}

// Every one-word instruction line of every bundled chip format file: the decoder names its code
// word with the line's mnemonic, whatever its operand bits hold. (The two-word forms of the
// extended core lie outside the core set that the decoder describes.)
TEST(LinkDecoder, AgreesWithTheBundledChipFormatFiles) {
    std::filesystem::path chips = std::filesystem::path(BL_SOURCE_DIR) / "chips";
    std::vector<std::filesystem::path> files;
    // The iterator's constructor throws on a missing folder, so the folder is tested first and its
    // absence ends in the skip below.
    if (std::filesystem::is_directory(chips))
        for (const auto& e : std::filesystem::directory_iterator(chips))
            if (plat::IEquals(e.path().extension().string(), ".fmt")) files.push_back(e.path());
    if (files.empty()) GTEST_SKIP() << "no chip format files in " << chips;
    for (const auto& path : files) {
        std::ifstream in(path);
        std::string line;
        bool mnemonics = false;
        // Stays at the full 16 bits when the file has no `rom` line with a third field.
        uint32_t romMask = 0xFFFF;
        int checked = 0;
        while (std::getline(in, line)) {
            // The comment is cut off before trimming, so a line holding nothing else becomes empty
            // and is skipped.
            if (auto semi = line.find(';'); semi != std::string::npos) line.resize(semi);
            std::string t = plat::Trim(line);
            if (t.empty()) continue;
            if (t[0] == '%') {
                mnemonics = plat::IStartsWith(t, "%mnemonic");
                continue;
            }
            if (!mnemonics) {
                if (plat::IStartsWith(t, "rom")) {
                    // With no comma at all the inner search gives npos, npos + 1 wraps to 0, and
                    // the outer search fails too, so the mask keeps its value.
                    size_t c2 = t.find(',', t.find(',') + 1);
                    if (c2 != std::string::npos) romMask = plat::ParseAsmNumber(t, c2 + 1).value;
                }
                continue;
            }
            // count, template, fixed mask, further word pairs, mnemonic, pattern
            std::vector<std::string> fields;
            std::stringstream ss(t);
            std::string f;
            while (std::getline(ss, f, ',')) fields.push_back(plat::Trim(f));
            // A one-word line needs count, code, fixed mask and mnemonic; the mnemonic is then
            // fields[3].
            ASSERT_GE(fields.size(), 4u) << path << ": " << line;
            uint32_t count = plat::ParseAsmNumber(fields[0]).value;
            ASSERT_LT(2 * count, fields.size()) << path << ": " << line;
            if (count != 1) continue;
            uint16_t code = static_cast<uint16_t>(plat::ParseAsmNumber(fields[1]).value);
            uint16_t fixed = static_cast<uint16_t>(plat::ParseAsmNumber(fields[2]).value);
            std::string rest = fields[1 + 2 * count];
            std::string mnemonic = plat::ToUpperAscii(rest.substr(0, rest.find_first_of(" \t")));
            // The bits that are neither fixed nor beyond the ROM width. For example, a fixed mask
            // of 3F80H under a ROM mask of 3FFFH leaves 007FH.
            uint16_t operands = static_cast<uint16_t>(~fixed & romMask);
            // The two checks probe the extremes, with the operand bits as the line gives them and
            // then all set.
            EXPECT_EQ(DecodeInstructionWord(code).mnemonic, mnemonic) << path << ": " << line;
            EXPECT_EQ(DecodeInstructionWord(static_cast<uint16_t>(code | operands)).mnemonic, mnemonic)
                << path << ": " << line;
            ++checked;
        }
        // Without this, a file whose mnemonic section was not recognized would pass with nothing
        // compared.
        EXPECT_GT(checked, 0) << path;
    }
}

} // namespace
