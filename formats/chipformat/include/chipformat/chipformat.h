// The chip format file (<chip>.fmt): memory layout, registers, operand descriptors and instruction
// forms of one chip, and its register list. One reader for every program that needs the file;
// each keeps the checks and messages of its own on top of what it reads here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chipformat {

struct RamRange {
    uint16_t start = 0;
    uint16_t end = 0;  // bank in the high byte
    uint8_t attr = 0;  // bit 7: "special"
};

// The %microcomputer section.
struct Machine {
    uint16_t codeUnit = 0;  // 1 program words, 0 bytes
    uint32_t romStart = 0;
    uint32_t romEnd = 0;
    uint16_t wordMask = 0;  // the code word mask (third rom value)
    uint16_t rom4 = 0;      // fourth rom value
    std::vector<RamRange> ram;
    uint8_t version = 0;
    std::string date;
};

// A name of the %register section and the address it gets (written, or the one after the last).
struct Register {
    std::string name;
    uint32_t address = 0;
};

// One group of an operand's bits: `mask` value bits from `source` go to code word `index` at `dest`.
struct BitField {
    uint32_t index = 0;  // code word 0..3
    uint32_t source = 0;
    uint32_t dest = 0;
    uint32_t mask = 0;
};

struct Operand {
    uint32_t cls = 0;
    uint32_t min = 0;
    uint32_t max = 0;
    std::vector<BitField> fields;
};

inline constexpr size_t kOperandSlots = 36;
inline constexpr size_t kMaxPatternItems = 20;
inline constexpr size_t kMaxOperandGroups = 20;

// An item of an instruction form's operand pattern.
struct PatternItem {
    enum Kind : uint8_t { Word, Number, Operand, Mark };
    Kind kind = Word;
    std::string text;    // a word as written, a mark's characters (",", ".", "[", "<<" ...)
    uint32_t value = 0;  // a number's value, an operand's id
};

// One line of the %mnemonic section; its pattern items are items[firstItem, firstItem + itemCount)
// of the file (ChipFormat::ItemsOf).
struct Form {
    std::string mnemonic;  // as written
    uint8_t words = 0;     // 1..4
    std::array<uint16_t, 4> templ{};
    std::array<uint16_t, 4> fixedMask{};
    uint32_t firstItem = 0;
    uint32_t itemCount = 0;
    uint32_t line = 0;  // of the file, from 1
};

// A line of the %register_info section: name, data address, implemented bits.
struct RegisterInfo {
    std::string name;  // as written
    uint32_t address = 0;
    uint32_t bits = 0;
};

struct ChipFormat {
    Machine machine;
    std::vector<Register> registers;  // in file order; a name written twice stands twice
    std::array<std::optional<Operand>, kOperandSlots> operands;
    std::vector<Form> forms;  // in file order
    std::vector<PatternItem> items;  // the forms' pattern items, form after form

    std::span<const PatternItem> ItemsOf(const Form& f) const { return {items.data() + f.firstItem, f.itemCount}; }
};

// Reads the file's text. nullopt when its grammar is broken: a line from "%microcomputer" on that
// is not what its section holds, a bad number or a local-label token, a section out of order.
std::optional<ChipFormat> ReadChipFormat(std::string_view text);

// The lines of the first %register_info section, wherever it stands; nullopt when one of them is
// not the three words of a name and two numbers of at most 0FFH (hexadecimal with a trailing H,
// else decimal). Read line by line, apart from the grammar above.
std::optional<std::vector<RegisterInfo>> ReadRegisterList(std::string_view text);

// "max" of the first line that opens with "%interrupt"; 0 without one.
uint32_t ReadInterruptMax(std::string_view text);

// ---- the facts the looser readers take ----

// How strict a looser reader is about a number (LooseNumber).
struct NumberRules {
    bool strict = false;        // digits must stand before an h and the value must fit 32 bits (else it wraps)
    bool upperHexLast = false;  // an upper-case A-F may end the number too
};

// A number as the looser readers take one: hexadecimal digits of either case, the last a digit,
// a-f, h or H; hexadecimal (without its h) when any character is not a decimal digit, else
// decimal. Values wrap at 32 bits; a lone h is 0.
bool LooseNumber(std::string_view w, uint32_t* value, NumberRules rules = {});

// The memory limits of the C compilers: the last address of the first rom line, the start of the
// first ram line, the max of %interrupt.
struct MemoryLimits {
    int32_t romLast = 0;
    int32_t ramStart = 0;
    int32_t interruptMax = 0;
};

// Reads the limits from the sections before the instruction forms: the walk ends well at
// %mnemonic, at a TBHP line of %register_info or at an %operand line whose first word opens with
// 5 or 6 (the extended core's operands); a second ram line skips the rest of %microcomputer.
// False when the file ends first or a number that is read is bad; a limit not met keeps its value.
bool ReadMemoryLimits(std::string_view text, MemoryLimits* limits);

