/*
 * Turns raw target data into the text and colour runs that the debug panes show, without touching
 * a widget. A ProgramListing gets its range through SetRange, then Fill decodes the lines that are
 * still empty, so SetRange has to come first and Reset forces a full decode. TraceRows keeps the
 * trace records received so far together with the target's counter, from which the row numbers are
 * computed. The line builders depend only on their arguments, and the run functions split the
 * finished text again at its brackets, equals sign or tabs.
 */
#include "debuggerfeature/debugpanes.h"

#include <cctype>
#include <cstdlib>

#include "chipinfo/chipinfo.h"
#include "disview/instrdecode.h"
#include "editor/findtext.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace shellapp {

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

const chipinfo::ChipRegister* RegisterAt(const chipinfo::CChipInfo& chip, uint32_t address) {
    for (const chipinfo::ChipRegister& r : chip.m_listRegisters)
        if (r.address == address) return &r;
    return nullptr;
}

// One piece of an operand: "[0aH]" or "[0aH].2" becomes the register's (or bit's) name.
std::string NamePiece(const std::string& piece, const chipinfo::CChipInfo& chip) {
    // The number is read as hex and ends at the H, so "[0aH].2" gives address 10 and bit 2. A
    // piece without a leading bracket, without digits or without a register at that address comes
    // back unchanged; a bit without a name becomes the register's name, a dot and the number.
    if (piece.empty() || piece[0] != '[') return piece;
    char* end = nullptr;
    unsigned long address = std::strtoul(piece.c_str() + 1, &end, 16);
    if (end == piece.c_str() + 1) return piece;
    const chipinfo::ChipRegister* reg = RegisterAt(chip, static_cast<uint32_t>(address));
    if (!reg) return piece;
    size_t dot = piece.find('.');
    if (dot == std::string::npos) return reg->name;
    const std::string after = piece.substr(dot + 1);
    char* bitEnd = nullptr;
    long bit = std::strtol(after.c_str(), &bitEnd, 10);
    if (bitEnd != after.c_str() && bit >= 0 && bit < 8 && reg->bits[size_t(bit)] && !reg->bits[size_t(bit)]->empty())
        return *reg->bits[size_t(bit)];
    return reg->name + "." + after;
}

} // namespace

std::string NameOperands(const std::string& operand, const chipinfo::CChipInfo& chip) {
    std::string out;
    size_t start = 0;
    while (true) {
        size_t comma = operand.find(',', start);
        // Pieces are cut at commas and joined with the same commas, so "A,[0aH]" keeps its shape
        // and an empty operand gives an empty result.
        out += NamePiece(operand.substr(start, comma == std::string::npos ? std::string::npos : comma - start), chip);
        if (comma == std::string::npos) break;
        out += ',';
        start = comma + 1;
    }
    return out;
}

void DisassembleWords(int wordWidth, uint16_t first, uint16_t second, std::string& mnemonic, std::string& operand) {
    disview::DecodeInstructionAt(wordWidth, first, second, mnemonic, operand);
}

// ---- program pane ----

void ProgramListing::Reset() {
    lines_.clear();
    first_ = last_ = 0;
}

bool ProgramListing::SetRange(uint32_t first, uint32_t last) {
    if (last < first) last = first;
    // The same range keeps its decoded lines, which makes a repeated refresh cheap. The empty test
    // matters after Reset: the range is then 0 to 0, and a request for exactly that would
    // otherwise leave no lines.
    if (first == first_ && last == last_ && !lines_.empty()) return false;
    lines_.assign(size_t(last - first + 1), std::string());
    first_ = first;
    last_ = last;
    return true;
}

int ProgramListing::LineOf(uint32_t address) const {
    if (address < first_ || address > last_ || lines_.empty()) return -1;
    return static_cast<int>(address - first_);
}

void ProgramListing::Fill(const WordReader& word, const ProtectedTest& isProtected, const chipinfo::CChipInfo& chip,
                          int wordWidth) {
    for (uint32_t address = first_; address <= last_ && address - first_ < lines_.size(); ++address) {
        std::string& line = lines_[address - first_];
        // A filled line is not read again, so changed program words show only after Reset or a new
        // range. fillCount lets the caller see whether a pass wrote anything.
        if (!line.empty()) continue;
        ++fillCount;
        if (isProtected(address)) {
            line = plat::StrPrintf("%04X\t----", unsigned(address));
            continue;
        }
        const uint16_t w = word(address);
        const uint16_t next = address < last_ ? word(address + 1) : 0;
        std::string mnemonic, operand;
        int words = disview::DecodeInstructionAt(wordWidth, w, next, mnemonic, operand);
        // At the end of the range there is no line for a second word, so the instruction is held
        // to one.
        if (address == last_) words = 1;
        operand = NameOperands(operand, chip);
        line = plat::StrPrintf("%04X\t%04X\t%-6s %-6s", unsigned(address), unsigned(w), mnemonic.c_str(), operand.c_str());
        if (words == 2) {
            // The second word gets a line with address and code but no mnemonic; the extra step
            // keeps the loop from decoding it as an instruction.
            ++address;
            lines_[address - first_] = plat::StrPrintf("%04X\t%04X", unsigned(address), unsigned(next));
        }
    }
}

