// The lexer.
#include "kcc/dialect.h"
#include "kcc/lex.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/string.h"
#include "kcc/sym.h"
#include "kcc/types.h"

namespace kcc {
namespace {

// The one current token. Each GetToken call overwrites it, so a caller that needs a token after
// reading the next must copy it.
LexToken g_tok;
// Start of the token being read. Set copies it into the token, and the address clause code moves
// it for a moment to place an error.
CcSourcePos g_pos;
// Shared with the callers through Marks(): the '@' handling reads the marks that forbid an address
// and sets hasAddress when it accepts one.
DeclMarks g_marks;
// While on, a line end is returned as kTokNone and not consumed, and strings are not joined across
// it.
bool g_lineMode = false;

// Searched from the top by GetToken to find a code for a word, and by TokenName to find a word for
// a code.
struct Keyword {
    const char* word;
    int code;
};
constexpr Keyword kKeywords[] = {
    {"float", kTokFloat},       {"double", kTokDouble},     {"char", kTokChar},         {"short", kTokShort},
    {"int", kTokInt},           {"bit", kTokBit},           {"unsigned", kTokUnsigned}, {"void", kTokVoid},
    {"struct", kTokStruct},     {"union", kTokUnion},       {"enum", kTokEnum},         {"long", kTokLong},
    {"const", kTokConst},       {"volatile", kTokVolatile}, {"constant", kTokConstant}, {"sizeof", kTokSizeof},
    {"auto", kTokAuto},         {"break", kTokBreak},       {"case", kTokCase},         {"continue", kTokContinue},
    {"default", kTokDefault},   {"do", kTokDo},             {"else", kTokElse},         {"extern", kTokExtern},
    {"for", kTokFor},           {"goto", kTokGoto},         {"if", kTokIf},             {"register", kTokRegister},
    {"return", kTokReturn},     {"signed", kTokSigned},     {"static", kTokStatic},     {"switch", kTokSwitch},
    {"typedef", kTokTypedef},   {"while", kTokWhile},       {"__typecode", kTokTypecode}, {"__firstarg", kTokFirstarg},
};

// The line end is left out on purpose: GetToken has to see it to count lines and to end control
// lines.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Takes only characters that pass IsHex. Setting bit 0x20 folds capitals to small letters, so 'B'
// becomes 'b' and gives 1 + 10 = 11.
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
// The printable punctuation that forms tokens of its own.
bool IsOther(char c) { return c != '\0' && std::strchr("!\"%&'()*+,-./:;<=>?[]^{|}~", c) != nullptr; }

// Completes the token and hands its code back, so that callers can return the result directly.
// g_pos must already hold the token's start.
int Set(int code) {
    g_tok.code = code;
    g_tok.pos = g_pos;
    return code;
}

// Points the token at its spelling in the input buffer, from start up to but not including end.
// Nothing is copied and no zero byte follows, so src must be read with srcLength; keywords and
// identifiers replace text afterwards.
void SetSource(size_t start, size_t end) {
    const InputState& in = Input();
    g_tok.src = in.data.data() + start;
    g_tok.srcLength = end - start;
    g_tok.text = g_tok.src;
}

// Keeps values of the previous token from showing through on punctuation, which sets none of these
// fields. Code, position and source are set elsewhere.
void ClearValue() {
    g_tok.type = ConstType::None;
    g_tok.intValue = 0;
    g_tok.floatValue = 0;
    g_tok.stringValue = nullptr;
    g_tok.stringLength = 0;
    g_tok.symbol = nullptr;
}

const char* SrcPtr(size_t start) { return Input().data.data() + start; }

// After a number: letters, digits and dots that still follow (a sign after e or E) make it a
// preprocessing number that is no constant.
void CheckNumberTail(size_t start, const char* word) {
    // The caller must have moved the read position past the valid part of the number, since the
    // tail is looked for from there.
    InputState& in = Input();
    const char* d = in.data.data();
    size_t p = in.cp;
    if (!(IsLetter(d[p]) || IsDigit(d[p]) || d[p] == '.')) return;
    while (IsLetter(d[p]) || IsDigit(d[p]) || d[p] == '.') {
        // The sign belongs to the tail here: in 12xe+4 the number ends after 12, and the rest,
        // xe+4, is taken as one piece with it.
        if ((d[p] == 'e' || d[p] == 'E') && (d[p + 1] == '+' || d[p + 1] == '-'))
            p += 2;
        else
            p++;
    }
    // Consuming the tail keeps it from being read as a separate identifier. The caller still
    // returns a constant with the value of the valid part.
    in.cp = p;
    SetSource(start, p);
    ErrorById(2081, 287, SrcPtr(start), static_cast<int>(p - start), word);
}

// Reads from the read position, which still stands at the first character: ReadNumber keeps its
// progress in a local and hands over before storing it. The digits it passed are therefore read
// again, and a number such as .5 starts right at its dot.
int ReadFloat(size_t start) {
    InputState& in = Input();
    const char* d = in.data.data();
    size_t p = in.cp;
    while (IsDigit(d[p])) p++;
    if (d[p] == '.') {
        p++;
        while (IsDigit(d[p])) p++;
    }
    bool bad = false;
    if (d[p] == 'e' || d[p] == 'E') {
        p++;
        if (d[p] == '+' || d[p] == '-') p++;
        // An exponent needs a digit after its optional sign, so 1e and 1e+ are reported; strtod
        // then uses the part before the e.
        if (!IsDigit(d[p])) bad = true;
        while (IsDigit(d[p])) p++;
    }
    in.cp = p;
    SetSource(start, p);
    g_tok.type = ConstType::Double;
    // strtod needs a terminated string, which the input buffer does not give at this point.
    std::string text(SrcPtr(start), p - start);
    if (bad) {
        ErrorById(2082, 288, SrcPtr(start), static_cast<int>(p - start));
    }
    // strtod sets errno only on trouble, so an older value has to be cleared first.
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    // ERANGE can also mean underflow. The size test keeps only results that are too large; tiny
    // ones pass without a warning.
    bool range = errno == ERANGE && std::fabs(v) > 1.0;
    if (d[p] == 'f' || d[p] == 'F') {
        g_tok.type = ConstType::Float;
        in.cp = ++p;
        // The value was converted as a double, so the narrower range needs its own test: 1e39 is a
        // fine double but too large with an f.
        if (std::fabs(v) > FLT_MAX) range = true;
    } else if (d[p] == 'l' || d[p] == 'L') {
        g_tok.type = ConstType::LongDouble;
        in.cp = ++p;
    } else if (std::isinf(v)) {
        range = true;
    }
    // Taken again so that the spelling includes the suffix.
    SetSource(start, p);
    g_tok.floatValue = v;
    if (range) WarningById(4038, 738, SrcPtr(start), static_cast<int>(p - start));
    CheckNumberTail(start, "floating");
    return Set(kTokFCon);
}

// Reads an integer constant in hexadecimal, binary, octal or decimal and picks its type from value
// and suffix. A number that turns out to have a dot or an exponent is handed to ReadFloat from its
// start.
int ReadNumber() {
    InputState& in = Input();
    const char* d = in.data.data();
    size_t start = in.cp;
    size_t p = start;
    uint32_t v = 0;
    bool overflow = false;
    if (d[p] == '0' && (d[p + 1] == 'x' || d[p + 1] == 'X')) {
        p += 2;
        size_t digits = p;
        for (; IsHex(d[p]); p++) {
            // A set bit among the top four would be shifted out by the next digit. For 0x123456789
            // the first eight digits give 0x12345678, whose top bits are not zero, so the ninth
            // marks overflow. Further digits are still consumed, so they stay part of this token.
            if (overflow || (v >> 28) != 0) {
                overflow = true;
                continue;
            }
            v = v * 16 + static_cast<uint32_t>(HexValue(d[p]));
        }
        // A prefix without digits is reported and goes on as the value 0.
        if (p == digits) ErrorById(2074, 279, SrcPtr(start), static_cast<int>(p - start));
    } else if (d[p] == '0' && (d[p + 1] == 'b' || d[p + 1] == 'B')) {
        p += 2;
        size_t digits = p;
        for (; d[p] == '0' || d[p] == '1'; p++) {
            // Same test for one bit per digit: a 33rd significant digit overflows.
            if (overflow || (v >> 31) != 0) {
                overflow = true;
                continue;
            }
            v = v * 2 + static_cast<uint32_t>(d[p] - '0');
        }
        if (p == digits) ErrorById(2075, 280, SrcPtr(start), static_cast<int>(p - start));
    } else if (d[p] == '0') {
        bool badDigit = false;
        // A lone 0 also comes this way; the loop then finds no digit and the value stays 0.
        for (p++; IsDigit(d[p]); p++) {
            // Only noted for now, because 089.5 is a valid floating constant. The report waits
            // until the float test below has been passed.
            if (d[p] >= '8') badDigit = true;
            if (overflow || (v >> 29) != 0) {
                overflow = true;
                continue;
            }
            v = v * 8 + static_cast<uint32_t>(d[p] - '0');
        }
        if (d[p] == '.' || d[p] == 'e' || d[p] == 'E') return ReadFloat(start);
        if (badDigit) ErrorById(2076, 281, SrcPtr(start), static_cast<int>(p - start));
    } else {
        for (; IsDigit(d[p]); p++) {
            uint32_t digit = static_cast<uint32_t>(d[p] - '0');
            // Tests before multiplying, so the 32-bit value cannot wrap. With v = 429496729 the
            // digit 5 gives a limit of 429496729 and fits; the digit 6 gives 429496728 and
            // overflows.
            if (overflow || v > (4294967295u - digit) / 10) {
                overflow = true;
                continue;
            }
            v = v * 10 + digit;
        }
        if (d[p] == '.' || d[p] == 'e' || d[p] == 'E') return ReadFloat(start);
    }
    // An overflowing constant takes the largest 32-bit value and, whatever its suffix, ends up as
    // unsigned long below.
    if (overflow) v = 4294967295u;
    bool u = false, l = false;
    // U and L (or LL, of one case: `long long' is `long') in either order.
    auto isU = [&](size_t at) { return d[at] == 'u' || d[at] == 'U'; };
    // Gives the length of the suffix at this place: 2 for LL or ll, 1 for a single letter, 0 for
    // none. In Ll only the first letter counts, and the second is reported by CheckNumberTail.
    auto longSuffix = [&](size_t at) -> size_t {
        if (d[at] != 'l' && d[at] != 'L') return 0;
        return d[at + 1] == d[at] ? 2 : 1;
    };
    if (isU(p)) {
        u = true;
        p++;
        if (const size_t n = longSuffix(p)) {
            l = true;
            p += n;
        }
    } else if (const size_t n = longSuffix(p)) {
        l = true;
        p += n;
        if (isU(p)) {
            u = true;
            p++;
        }
    }
    in.cp = p;
    SetSource(start, p);
    // The first type that holds the value, by the sizes of int and long of the build (two and four
    // bytes, or one and two on the one-bank chips).
    const CcBasicTypes& bt = BasicTypes();
    // Size 2 gives 65535, or 32767 when signed; size 1 gives 255 and 127. A missing type or a size
    // outside 1 to 3 uses the fallback, which also avoids shifting a 32-bit value by 32.
    auto maxOf = [](const CcType* t, uint32_t fallback, bool isSigned) {
        if (t == nullptr || t->size <= 0 || t->size >= 4) return fallback;
        const uint32_t all = (1u << (8 * t->size)) - 1;
        return isSigned ? all >> 1 : all;
    };
    const uint32_t intMax = maxOf(bt.intType, 32767, true), unsignedMax = maxOf(bt.intType, 65535, false);
    const uint32_t longMax = maxOf(bt.longType, 2147483647u, true);
    // The base of the number plays no part here. With a two-byte int and a four-byte long, 100 is
    // char, 1000 is int, 40000 is unsigned int, 70000 is long and 3000000000 is unsigned long.
    ConstType type;
    if (u && l)
        type = ConstType::UnsignedLong;
    else if (u)
        type = (v > unsignedMax || overflow) ? ConstType::UnsignedLong : ConstType::UnsignedInt;
    else if (l)
        type = (v > longMax || overflow) ? ConstType::UnsignedLong : ConstType::Long;
    else if (overflow)
        type = ConstType::UnsignedLong;
    else if (v <= 127)
        type = ConstType::Char;
    else if (v <= intMax)
        type = ConstType::Int;
    else if (v <= unsignedMax)
        type = ConstType::UnsignedInt;
    else if (v <= longMax)
        type = ConstType::Long;
    else
        type = ConstType::UnsignedLong;
    g_tok.type = type;
    g_tok.intValue = v;
    if (overflow) WarningById(4037, 737, SrcPtr(start), static_cast<int>(p - start));
    // Comes last because it extends the source span and the read position over whatever still
    // clings to the number.
    CheckNumberTail(start, "integer");
    return Set(kTokICon);
}

// One escape sequence; the read position is just after the backslash.
int ReadEscape(char quote) {
    // The result is one byte value from 0 to 255. The quote is needed only for an unknown escape,
    // which must not swallow the end of the constant.
    InputState& in = Input();
    const char* d = in.data.data();
    char c = d[in.cp];
    switch (c) {
    case '"':
    case '\'':
    case '?':
    case '\\':
        in.cp++;
        return static_cast<unsigned char>(c);
    case 'a': in.cp++; return 7;
    case 'b': in.cp++; return 8;
    case 'f': in.cp++; return 12;
    case 'n': in.cp++; return 10;
    case 'r': in.cp++; return 13;
    case 't': in.cp++; return 9;
    case 'v': in.cp++; return 11;
    case 'x': {
        in.cp++;
        // Without a digit after the x the next character stays unread and the escape counts as 0.
        if (!IsHex(d[in.cp])) {
            unsigned char n = static_cast<unsigned char>(d[in.cp]);
            if (n >= 32 && n < 127)
                ErrorById(2083, 290, static_cast<int>(n));
            else
                ErrorById(2083, 289);
            return 0;
        }
        uint32_t v = 0;
        bool over = false;
        for (; IsHex(d[in.cp]); in.cp++) {
            // The mask stops a long run of digits from wrapping the 32-bit value and leaves the
            // low eight bits intact. Since over stays set once raised, \x123 warns and gives 0x23.
            v = (v * 16 + static_cast<uint32_t>(HexValue(d[in.cp]))) & 0xFFFFF;
            if (v > 255) over = true;
        }
        if (over) WarningById(4039, 739);
        return static_cast<int>(v & 0xFF);
    }
    default:
        break;
    }
    if (c >= '0' && c <= '7') {
        uint32_t v = 0;
        bool over = false;
        for (; d[in.cp] >= '0' && d[in.cp] <= '7'; in.cp++) {
            v = (v * 8 + static_cast<uint32_t>(d[in.cp] - '0')) & 0xFFFFF;
            if (v > 255) over = true;
        }
        // Here a value over 255 is an error, not a warning as for hexadecimal: \777 is 511, is
        // reported, and gives 255.
        if (over) ErrorById(2112, 412);
        return static_cast<int>(v & 0xFF);
    }
    // An unknown escape: the character after the backslash is dropped.
    WarningById(4041, 741);
    unsigned char dropped = static_cast<unsigned char>(c);
    // Does not step beyond the end of the input.
    if (in.cp < in.end) in.cp++;
    char next = d[in.cp];
    // Another escape follows directly and supplies the value, so \q\n gives 10.
    if (next == '\\') {
        in.cp++;
        return ReadEscape(quote);
    }
    // The constant's own closing quote (and a line end) stay where they are, so they still end
    // the constant.
    if (next == quote || next == '\n') return dropped;
    in.cp++;
    return static_cast<unsigned char>(next);
}

// Most bytes kept of one literal; with the zero that ReadString counts on top, a string has at
// most 4096.
constexpr size_t kMaxLiteral = 4095;

// Reads the characters of one quoted constant into *bytes, up to and past its closing quote.
// Returns false when it was not closed.
bool ReadQuoted(char quote, std::string* bytes, bool* tooLongReported, bool isString) {
    // The read position must be on the opening quote. Bytes are appended, so joined strings share
    // one buffer and one length limit.
    InputState& in = Input();
    const char* d = in.data.data();
    in.cp++;  // the opening quote
    for (;;) {
        char c = d[in.cp];
        if (c == quote) {
            in.cp++;
            return true;
        }
        // The line end itself is left unread, so that GetToken meets it and does the line
        // counting.
        if (c == '\n' || (c == '\\' && d[in.cp + 1] == '\n')) {
            if (c == '\\') in.cp++;
            ErrorById(2077, 282, static_cast<int>(quote));
            return false;
        }
        int value;
        if (c == '\\') {
            in.cp++;
            value = ReadEscape(quote);
        } else {
            value = static_cast<unsigned char>(c);
            in.cp++;
        }
        // Bytes over the limit are dropped but still scanned, because the closing quote has to be
        // found. The flag belongs to the caller, which keeps it to one report for a whole joined
        // string.
        if (bytes->size() < kMaxLiteral) bytes->push_back(static_cast<char>(value));
        if (bytes->size() >= kMaxLiteral && !*tooLongReported) {
            *tooLongReported = true;
            std::string word = LoadMessageText(isString ? 2010 : 2011);
            ErrorById(2078, 283, word);
        }
    }
}

// Reads one or more string pieces into a single token. The start may lie on an L prefix, while the
// read position must be on the quote.
int ReadString(size_t start) {
    InputState& in = Input();
    const char* d = in.data.data();
    std::string bytes;
    bool tooLong = false;
    size_t srcEnd;
    for (;;) {
        ReadQuoted('"', &bytes, &tooLong, true);
        // Remembered before the search for another piece moves on over white space, so the source
        // span ends at the last closing quote.
        srcEnd = in.cp;
        // Adjacent strings are one string.
        if (g_lineMode || Pragmas().asmPending) break;
        // Not reached in line mode or with an #asm block pending, where the search must not run
        // over the line end.
        int c = SkipSpaceAcrossLines();
        if (c == '"') continue;
        if (c == 'L' && d[in.cp + 1] == '"') {
            // Steps over the L, since ReadQuoted expects to stand on the quote.
            in.cp++;
            continue;
        }
        break;
    }
    g_tok.src = SrcPtr(start);
    g_tok.srcLength = srcEnd - start;
    g_tok.text = g_tok.src;
    g_tok.type = ConstType::CharArray;
    g_tok.stringValue = InternCounted(bytes.data(), bytes.size());
    // Counts the terminating zero: "ab" has length 3.
    g_tok.stringLength = bytes.size() + 1;
    return Set(kTokSCon);
}

// A character constant is returned as an integer constant; only the first byte gives the value,
// and an empty one gives 0 after the error.
int ReadCharConstant(size_t start, bool wide) {
    InputState& in = Input();
    std::string bytes;
    bool tooLong = false;
    ReadQuoted('\'', &bytes, &tooLong, false);
    SetSource(start, in.cp);
    if (bytes.empty()) {
        ErrorById(2079, 284);
    } else if (bytes.size() > 1) {
        WarningById(4036, 736, SrcPtr(start), static_cast<int>(in.cp - start));
    }
    int first = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    // The prefix decides the sign: '\xFF' is widened from signed char to 0xFFFFFFFF, while L'\xFF'
    // stays 255.
    if (wide) {
        g_tok.type = ConstType::UnsignedChar;
        g_tok.intValue = static_cast<uint32_t>(first & 0xFF);
    } else {
        g_tok.type = ConstType::Char;
        g_tok.intValue = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(first)));
    }
    return Set(kTokICon);
}

