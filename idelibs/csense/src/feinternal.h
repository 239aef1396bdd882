// The C front end's shared state: source positions, interned texts, the scanner's position and
// brace state, the constant token's type and value, the error count, and the report road by which
// the scanner and the parser file keyed diagnostics.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace csense::fe {

struct Coord {
    const char* file = nullptr;  // interned; null until the first line marker
    int column = 0;
    int line = 0;
};

struct SourceSpan {
    Coord start;
    Coord end;
};

struct DeclSpecs;
struct AttrItem;
struct TypeOp;
struct TypeRec;
struct SymbolRec;
struct SemVal;
using AttrList = std::vector<AttrItem>;

// What an expression's value is: a constant (its value folded), an lvalue, a bit-field member,
// the name of a function (its symbol as the value, or none when only implicitly declared).
enum ExprFlag : uint8_t { EX_CONST = 1, EX_LVALUE = 2, EX_BITFIELD = 4, EX_DESIGNATOR = 8 };
// The codes of the call and subscript suffixes.
enum : int { EX_CALL = 11, EX_SUBSCRIPT = 12 };

// A constant's value: integers, enumerations and pointers as 32 bits, floating values as doubles,
// a string's interned text, a function's symbol.
union ExprData {
    int32_t i;
    double d;
    const char* text;
    SymbolRec* fn;
};

// The parser's value: the construct's span and, for declarators, the declared name and type
// operators; for a specifier list, its record; for attributes, their list. It lives in the parse's
// arena; the parser's stack holds handles to it (SemRef).
struct SemVal {
    SourceSpan span;
    union {
        const char* name;  // names, tags and declarators
        DeclSpecs* specs;  // specifiers
        AttrList* attrs;   // attributes: their list, or null
        TypeRec* type;     // struct, union and enum specifiers, type names, expressions: their type
        std::vector<SemVal>* args;  // a call's argument list
    };
    SourceSpan nameSpan;
    int code;
    bool bare;  // a declarator without specifiers in front; a suffix: an array without size
    // A declarator's outermost type constructor ('*', '(' for a function, '[' or 0 for none);
    // for a list of suffixes, the first one written.
    char outer;
    bool pointer;  // a declarator with pointers in front of its name: a function returns one
    uint8_t expr;  // expressions: ExprFlag bits
    TypeOp* ops = nullptr;  // a declarator's type operators; a pointer's, a qualifier list's
    AttrList* declAttrs = nullptr;  // the attributes among a declarator's pointers and qualifiers
    ExprData value;  // a constant expression's value
};

// The parser's stack holds handles to values kept in the parse's arena: a shift, a reduction and
// a push copy a pointer, not the value. Assigning a value makes a new one in the arena; a handle
// copied is the same value. A handle never assigned names a scratch value (as a slot of the
// stack above its top held a stale value before).
struct SemArena {
    SemVal* next = nullptr;  // the next free place of the current block
    SemVal* end = nullptr;
    SemVal* Grow();          // a place in the next block
};
extern SemArena semArena;
extern SemVal semScratch;

class SemRef {
public:
    SemRef() : p_(&semScratch) {}
    SemVal* operator->() const { return p_; }
    SemVal& operator*() const { return *p_; }
    operator SemVal&() const { return *p_; }
    SemRef& operator=(const SemVal& v) {
        SemVal* slot = Place();
        // The value may be one of the arena's own (a copy of another handle's): read before written.
        *slot = v;
        p_ = slot;
        return *this;
    }
    // A new value, empty, made in its place.
    SemVal& Fresh() {
        p_ = Place();
        *p_ = SemVal{};
        return *p_;
    }

private:
    static SemVal* Place() { return semArena.next != semArena.end ? semArena.next++ : semArena.Grow(); }
    SemVal* p_;
};
// Resets the arena between declarations at file scope; `keep` (when not null) keeps its value,
// in a new place.
void KeepOnlySemVal(SemRef* keep);
// Frees the arena (at the end of a parse).
void ReleaseSemVals();

// Interned texts compare by pointer; the pool lives until the front end is reset.
const char* InternString(std::string_view text);
void ClearInternPool();
// The unit being parsed, interned (kept from one call to the next while the unit stays).
const char* InternedCurrentUnit();

// The type of the constant token just read (the basic types the constants can have).
enum class ConstType : uint8_t {
    None, Int, LongInt, UnsignedInt, UnsignedLong, Float, Double, LongDouble, CharArray
};
const char* ConstTypeName(ConstType type);