// ---- registers pane ----

std::string RegisterLine(const chipinfo::ChipRegister& reg, int width, int mode, std::optional<uint8_t> value,
                         bool readable) {
    const char* name = reg.name.c_str();
    // Two different gaps: an unreadable target replaces even the address, while a missing value
    // keeps the address and shows @@ in the value's place.
    if (!readable) return plat::StrPrintf("%-*s:[@@H] = Error", width, name);
    if (!value) return plat::StrPrintf("%-*s:[%02XH] = @@H", width, name, unsigned(reg.address));
    std::string bits;
    // Names of set bits run from bit 7 down and unnamed ones are skipped: 81H lists the name of
    // bit 7, then that of bit 0.
    for (int b = 7; b >= 0; --b)
        if ((*value >> b) & 1) {
            const auto& n = reg.bits[size_t(b)];
            if (n && !n->empty()) bits += " " + *n;
        }
    switch (mode) {
    case kRegDecimal:
        return plat::StrPrintf("%-*s:[%02XH] = %d %s", width, name, unsigned(reg.address), int(*value), bits.c_str());
    case kRegBinary: {
        std::string binary;
        for (int b = 7; b >= 0; --b) binary += ((*value >> b) & 1) ? '1' : '0';
        return plat::StrPrintf("%-*s:[%02XH] = %sB %s", width, name, unsigned(reg.address), binary.c_str(), bits.c_str());
    }
    default:
        return plat::StrPrintf("%-*s:[%02XH] = %02XH %s", width, name, unsigned(reg.address), unsigned(*value), bits.c_str());
    }
}

// The runs follow each other without gaps. For a changed "A:[03H] = 18H" they are text 0-1,
// comment 2-6, text 7-8 and changed from 9 on; unchanged, the part after the bracket is one text
// run.
std::vector<LineRun> RegisterLineRuns(const std::string& line, bool changed) {
    std::vector<LineRun> runs;
    auto add = [&runs](size_t from, size_t to, LineRun::Kind kind) {
        if (to <= from) return;
        if (!runs.empty() && runs.back().kind == kind) runs.back().length += int(to - from);
        else runs.push_back({int(from), int(to - from), kind});
    };
    const size_t open = line.find('[');
    const size_t close = open == std::string::npos ? std::string::npos : line.find(']', open);
    const size_t equals = line.find('=', close == std::string::npos ? 0 : close);
    size_t at = 0;
    if (close != std::string::npos) {
        add(0, open, LineRun::kText);
        add(open, close + 1, LineRun::kComment);
        at = close + 1;
    }
    if (changed && equals != std::string::npos) {
        add(at, equals + 1, LineRun::kText);
        add(equals + 1, line.size(), LineRun::kChanged);
    } else {
        add(at, line.size(), LineRun::kText);
    }
    return runs;
}

std::vector<LineRun> ProgramLineRuns(const std::string& line) {
    std::vector<LineRun> runs;
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
    const int size = int(line.size());
    // A missing tab counts as the end of the line, which leaves the later runs empty and not
    // added. An address and a code of four digits each give a=4 and b=9.
    const int a = first == std::string::npos ? size : int(first);
    const int b = second == std::string::npos ? size : int(second);
    if (a > 0) runs.push_back({0, a, LineRun::kText});
    if (b > a) runs.push_back({a, b - a, LineRun::kComment});
    if (size > b) runs.push_back({b, size - b, LineRun::kText});
    return runs;
}

// ---- stack pane ----

std::string StackLine(int level, std::optional<uint16_t> address, const std::string& file, int line) {
    // The level is printed in hex. The line is printed as given, so the caller passes it counted
    // from 1, or a negative number for no source.
    if (!address) return plat::StrPrintf("%02x: @@@@", unsigned(level));
    if (line < 0) return plat::StrPrintf("%02x: %04X", unsigned(level), unsigned(*address));
    return plat::StrPrintf("%02x: %04X %s(%d)", unsigned(level), unsigned(*address), file.c_str(), line);
}

