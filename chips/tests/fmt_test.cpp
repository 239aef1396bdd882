// Checks the bundled chip format files: their grammar and section order, the operand descriptors,
// and that every instruction form encodes exactly as the linker's word decoder (one-word forms) and
// the IDE's long-instruction table (two-word forms) read it back; both tables stand here as the
// reference. Further checks hold the line layouts that the other readers of these files depend on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chipformat/chipformat.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Reference: the linker's built-in instruction word decoder, in its search order. A word matches
// an entry when the word with both masks cleared equals the opcode. Forms: 0 none, 1 "[m]",
// 2 "A,[m]", 3 "[m],A", 4 "A,x", 5 "[m].b", 6 program address, 7 "WDT", 8 "WDT2".
struct DecoderEntry {
    const char* mnemonic;
    int form;
    uint16_t opcode, mask1, mask2;
};
constexpr DecoderEntry kDecoder[] = {
    {"ADD", 2, 0x0300, 0x407F, 0},     {"ADDM", 2, 0x0380, 0x407F, 0},   {"ADD", 4, 0x0B00, 0x00FF, 0},
    {"ADC", 2, 0x1300, 0x407F, 0},     {"ADCM", 2, 0x1380, 0x407F, 0},   {"SUB", 2, 0x0200, 0x407F, 0},
    {"SUBM", 2, 0x0280, 0x407F, 0},    {"SUB", 4, 0x0A00, 0x00FF, 0},    {"SBC", 2, 0x1200, 0x407F, 0},
    {"SBCM", 2, 0x1280, 0x407F, 0},    {"DAA", 1, 0x1E80, 0x407F, 0},    {"AND", 2, 0x0600, 0x407F, 0},
    {"ANDM", 2, 0x0680, 0x407F, 0},    {"AND", 4, 0x0E00, 0x00FF, 0},    {"OR", 2, 0x0500, 0x407F, 0},
    {"ORM", 2, 0x0580, 0x407F, 0},     {"OR", 4, 0x0D00, 0x00FF, 0},     {"XOR", 2, 0x0400, 0x407F, 0},
    {"XORM", 2, 0x0480, 0x407F, 0},    {"XOR", 4, 0x0C00, 0x00FF, 0},    {"CPL", 1, 0x0180, 0x407F, 0},
    {"CPLA", 1, 0x0100, 0x407F, 0},    {"INC", 1, 0x1480, 0x407F, 0},    {"INCA", 1, 0x1400, 0x407F, 0},
    {"DEC", 1, 0x1580, 0x407F, 0},     {"DECA", 1, 0x1500, 0x407F, 0},   {"RR", 1, 0x1980, 0x407F, 0},
    {"RRA", 1, 0x1900, 0x407F, 0},     {"RL", 1, 0x1880, 0x407F, 0},     {"RLA", 1, 0x1800, 0x407F, 0},
    {"RRC", 1, 0x1B80, 0x407F, 0},     {"RRCA", 1, 0x1B00, 0x407F, 0},   {"RLC", 1, 0x1A80, 0x407F, 0},
    {"RLCA", 1, 0x1A00, 0x407F, 0},    {"MOV", 2, 0x0700, 0x407F, 0},    {"MOV", 3, 0x0080, 0x407F, 0},
    {"MOV", 4, 0x0F00, 0x00FF, 0},     {"CLR", 5, 0x3400, 0x407F, 0x0380}, {"SET", 5, 0x3000, 0x407F, 0x0380},
    {"JMP", 6, 0x2800, 0xC7FF, 0},     {"CALL", 6, 0x2000, 0xC7FF, 0},   {"SWAP", 1, 0x1180, 0x407F, 0},
    {"SWAPA", 1, 0x1100, 0x407F, 0},   {"SET", 1, 0x1F80, 0x407F, 0},    {"CLR", 1, 0x1F00, 0x407F, 0},
    {"SZ", 1, 0x1080, 0x407F, 0},      {"SZA", 1, 0x1000, 0x407F, 0},    {"SZ", 5, 0x3C00, 0x407F, 0x0380},
    {"SNZ", 5, 0x3800, 0x407F, 0x0380}, {"SIZ", 1, 0x1680, 0x407F, 0},   {"SIZA", 1, 0x1600, 0x407F, 0},
    {"SDZ", 1, 0x1780, 0x407F, 0},     {"SDZA", 1, 0x1700, 0x407F, 0},   {"RET", 0, 0x0003, 0, 0},
    {"RET", 4, 0x0900, 0x00FF, 0},     {"RETI", 0, 0x0004, 0, 0},        {"TABRDC", 1, 0x1D00, 0x407F, 0},
    {"TABRDL", 1, 0x1D80, 0x407F, 0},  {"HALT", 0, 0x0002, 0, 0},        {"CLR", 7, 0x0001, 0, 0},
    {"CLR", 8, 0x0005, 0, 0},          {"NOP", 0, 0x0000, 0, 0},         {"ITABRDL", 1, 0x1C80, 0x407F, 0},
    {"ITABRDC", 1, 0x1C00, 0x407F, 0}, {"SNZ", 1, 0x1E00, 0x407F, 0},    {"SBC", 4, 0x0800, 0x00FF, 0},
};