// A comment after "/*": to its "*/", across lines; false when the input ends first.
bool SkipComment() {
    InputState& in = Input();
    const char* d = in.data.data();
    in.cp += 2;
    for (;;) {
        char c = d[in.cp];
        if (c == '*' && d[in.cp + 1] == '/') {
            in.cp += 2;
            return true;
        }
        if (c == '\n') {
            // The input ends with a line end at or after in.end, so this is the end of the input
            // and not just of a line.
            if (in.cp >= in.end) return false;
            if (g_lineMode) return true;  // a control line's words end at its line end
            in.cp++;
            // Line number and line start change together, because GetToken computes the column
            // from the line start.
            in.line++;
            in.lineStart = in.cp;
            continue;
        }
        in.cp++;
    }
}

} // namespace

// Gives the spelling or a description for messages, judging only the low seven bits of the code.
// Keywords missing from the switch are found in kKeywords, and a code without a name gives an
// empty string, which TokenKind relies on.
const char* TokenName(int code) {
    switch (code & 0x7F) {
    case kTokFloat: return "float";
    case kTokDouble: return "double";
    case kTokChar: return "char";
    case kTokShort: return "short";
    case kTokInt: return "int";
    case kTokBit: return "bit";
    case kTokUnsigned: return "unsigned";
    case kTokVoid: return "void";
    case kTokStruct: return "struct";
    case kTokUnion: return "union";
    case kTokEnum: return "enum";
    case kTokLong: return "long";
    case kTokConst: return "const";
    case kTokVolatile: return "volatile";
    case kTokConstant: return "constant";
    case kTokId: return "identifier";
    case kTokNot: return "!";
    case kTokFCon: return "floating constant";
    case kTokICon: return "integer constant";
    case kTokSCon: return "string constant";
    case kTokMod: return "%";
    case kTokAnd: return "&";
    case kTokIncr: return "++";
    case kTokLParen: return "(";
    case kTokRParen: return ")";
    case kTokStar: return "*";
    case kTokPlus: return "+";
    case kTokComma: return ",";
    case kTokMinus: return "-";
    case kTokDot: return ".";
    case kTokSlash: return "/";
    case kTokDecr: return "--";
    case kTokDeref: return "->";
    case kTokAndAnd: return "&&";
    case kTokOrOr: return "||";
    case kTokLeq: return "<=";
    case kTokEql: return "==";
    case kTokNeq: return "!=";
    case kTokGeq: return ">=";
    case kTokRShift: return ">>";
    case kTokLShift: return "<<";
    case kTokColon: return ":";
    case kTokSemi: return ";";
    case kTokLt: return "<";
    case kTokAssign: return "=";
    case kTokGt: return ">";
    case kTokQuestion: return "?";
    case kTokEllipsis: return "...";
    case kTokSizeof: return "sizeof";
    case kTokTypecode: return "__typecode";
    case kTokFirstarg: return "__firstarg";
    case kTokLBracket: return "[";
    case kTokRBracket: return "]";
    case kTokXor: return "^";
    case kTokLBrace: return "{";
    case kTokOr: return "|";
    case kTokRBrace: return "}";
    case kTokTilde: return "~";
    case kTokEoi: return "end of input";
    default: break;
    }
    for (const Keyword& k : kKeywords)
        if (k.code == (code & 0x7F)) return k.word;
    return "";
}

