// CDasm: turns a program image into assembly lines for one chip. The instruction forms come from
// the chip's format file (<chip>.fmt); operands are named from the chip's registers and bits and
// the debug information's variables and code labels; long runs of NOP collapse into an "org"
// line; every call and jump target gets a label; each instruction line carries the source line
// that the debug information records for its address.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace chipinfo {
class CChipInfo;
}
namespace debugger {
class CDebugInfo;
struct DBGINFO_LINE;
struct DBGINFO_SYM;
} // namespace debugger

namespace disview {

// One instruction form of the table.
struct CODEINFO {
    uint16_t code = 0;
    uint16_t mask = 0;
    std::string format;  // holds at most one conversion, "%XH" or "%s"
    int32_t type = 0;    // operand kind, 0..6
    size_t conversion = std::string::npos;  // where the conversion stands in format
};

// The table every document of the process shares, read again from the chip's format file at each
// disassembly run.
std::vector<CODEINFO>& InstructionTable();

// Reads "<chip>.fmt" from the current folder or a QXCFG folder into the table; false (the table
// as it was) when the file cannot be found or opened.
bool LoadFormatFile(std::string_view chipName);
// The table from the text of a format file.
void ReadFormatText(std::string_view text, std::vector<CODEINFO>& table);

struct SourceLine {
    std::string text;  // without its line end
    int32_t shown = 0;  // how often the listing has shown the line
    int32_t index = 0;  // counted from 0
    int32_t reserved1 = -1;
    int32_t reserved2 = 0;
};

struct SourceCodes {
    std::string path;
    std::vector<std::unique_ptr<SourceLine>> lines;
};

// A text file as source lines; null when it cannot be opened.
std::unique_ptr<SourceCodes> ReadSourceFile(const std::string& path);

struct AsmLine {
    std::string text;
    uint16_t word = 0;  // the instruction's first word; 0 for lines made up here
    int32_t address = -1;
    const CODEINFO* entry = nullptr;
    const debugger::DBGINFO_LINE* debugLine = nullptr;
    SourceCodes* sourceFile = nullptr;
    const std::string* sourceText = nullptr;  // null for an empty source line
    const std::string* sourcePath = nullptr;
    SourceLine* sourceLine = nullptr;
    int32_t excluded = 0;
};

struct LocalInfo {
    const debugger::DBGINFO_SYM* symbol = nullptr;
    int32_t address = 0;
    int32_t size = 1;
    const std::string* comment = nullptr;
};

using LineList = std::list<AsmLine>;
using LinePos = LineList::iterator;

struct LabelInfo {
    const debugger::DBGINFO_SYM* symbol = nullptr;  // null for a label made up here
    LinePos line;
};

class CDasm {
public:
    CDasm(const chipinfo::CChipInfo* chip = nullptr, debugger::CDebugInfo* debug = nullptr) : chip_(chip), debug_(debug) {}
    // The host's objects that the next run reads; not owned.
    void SetInfo(const chipinfo::CChipInfo* chip, debugger::CDebugInfo* debug) {
        chip_ = chip;
        debug_ = debug;
    }

    // Builds the line list of an image of `count` words; 0 when words is null (after clearing).
    int Disassemble(const uint16_t* words, int32_t count);
    void Clear();

    // One word; the entry that decoded it, or null.
    std::string DecodeWord(uint16_t word, const CODEINFO** entry) const;
    // Two words of a long instruction.
    std::string DecodeDoubleWord(uint16_t first, uint16_t second, const CODEINFO** entry) const;
    std::string GetMemoryOperandText(uint32_t address) const;
    std::string GetBitOperandText(uint32_t address, uint32_t bit) const;

    const LineList& Lines() const { return lines_; }
    const std::map<int32_t, LocalInfo>& Variables() const { return variables_; }
    const std::vector<std::unique_ptr<SourceCodes>>& SourceFiles() const { return sourceFiles_; }
    const std::unordered_map<int32_t, LabelInfo>& Labels() const { return labels_; }
    const std::unordered_map<int32_t, LinePos>& LineMap() const { return lineMap_; }

private:
    std::string RegisterName(uint32_t address) const;
    bool Indexable(uint32_t typeCode) const;
    void CollectDataSymbols();
    void CollectCodeSymbols();
    void LabelPass();
    void AttachSources();
    void AddLine(AsmLine line);

    const chipinfo::CChipInfo* chip_;
    debugger::CDebugInfo* debug_;
    std::map<int32_t, LocalInfo> variables_;  // by data address, in ascending order
    std::vector<std::unique_ptr<SourceCodes>> sourceFiles_;
    std::unordered_map<int32_t, LabelInfo> labels_;
    std::unordered_map<int32_t, LinePos> lineMap_;
    LineList lines_;
    std::string chipName_;
    int32_t count_ = 0;
    const uint16_t* words_ = nullptr;
    AsmLine nop_;
};

// Whether the first word of an instruction says that a second word belongs to it.
inline bool IsDoubleWordStart(uint16_t word) {
    return (word & 0x8000) && (word & 0x3800) != 0x2000 && (word & 0x3800) != 0x2800;
}

} // namespace disview