// Reference: the IDE disassembler's long instructions of the extended core. The 32-bit value is the
// first word in the low half and the second in the high half; the address field is 0x00FF407F and,
// for the bit kind, the bit number 0x00000380 (the other kinds keep bits 7-9 as opcode bits).
// Kinds: 9 "[M]", 10 "A,[M]", 11 "[M],A", 12 "[M].b". A value with bit 15 set is long unless it is
// a JMP (2800H) or CALL (2000H) under the mask C7FFH.
struct LongEntry {
    const char* mnemonic;
    int kind;
    uint32_t pattern;
};
constexpr LongEntry kLong[] = {
    {"LADD", 10, 0x8300},   {"LADDM", 10, 0x8380},  {"LADC", 10, 0x9300},    {"LADCM", 10, 0x9380},
    {"LSUB", 10, 0x8200},   {"LSUBM", 10, 0x8280},  {"LSBC", 10, 0x9200},    {"LSBCM", 10, 0x9280},
    {"LAND", 10, 0x8600},   {"LANDM", 10, 0x8680},  {"LOR", 10, 0x8500},     {"LORM", 10, 0x8580},
    {"LXOR", 10, 0x8400},   {"LXORM", 10, 0x8480},  {"LCPL", 9, 0x8180},     {"LCPLA", 9, 0x8100},
    {"LINC", 9, 0x9480},    {"LINCA", 9, 0x9400},   {"LDEC", 9, 0x9580},     {"LDECA", 9, 0x9500},
    {"LRR", 9, 0x9980},     {"LRRA", 9, 0x9900},    {"LRRC", 9, 0x9B80},     {"LRRCA", 9, 0x9B00},
    {"LRL", 9, 0x9880},     {"LRLA", 9, 0x9800},    {"LRLC", 9, 0x9A80},     {"LRLCA", 9, 0x9A00},
    {"LMOV", 10, 0x8700},   {"LCLR", 12, 0xB400},   {"LSET", 12, 0xB000},    {"LSZ", 9, 0x9080},
    {"LSZA", 9, 0x9000},    {"LSZ", 12, 0xBC00},    {"LSNZ", 12, 0xB800},    {"LSIZ", 9, 0x9680},
    {"LSIZA", 9, 0x9600},   {"LSDZ", 9, 0x9780},    {"LSDZA", 9, 0x9700},    {"LCLR", 9, 0x9F00},
    {"LSET", 9, 0x9F80},    {"LSWAP", 9, 0x9180},   {"LSWAPA", 9, 0x9100},   {"LTABRDC", 9, 0x9D00},
    {"LTABRDL", 9, 0x9D80}, {"LITABRDC", 9, 0x9C00}, {"LITABRDL", 9, 0x9C80}, {"LMOV", 11, 0x8080},
    {"LDAA", 9, 0x9E80},    {"LSNZ", 9, 0x9E00},
};
constexpr uint32_t kLongAddressMask = 0x00FF407F;
constexpr uint32_t kLongBitMask = 0x00000380;

const DecoderEntry* Decode(uint16_t word) {
    for (const DecoderEntry& e : kDecoder)
        if ((word & ~(e.mask1 | e.mask2) & 0xFFFF) == e.opcode) return &e;
    return nullptr;
}

const LongEntry* DecodeLong(uint32_t v) {
    if ((v & 0xFF000000) || !(v & 0x8000)) return nullptr;
    uint32_t branch = v & 0x3800;
    if (branch == 0x2000 || branch == 0x2800) return nullptr;
    for (const LongEntry& e : kLong)
        if ((v & ~(kLongAddressMask | (e.kind == 12 ? kLongBitMask : 0))) == e.pattern) return &e;
    return nullptr;
}

// The bits of value at the positions where mask has a 1, packed from bit 0 upwards.
uint32_t Gather(uint32_t value, uint32_t mask) {
    uint32_t out = 0;
    int n = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit)) out |= ((value >> bit) & 1u) << n++;
    return out;
}