std::string StackStatusText(bool readable, int stackPointer) {
    if (!readable) return "ICE STKPTR = @@";
    if (stackPointer == 0) return "ICE STKPTR = 00            Stack Status: E/F";
    return plat::StrPrintf("ICE STKPTR = %02d", stackPointer);
}

// ---- trace pane ----

void TraceRows::Reset() {
    rows_.clear();
    counter_ = 0;
}

void TraceRows::Update(uint16_t counter, bool wrapped, uint32_t capacity, std::vector<TraceRow> records) {
    counter_ = counter;
    // A wrapped recording replaces the rows; otherwise the oldest rows make room for the new ones:
    // 2000 rows plus 100 records at a capacity of 2048 drop 52.
    if (wrapped) {
        rows_ = std::move(records);
        return;
    }
    const size_t total = rows_.size() + records.size();
    if (total >= capacity) {
        size_t drop = std::min(rows_.size(), total - capacity);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    for (TraceRow& r : records) rows_.push_back(std::move(r));
}

std::string TraceRows::Number(size_t row) const {
    // The last row gets counter - 1: with a counter of 3 and five rows, row 0 shows -0002: and row
    // 4 shows +0002:.
    return plat::StrPrintf("%+05d:", int(counter_) + int(row) - int(rows_.size()));
}

std::string TraceRows::Cell(size_t row, int column) const {
    const TraceRow& r = rows_.at(row);
    switch (column) {
    case 0: return Number(row);
    case 1: return r.pc;
    case 2: return r.code;
    case 3: return r.instruction;
    case 4: return r.dat;
    case 5: return r.fileLine;
    default: return r.source;
    }
}

int TraceRows::Find(const std::string& text, uint32_t flags, int start, bool up) const {
    const bool matchCase = flags & editor::kFindMatchCase, wholeWord = flags & editor::kFindWholeWord;
    auto fold = [matchCase](const std::string& s) {
        std::u16string u = plat::Utf8ToUtf16(s);
        // Only ASCII letters are folded; other characters have to match exactly.
        if (!matchCase)
            for (char16_t& c : u)
                if (c < 0x80) c = static_cast<char16_t>(std::tolower(c));
        return u;
    };
    const std::u16string wanted = fold(text);
    if (wanted.empty()) return -1;
    const int count = static_cast<int>(rows_.size());
    // A start outside the rows ends the search at once with -1, so callers may pass the row before
    // the first or after the last.
    for (int row = start; row >= 0 && row < count; row += up ? -1 : 1) {
        for (int column = 0; column < kColumns; ++column) {
            const std::u16string cell = fold(Cell(size_t(row), column));
            // Without the whole word option the cell has to begin with the text: "OV" does not
            // find "MOV".
            const bool hit = wholeWord ? editor::FindTextOccurrences(cell, wanted, true, false) >= 0
                                       : cell.compare(0, wanted.size(), wanted) == 0;
            if (hit) return row;
        }
    }
    return -1;
}

std::string TraceTextLine(const TraceRow& row, const std::array<uint16_t, 10>& on, bool withData) {
    std::string line;
    if (on[kTracePc]) line += row.pc;
    if (on[kTraceCode]) line += " " + row.code;
    if (on[kTraceInstruction]) {
        // Back to the 41 columns of the cell's layout: mnemonic from column 1, operands from 21.
        std::string text = " " + row.instruction;
        if (text.size() < 41) text.resize(41, ' ');
        line += text;
    }
    if (withData) {
        if (on[kTraceDat]) line += " " + row.dat;
        // The index into on is also the bit number in status, so a status of 50H prints 1 for
        // fields 4 and 6. A negative status prints 0.
        for (int bit = 4; bit <= 7; ++bit)
            if (on[size_t(bit)]) line += plat::StrPrintf(" %d", row.status >= 0 ? (row.status >> bit) & 1 : 0);
    }
    if (on[kTraceFileLine] && !row.fileLine.empty()) {
        std::string text = " " + row.fileLine;
        // Cut or padded to exactly 30 characters, unlike the instruction above, which is only
        // padded and so stays whole.
        text.resize(30, ' ');
        line += text;
    }
    if (on[kTraceSource]) line += " " + row.source;
    return line;
}

std::string TraceInstructionText(const std::string& mnemonic, const std::string& operand) {
    std::string line(41, ' ');
    line.replace(1, std::min<size_t>(mnemonic.size(), 40), mnemonic.substr(0, 40));
    // An operand of up to 20 characters fits in columns 21 to 40; a longer one is appended after
    // column 20 so that none of it is lost. Trim then drops the leading blank: "MOV" and "A" give
    // MOV, 17 spaces and A.
    if (operand.size() <= 20) line.replace(21, operand.size(), operand);
    else line = line.substr(0, 21) + operand;
    return Trim(line);
}

} // namespace shellapp
