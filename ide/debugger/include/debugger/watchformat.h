// What every value display of the debugger shares: the number formats of a Value cell, the split
// of a watch text into name, element index and format suffix, the lookup of a variable at the
// stopped position, and the reads of target data (RAM and the constant data in program memory).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "debugger/debuginfo.h"
#include "debugger/memimage.h"

namespace debugger {

// What the watch panes and the evaluator read of the stopped target and the open project.
struct WatchContext {
    CDebugInfo* info = nullptr;
    TargetMemory* memory = nullptr;  // the main frame's RAM image and ROM cache
    // The stopped position (the main frame's source path and program counter).
    std::string pcSourcePath;
    uint16_t stoppedPc = 0;
    // The project: its tool-chain kind (0 and 1 version 1, 2 enhanced, 3 GCC-based) and its
    // display of values (0 decimal, 1 hexadecimal, 2 binary).
    int crossToolVendor = 0;
    int displayHexValue = 0;
    // The chip: a banked RAM cell (bank, offset) that exists, an address that names a register,
    // the program memory range (both ends included).
    std::function<bool(uint16_t bank, uint8_t offset)> isRamCell;
    std::function<bool(uint16_t address)> isRegister;
    uint32_t romFirst = 0, romLast = 0;
    // Serves the data-RAM reads in place of the memory images when set (the RAM monitor while it
    // collects or runs).
    std::function<bool(uint16_t address, int count, uint8_t* buffer)> readRam;
    // The RAM monitor's check of a RAM range, which also adds it to its set; every range passes
    // without one.
    std::function<bool(int size, uint16_t address)> isMappedRamRange;
};

enum DisplayFormat : int {
    WF_INVALID = -1,
    WF_AUTO = 0,
    WF_BIT = 1,
    WF_CHAR = 2,
    WF_INT = 3,
    WF_UINT = 4,
    WF_SHORT = 5,
    WF_USHORT = 6,
    WF_OCT = 7,
    WF_HEX = 8,
    WF_LONG = 9,
    WF_ULONG = 10,
    WF_LONG_OCT = 11,
    WF_LONG_HEX = 12,
    WF_FLOAT = 13,
    WF_DOUBLE = 14,
    WF_EXP = 15,
    WF_NONE = 16,
    WF_UCHAR = 258,
    WF_BINARY = 264,
};

enum WatchTextKind : int {
    WTK_NAME = 0,
    WTK_DEREF = 1,
    WTK_ADDRESS_OF = 2,
    WTK_ELEMENT = 3,
    WTK_STRUCT_ELEMENT = 4,
};

// The text of a value that cannot be shown in the format asked.
inline constexpr const char* kBadFormatText = "Error: bad format string";

DisplayFormat DefaultDisplayFormat(int typeId);
// The explicit format unless it is WF_AUTO; else hexadecimal for `preferHex` (register names);
// else by the project's display of values.
DisplayFormat ChooseDisplayFormat(DisplayFormat explicitFormat, int typeId, bool preferHex, int displayHexValue);
// The text of a value's little-endian bytes (bytes past the end of `bytes` count as zero);
// `crossToolVendor` is the project's tool-chain kind, which decides whether characters are shown.
std::string FormatValueBytes(DisplayFormat format, std::span<const uint8_t> bytes, int size, int typeId,
                             int crossToolVendor);
// The format a suffix names ("x" in "count,x").
DisplayFormat FormatOfSuffix(std::string_view suffix);
// Without a comma: WF_AUTO, the text unchanged. Otherwise the text becomes what stands before the
// first comma and the rest names the format.
DisplayFormat SplitFormatSuffix(std::string& text);
bool SplitTrailingIndex(std::string_view text, std::string& name, int& index);
WatchTextKind ClassifyWatchText(const WatchContext& context, std::string_view text, std::string& name, int& index);

// The variable a name means at a position: first in the source file at the program position,
// then at file level in every other source file in the debug information's order. `storage`
// is 0 for data RAM and nonzero for program memory.
bool FindVariableSymbol(const WatchContext& context, std::string_view sourcePath, std::string_view name,
                        uint16_t position, uint16_t& address, int& typeId, int& storage, int* bit = nullptr);

bool IsValidRamAddress(const WatchContext& context, uint16_t address);
bool IsValidRomAddress(const WatchContext& context, uint16_t address);
// `count` bytes of constant data at a program address (or a packed byte address with the bank map).
bool ReadRomConstantBytes(const WatchContext& context, uint8_t* buffer, uint16_t address, int count);
// `count` bytes of data RAM through the memory images (or the RAM monitor's reader).
bool ReadVariableBytes(const WatchContext& context, uint8_t* buffer, uint16_t address, int count);

int PointerTypeId(int basicId);
int PointeeTypeId(int id);

} // namespace debugger