// ---------------------------------------------------------------------------------------------
// The file as the suite's chip format reader gives it, in the terms of the checks below, with the
// assembler's own demand on top: every fixed word of a pattern is a register.
struct BitField {
    uint32_t word, source, dest, mask;
};
struct Operand {
    uint32_t cls, min, max;
    std::vector<BitField> fields;
};
struct Form {
    std::string mnemonic;  // upper case
    std::vector<uint16_t> templ, fixedMask;
    std::string pattern;   // the pattern's tokens joined with one blank
    int operand = -1;      // id of the operand item, -1 when none
    int line = 0;
};
struct ChipFile {
    std::vector<std::string> sections;  // in file order, lower case, '%' dropped
    uint32_t codeUnit = 0, romStart = 0, romEnd = 0, wordMask = 0;
    struct Ram { uint32_t start, end, attr; bool special; };
    std::vector<Ram> ram;
    std::set<std::string> registers;
    std::map<uint32_t, Operand> operands;
    std::vector<Form> forms;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(pos, e - pos));
        pos = e + 1;
    }
    return out;
}

bool IEq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A number as the lines below write it: the last character picks the radix (h, b, o or q, d).
std::optional<uint32_t> ParseNumber(std::string text) {
    int radix = 10;
    char last = static_cast<char>(std::tolower(static_cast<unsigned char>(text.back())));
    if (last == 'h') radix = 16;
    else if (last == 'b') radix = 2;
    else if (last == 'o' || last == 'q') radix = 8;
    if (radix != 10 || last == 'd') text.pop_back();
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                                              : 99;
        if (d >= radix) return std::nullopt;
        v = v * radix + d;
        if (v > 0xFFFFFFFF) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

// Reads the text; nullopt with the reason when the reader or the assembler's demands refuse it.
std::optional<ChipFile> ParseChipFile(const std::string& text, std::string& why) {
    std::optional<chipformat::ChipFormat> m = chipformat::ReadChipFormat(text);
    if (!m) {
        why = "the chip format reader refuses the file";
        return std::nullopt;
    }
    ChipFile f;
    // The sections as they stand, those before %microcomputer too.
    for (const std::string& line : Lines(text)) {
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] != '%') continue;
        size_t e = line.find_first_of(" \t;", b);
        std::string name = line.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        f.sections.push_back(name);
    }
    f.codeUnit = m->machine.codeUnit;
    f.romStart = m->machine.romStart;
    f.romEnd = m->machine.romEnd;
    f.wordMask = m->machine.wordMask;
    for (const chipformat::RamRange& r : m->machine.ram)
        f.ram.push_back({r.start, r.end, static_cast<uint32_t>(r.attr & 0x7F), (r.attr & 0x80) != 0});
    for (const chipformat::Register& r : m->registers) f.registers.insert(plat::ToUpperAscii(r.name));
    for (size_t id = 0; id < m->operands.size(); ++id) {
        if (!m->operands[id]) continue;
        const chipformat::Operand& o = *m->operands[id];
        Operand op{o.cls, o.min, o.max, {}};
        for (const chipformat::BitField& b : o.fields) op.fields.push_back({b.index, b.source, b.dest, b.mask});
        f.operands[static_cast<uint32_t>(id)] = op;
    }
    for (const chipformat::Form& mf : m->forms) {
        Form form;
        form.mnemonic = plat::ToUpperAscii(mf.mnemonic);
        form.line = static_cast<int>(mf.line);
        form.templ.assign(mf.templ.begin(), mf.templ.begin() + mf.words);
        form.fixedMask.assign(mf.fixedMask.begin(), mf.fixedMask.begin() + mf.words);
        for (const chipformat::PatternItem& it : m->ItemsOf(mf)) {
            if (!form.pattern.empty()) form.pattern += ' ';
            switch (it.kind) {
            case chipformat::PatternItem::Operand:
                form.operand = static_cast<int>(it.value);
                form.pattern += "&" + std::to_string(it.value);
                break;
            case chipformat::PatternItem::Number:
                form.pattern += std::to_string(it.value);
                break;
            case chipformat::PatternItem::Word:
                if (!f.registers.count(plat::ToUpperAscii(it.text))) {
                    why = "line " + std::to_string(mf.line) + ": pattern word not known: " + it.text;
                    return std::nullopt;
                }
                [[fallthrough]];
            case chipformat::PatternItem::Mark:
                form.pattern += it.text;
                break;
            }
        }
        f.forms.push_back(form);
    }
    return f;
}