// The table pointer: the address on the first TBHP line of a %register_info section; nullopt
// without one or when its number is bad.
std::optional<int32_t> ReadTablePointer(std::string_view text);

// The memory layout by which the C compiler selectors choose a compiler.
struct SelectorLayout {
    bool multiRom = false;          // a rom line's end above 8191
    bool multiRam = false;          // a second ram line
    bool extendedOperands = false;  // (version 2) an %operand line whose first word opens with 5 or 6
};
enum class SelectorVersion : uint8_t { V1, V2 };

// The selectors' walk over the lines' fields: the first field decides a line, one opening with ';'
// is passed over; section and key words match whole, without regard to case; numbers are strict
// and may end in an upper-case letter. %microcomputer: a rom line with three numbers, ram lines
// with two (the second sets multiRam and ends the read in version 1, else the section); %interrupt:
// a max line with a number. %register ends the read in version 1, %mnemonic in version 2, as do an
// extended operand (version 2) and a TBHP line of %register_info with two numbers. nullopt when a
// number is bad or the file ends first.
std::optional<SelectorLayout> ReadSelectorLayout(std::string_view text, SelectorVersion version);

// The facts the IDE's build takes from the file.
struct FormatFacts {
    bool bigRom = false;      // a rom line's end above 8191
    bool severalRam = false;  // a second ram line in a %microcomputer section
    bool tableRead = false;   // a form line before the first two-word form has a fourth word tabrdc...
};

// The IDE's walk over the file's words (FormatWords): names match as written and numbers are
// strict. %microcomputer: rom lines with three numbers, a first ram line with two, a second ends
// the section; %mnemonic: the word after it is dropped, then each line must open with a number,
// 2 ends the scan, a fourth word opening with "tabrdc" (no case) sets tableRead and ends it; the
// read ends with the forms. nullopt when a number is bad or missing.
std::optional<FormatFacts> ReadFormatFacts(std::string_view text);

// How the looser readers take the lines of a section.
struct SectionLineRules {
    size_t cut = 0;                // as ReadFormatLines
    bool wholeName = false;        // a section line is the name alone (else a line that opens with it)
    bool trimEnd = false;          // the blanks after a line's text go too
    std::string_view blanks = " \t";
};

// The lines of every section named `section` (no case; "%mnemonic" for the instruction forms),
// as the looser readers take them: each line without one '\r' at its end, cut at its ';' and
// without the blanks before it; empty lines are left out, and a line whose text opens with '%'
// opens a section.
std::vector<std::string_view> ReadSectionLines(std::string_view text, std::string_view section,
                                               const SectionLineRules& rules = {});

// ---- the lines that the IDE's copies of the file rewrite ----

// The file's lines (plat::SplitTextLines) around its memory lines: every line that holds "ram" is a
// ram line and every other one that holds "rom" a rom line, up to the first line after a ram line
// that holds neither.
struct MemoryLines {
    std::vector<std::string_view> before;  // the other lines before that one
    std::vector<std::string_view> rom;
    std::vector<std::string_view> ram;
    std::vector<std::string_view> after;   // that line and the rest
};
MemoryLines SplitMemoryLines(std::string_view text);

// The file's lines from the first one that opens with `opening` (as written); none without one.
std::vector<std::string_view> LinesFrom(std::string_view text, std::string_view opening);

// ---- the file as read, before the model's checks ----
//
// The readers that take the file looser than ReadChipFormat (the linker's instruction table, the
// compilers' and the selectors' memory facts, the IDE's format facts) read these lines and fields
// and keep their own rules for numbers and section names on top.

// A line of the file without its '\n' (a '\r' before it stays in the text).
struct FormatLine {
    std::string_view text;
    bool ended = false;  // a '\n' ends it; the last line of a file may have none
};

// The file's lines in order; the empty rest after a last '\n' is no line. With a cut, a line
// longer than `cut` characters is read to there and the rest dropped (as a tool that reads each
// line into a fixed buffer has it).
std::vector<FormatLine> ReadFormatLines(std::string_view text, size_t cut = 0);

// The fields of a line: the runs of characters between blanks, tabs, commas and carriage returns.
void CutFields(std::string_view line, std::vector<std::string_view>& fields);

// The first field when it opens with '%': the name of the section the line opens, as written.
std::string_view SectionName(std::span<const std::string_view> fields);

// The fields of the lines one after the other, each line's end between them: the stream of words
// that a reader walks through the file.
class FormatWords {
public:
    enum Kind : uint8_t { Field, LineEnd, End };

    explicit FormatWords(std::string_view text);

    // The next field, or the end of the line or of the file.
    Kind Next(std::string_view* field);
    // Past the end of the current line; false when the file ends first.
    bool SkipLine();

private:
    std::vector<FormatLine> lines_;
    std::vector<std::string_view> fields_;  // of line_
    size_t line_ = 0;
    size_t field_ = 0;
    bool cut_ = false;  // fields_ holds line_'s fields
};

} // namespace chipformat
