/*
 * Holds the services the front end shares: interned strings, the arena of parser values, the
 * dialect in force, the conversion of literals to constants, and the reporting of diagnostics.
 * Literals leave their result in the global scanConstant, and line markers change the global
 * scanState, so the caller must read them before the next token overwrites them. Malformed escapes
 * and markers merely raise the error count, while other problems go to the engine as diagnostics
 * with a file, a line and a column range.
 */
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "csense/engine.h"
#include "feinternal.h"
#include "fespecs.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace csense::fe {

namespace {

// is_transparent lets find take a string_view without building a std::string. This relies on the
// standard's guarantee that equal text hashes alike in both types.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

using Pool = std::unordered_set<std::string, ViewHash, std::equal_to<>>;
Pool& ThePool() {
    static Pool pool;
    return pool;
}
int gErrorCount = 0;

} // namespace

// Equal text gives the same pointer, so names can be compared by address. The set's nodes do not
// move when it grows, so a pointer holds until ClearInternPool.
const char* InternString(std::string_view text) {
    Pool& pool = ThePool();
    auto it = pool.find(text);
    if (it == pool.end()) it = pool.emplace(text).first;
    return it->c_str();
}

namespace {
std::string gUnitKey;
const char* gUnitInterned = nullptr;  // the pool's copy of gUnitKey
} // namespace

// Looks in the pool only when the unit's text has changed since the last call; otherwise the
// cached pointer is returned.
const char* InternedCurrentUnit() {
    const std::string& unit = CurrentUnit();
    if (!gUnitInterned || unit != gUnitKey) {
        gUnitKey = unit;
        gUnitInterned = InternString(unit);
    }
    return gUnitInterned;
}

// Ends the life of every pointer InternString has given out. The cached unit pointer is reset as
// well, since the unit's text may be unchanged and the comparison alone would keep the stale
// pointer.
void ClearInternPool() {
    ThePool().clear();
    gUnitInterned = nullptr;
}

// The parser's values: blocks that stay in place while the arena grows, reused from the start
// after each declaration at file scope.
namespace {
constexpr size_t kSemBlock = 4096;
std::vector<std::unique_ptr<SemVal[]>> gSemBlocks;
size_t gSemBlock = 0;  // the block `next` points into
} // namespace

SemArena semArena;
SemVal semScratch{};

// A null next marks a new or rewound arena, which starts at block 0; otherwise the next block is
// taken, and allocated only if there is none from earlier use. Reused blocks keep their old
// contents. The first slot is returned and next is left at the second.
SemVal* SemArena::Grow() {
    if (next) ++gSemBlock;
    if (gSemBlock == gSemBlocks.size()) gSemBlocks.push_back(std::make_unique<SemVal[]>(kSemBlock));
    next = gSemBlocks[gSemBlock].get();
    end = next + kSemBlock;
    return next++;
}

// The value is copied out before the rewind, because its slot may be handed out again. Pointers to
// any other parser value must not be used after this call; the blocks stay allocated.
void KeepOnlySemVal(SemRef* keep) {
    const SemVal kept = keep ? **keep : SemVal{};
    gSemBlock = 0;
    semArena.next = semArena.end = nullptr;
    if (keep) *keep = kept;
}

// Unlike KeepOnlySemVal this frees the blocks, so no parser value survives it.
void ReleaseSemVals() {
    gSemBlocks.clear();
    gSemBlock = 0;
    semArena.next = semArena.end = nullptr;
}

ConstantSym scanConstant;
ScanState scanState;

int& ErrorCount() { return gErrorCount; }

namespace {
int gParseDialect = -1;  // the engine's dialect while a parse runs (it holds the engine's lock)
} // namespace

// A negative parse dialect, the initial state, means that the engine is asked instead.
int CurrentDialect() { return gParseDialect >= 0 ? gParseDialect : Engine().GetDialect(); }

void SetParseDialect(int dialect) { gParseDialect = dialect; }

const char* ConstTypeName(ConstType type) {
    switch (type) {
    case ConstType::None: return "";
    case ConstType::Int: return "int";
    case ConstType::LongInt: return "long int";
    case ConstType::UnsignedInt: return "unsigned int";
    case ConstType::UnsignedLong: return "unsigned long";
    case ConstType::Float: return "float";
    case ConstType::Double: return "double";
    case ConstType::LongDouble: return "long double";
    case ConstType::CharArray: return "char[]";
    }
    return "";
}