// Sorts tokens into classes under one shared number: type words and qualifiers, tokens that can
// begin an expression, those that begin a statement, and storage classes. Other known tokens stand
// for themselves, and unknown codes give 0.
int TokenKind(int code) {
    switch (code) {
    case kTokFloat: case kTokDouble: case kTokChar: case kTokShort: case kTokInt: case kTokBit:
    case kTokUnsigned: case kTokVoid: case kTokStruct: case kTokUnion: case kTokEnum: case kTokLong:
    case kTokConst: case kTokVolatile: case kTokConstant: case kTokSigned:
        return 3;
    case kTokId: case kTokFCon: case kTokICon: case kTokSCon: case kTokNot: case kTokAnd: case kTokIncr:
    case kTokLParen: case kTokStar: case kTokPlus: case kTokMinus: case kTokDecr: case kTokSizeof:
    case kTokTypecode: case kTokFirstarg: case kTokTilde:
        return 32;
    case kTokSemi: case kTokBreak: case kTokCase: case kTokContinue: case kTokDefault: case kTokDo:
    case kTokElse: case kTokFor: case kTokGoto: case kTokIf: case kTokReturn: case kTokSwitch:
    case kTokWhile: case kTokLBrace:
        return 77;
    case kTokAuto: case kTokExtern: case kTokRegister: case kTokStatic: case kTokTypedef:
        return 81;
    default:
        break;
    }
    const char* name = TokenName(code);
    // kTokAt is accepted by its code, whether or not it has a name.
    return (code > 0 && code <= kTokAt && name[0] != '\0') || code == kTokAt ? code : 0;
}