// ---------------------------------------------------------------------------------------------
struct ChipCase {
    const char* name;
    uint32_t romEnd;
    uint32_t ramBanks;
    uint32_t firstRam;    // the general RAM start that the compilers read
    uint32_t intMax;      // highest interrupt vector
    uint32_t tbhp;        // the TBHP address
    bool extended;
};
const ChipCase kChips[] = {
    {"QX48C10", 0x03FF, 1, 0x40, 0x08, 0x1F, false},
    {"QX48R30", 0x3FFF, 2, 0x40, 0x0C, 0x09, false},
    {"QX66X50", 0x7FFF, 3, 0x60, 0x0C, 0x09, true},
};

std::string SourcePath(const std::string& chip) { return std::string(BL_SOURCE_DIR) + "/chips/" + chip + ".fmt"; }

class ChipFmt : public ::testing::TestWithParam<ChipCase> {
protected:
    void SetUp() override {
        std::optional<std::string> bytes = plat::ReadFileBytes(SourcePath(GetParam().name));
        ASSERT_TRUE(bytes) << SourcePath(GetParam().name);
        text_ = *bytes;
        lines_ = Lines(text_);
        std::string why;
        std::optional<ChipFile> f = ParseChipFile(text_, why);
        ASSERT_TRUE(f) << why;
        file_ = *f;
    }
    // Expected decoder form of a one-word pattern.
    static int FormOf(const std::string& pattern) {
        static const std::map<std::string, int> kForms = {
            {"", 0}, {"&1", 1}, {"A , &1", 2}, {"&1 , A", 3}, {"A , &2", 4}, {"&4", 5}, {"&3", 6},
            {"WDT", 7}, {"WDT1", 7}, {"WDT2", 8}};
        auto it = kForms.find(pattern);
        return it == kForms.end() ? -1 : it->second;
    }
    static int LongKindOf(const std::string& pattern) {
        static const std::map<std::string, int> kKinds = {{"&5", 9}, {"A , &5", 10}, {"&5 , A", 11}, {"&6", 12}};
        auto it = kKinds.find(pattern);
        return it == kKinds.end() ? -1 : it->second;
    }
    // The code words of a form with the operand value put in by its bit fields, as the encoder does.
    std::vector<uint16_t> Encode(const Form& form, uint32_t value) const {
        std::vector<uint16_t> w = form.templ;
        if (form.operand < 0) return w;
        for (const BitField& bf : file_.operands.at(static_cast<uint32_t>(form.operand)).fields) {
            uint32_t piece = (bf.mask << bf.source) & value;
            piece = bf.source >= bf.dest ? piece >> (bf.source - bf.dest) : piece << (bf.dest - bf.source);
            w[bf.word] = static_cast<uint16_t>(w[bf.word] | piece);
        }
        return w;
    }
    // Bits of code word `word` that the operand of the form can change.
    uint32_t OperandBits(const Form& form, uint32_t word) const {
        uint32_t bits = 0;
        if (form.operand < 0) return 0;
        for (const BitField& bf : file_.operands.at(static_cast<uint32_t>(form.operand)).fields)
            if (bf.word == word) bits |= bf.mask << bf.dest;
        return bits;
    }
    // Values that exercise every operand bit: 0, the maximum and two alternating patterns.
    std::vector<uint32_t> Samples(const Form& form) const {
        uint32_t max = file_.operands.at(static_cast<uint32_t>(form.operand)).max;
        return {0, max, max & 0x55555555u, max & 0xAAAAAAAAu};
    }

    std::string text_;
    std::vector<std::string> lines_;
    ChipFile file_;
};

TEST_P(ChipFmt, SectionsAndMemoryFollowTheGrammar) {
    const ChipCase& c = GetParam();
    std::vector<std::string> order = {"interrupt", "microcomputer", "register", "operand", "register_info", "mnemonic"};
    EXPECT_EQ(file_.sections, order);
    EXPECT_EQ(file_.codeUnit, 1u) << "type word";
    EXPECT_EQ(file_.romStart, 0u);
    EXPECT_EQ(file_.romEnd, c.romEnd);
    EXPECT_EQ(file_.wordMask, 0xFFFFu) << "program words are 16 bits";
    ASSERT_FALSE(file_.ram.empty());
    EXPECT_EQ(file_.ram[0].start, c.firstRam);
    EXPECT_FALSE(file_.ram[0].special) << "the first range is the general RAM of bank 0";
    uint32_t banks = 0;
    for (const ChipFile::Ram& r : file_.ram) {
        EXPECT_LE(r.start, r.end);
        EXPECT_EQ(r.start >> 8, r.end >> 8) << "a range stays inside its bank";
        banks = std::max(banks, (r.end >> 8) + 1);
    }
    EXPECT_EQ(banks, c.ramBanks);
}

