// Token codes, token kinds and source positions of the C front end: shared by the lexer, the
// parser and the message formatter.
#pragma once

#include <cstdint>

namespace kcc {

// The position of a token: the interned file name ("" before the first line marker), the offset
// of the token from the start of its line, and its line.
struct CcSourcePos {
    const char* file = "";
    uint32_t column = 0;
    uint32_t line = 0;
};

// Token codes. Codes 8, 12 and 13 are the type codes pointer, function and array (no token).
enum Tok : int {
    kTokNone = 0,  // a line end inside a control line (never returned to the parser)
    kTokFloat = 1,
    kTokDouble = 2,
    kTokChar = 3,
    kTokShort = 4,
    kTokInt = 5,
    kTokBit = 6,
    kTokUnsigned = 7,
    kTokPointer = 8,
    kTokVoid = 9,
    kTokStruct = 10,
    kTokUnion = 11,
    kTokFunction = 12,
    kTokArray = 13,
    kTokEnum = 14,
    kTokLong = 15,
    kTokConst = 16,
    kTokVolatile = 17,
    kTokConstant = 18,
    kTokId = 32,
    kTokNot = 33,        // !
    kTokFCon = 34,       // floating constant
    kTokICon = 35,       // integer constant (also character constants)
    kTokSCon = 36,       // string constant
    kTokMod = 37,        // %
    kTokAnd = 38,        // &
    kTokIncr = 39,       // ++
    kTokLParen = 40,
    kTokRParen = 41,
    kTokStar = 42,
    kTokPlus = 43,
    kTokComma = 44,
    kTokMinus = 45,
    kTokDot = 46,
    kTokSlash = 47,
    kTokDecr = 48,       // --
    kTokDeref = 49,      // ->
    kTokAndAnd = 50,
    kTokOrOr = 51,
    kTokLeq = 52,
    kTokEql = 53,
    kTokNeq = 54,
    kTokGeq = 55,
    kTokRShift = 56,
    kTokLShift = 57,
    kTokColon = 58,
    kTokSemi = 59,
    kTokLt = 60,
    kTokAssign = 61,
    kTokGt = 62,
    kTokQuestion = 63,
    kTokEllipsis = 64,
    kTokSizeof = 65,
    kTokAuto = 67,
    kTokBreak = 68,
    kTokCase = 69,
    kTokContinue = 70,
    kTokDefault = 71,
    kTokDo = 72,
    kTokElse = 73,
    kTokExtern = 74,
    kTokFor = 75,
    kTokGoto = 76,
    kTokIf = 77,
    kTokRegister = 78,
    kTokReturn = 79,
    kTokSigned = 80,
    kTokStatic = 81,
    kTokSwitch = 82,
    kTokTypedef = 83,
    kTokWhile = 84,
    kTokTypecode = 85,   // __typecode
    kTokFirstarg = 86,   // __firstarg
    kTokLBracket = 91,
    kTokRBracket = 93,
    kTokXor = 94,
    kTokLBrace = 123,
    kTokOr = 124,
    kTokRBrace = 125,
    kTokTilde = 126,
    kTokEoi = 127,
    kTokAt = 128,        // '@' with its address constant
};

// The printed name of a code (for %k), looked up by the code's low 7 bits; "" for a code
// that no token uses.
const char* TokenName(int code);

// The kind of a code, for the stop sets of the parser's error recovery: 3 type specifiers and
// qualifiers, 32 expression starters, 77 statement starters, 81 storage classes, otherwise the
// code itself; 0 for codes that are no token.
int TokenKind(int code);

} // namespace kcc