const char* ConstTypeName(ConstType type) {
    switch (type) {
    case ConstType::None: return "none";
    case ConstType::Char: return "char";
    case ConstType::UnsignedChar: return "unsigned char";
    case ConstType::Int: return "int";
    case ConstType::UnsignedInt: return "unsigned int";
    case ConstType::Long: return "long";
    case ConstType::UnsignedLong: return "unsigned long";
    case ConstType::Float: return "float";
    case ConstType::Double: return "double";
    case ConstType::LongDouble: return "long double";
    case ConstType::CharArray: return "array of char";
    }
    return "";
}

// Refers to the live token, whose contents change with the next GetToken.
const LexToken& Token() { return g_tok; }
int CurrentCode() { return g_tok.code; }
const CcSourcePos& CurrentPosition() { return g_pos; }
// Holds only until the next GetToken, which sets the position anew from the input.
void SetCurrentPosition(const CcSourcePos& pos) { g_pos = pos; }
DeclMarks& Marks() { return g_marks; }
void SetLineMode(bool on) { g_lineMode = on; }

// Clears only the state of the lexer; the input and its read position are left alone.
void ResetLexer() {
    g_tok = LexToken{};
    g_pos = CcSourcePos{};
    g_marks = DeclMarks{};
    g_lineMode = false;
}

