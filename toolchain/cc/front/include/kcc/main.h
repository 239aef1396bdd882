// Compiler main: the front end's phase. Opens the three streams, sets up the lexer and the
// predefined data-memory names, starts the back end, parses the program and returns the error
// count to the driver.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kcc {

struct CcSymbol;

// One predefined data-memory name.
struct RamName {
    const char* name = nullptr;     // interned, e.g. "_0a_3", "_0125"
    const char* asmName = nullptr;  // interned, e.g. "[0AH].3", "[125H]"
    bool isBit = false;             // bit; otherwise unsigned char
    int32_t bank = 0;
    int32_t placement = 0;          // 3 fixed address (bits), 6 predefined RAM location (bytes)
};

// The names in install order: for each address the bit names (both spellings), then for each
// address and bank the byte names (4096 bit and 16384 byte names, a spelling that reads the same
// both ways given twice). A place is a position in that order.
inline constexpr int32_t kRamBitNames = 4096;
inline constexpr int32_t kRamNameCount = kRamBitNames + 16384;
inline constexpr size_t kRamTextSize = 16;
// The name (or the assembly name) of a place, as text.
void RamNameText(int32_t place, bool asmName, char out[kRamTextSize]);
// The name at a place, its texts interned.
RamName RamNameAt(int32_t place);
// The places of the names spelled exactly so, or with exactly that assembly name, in install
// order; returns how many (0 to 2).
int RamNamePlaces(const char* name, int32_t places[2]);
int RamAsmNamePlaces(const char* asmName, int32_t places[2]);
void ForEachRamName(void (*f)(const RamName&, void*), void* context);

// Whether the front end writes debug lines (set from /Z).
bool DebugOutput();
// Sets it outside a run (tests that parse without compiler main).
void SetDebugOutput(bool on);

// Runs the phase; the error count starts at startErrors (the preprocessor's count): the basic
// types, the predefined data-memory names, the bound target's program begin, the external
// declarations to the end of the input, their finish and the target's program end.
int32_t CompilerMain(int32_t startErrors);
// Builds the basic types afresh (a run that ended early left its tables behind) and opens the
// three streams; any stream that fails is written to the error stream and ends the run.
void OpenCompilerStreams();
// Closes them: the assembly text is put in place on a normal close and dropped on an abort.
// False when a normal close could not put it in place (said on the error stream).
bool CloseCompilerStreams(bool aborted);
// The assembly text with every selection of a program bank through [04H] (before a call or a
// jump: "MOV A,BANK name" of a called or jumped-to name, then "MOV [04H],A"; "CLR [04H]" before a
// call) made through register `reg`, for a chip whose JMP and CALL take their bank from there.
std::string SelectProgramBanksThrough(std::string_view text, int32_t reg);
// The assembly text with the program bank kept in [04H] through every function placed above
// program bank 0 (by a "#pragma rombank" line of the text), for a chip whose JMP and CALL take
// their bank from bits 5 to 7 of [04H] beside its data bank: each jump finds the function's own
// bank there, each call of a run-time routine bank 0, and each return bank 0 again.
std::string KeepProgramBanksInBankPointer(std::string_view text);
// The words of one program bank.
inline constexpr int32_t kProgramBankWords = 8192;
// The direct operand of the data-memory register at `address` ("[0BH]").
std::string RegisterOperand(int32_t address);

inline constexpr size_t kRomTableBufferSize = 16384;

} // namespace kcc
