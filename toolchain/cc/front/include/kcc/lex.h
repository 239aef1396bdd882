// The lexer: preprocessed C text into the tokens the parser reads, one call at a time, with the
// dialect's keywords `bit` and `constant`, binary constants and the '@' address token.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kcc/token.h"

namespace kcc {

struct CcSymbol;

// The type of a constant token, before the type module maps it onto its types.
enum class ConstType {
    None,
    Char,
    UnsignedChar,
    Int,
    UnsignedInt,
    Long,
    UnsignedLong,
    Float,
    Double,
    LongDouble,
    CharArray,  // a string constant: array of char of its length, terminating zero included
};

const char* ConstTypeName(ConstType type);

struct LexToken {
    int code = kTokNone;
    // Identifiers: the interned name. Constants: their source text (srcLength bytes).
    const char* text = "";
    const char* src = "";
    size_t srcLength = 0;
    ConstType type = ConstType::None;
    uint32_t intValue = 0;      // integer and character constants (the 32 bits)
    double floatValue = 0;      // floating constants
    const char* stringValue = nullptr;  // string constants: interned bytes and a zero byte
    size_t stringLength = 0;            // ... their count, the terminating zero included
    CcSymbol* symbol = nullptr;  // identifiers: what the identifier table holds, or null
    CcSourcePos pos;
};

// The current token (and its code, the parser's "t").
const LexToken& Token();
int CurrentCode();
// The position messages show: the current token's.
const CcSourcePos& CurrentPosition();
void SetCurrentPosition(const CcSourcePos& pos);

// Reads the next token into Token() and returns its code.
int GetToken();

// Marks the declaration parser sets while it parses a declaration, read by '@'.
struct DeclMarks {
    bool constant = false;    // the declaration is of a `constant` object
    bool local = false;       // the declaration is inside a function
    bool hasAddress = false;  // set by '@' and its constant
    bool globalInitializer = false;  // a file-scope object's initialiser is being read
};
DeclMarks& Marks();

// Forgets the current token and the marks (the start of a compilation).
void ResetLexer();

// While set, a line end is returned as kTokNone and not passed (control lines read their words
// with GetToken).
void SetLineMode(bool on);

} // namespace kcc