TEST_P(ChipFmt, OperandDescriptorsSuitTheEncoders) {
    const ChipCase& c = GetParam();
    size_t expected = c.extended ? 7 : 5;
    ASSERT_EQ(file_.operands.size(), expected) << "ids 0-4, and 5-6 on the extended core";
    for (const auto& [id, op] : file_.operands) {
        SCOPED_TRACE("operand " + std::to_string(id));
        EXPECT_LT(id, expected);
        EXPECT_TRUE(op.cls == 1 || op.cls == 3 || op.cls == 5 || op.cls == 7) << op.cls;
        // A form without operand that matches after an operand form was tried still gets the range
        // check of that operand with the value 0.
        EXPECT_EQ(op.min, 0u);
        EXPECT_GT(op.max, 0u);
        uint32_t seen[2] = {0, 0};
        for (const BitField& bf : op.fields) {
            ASSERT_LT(bf.word, 2u);
            EXPECT_EQ(seen[bf.word] & (bf.mask << bf.dest), 0u) << "two fields write one bit";
            seen[bf.word] |= bf.mask << bf.dest;
            EXPECT_LE(bf.mask << bf.dest, 0xFFFFu) << "a field leaves the code word";
        }
    }
    // Classes the linker relies on: BANK values go through class 3, bit addresses are class 5.
    EXPECT_EQ(file_.operands.at(0).cls, 3u);
    EXPECT_EQ(file_.operands.at(2).cls, 3u);
    EXPECT_EQ(file_.operands.at(3).max, c.romEnd);
    EXPECT_EQ(file_.operands.at(4).max, file_.operands.at(1).max * 8 + 7);
    if (c.extended) {
        uint32_t last = 0;
        for (const ChipFile::Ram& r : file_.ram) last = std::max(last, r.end);
        EXPECT_EQ(file_.operands.at(5).max, last);
        EXPECT_EQ(file_.operands.at(6).max, last * 8 + 7);
    }
}

TEST_P(ChipFmt, OneWordFormsEncodeAsTheDecoderReadsThem) {
    std::set<const DecoderEntry*> covered;
    for (const Form& form : file_.forms) {
        if (form.templ.size() != 1) continue;
        SCOPED_TRACE(form.mnemonic + " " + form.pattern + " (line " + std::to_string(form.line) + ")");
        const DecoderEntry* e = Decode(form.templ[0]);
        ASSERT_NE(e, nullptr) << "template matches no decoder entry";
        EXPECT_EQ(form.mnemonic, e->mnemonic);
        EXPECT_EQ(FormOf(form.pattern), e->form);
        EXPECT_EQ(OperandBits(form, 0), static_cast<uint32_t>(e->mask1 | e->mask2))
            << "the operand fields must be exactly the decoder's fields";
        EXPECT_EQ(form.fixedMask[0], static_cast<uint16_t>(~(e->mask1 | e->mask2)));
        EXPECT_EQ(form.templ[0] & ~form.fixedMask[0], 0) << "the template sets an operand bit";
        covered.insert(e);
        if (form.operand < 0) continue;
        for (uint32_t v : Samples(form)) {
            uint16_t w = Encode(form, v)[0];
            ASSERT_EQ(Decode(w), e) << std::hex << "value " << v << " word " << w;
            switch (e->form) {
                case 5:  // bit: address and bit number
                    EXPECT_EQ(Gather(w, e->mask1), v >> 3);
                    EXPECT_EQ(Gather(w, e->mask2), v & 7);
                    break;
                case 6:  // program address: the bank bits above bit 12 are dropped
                    EXPECT_EQ(Gather(w, e->mask1), v & 0x1FFF);
                    break;
                default:
                    EXPECT_EQ(Gather(w, e->mask1), v);
            }
        }
    }
    EXPECT_EQ(covered.size(), std::size(kDecoder)) << "every core instruction has a form";
}