struct ConstantSym {
    ConstType type = ConstType::None;
    uint32_t value = 0;       // integer constants and character constants (as a signed 32-bit word)
    double real = 0;          // floating constants
    const char* text = nullptr;  // string literals: the interned characters between the quotes
    int length = 0;           // string literals: their count, the terminating zero not counted
};
// The scanner's state is read at every token: the accessors are inline.
extern ConstantSym scanConstant;
inline ConstantSym& Constant() { return scanConstant; }

// The largest value of a basic integer type under the engine's dialect.
uint32_t IntegerMax(ConstType type);

// The constant routines the scanner calls.
void IntegerConstantType(std::string_view suffix, uint32_t value, bool overflow);
void CharOrStringConstant(const SourceSpan& span, std::string_view decoded, bool unterminated);

// One escape sequence; *at is just after the backslash and moves past the sequence.
int DecodeEscape(const char*& at, const char* end, char quote);
// The token text with each escape sequence replaced by its value (a value of 0 left out).
std::string DecodeStringLiteral(std::string_view token);

// Scanner position and state, reset for every parse.
struct ScanState {
    const char* file = nullptr;
    int column = 1;
    int line = 1;
    bool expansion = false;
    SourceSpan expansionSpan;
    int braceDepth = 0;
    int reread = 0;
    SourceSpan tokenSpan;     // of the token just read
    int peekChar = 0;         // the next significant character after the last identifier
    const char* identifier = nullptr;
};
extern ScanState scanState;
inline ScanState& Scan() { return scanState; }

// Errors counted by the scanner and the parser in one parse.
int& ErrorCount();

// Files key's text (from the engine's message file) at the span in the diagnostic table.
void ReportAtSpan(const SourceSpan& span, const char* key, int kind = 0);
// The same with the key's text formatted by the arguments; the text is also the last message.
struct FormatArg;
void ReportFormattedAtSpan(const SourceSpan& span, const char* key, int kind, const std::vector<FormatArg>& args);
// A report stored also in a file whose results belong to another unit (a header two units
// share), which is then marked changed for the editor.
void ReportForcedAtSpan(const SourceSpan& span, const char* key, int kind, const std::vector<FormatArg>& args);
// Without arguments (a default argument would need FormatArg complete here).
void ReportForcedAtSpan(const SourceSpan& span, const char* key, int kind);

// Binds the input for a parse and resets the scanner's buffer; the scanner's next token and the
// text of the token just read.
void RestartScanner(std::FILE* input);
int ScanToken();
std::string_view TokenText();
// The next significant character after the token just read, and where it stands.
int PeekNextChar(Coord* at = nullptr);

// Reads the rest of a "#line" directive (the text after "#line", up to the end of the line).
void ReadLineMarker(std::string_view rest);

int CurrentDialect();
// The dialect a parse reads once at its start (-1: ask the engine each time).
void SetParseDialect(int dialect);

// Whether the name is a typedef visible from the current scope of the unit being parsed.
bool IsVisibleTypedef(const char* name);
// Runs the parser over the scanner's input: 0 accepted, 1 abandoned, 2 the stack limit.
int DriveParser();
// Whether an identifier that names a visible typedef is the name being declared.
bool IdentifierIsDeclarator();
// The parser's scope: 0 file scope, 1 parameters, above: blocks of a body.
int ParserScopeLevel();
// The code of the token handed to the parser before the one being scanned.
int PreviousTokenCode();
// The pending syntax error's position, handed out once.
bool TakeErrorSpan(SourceSpan& span);

// Statement checks: loops, switches and their labels, goto labels, and a function body's end.
int& LoopDepth();
void ResetStatementState();
void BeginSwitch();
// A switch on the expression's value: an integer.
void CheckSwitchExpression(const SemVal& value);
void EndSwitch();
void CheckCaseLabel(const SourceSpan& span, const SemVal* value);
void CheckDefaultLabel(const SourceSpan& span);
void EnterLoop();
void LeaveLoop();
void CheckBreak(const SourceSpan& span);
void CheckContinue(const SourceSpan& span);
void DefineLabel(const SemVal& label);
void UseLabel(const SemVal& label);
void BeginFunctionBody(const SemVal& declarator, bool returnsVoid);
// A return statement with its span and its value (null, or with its span unset, for a plain
// return).
void CheckReturn(const SourceSpan& statement, const SemVal* value);
void EndFunctionBody();
// The end of a declaration cut short: the last declarator is followed by the current token.
void CheckDeclarationEnd(const SemVal& declarator, int token);
// The end of the input: a function body still open; a static function called and never defined.
void CheckEndOfUnit();

} // namespace csense::fe
