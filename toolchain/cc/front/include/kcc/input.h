// Source input of the front end and the control lines that survive preprocessing: line markers,
// the dialect's pragmas and inline-assembly blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kcc/token.h"

namespace kcc {

// The preprocessed text, read whole, followed by a line end as a sentinel, so a scan for a line
// end always stops.
struct InputState {
    std::string data;
    size_t end = 0;        // where the text ends (the sentinel's index)
    size_t cp = 0;         // read position
    size_t lineStart = 0;  // start of the current line
    uint32_t line = 0;     // current line number
    const char* file = ""; // interned current file name
};
InputState& Input();

// Reads the whole input stream (a read error is error 2202 and ends the process with exit code
// 1) and reads the first line, handling the control lines at the top of the file.
void InitInput(FILE* in);
// Starts the line at the read position: counts it, skips leading blanks and tabs, and hands a
// line beginning with '#' to ControlLine, going on with the next line.
void NextLine();
// The next character that is not blank and not a line end, reading further lines; '\n' at the
// end of the input.
int SkipSpaceAcrossLines();

// One entry of the vector or the function address table.
struct PlacedFunction {
    const char* name = nullptr;     // interned
    const char* asmName = nullptr;  // "_" and the name
    uint32_t address = 0;
    CcSourcePos pos;
    int placement = 0;  // 2 vector, 4 fixed ROM address
};

inline constexpr int kRomBankLists = 8;
inline constexpr size_t kRedirectNameMax = 259;

struct PragmaState {
    bool ramBank0 = false;
    bool romBank0 = false;
    bool noVectorNest = false;
    std::vector<PlacedFunction> vectors;
    uint32_t usedVectorSlots = 0;  // bit n: the vector at 4n taken (kcc2: 4 to 0x1C, version 1: 4 to 76)
    std::vector<PlacedFunction> functions;
    std::array<std::vector<const char*>, kRomBankLists> romBanks;
    std::vector<const char*> noLocal;
    std::string redirect;            // the error-stream redirection name
    const char* firstFile = nullptr; // the name of the first line marker (interned)
    std::string firstFileName;       // ... and a copy that outlives the permanent arena
    bool asmPending = false;         // a "#asm" block waits for its ';'
    bool asmSemicolonGiven = false;  // ... and the lexer has returned that ';'
    bool inFunction = false;         // set by the declaration module while a function is compiled
};
PragmaState& Pragmas();

// Called by the lexer with the read position at the '#' of a line; leaves it at the line end.
void ControlLine();
void HandlePragma();
// The lexer met the ';' of a pending block: hands the block to the statement module.
void ResumeControlLine();
// The next line of the pending block with its line end (interned); null at "#endasm"; "" at the
// end of the input. After a line the line counter names the line after it.
const char* ReadAsmLine();
inline constexpr size_t kAsmLineMax = 511;

// Clears the input and the pragma settings (the start of a compilation).
void ResetInput();

} // namespace kcc