TEST_P(ChipFmt, TwoWordFormsEncodeAsTheLongTableReadsThem) {
    std::set<const LongEntry*> covered;
    for (const Form& form : file_.forms) {
        if (form.templ.size() == 1) continue;
        SCOPED_TRACE(form.mnemonic + " " + form.pattern + " (line " + std::to_string(form.line) + ")");
        ASSERT_EQ(form.templ.size(), 2u);
        const LongEntry* e = DecodeLong(form.templ[0] | uint32_t(form.templ[1]) << 16);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(form.mnemonic, e->mnemonic);
        EXPECT_EQ(LongKindOf(form.pattern), e->kind);
        uint32_t bits = OperandBits(form, 0) | OperandBits(form, 1) << 16;
        EXPECT_EQ(bits, e->kind == 12 ? kLongAddressMask | kLongBitMask : kLongAddressMask);
        EXPECT_EQ(form.fixedMask[0], static_cast<uint16_t>(~OperandBits(form, 0)));
        EXPECT_EQ(form.fixedMask[1], static_cast<uint16_t>(~OperandBits(form, 1)));
        // A one-word access that the linker widens gets bit 15 and the bank word: the long opcode is
        // the one-word opcode with bit 15 set.
        const DecoderEntry* shortForm = Decode(static_cast<uint16_t>(form.templ[0] & 0x7FFF));
        ASSERT_NE(shortForm, nullptr);
        EXPECT_EQ("L" + std::string(shortForm->mnemonic), form.mnemonic);
        covered.insert(e);
        for (uint32_t v : Samples(form)) {
            std::vector<uint16_t> w = Encode(form, v);
            uint32_t value = w[0] | uint32_t(w[1]) << 16;
            ASSERT_EQ(DecodeLong(value), e) << std::hex << "value " << v;
            if (e->kind == 12) {
                EXPECT_EQ(Gather(value, kLongAddressMask), v >> 3);
                EXPECT_EQ(Gather(value, kLongBitMask), v & 7);
            } else {
                EXPECT_EQ(Gather(value, kLongAddressMask), v);
            }
        }
    }
    EXPECT_EQ(covered.size(), GetParam().extended ? std::size(kLong) : 0u);
}