namespace {

// Ignores the case of letters. Two null names are equal, a null and a real one are not.
bool SameFileName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // One name has ended here; they are equal only if the other ended too, so a.c and a.cpp
    // differ.
    return *a == *b;
}

// The version-1 address clause, after its '@' at `at`: an integer constant makes the address
// token. Every refusal is reported at the '@'; a token on the same line as the '@' is dropped
// (`again`: read on after it), one on a later line goes on to the next check and, at the end,
// is returned.
int AddressClauseV1(const CcSourcePos& at, bool* again) {
    *again = false;
    // Reads the token after the '@' by a nested call, which overwrites the current token and
    // position; that is why the caller passes a saved position.
    const int t = GetToken();
    const CcSourcePos here = g_pos;
    const bool sameLine = t != kTokEoi && t != kTokNone && here.line == at.line && SameFileName(here.file, at.file);
    // Moves the position back to the '@' for the report, then restores it. True tells the caller
    // to stop checking; on a later line it is false, so one clause can collect more than one
    // error.
    auto refuse = [&](int code, int text) {
        g_pos = at;
        ErrorById(code, text);
        g_pos = here;
        *again = sameLine;
        return sameLine;
    };
    if (g_marks.globalInitializer && refuse(2126, 427)) return t;
    if (Pragmas().inFunction && refuse(2127, 428)) return t;
    if (t == kTokICon) {
        g_marks.hasAddress = true;
        // Only the code changes: the token keeps the integer's value, which is the address, and
        // also its position.
        g_tok.code = kTokAt;
        return kTokAt;
    }
    refuse(2073, 278);
    return t;
}

} // namespace