// The maxima stored with the basic types when they were made for the dialect; before that, int is
// 2 bytes and long 4 under dialects 2 and 3, 1 and 2 under the others.
uint32_t IntegerMax(ConstType type) {
    const BasicTypes& basic = Basic();
    const TypeRec* made = type == ConstType::Int           ? basic.intType
                          : type == ConstType::UnsignedInt ? basic.unsignedInt
                          : type == ConstType::LongInt     ? basic.longInt
                          : type == ConstType::UnsignedLong ? basic.unsignedLong
                                                           : nullptr;
    // high holds the maximum in a wider or signed form, and the cast brings it to the unsigned 32
    // bits that literals are compared in.
    if (made && made->sym) return static_cast<uint32_t>(made->sym->high);
    bool wide = CurrentDialect() >= 2;
    switch (type) {
    case ConstType::Int: return wide ? 0x7FFFu : 0x7Fu;
    case ConstType::UnsignedInt: return wide ? 0xFFFFu : 0xFFu;
    case ConstType::LongInt: return wide ? 0x7FFFFFFFu : 0x7FFFu;
    case ConstType::UnsignedLong: return wide ? 0xFFFFFFFFu : 0xFFFFu;
    default: return 0xFFFFFFFFu;
    }
}

// Chooses the first type that holds the value; the suffix sets where the search starts, and
// without one unsigned int is never tried. With the fallback maxima of dialect 2, 40000 exceeds
// 32767 and becomes long int, while 70000u exceeds 65535 and becomes unsigned long. Under dialect
// 1, 40000 exceeds even long's 32767 and becomes unsigned long.
void IntegerConstantType(std::string_view suffix, uint32_t value, bool overflow) {
    // Setting bit 0x20 lowers a letter's case; a position past the suffix reads as a zero
    // character, so short suffixes need no length checks.
    auto lower = [&](size_t i) { return i < suffix.size() ? static_cast<char>(suffix[i] | 0x20) : '\0'; };
    char a = lower(0), b = lower(1);
    ConstType type;
    if ((a == 'u' && b == 'l') || (a == 'l' && b == 'u')) type = ConstType::UnsignedLong;
    else if (a == 'u')
        type = overflow || value > IntegerMax(ConstType::UnsignedInt) ? ConstType::UnsignedLong : ConstType::UnsignedInt;
    else if (a == 'l')
        type = overflow || value > IntegerMax(ConstType::LongInt) ? ConstType::UnsignedLong : ConstType::LongInt;
    else if (overflow || value > IntegerMax(ConstType::LongInt)) type = ConstType::UnsignedLong;
    else if (value <= IntegerMax(ConstType::Int)) type = ConstType::Int;
    else type = ConstType::LongInt;
    ConstantSym& c = scanConstant;
    c = ConstantSym{};
    c.type = type;
    // A value too large for the chosen type is held at that type's maximum, and an overflowed one,
    // whose value means nothing, gets the maximum too.
    c.value = overflow || value > IntegerMax(type) ? IntegerMax(type) : value;
}

// Expects the token with its quotes but with escapes already decoded: a backslash and n still
// standing in a character constant would count as two characters and be reported.
void CharOrStringConstant(const SourceSpan& span, std::string_view text, bool unterminated) {
    if (!text.empty() && text[0] == 'L') text.remove_prefix(1);
    bool isChar = !text.empty() && text[0] == '\'';
    // substr throws when its start lies past the end, hence the start of 0 for an empty token.
    std::string_view content = text.substr(text.empty() ? 0 : 1);
    if (!unterminated && !content.empty()) content.remove_suffix(1);
    ConstantSym& c = scanConstant;
    c = ConstantSym{};
    if (isChar) {
        c.type = ConstType::Int;
        // The character is sign-extended, so byte 0xFF gives 0xFFFFFFFF. Empty content gives 0,
        // which also suits a zero escape, as DecodeStringLiteral adds nothing for one.
        c.value = content.empty() ? 0u : static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(content[0])));
        if (content.size() > 1) ReportAtSpan(span, "ERR_C_CHARTOOLONG");
        if (unterminated) ReportAtSpan(span, "ERR_C_CHARMISSQUOTE");
    } else {
        c.type = ConstType::CharArray;
        c.text = InternString(content);
        c.length = static_cast<int>(content.size());
        if (unterminated) ReportAtSpan(span, "ERR_C_STRINGMISSQUOTE");
    }
}