// The linker reads %mnemonic lines by their commas: after the third comma the mnemonic, then the
// operand texts before and after the next comma (each only when a blank follows). It matches the
// names by prefix in this order and looks up the instructions it generates by (name, kind, kind).
TEST_P(ChipFmt, MnemonicLinesServeTheLinkersTable) {
    static const char* const kNames[] = {
        "ICNON", "tabrdc", "tabrdl", "swapa", "rrca", "addm", "andm", "adcm", "rlca", "subm", "reti",
        "xorm", "cpla", "swap", "sbcm", "halt", "siza", "sdza", "deca", "inca", "nop", "clr", "ret",
        "cpl", "sub", "add", "xor", "orm", "and", "mov", "sza", "sbc", "adc", "inc", "dec", "siz", "sdz",
        "rla", "rra", "rlc", "rrc", "daa", "set", "jmp", "call", "snz", "or", "rr", "rl", "sz", "tabrd"};
    auto prefix = [](std::string_view text, std::string_view p) {
        return text.size() >= p.size() && IEq(text.substr(0, p.size()), p);
    };
    auto kindOf = [&](std::string_view text) {
        static const std::pair<const char*, const char*> kKinds[] = {
            {"a", "a"}, {"wdt1", "wdt1"}, {"wdt2", "wdt2"}, {"wdt", "wdt"}, {"&1", "&1"}, {"&2", "&2"}, {"&3", "&3"}, {"&4", "&4"}};
        for (const auto& [p, k] : kKinds)
            if (prefix(text, p)) return std::string(k);
        return std::string();
    };
    std::map<std::string, int> triples;
    for (const Form& form : file_.forms) {
        if (form.templ.size() != 1) continue;
        const std::string& line = lines_[static_cast<size_t>(form.line - 1)];
        SCOPED_TRACE(line);
        size_t c1 = line.find(','), c2 = line.find(',', c1 + 1), c3 = line.find(',', c2 + 1);
        ASSERT_NE(c3, std::string::npos);
        EXPECT_EQ(std::stoul(line.substr(c1 + 1), nullptr, 16), form.templ[0]);
        EXPECT_EQ(std::stoul(line.substr(c2 + 1), nullptr, 16), form.fixedMask[0]);
        std::string_view rest = std::string_view(line).substr(c3 + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        std::string name = "ICNON";
        for (const char* n : kNames)
            if (prefix(rest, n)) { name = n; break; }
        std::string upper;
        for (char ch : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (name != "ICNON") {
            EXPECT_EQ(upper, form.mnemonic);
        } else {
            EXPECT_TRUE(form.mnemonic.rfind("ITABRD", 0) == 0) << "only these are unknown to the linker";
        }
        size_t end = rest.find_first_of(" \t");
        std::string k1, k2;
        if (end != std::string_view::npos) {
            std::string_view ops = rest.substr(end);
            ops.remove_prefix(std::min(ops.find_first_not_of(" \t"), ops.size()));
            k1 = kindOf(ops);
            size_t comma = ops.find(',');
            if (comma != std::string_view::npos && comma + 1 < ops.size() && (ops[comma + 1] == ' ' || ops[comma + 1] == '\t')) {
                std::string_view second = ops.substr(comma + 1);
                second.remove_prefix(std::min(second.find_first_not_of(" \t"), second.size()));
                k2 = kindOf(second);
            }
        }
        // The kinds must be those of the assembler's pattern.
        std::string expect1, expect2;
        std::string p = form.pattern;
        size_t sep = p.find(" , ");
        auto patKind = [&](const std::string& s) {
            std::string lower;
            for (char ch : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return lower;
        };
        if (!p.empty()) {
            expect1 = patKind(sep == std::string::npos ? p : p.substr(0, sep));
            if (sep != std::string::npos) expect2 = patKind(p.substr(sep + 3));
        }
        EXPECT_EQ(k1, expect1);
        EXPECT_EQ(k2, expect2);
        std::string key = name + " " + k1 + " " + k2;
        if (name != "ICNON") {
            EXPECT_EQ(++triples[key], 1) << "a later line would hide " << key;
        }
    }
    // What the linker encodes for its own code: bank switches, the const-data read routine and the
    // code analysis patterns.
    for (const char* need :
         {"call &3 ", "jmp &3 ", "nop  ", "ret  ", "clr &1 ", "mov &1 a", "mov a &2", "mov a &1", "set &4 ",
          "clr &4 ", "sz &4 ", "tabrdc &1 ", "addm a &1", "inc &1 ", "or a &2", "and a &2", "add a &2",
          "sub a &2", "rrca &1 ", "rra &1 ", "rrc &1 ", "rla &1 ", "rl &1 ", "rlca &1 ", "siza &1 "})
        EXPECT_EQ(triples.count(need), 1u) << need;
}

// Line rules of the other readers: the compiler selectors and driver, the IDE's build driver and its
// reduced copy of the file, the code generator tool, the ICE self-test and the disassembler.
TEST_P(ChipFmt, LinesSuitTheOtherReaders) {
    const ChipCase& c = GetParam();
    ASSERT_FALSE(text_.empty());
    EXPECT_EQ(text_.back(), '\n');
    EXPECT_EQ(text_.find('\r'), std::string::npos) << "LF line ends";
    for (char ch : text_) ASSERT_TRUE(ch == '\n' || (ch >= ' ' && ch < 0x7F)) << "plain ASCII";

    auto words = [](std::string s) {  // commas deleted, split at blanks
        std::vector<std::string> out;
        std::string cur;
        for (char ch : s + " ") {
            if (ch == ',') continue;
            if (ch == ' ' || ch == '\t') {
                if (!cur.empty()) out.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        return out;
    };
    size_t lastRam = 0, rom = 0, operandAt = 0, mnemonicAt = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string& l = lines_[i];
        EXPECT_LT(l.size(), 128u) << l;
        if (l.rfind("ram", 0) == 0) lastRam = i;
        if (l.rfind("rom", 0) == 0 && !rom) rom = i;
        if (l == "%operand") operandAt = i;
        if (l == "%mnemonic") mnemonicAt = i;
    }
    ASSERT_TRUE(rom && lastRam && operandAt && mnemonicAt);
    std::vector<std::string> romWords = words(lines_[rom]);
    ASSERT_EQ(romWords.size(), 5u) << lines_[rom];
    for (size_t k = 1; k < 5; ++k) EXPECT_EQ(romWords[k].back(), 'H') << lines_[rom];
    for (size_t i = 0; i <= lastRam; ++i) {
        const std::string& l = lines_[i];
        bool memoryLine = l.rfind("ram", 0) == 0 || l.rfind("rom", 0) == 0;
        if (!memoryLine) {
            // The reduced copy finds the memory lines by these letters anywhere in a line.
            EXPECT_EQ(l.find("ram"), std::string::npos) << l;
            EXPECT_EQ(l.find("rom"), std::string::npos) << l;
            continue;
        }
        EXPECT_EQ(l.find(';'), std::string::npos) << l;
        if (l.rfind("ram", 0) != 0) continue;
        EXPECT_GT(i, rom) << "rom comes before the ram lines";
        EXPECT_TRUE(lines_[i - 1].rfind("ram", 0) == 0 || i - 1 == rom) << "ram lines stand together";
        std::vector<std::string> w = words(l);
        bool special = w.size() == 5 && w[4] == "Special";
        ASSERT_TRUE(w.size() == 4 || special) << l;
        for (size_t k = 1; k < 4; ++k) {
            EXPECT_EQ(w[k].back(), 'H') << l;
            EXPECT_EQ(w[k].find('H'), w[k].size() - 1) << l;
        }
    }
    // Interrupt maximum on the section line and on the next line.
    std::vector<std::string> first, second;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].rfind("%interrupt", 0) == 0) {
            first = words(lines_[i]);
            second = words(lines_[i + 1]);
            break;
        }
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1], "max");
    EXPECT_EQ(std::vector<std::string>(first.begin() + 1, first.end()), second);
    EXPECT_EQ(ParseNumber(first[2]).value_or(~0u), c.intMax);
    // The code generator counts the operand lines up to a blank line: 5 on the standard core, 7 on
    // the extended one; the compiler selector and driver see the extended core in a line that
    // begins with 5 or 6.
    size_t count = 0, extendedLines = 0;
    for (size_t i = operandAt + 1; i < lines_.size() && !lines_[i].empty() && lines_[i] != "%mnemonic"; ++i) {
        ++count;
        if (lines_[i][0] == '5' || lines_[i][0] == '6') ++extendedLines;
    }
    EXPECT_EQ(count, c.extended ? 7u : 5u);
    EXPECT_EQ(extendedLines > 0, c.extended);
    // %register_info: the TBHP line with its address and one more number.
    bool tbhp = false;
    for (size_t i = operandAt; i < mnemonicAt; ++i) {
        std::vector<std::string> w = words(lines_[i]);
        if (w.size() == 3 && w[0] == "TBHP") {
            tbhp = true;
            EXPECT_EQ(ParseNumber(w[1]).value_or(~0u), c.tbhp);
            EXPECT_TRUE(ParseNumber(w[2]).has_value());
        }
    }
    EXPECT_TRUE(tbhp);
    // The build driver reads %mnemonic line by line: each begins with a number, and its scan stops at
    // the first two-word line, so TABRDC and every one-word form come before it.
    bool twoWordSeen = false, tabrdc = false;
    bool retSeen = false;
    for (size_t i = mnemonicAt + 1; i < lines_.size(); ++i) {
        const std::string& l = lines_[i];
        ASSERT_FALSE(l.empty()) << "blank line in %mnemonic";
        ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(l[0]))) << l;
        EXPECT_EQ(l.find(';'), std::string::npos) << l;
        std::vector<std::string> w = words(l);
        if (w[0] == "2") {
            twoWordSeen = true;
        } else {
            EXPECT_FALSE(twoWordSeen) << "one-word form after a two-word form: " << l;
        }
        if (!twoWordSeen && w.size() > 3 && IEq(w[3].substr(0, 6), "tabrdc")) tabrdc = true;
        if (w.size() == 4 && w[3] == "RET") retSeen = true;
        if (w.size() > 4 && w[3] == "RET") {
            EXPECT_TRUE(retSeen) << "RET A must follow RET, which it would shadow";
        }
    }
    EXPECT_TRUE(tabrdc);
}

