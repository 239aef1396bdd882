// What the debugger's text panes show, apart from their widgets: the program listing around the
// program counter, the register lines, the stack lines and their status text, and the rows of the
// trace buffer. The panes (debugpanewidgets.cpp) fill these from the target on every refresh.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chipinfo {
class CChipInfo;
struct ChipRegister;
}
namespace debugger {
class CDebugInfo;
}

namespace shellapp {

// ---- program pane ----

// An operand text of the decoder with register addresses ("[0aH]", "[0aH].2") replaced by the
// chip's register and bit names.
std::string NameOperands(const std::string& operand, const chipinfo::CChipInfo& chip);

// The instruction at an address from the two words there, as the trace and the console show it.
void DisassembleWords(int wordWidth, uint16_t first, uint16_t second, std::string& mnemonic, std::string& operand);

class ProgramListing {
public:
    using WordReader = std::function<uint16_t(uint32_t address)>;
    using ProtectedTest = std::function<bool(uint32_t address)>;

    void Reset();
    // The chip's ROM range; true when it differs from the one the lines were built for (they are
    // then emptied and sized to the new range).
    bool SetRange(uint32_t first, uint32_t last);
    // Fills every line that has no text yet.
    void Fill(const WordReader& word, const ProtectedTest& isProtected, const chipinfo::CChipInfo& chip, int wordWidth);

    const std::vector<std::string>& Lines() const { return lines_; }
    // The line of an address; -1 outside the range.
    int LineOf(uint32_t address) const;
    uint32_t first() const { return first_; }
    uint32_t last() const { return last_; }
    int fillCount = 0;  // lines decoded so far

private:
    std::vector<std::string> lines_;
    uint32_t first_ = 0, last_ = 0;
};

// ---- registers pane ----

enum RegisterDisplay { kRegHex = 0, kRegDecimal = 1, kRegBinary = 2 };

// One register line: the value in the display mode with the names of its set bits, "@@H" while it
// cannot be read, "Error" without a target or an address.
std::string RegisterLine(const chipinfo::ChipRegister& reg, int nameWidth, int mode, std::optional<uint8_t> value,
                         bool readable);

// How a register line is coloured: the bracketed address in the editor's comment colour, the text
// after "=" red while the value differs from the previous refresh, the rest in the text colour.
struct LineRun {
    enum Kind { kText, kComment, kChanged, kStack };
    int start = 0, length = 0;
    Kind kind = kText;
    bool operator==(const LineRun&) const = default;
};
std::vector<LineRun> RegisterLineRuns(const std::string& line, bool changed);

// The colours of a program line: the address, the code word from the first tab in the comment
// colour, the instruction from the second tab on.
std::vector<LineRun> ProgramLineRuns(const std::string& line);

// ---- stack pane ----

std::string StackLine(int level, std::optional<uint16_t> address, const std::string& file, int line);
std::string StackStatusText(bool readable, int stackPointer);

// ---- trace pane ----

struct TraceRow {
    std::string pc, code, instruction, dat, path, fileLine;
    int32_t line = -1;  // source line index, from 0
    std::string source;
    bool marked = false;
    int16_t status = -1;  // the record's status byte; -1 when the target records none
};

// The switches of the project's trace fields that the rows use.
enum TraceField { kTracePc = 0, kTraceCode = 1, kTraceInstruction = 2, kTraceDat = 3, kTraceFileLine = 8, kTraceSource = 9 };

class TraceRows {
public:
    // A stop: `records` are the rows made of the records read (oldest first). Wrapped: they are the
    // whole buffer and replace the rows; otherwise the oldest rows go so that at most `capacity`
    // stay, and the new ones are appended.
    void Update(uint16_t counter, bool wrapped, uint32_t capacity, std::vector<TraceRow> records);
    void Reset();
    const std::vector<TraceRow>& Rows() const { return rows_; }
    std::vector<TraceRow>& Rows() { return rows_; }
    // The "No." column of a row.
    std::string Number(size_t row) const;
    // The text of a cell: "No.", PC, CODE, INSTRUCTION, DAT, FILE-LINE, SOURCE.
    static constexpr int kColumns = 7;
    std::string Cell(size_t row, int column) const;
    // The first row from `start` on (backwards with `up`) any cell of which holds the text: with
    // whole word as a word anywhere in it, otherwise at its start; -1 for none.
    int Find(const std::string& text, uint32_t flags, int start, bool up) const;
    uint16_t counter() const { return counter_; }

private:
    std::vector<TraceRow> rows_;
    uint16_t counter_ = 0;
};

// A line of the trace text: the row's parts chosen by the ten switches, in their order (the data
// byte and the status bits only where the target records them); empty when no switch gives a part.
std::string TraceTextLine(const TraceRow& row, const std::array<uint16_t, 10>& on, bool withData);

// The "INSTRUCTION" cell: mnemonic from column 1 and operands from column 21 of a 41-character
// line, trimmed.
std::string TraceInstructionText(const std::string& mnemonic, const std::string& operand);

} // namespace shellapp