// Starts just after the backslash and moves at past what it consumes, never beyond end. Errors
// raise the count, and decoding goes on.
int DecodeEscape(const char*& at, const char* end, char quote) {
    if (at >= end) {
        ++gErrorCount;
        return 0;
    }
    char c = *at++;
    switch (c) {
    case '"': case '\'': case '?': case '\\': return static_cast<unsigned char>(c);
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': {
        int value = 0, digits = 0;
        for (; at < end; ++at, ++digits) {
            char h = *at;
            int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (d < 0) break;
            // Hex digits are taken without limit but just the low 8 bits are kept: \x123 gives
            // 0x23.
            value = (value * 16 + d) & 0xFF;
        }
        if (digits == 0) {
            ++gErrorCount;
            // Skips the character that is no hex digit, except the closing quote, which the caller
            // must still see.
            if (at < end && *at != quote) ++at;
            return 0;
        }
        return value;
    }
    default:
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            for (int i = 1; i < 3 && at < end && *at >= '0' && *at <= '7'; ++i) value = value * 8 + (*at++ - '0');
            return value;
        }
        ++gErrorCount;
        return static_cast<unsigned char>(c);
    }
}

// Keeps the L prefix and the quotes and decodes what lies between, so the result still has the
// form CharOrStringConstant takes.
std::string DecodeStringLiteral(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    size_t q = !token.empty() && token[0] == 'L' ? 1 : 0;
    char quote = q < token.size() ? token[q] : '"';
    const char* p = token.data();
    const char* end = p + token.size();
    for (size_t i = 0; i <= q && p < end; ++i) out += *p++;
    while (p < end) {
        if (*p == '\\') {
            ++p;
            int v = DecodeEscape(p, end, quote);
            // A value of 0 adds nothing, so a\0b becomes ab.
            if (v != 0) out += static_cast<char>(v);
        } else {
            out += *p++;
        }
    }
    return out;
}

void ReportAtSpan(const SourceSpan& span, const char* key, int kind) {
    const char* file = span.start.file ? span.start.file : CurrentUnit().c_str();
    // A diagnostic covers one line: a span that ends on another line, or before its start, shrinks
    // to its start column.
    int start = span.start.column, end = span.end.line == span.start.line ? span.end.column : span.start.column;
    if (end < start) end = start;
    Engine().AddDiagnostic(file, span.start.line, start, end, LookupMessage(key), kind, 0);
}

void ReportFormattedAtSpan(const SourceSpan& span, const char* key, int kind, const std::vector<FormatArg>& args) {
    const char* file = span.start.file ? span.start.file : CurrentUnit().c_str();
    int start = span.start.column, end = span.end.line == span.start.line ? span.end.column : span.start.column;
    if (end < start) end = start;
    std::string text = FormatText(LookupMessage(key), args);
    SetLastMessage(text);
    Engine().AddDiagnostic(file, span.start.line, start, end, text.c_str(), kind, 0);
}

void ReportForcedAtSpan(const SourceSpan& span, const char* key, int kind, const std::vector<FormatArg>& args) {
    const char* file = span.start.file ? span.start.file : CurrentUnit().c_str();
    int start = span.start.column, end = span.end.line == span.start.line ? span.end.column : span.start.column;
    if (end < start) end = start;
    std::string text = FormatText(LookupMessage(key), args);
    // The last message is replaced only when there are arguments; the overload without them leaves
    // it alone.
    if (!args.empty()) SetLastMessage(text);
    // When the engine takes the diagnostic and it belongs to an included file rather than the
    // current unit, that file is marked changed.
    if (Engine().AddDiagnostic(file, span.start.line, start, end, text.c_str(), kind, 1) &&
        LowerCaseName(file) != CurrentUnit() && Engine().IsIncludedFile(file))
        Engine().MarkFileChanged(file);
}

void ReportForcedAtSpan(const SourceSpan& span, const char* key, int kind) { ReportForcedAtSpan(span, key, kind, {}); }

void ReadLineMarker(std::string_view rest) {
    ScanState& s = scanState;
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    s.column = 1;
    size_t digits = i;
    long number = 0;
    // Digits past the ninth are consumed but not added, so number stays below 1000000000 and fits
    // an int.
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
        if (number < 100000000) number = number * 10 + (rest[i] - '0');
    // A missing or zero number is counted as an error and leaves the line as it was, but a file
    // name after it is still read.
    if (i == digits) {
        ++gErrorCount;
        if (i >= rest.size() || rest[i] == '\n') return;
    } else if (number == 0) {
        ++gErrorCount;
    } else {
        s.line = static_cast<int>(number);
    }
    std::string_view tail = rest.substr(i);
    if (!tail.empty() && tail.back() == '\n') tail.remove_suffix(1);
    size_t open = tail.find('"');
    if (open == std::string_view::npos) return;
    size_t close = tail.find('"', open + 1);
    // The name is taken only if the rest holds exactly two quotes; otherwise the current file
    // stays.
    if (close == std::string_view::npos || tail.find('"', close + 1) != std::string_view::npos) return;
    std::string_view name = tail.substr(open + 1, close - open - 1);
    if (!name.empty()) s.file = InternString(name.substr(0, 259));
}

} // namespace csense::fe