// Each round of the loop looks at one token start. White space, comments, line ends and refused
// characters produce nothing and go round again, while the other cases return a finished token.
int GetToken() {
    for (;;) {
        // Fetched anew each round, because the line handling below moves the input on.
        InputState& in = Input();
        const char* d = in.data.data();
        while (IsBlank(d[in.cp])) in.cp++;
        // Set before anything is read, so that errors found inside the token are placed at its
        // start.
        g_pos.file = in.file;
        g_pos.line = in.line;
        // Counted from zero in characters; a tab counts as one.
        g_pos.column = static_cast<uint32_t>(in.cp - in.lineStart);
        if (in.line > 32767) {
            ErrorById(1, 1001);
            FatalExit();
        }
        ClearValue();
        size_t start = in.cp;
        char c = d[in.cp];
        char n = d[in.cp + 1];
        // One character is the default span. The helper for single characters relies on it, and
        // longer tokens set their own.
        SetSource(start, start + 1);
        auto two = [&](int code) {
            in.cp += 2;
            SetSource(start, in.cp);
            return Set(code);
        };
        auto one = [&](int code) {
            in.cp += 1;
            return Set(code);
        };
        switch (c) {
        case '\n':
            // The line end is not consumed, so further calls keep returning kTokNone until line
            // mode is switched off.
            if (g_lineMode) return Set(kTokNone);
            // Must come before the line is advanced, or reading would go on behind the input.
            if (in.cp >= in.end) return Set(kTokEoi);
            // Takes two visits to the same line end: the first returns a semicolon without
            // consuming anything, and the second finds the flag set and resumes the control line.
            if (Pragmas().asmPending) {
                if (!Pragmas().asmSemicolonGiven) {
                    // The "#asm" line stands as an empty statement.
                    Pragmas().asmSemicolonGiven = true;
                    return Set(kTokSemi);
                }
                ResumeControlLine();
                continue;
            }
            in.cp++;
            NextLine();
            continue;
        case '!': return n == '=' ? two(kTokNeq) : one(kTokNot);
        case '&': return n == '&' ? two(kTokAndAnd) : one(kTokAnd);
        case '+': return n == '+' ? two(kTokIncr) : one(kTokPlus);
        case '-':
            if (n == '>') return two(kTokDeref);
            return n == '-' ? two(kTokDecr) : one(kTokMinus);
        case '<':
            if (n == '=') return two(kTokLeq);
            return n == '<' ? two(kTokLShift) : one(kTokLt);
        case '=': return n == '=' ? two(kTokEql) : one(kTokAssign);
        case '>':
            if (n == '=') return two(kTokGeq);
            return n == '>' ? two(kTokRShift) : one(kTokGt);
        case '|': return n == '|' ? two(kTokOrOr) : one(kTokOr);
        case '.':
            // Two dots alone do not make a token: they are read as two single ones.
            if (n == '.' && d[in.cp + 2] == '.') {
                in.cp += 3;
                SetSource(start, in.cp);
                return Set(kTokEllipsis);
            }
            if (IsDigit(n)) return ReadFloat(start);
            return one(kTokDot);
        case '/':
            if (n == '*') {
                if (!SkipComment()) {
                    ErrorById(2114, 415);
                    return Set(kTokEoi);
                }
                continue;
            }
            if (n == '/') {
                while (d[in.cp] != '\n') in.cp++;
                // Stops on the line end, not after it, so the next round counts the line.
                continue;
            }
            return one(kTokSlash);
        case '"':
            return ReadString(start);
        case '\'':
            return ReadCharConstant(start, false);
        case ';':
            return one(kTokSemi);
        case '@': {
            if (Dialect().version1AddressClause) {
                // A copy is needed, since the nested read overwrites g_pos.
                const CcSourcePos at = g_pos;
                in.cp++;
                bool again = false;
                const int t = AddressClauseV1(at, &again);
                if (again) continue;
                return t;
            }
            CcSourcePos at = g_pos;
            in.cp++;
            // The nested call reads the token after the '@', across lines if necessary, and makes
            // it the current one.
            int t = GetToken();
            bool sameLine = g_tok.pos.line == at.line;
            bool marked = false;
            CcSourcePos here = g_pos;
            // At most one of these two errors is reported, and both exclude the address even when
            // a valid integer follows.
            if (g_marks.constant) {
                g_pos = at;
                ErrorById(2126, 427);
                marked = true;
            } else if (g_marks.local) {
                g_pos = at;
                ErrorById(2127, 428);
                marked = true;
            }
            // Back to the token after the '@', which may be returned below.
            g_pos = here;
            if (marked) {
                // A refused token on the line of the '@' is dropped as part of the clause. One
                // from a later line probably starts something new to the caller and is returned,
                // as are the end markers.
                if (sameLine && t != kTokEoi && t != kTokNone) continue;
                return t;
            }
            if (t == kTokICon) {
                g_marks.hasAddress = true;
                // The integer token becomes the address token and keeps its value.
                g_tok.code = kTokAt;
                return kTokAt;
            }
            g_pos = at;
            ErrorById(2073, 278);
            g_pos = here;
            if (sameLine && t != kTokEoi && t != kTokNone) continue;
            return t;
        }
        default:
            break;
        }
        // Has to be tested before the identifiers, because L is itself a letter. The start stays
        // on the L, so the source span includes it.
        if (c == 'L' && n == '\'') {
            in.cp++;
            return ReadCharConstant(start, true);
        }
        if (c == 'L' && n == '"') {
            in.cp++;
            return ReadString(start);
        }
        if (IsDigit(c)) return ReadNumber();
        if (IsLetter(c)) {
            size_t p = in.cp;
            while (IsLetter(d[p]) || IsDigit(d[p])) p++;
            in.cp = p;
            std::string_view word(d + start, p - start);
            // The whole word is compared, case included, so Int and int8 are identifiers.
            for (const Keyword& k : kKeywords)
                if (word == k.word) {
                    SetSource(start, p);
                    g_tok.text = k.word;
                    return Set(k.code);
                }
            SetSource(start, p);
            // Unlike src, the interned text does not point into the input buffer.
            g_tok.text = InternCounted(d + start, p - start);
            // Looked up at the moment of reading, so the symbol reflects the identifier table as
            // it stands then.
            g_tok.symbol = LookupIdentifier(g_tok.text, Tables().identifiers);
            return Set(kTokId);
        }
        // These tokens use their own character as the code; a comma gives 44.
        if (IsOther(c)) return one(static_cast<unsigned char>(c));
        // A character without a class: reported and skipped.
        unsigned char u = static_cast<unsigned char>(c);
        // Unsigned, so bytes above 127 are not negative. Printable characters and others get
        // different message texts.
        if (u < 32 || u > 126)
            ErrorById(2080, 285, static_cast<int>(u));
        else
            ErrorById(2080, 286, static_cast<int>(u));
        // Without this step the loop would meet the same character for ever.
        in.cp++;
    }
}

} // namespace kcc