// The build copies the files into the tool folder, where the tools look for them.
TEST_P(ChipFmt, CopiedIntoTheToolFolder) {
    std::optional<std::string> copy = plat::ReadFileBytes(std::string(BL_BIN_DIR) + "/chips/" + GetParam().name + ".fmt");
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, text_);
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipFmt, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<ChipCase>& info) { return std::string(info.param.name); });

// What the assembler refuses must not reach the checks above, or they prove nothing.
TEST(ChipFmtReader, RefusesBadFiles) {
    const std::string good =
        "%microcomputer\nrom 0, 3FFH, 0FFFFH, 0\nram 40H, 7FH, 0\n%register\nA = 5\n%operand\n"
        "1, 7, 0, 7FH, 0, 0, 0, 7FH\n%mnemonic\n1, 0700H, 0BF80H, MOV A, &1\n";
    std::string why;
    ASSERT_TRUE(ParseChipFile(good, why)) << why;
    struct Case {
        const char* what;
        std::string from, to;
    };
    const Case cases[] = {
        {"no %microcomputer", "%microcomputer\n", "%micro\n"},
        {"rom with three numbers", "rom 0, 3FFH, 0FFFFH, 0", "rom 0, 3FFH, 0FFFFH"},
        {"unknown key", "ram 40H, 7FH, 0\n", "rum 40H, 7FH, 0\n"},
        {"register after operands", "%mnemonic\n", "%register\nB\n%mnemonic\n"},
        {"operand after register_info", "%operand\n", "%register_info\n%operand\n"},
        {"operand id twice", "%mnemonic\n", "1, 3, 0, 0FFH\n%mnemonic\n"},
        {"pattern word not known", "MOV A, &1", "MOV B, &1"},
        {"undefined operand", "MOV A, &1", "MOV A, &2"},
        {"section after %mnemonic", "&1\n", "&1\n%operand\n"},
        {"bad digit", "7FH, 0\n%register", "7GH, 0\n%register"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(ParseChipFile(text, why)) << c.what;
    }
}

} // namespace
