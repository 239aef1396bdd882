/*
 * Evaluates a C expression typed as a debugger watch, computing values straight from the target's
 * memory while it parses, with no syntax tree in between. EvaluateExpression resets the error
 * state, picks the tool chain's typing rules and runs a WatchParser, whose scanner yields tokens
 * on demand. The recursive descent hands operands to builder methods, which turn ExprValues into a
 * new one with its type, address, memory space and value. A builder reports a problem into the
 * shared error record and returns an unfinished value, so a Check has to follow before that value
 * is used. Stop unwinds a failed parse to Run, and m_result changes only after complete success.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <pthread.h>

#include "debugger/linearmap.h"
#include "shelllib/valuehelpers.h"
#include "watchparser.h"

namespace debugger {

namespace {

// The parser's stack of states: as deep as an expression may nest.
constexpr int kMaxDepth = 10000;
// Texts longer than this are parsed on a thread whose stack holds the deepest nesting.
constexpr size_t kLongText = 2000;
// 60 MiB, which shared among kMaxDepth levels leaves about 6290 bytes for all the stack frames of
// one level counted by Enter. Raising the depth or adding large locals to the parse methods means
// raising this too.
constexpr size_t kLongTextStack = 60u << 20;

// Kinds of type records whose base is the pointed-to type; Pointee follows base links until it
// meets one of them.
bool IsPointerKind(uint8_t k) { return k == 4 || k == 6 || k == 7 || k == 8; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Setting bit 0x20 folds 'A'..'F' onto 'a'..'f', and no character other than those letters lands
// in that range.
bool IsHexDigit(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool IsOctDigit(char c) { return c >= '0' && c <= '7'; }
bool IsIdentStart(char c) { return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
// Needs a character that passed IsHexDigit; 'F' becomes 'f' and gives 15.
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// The code of a type word also indexes kBasic in ParseTypeName, so the Kw values and that table
// must change together.
struct KeywordEntry {
    const char* word;
    int code;
};
constexpr KeywordEntry kKeywords[] = {
    {"void", KwVoid},     {"char", KwChar},         {"int", KwInt},           {"short", KwShort},
    {"long", KwLong},     {"signed", KwSigned},     {"unsigned", KwUnsigned}, {"float", KwFloat},
    {"double", KwDouble}, {"bit", KwBit},           {"const", KwConst},       {"volatile", KwVolatile},
    {"sizeof", KwSizeof},
};

// The code tells apart spellings that share one token kind, such as the four ArithCompare
// operators; it is 0 where the kind alone says everything.
struct OperatorEntry {
    const char* spelling;
    Tok kind;
    int code;
};
// Longest first: three characters, then two, then one.
constexpr OperatorEntry kOperators[] = {
    {">>=", Tok::AssignOp, 1},     {"<<=", Tok::AssignOp, 2},     {"<<", Tok::LShift, 0},
    {">>", Tok::RShift, 0},        {"&&", Tok::AndAnd, 0},        {"||", Tok::OrOr, 0},
    {"++", Tok::PlusPlus, 0},      {"--", Tok::MinusMinus, 0},    {"->", Tok::PointsAt, 0},
    {"<=", Tok::ArithCompare, 17}, {">=", Tok::ArithCompare, 18}, {"==", Tok::EqCompare, 13},
    {"!=", Tok::EqCompare, 14},    {"+=", Tok::AssignOp, 3},      {"-=", Tok::AssignOp, 4},
    {"*=", Tok::AssignOp, 5},      {"/=", Tok::AssignOp, 6},      {"%=", Tok::AssignOp, 7},
    {"&=", Tok::AssignOp, 8},      {"^=", Tok::AssignOp, 9},      {"|=", Tok::AssignOp, 10},
    {"<", Tok::ArithCompare, 15},  {">", Tok::ArithCompare, 16},
};
constexpr std::string_view kSingles = "=|^&+-*/%~!?:()[],.";

// withChar must contain "%c", whose two characters are replaced by c. Without a percent sign the
// replace would throw out_of_range.
std::string Printable(char c, const char* withChar, const char* without) {
    if (c >= 32 && c <= 126) {
        std::string s = withChar;
        const size_t at = s.find('%');
        s.replace(at, 2, std::string(1, c));
        return s;
    }
    return without;
}

// The clamp at 0 lets the result serve directly as a shift count.
int LowestBit(uint64_t mask) { return std::max(shell::LowestSetBit64(mask), 0); }

// The target's data memory as the pointer read asks for it; a read that fails is remembered.
class PointerMemory final : public shell::TargetDataMemory {
public:
    PointerMemory(const WatchContext& context, int size) : context_(context), size_(size) {}
    int IsValidRamAddress(uint16_t address) override {
        // Without the chip's RAM map (a context that knows no chip) every address is taken.
        if (!context_.isRamCell && !context_.isRegister) return 1;
        // The qualifier is needed: inside the class the plain name finds this one-argument member,
        // which hides the namespace function.
        return debugger::IsValidRamAddress(context_, address) ? 1 : 0;
    }
    int GetPointerSize() override { return size_; }
    int ReadRamBlock(uint16_t address, uint8_t* buffer, int count) override {
        read = ReadVariableBytes(context_, buffer, address, count);
        return read ? 1 : 0;
    }
    // Starts true so that a slot refused by IsValidRamAddress, for which no block is read, counts
    // as a pointer of 0 and not as a failed read.
    bool read = true;

private:
    const WatchContext& context_;
    int size_;
};

// Converting a double outside the int64_t range is undefined in C++, so such values saturate and
// NaN becomes 0. Others drop the fraction: -2.7 gives -2.
int64_t TruncateToInteger(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Type 31 holds a 64-bit double pattern; the other float types hold a single-precision pattern in
// the low 32 bits. That covers type 28 too, whose stored bytes ReadValue has already shifted into
// the place of a single's upper bytes.
double FloatOf(uint64_t value, int id) {
    if (id == 31) return std::bit_cast<double>(value);
    return std::bit_cast<float>(static_cast<uint32_t>(value));
}

// Rounds to single precision first and leaves the upper 32 bits zero: 1.0 gives 0x3F800000.
uint64_t SingleBits(double d) { return std::bit_cast<uint32_t>(static_cast<float>(d)); }

} // namespace

// ---- the evaluation entry -------------------------------------------------------------------

bool CWatchEvaluator::EvaluateExpression(std::string_view text) {
    // An empty text counts as success and leaves the previous result and errors as they were.
    if (text.empty()) return true;
    m_symbolNotFound = false;
    m_errors = WatchErrors{};
    // A vendor without rules keeps the set already chosen. The parser's constructor dereferences
    // m_rules, so it must never be null here.
    if (const CCalRules* rules = RulesForToolChain(m_context.crossToolVendor)) m_rules = rules;
    ExprValue result;
    bool produced = false;
    bool ok = false;
    if (text.size() <= kLongText) {
        WatchParser parser(*this);
        ok = parser.Run(text, result, produced);
    } else {
        // Deep nesting recurses deeply: a long text gets a stack that holds the deepest one.
        struct Job {
            CWatchEvaluator* self;
            std::string_view text;
            ExprValue* result;
            bool* produced;
            bool ok = false;
        } job{this, text, &result, &produced};
        // The lambda captures nothing so that it converts to the plain function pointer
        // pthread_create takes; everything it needs travels through Job.
        auto body = [](void* p) -> void* {
            Job& j = *static_cast<Job*>(p);
            // Run catches Stop itself, so that exception does not leave the thread body.
            WatchParser parser(*j.self);
            j.ok = parser.Run(j.text, *j.result, *j.produced);
            return nullptr;
        };
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        // The size has to be in the attributes before the thread is created; it cannot be changed
        // afterwards.
        pthread_attr_setstacksize(&attr, kLongTextStack);
        pthread_t thread;
        if (pthread_create(&thread, &attr, body, &job) == 0) {
            // Job points into this stack frame, so the frame must outlive the thread. The join
            // also makes the results written there visible before they are read.
            pthread_join(thread, nullptr);
            ok = job.ok;
        } else {
            // Without the larger stack the text is not parsed at all; ok stays false and the
            // caller sees this error.
            m_errors.Report("parser stack overflow");
        }
        pthread_attr_destroy(&attr);
    }
    // A text holding no token, such as a few blanks, succeeds without producing a value, and then
    // the earlier result stays.
    if (ok && produced) m_result = result;
    return ok;
}

// Turns a type number into an ExprType. Numbers 32 to 240 and from 256 up are looked up in the
// type table and fail without debug information; the remaining accepted ones stand for themselves
// with a null entry. On failure out is untouched.
bool CWatchEvaluator::SetType(int id, ExprType& out) const {
    switch (id) {
    // Several numbers are aliases: 1 and 5 are handled as 12, 4 as 8 and 6 as 14, so later
    // switches see just the one form.
    case 1: case 5: id = 12; break;
    case 4: id = 8; break;
    case 6: id = 14; break;
    case 0: case 3: return false;
    default: break;
    }
    if (id < 0) return false;
    if ((id >= 32 && id <= 240) || id >= 256) {
        const Type* e = m_context.info ? m_context.info->Types().Find(static_cast<uint16_t>(id)) : nullptr;
        if (!e) return false;
        out = ExprType{};
        out.entry = e;
        return true;
    }
    out = ExprType{};
    out.id = id;
    return true;
}

// Converts v in place and leaves it unchanged when it returns false. Integer results always fill
// the 64-bit value, sign-extended for signed targets and zero-extended for unsigned ones. For
// example, 40000 cast to type 9 becomes -25536, stored as 0xFFFFFFFFFFFF9C40, while 0x1FF cast to
// type 8 becomes 0xFF.
bool CWatchEvaluator::CastType(ExprValue& v, const ExprType& target) const {
    const CTypeIDTable* table = m_context.info ? &m_context.info->Types() : nullptr;
    const bool srcFloat = IsFloatType(v.type, table), srcPointer = IsPointerType(v.type, table);
    const bool srcInteger = !srcPointer && IsIntegerType(v.type, table);
    if (!srcFloat && !srcPointer && !srcInteger) return false;
    const int src = BaseTypeId(v.type, table);
    const double f = srcFloat ? FloatOf(v.value, src) : 0;
    // A float source is truncated to an integer before it is narrowed, so 300.7 cast to type 8
    // goes through 300 and ends as 44.
    const int64_t whole = srcFloat ? TruncateToInteger(f) : static_cast<int64_t>(v.value);
    const bool srcSigned = srcInteger && IsSignedId(src);
    // The same 64 bits mean different numbers by signedness: all ones is -1.0 from a signed source
    // and about 1.8e19 from an unsigned one.
    const double asFloat = srcFloat    ? f
                           : srcSigned ? static_cast<double>(static_cast<int64_t>(v.value))
                                       : static_cast<double>(v.value);
    uint64_t r = 0;
    if (IsPointerType(target, table)) {
        if (srcFloat) return false;
        // Without a type table pointers are taken as two bytes wide.
        const int size = table ? table->m_pointerSize : 2;
        r = v.value & (size == 1 ? 0xFFu : 0xFFFFu);
    } else {
        switch (BaseTypeId(target, table)) {
        case 2:
            // Only an integer converts to type 2, and only its lowest bit counts: 3 gives 1 and 6
            // gives 0.
            if (!srcInteger) return false;
            r = v.value & 1;
            break;
        case 7: case 10: case 12: r = static_cast<uint64_t>(whole) & 0xFFFF; break;
        case 8: r = static_cast<uint64_t>(whole) & 0xFF; break;
        case 9: case 11: r = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(whole))); break;
        case 13: r = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(whole))); break;
        case 14: r = static_cast<uint32_t>(whole); break;
        case 254: case 255: r = static_cast<uint64_t>(whole); break;
        case 15: case 16: case 29: r = SingleBits(asFloat); break;
        // Type 28 keeps just the upper three bytes of a single, so the lowest mantissa byte is
        // cleared, matching what ReadValue builds from memory.
        case 28: r = SingleBits(asFloat) & ~0xFFull; break;
        case 31: r = std::bit_cast<uint64_t>(asFloat); break;
        default: return false;
        }
    }
    v.value = r;
    v.type = target;
    return true;
}

// ---- scanner --------------------------------------------------------------------------------

WatchParser::WatchParser(CWatchEvaluator& evaluator)
    : m_evaluator(evaluator), m_context(evaluator.m_context), m_errors(evaluator.m_errors),
      m_rules(*evaluator.m_rules) {}

// Scans just as far as needed to reach the token asked for. The returned reference ends its life
// when Take removes that token, so callers copy kind and code before they call Take.
const Token& WatchParser::Peek(size_t ahead) {
    while (m_ahead.size() <= ahead) m_ahead.push_back(Scan());
    return m_ahead[ahead];
}

Token WatchParser::Take() {
    // Makes sure the queue has a front token. Past the end of the text Scan yields End each time,
    // so this cannot run dry.
    Peek();
    Token t = std::move(m_ahead.front());
    m_ahead.pop_front();
    return t;
}

// Scans the constant whose opening quote is at from. Without a closing quote on the same line it
// returns false with t and m_at unchanged, and Scan tries its other rules. Several characters are
// accepted, but the first one alone decides the value: 'ab' is worth 97.
bool WatchParser::ScanCharConstant(Token& t, size_t from, bool wide) {
    // from: the opening quote.
    size_t i = from + 1;
    std::string body;
    while (i < m_text.size() && m_text[i] != '\'' && m_text[i] != '\n') {
        // A backslash takes the next character with it, so the quote in '\'' does not end the
        // constant.
        if (m_text[i] == '\\') {
            if (i + 1 >= m_text.size() || m_text[i + 1] == '\n') return false;
            i += 2;
        } else {
            ++i;
        }
    }
    if (i >= m_text.size() || m_text[i] != '\'') return false;
    const std::string_view raw = m_text.substr(from + 1, i - from - 1);
    // The escapes replaced one by one; the first character is the value.
    for (size_t k = 0; k < raw.size();) {
        if (raw[k] != '\\') {
            body += raw[k++];
            continue;
        }
        // The next character exists, because the first pass accepted a backslash only together
        // with its follower.
        const char e = raw[k + 1];
        k += 2;
        switch (e) {
        case '"': case '\'': case '?': case '\\': body += e; break;
        case 'a': body += '\a'; break;
        case 'b': body += '\b'; break;
        case 'f': body += '\f'; break;
        case 'n': body += '\n'; break;
        case 'r': body += '\r'; break;
        case 't': body += '\t'; break;
        case 'v': body += '\v'; break;
        case 'x': {
            if (k >= raw.size() || !IsHexDigit(raw[k])) {
                Report(Printable(k < raw.size() ? raw[k] : '\'', "ill-formed hexadecimal escape sequence `\\x%c'",
                                 "ill-formed hexadecimal escape sequence"));
                body += '\0';
                break;
            }
            // A hexadecimal escape takes any number of digits and keeps the low 8 bits at each
            // step: \x141 runs through 0x01 and 0x14 to 0x41.
            unsigned v = 0;
            while (k < raw.size() && IsHexDigit(raw[k])) v = (v * 16 + static_cast<unsigned>(HexValue(raw[k++]))) & 0xFF;
            body += static_cast<char>(v);
            break;
        }
        default:
            if (IsOctDigit(e)) {
                // At most three octal digits belong to the escape, so \1012 is the character 65
                // followed by '2'; \777 is cut to 255.
                unsigned v = static_cast<unsigned>(e - '0');
                for (int n = 1; n < 3 && k < raw.size() && IsOctDigit(raw[k]); ++n)
                    v = v * 8 + static_cast<unsigned>(raw[k++] - '0');
                body += static_cast<char>(v & 0xFF);
            } else {
                Report(Printable(e, "unrecognized character escape sequence `\\%c'",
                                 "unrecognized character escape sequence"));
                body += e;
            }
            break;
        }
    }
    // Because of this added quote, the empty constant '' takes the quote's own code, 39, as its
    // value.
    body += '\'';
    t.kind = Tok::Constant;
    t.text = (wide ? "L" : "") + std::string(m_text.substr(from, i + 1 - from));
    // The first character is taken as signed, so '\xFF' is passed on as -1.
    m_rules.TypeCharConstant(t.constant, static_cast<int8_t>(body[0]));
    t.constant.text = t.text;
    m_at = i + 1;
    return true;
}

// Takes the longest number at m_at and has m_rules give it a type. After reporting a malformed
// number it still returns true, since the token has been consumed; the Check at the start of
// Constant comes before any use of it.
bool WatchParser::ScanNumber(Token& t) {
    const std::string_view s = m_text.substr(m_at);
    // Length of an integer suffix at the given place: 2 for u and l in either order, 1 for one of
    // them, 0 for none.
    auto intSuffix = [&](size_t at) -> size_t {
        auto isU = [&](size_t k) { return k < s.size() && (s[k] | 0x20) == 'u'; };
        auto isL = [&](size_t k) { return k < s.size() && (s[k] | 0x20) == 'l'; };
        if ((isU(at) && isL(at + 1)) || (isL(at) && isU(at + 1))) return 2;
        return isU(at) || isL(at) ? 1 : 0;
    };
    size_t digits = 0;
    while (digits < s.size() && IsDigit(s[digits])) ++digits;
    // Each rule's length: the longest wins, the earlier rule on equal length.
    size_t hexLen = 0, octLen = 0, decLen = 0, floatLen = 0;
    size_t hexDigits = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] | 0x20) == 'x') {
        while (2 + hexDigits < s.size() && IsHexDigit(s[2 + hexDigits])) ++hexDigits;
        if (hexDigits > 0) hexLen = 2 + hexDigits + intSuffix(2 + hexDigits);
    }
    // Digits 8 and 9 are let in here so that 089 stays one token and is reported below as an
    // invalid octal constant, instead of splitting in two.
    if (digits >= 2 && s[0] == '0') octLen = digits + intSuffix(digits);
    // A leading 0 is decimal only when it stands alone; with more digits the octal rule takes it.
    if (digits >= 1 && (s[0] != '0' || digits == 1)) decLen = (s[0] == '0' ? 1 : digits);
    if (decLen > 0) decLen += intSuffix(decLen);
    {
        size_t k = digits;
        bool ok = false;
        if (k < s.size() && s[k] == '.') {
            ++k;
            size_t frac = 0;
            while (k < s.size() && IsDigit(s[k])) ++k, ++frac;
            ok = digits > 0 || frac > 0;
        }
        // Length of the exponent, or 0 when no digit follows the letter and optional sign. In 1e+
        // the number is therefore just 1, and the e is left for the next token.
        auto exponent = [&](size_t at) -> size_t {
            if (at >= s.size() || (s[at] | 0x20) != 'e') return 0;
            size_t e = at + 1;
            if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
            size_t n = 0;
            while (e + n < s.size() && IsDigit(s[e + n])) ++n;
            return n > 0 ? e + n - at : 0;
        };
        // After a decimal point the exponent is optional. Without a point it is what makes the
        // number a float: 5e3 is one, 5 is not.
        if (ok) {
            k += exponent(k);
        } else if (digits > 0 && exponent(digits) > 0) {
            k = digits + exponent(digits);
            ok = true;
        }
        if (ok) {
            if (k < s.size() && ((s[k] | 0x20) == 'f' || (s[k] | 0x20) == 'l')) ++k;
            floatLen = k;
        }
    }
    const size_t best = std::max({hexLen, octLen, decLen, floatLen});
    if (best == 0) return false;
    t.kind = Tok::Constant;
    t.text = std::string(s.substr(0, best));
    t.constant.text = t.text;
    m_at += best;
    if (best == floatLen && best > hexLen && best > octLen && best > decLen) {
        if (m_context.crossToolVendor == 0) {
            Report("QoC does not support floating-point type");
            return true;
        }
        m_rules.TypeFloatConstant(t.constant, t.text);
        return true;
    }
    uint64_t value = 0;
    bool overflow = false;
    int radix = 10;
    size_t end = 0;
    if (best == hexLen) {
        radix = 16;
        for (size_t k = 2; k < 2 + hexDigits; ++k) {
            // Below 2^60 one more hex digit still fits in 64 bits. From there on the digits are
            // dropped and value stays as it is, so overflow remains set; the octal loop does the
            // same with 2^61.
            if (value < (1ull << 60))
                value = value * 16 + static_cast<uint64_t>(HexValue(s[k]));
            else
                overflow = true;
        }
        end = 2 + hexDigits;
    } else if (best == octLen) {
        radix = 8;
        bool bad = false;
        for (size_t k = 1; k < digits; ++k) {
            if (s[k] > '7') bad = true;
            if (value < (1ull << 61))
                value = value * 8 + static_cast<uint64_t>(s[k] - '0');
            else
                overflow = true;
        }
        end = digits;
        if (bad) {
            Report("invalid octal constant `" + t.text + "'");
            return true;
        }
    } else {
        end = s[0] == '0' ? 1 : digits;
        for (size_t k = 0; k < end; ++k) {
            // Decimal values are limited to 32 bits, and as value never exceeds that limit, next
            // cannot wrap in 64 bits.
            const uint64_t next = value * 10 + static_cast<uint64_t>(s[k] - '0');
            // The flag must be tested as well: for 42949672960 the digit 6 is dropped at
            // 429496729, and the following 0 would fit again.
            if (!overflow && next <= 0xFFFFFFFFull)
                value = next;
            else
                overflow = true;
        }
    }
    // The text from end on is the bare suffix: 0x1FuL passes "uL". The radix goes along because
    // the rules may type a hex or octal constant differently from a decimal one.
    m_rules.TypeIntConstant(t.constant, t.text.substr(end), value, overflow, radix);
    return true;
}

Token WatchParser::Scan() {
    Token t;
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            ++m_at;
            continue;
        }
        if (IsIdentStart(c)) {
            // Tested before identifiers, or L'a' would be read as a name L and a separate
            // constant. If the quote is not closed, L falls through and becomes an identifier.
            if (c == 'L' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\'' && ScanCharConstant(t, m_at + 1, true))
                return t;
            size_t n = 1;
            while (m_at + n < m_text.size() && IsIdentChar(m_text[m_at + n])) ++n;
            t.text = std::string(m_text.substr(m_at, n));
            m_at += n;
            for (const KeywordEntry& k : kKeywords)
                if (t.text == k.word) {
                    t.kind = Tok::Keyword;
                    t.code = k.code;
                    return t;
                }
            t.kind = Tok::Identifier;
            const CTypeIDTable* table = Table();
            // The parser tells the cast (name)x from a parenthesised expression by the token kind
            // alone, so a structure tag has to be recognised here. When a variable has the same
            // name the variable wins and the token stays an identifier.
            if (const Type* s = table ? table->FindStruct(t.text) : nullptr) {
                uint16_t address = 0;
                int type = 0, storage = 0;
                const bool variable =
                    m_context.info->Variables().Contains(t.text) ||
                    FindVariableSymbol(m_context, m_context.pcSourcePath, t.text, m_context.stoppedPc, address, type,
                                       storage);
                if (!variable) {
                    t.kind = Tok::Typename;
                    t.structure = s;
                }
            }
            return t;
        }
        if (IsDigit(c) || (c == '.' && m_at + 1 < m_text.size() && IsDigit(m_text[m_at + 1]))) {
            if (ScanNumber(t)) return t;
        }
        if (c == '\'' && ScanCharConstant(t, m_at, false)) return t;
        // The first match wins, so x>>=1 yields >>= and not >> followed by =.
        for (const OperatorEntry& op : kOperators) {
            const std::string_view sp = op.spelling;
            if (m_text.substr(m_at, sp.size()) == sp) {
                t.kind = op.kind;
                t.code = op.code;
                t.text = std::string(sp);
                m_at += sp.size();
                return t;
            }
        }
        if (kSingles.find(c) != std::string_view::npos) {
            t.kind = Tok::Char;
            t.code = c;
            t.text = std::string(1, c);
            ++m_at;
            return t;
        }
        ++m_at;  // any other character (an at sign, a quote, a line end) is no token
    }
    t.kind = Tok::End;
    return t;
}

// ---- parser ---------------------------------------------------------------------------------

bool WatchParser::Run(std::string_view text, ExprValue& result, bool& produced) {
    m_text = text;
    produced = false;
    try {
        // Text without tokens succeeds with produced still false, unless the scanner reported
        // something on the way.
        if (Peek().kind == Tok::End) return m_errors.count == 0;
        ExprValue v = ParseExpression();
        // A complete expression must use up all the tokens; for "a b" the leftover b is a syntax
        // error.
        if (Peek().kind != Tok::End) SyntaxError();
        Check();
        CheckResult(v);
        Check();
        // Assigned only after the last Check, so a failed parse leaves the caller's value alone.
        result = std::move(v);
        produced = true;
        return true;
    } catch (const Stop&) {
        return false;
    }
}

void WatchParser::SyntaxError() {
    // Back to the start of the expression: an error reported before stands, as it would have
    // ended the parse at the next reduction.
    if (m_errors.count == 0) Report("Syntax error");
    throw Stop{};
}

// Counts a nesting level before the recursion happens, so that the limit is met before the
// thread's stack runs out. Leave undoes one level; ParseUnary resets the count for a whole run of
// prefixes instead.
void WatchParser::Enter() {
    if (++m_depth > kMaxDepth) {
        Report("parser stack overflow");
        throw Stop{};
    }
}

// sizeof is the one keyword that cannot begin a type name; the others are type words or
// qualifiers.
bool WatchParser::StartsTypeName(const Token& t) const {
    if (t.kind == Tok::Typename) return true;
    return t.kind == Tok::Keyword && t.code != KwSizeof;
}

ExprValue WatchParser::ParseExpression() {
    Enter();
    ExprValue v = ParseAssign();
    while (Peek().kind == Tok::Char && Peek().code == ',') {
        Take();
        // The right side is parsed before the refusal so that a syntax error inside it is the one
        // reported. Assignments, conditionals and prefix ++ and -- are handled in the same order.
        ParseAssign();
        Refuse("Syntax error:comma expression is not supported");
    }
    Leave();
    return v;
}

ExprValue WatchParser::ParseAssign() {
    // Cleared by the methods below as soon as they consume a binary or conditional operator. An
    // assignment needs a unary expression on its left, so a+b=1 is a syntax error, while a=1 gets
    // as far as the refusal.
    bool unaryOnly = true;
    ExprValue v = ParseConditional(unaryOnly);
    const Token& next = Peek();
    if ((next.kind == Tok::Char && next.code == '=') || next.kind == Tok::AssignOp) {
        if (!unaryOnly) SyntaxError();
        Take();
        // No Leave is needed to match this, because Refuse throws.
        Enter();
        ParseAssign();
        Refuse("Syntax error:assignment expression is not supported");
    }
    return v;
}

ExprValue WatchParser::ParseConditional(bool& unaryOnly) {
    ExprValue v = ParseBinary(0, unaryOnly);
    if (Peek().kind == Tok::Char && Peek().code == '?') {
        unaryOnly = false;
        Take();
        ParseExpression();
        Expect(':');
        bool inner = true;
        ParseConditional(inner);
        Refuse("Syntax error:condition expression is not supported");
    }
    return v;
}

namespace {

// Binding level of a binary operator token, loosest 0; -1 for a token that is none.
int Level(const Token& t) {
    switch (t.kind) {
    case Tok::OrOr: return 0;
    case Tok::AndAnd: return 1;
    case Tok::EqCompare: return 5;
    case Tok::ArithCompare: return 6;
    case Tok::LShift: case Tok::RShift: return 7;
    case Tok::Char:
        switch (t.code) {
        case '|': return 2;
        case '^': return 3;
        case '&': return 4;
        case '+': case '-': return 8;
        case '*': case '/': case '%': return 9;
        default: return -1;
        }
    default: return -1;
    }
}

} // namespace

// Precedence climbing: takes operators that bind at least as tightly as level and folds them into
// left as it goes. The right operand is fully evaluated, with its memory reads, before Binary
// runs, also for && and ||.
ExprValue WatchParser::ParseBinary(int level, bool& unaryOnly) {
    ExprValue left = ParseUnary();
    for (;;) {
        const Token& op = Peek();
        const int l = Level(op);
        if (l < 0 || l < level) return left;
        unaryOnly = false;
        // Copied out because Take ends the life of the token op refers to.
        const Tok kind = op.kind;
        const int code = op.code;
        const char ch = op.kind == Tok::Char ? static_cast<char>(op.code) : 0;
        Take();
        Enter();
        bool inner = true;
        // Asking for a level one tighter makes operators group to the left. In a-b-c the right
        // side of the first minus is parsed at level 9, stops at the second minus of level 8, and
        // the loop then computes (a-b)-c.
        ExprValue right = ParseBinary(l + 1, inner);
        Leave();
        left = Binary(kind, code, ch, std::move(left), std::move(right));
        Check();
    }
}

// Prefix operators are gathered in a list and applied after the operand is known, so a long run of
// them does not recurse. Each one still counts toward the depth limit, and resetting m_depth drops
// them all together.
ExprValue WatchParser::ParseUnary() {
    std::vector<UnaryPrefix> prefixes;
    const int depth = m_depth;
    ExprValue v;
    if (!CollectPrefixes(prefixes, v)) v = ParsePostfix();
    ApplyPrefixes(prefixes, v);
    m_depth = depth;
    return v;
}

// Moves the leading operators, casts and sizeofs into prefixes. True means that sizeof with a type
// name was met, which is a complete operand already stored in v; false means that the operand is
// still to be parsed.
bool WatchParser::CollectPrefixes(std::vector<UnaryPrefix>& prefixes, ExprValue& v) {
    for (;;) {
        const Token& t = Peek();
        if (t.kind == Tok::PlusPlus || t.kind == Tok::MinusMinus) {
            const bool plus = t.kind == Tok::PlusPlus;
            Take();
            ParseUnary();
            Refuse(plus ? "Syntax error:++ is not supported" : "Syntax error:-- is not supported");
        }
        if (t.kind == Tok::Char && std::string_view("&*+-~!").find(static_cast<char>(t.code)) != std::string_view::npos) {
            // The character is stored before Take, which discards the token t refers to.
            prefixes.push_back({UnaryPrefix::Op, static_cast<char>(t.code), {}});
            Take();
            Enter();
            continue;
        }
        if (t.kind == Tok::Keyword && t.code == KwSizeof) {
            Take();
            // Two tokens of lookahead separate sizeof (int), which needs no operand, from sizeof
            // (x), where the parentheses belong to an ordinary expression.
            if (Peek().kind == Tok::Char && Peek().code == '(' && StartsTypeName(Peek(1))) {
                Take();
                TypeName type = ParseTypeName();
                Expect(')');
                v = SizeofType(type);
                Check();
                return true;
            }
            prefixes.push_back({UnaryPrefix::Sizeof, 0, {}});
            Enter();
            continue;
        }
        // Peek(1) may append to the queue while t is still in use, so the queue's container must
        // keep references intact when it grows at the end.
        if (t.kind == Tok::Char && t.code == '(' && StartsTypeName(Peek(1))) {
            Take();
            TypeName type = ParseTypeName();
            Expect(')');
            prefixes.push_back({UnaryPrefix::Cast, 0, std::move(type)});
            Enter();
            continue;
        }
        return false;
    }
}

void WatchParser::ApplyPrefixes(std::vector<UnaryPrefix>& prefixes, ExprValue& v) {
    // The prefix nearest the operand acts first: for -*p the list is minus, star, and the loop
    // dereferences before it negates.
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
        switch (it->kind) {
        case UnaryPrefix::Op:
            v = it->op == '&' ? AddressOf(std::move(v)) : it->op == '*' ? Deref(std::move(v)) : Unary(it->op, std::move(v));
            break;
        case UnaryPrefix::Cast: v = Cast(it->type, std::move(v)); break;
        case UnaryPrefix::Sizeof: v = SizeofValue(std::move(v)); break;
        }
        // Checked after every step so that the unfinished value of a failed one is not passed to
        // the next prefix.
        Check();
    }
}

void WatchParser::Expect(char c) {
    if (!(Peek().kind == Tok::Char && Peek().code == c)) SyntaxError();
    Take();
}

// Never returns, so callers need no code for what follows.
void WatchParser::Refuse(const char* message) {
    Report(message);
    throw Stop{};
}

ExprValue WatchParser::ParsePostfix() {
    ExprValue v;
    if (Peek().kind == Tok::Char && Peek().code == '(') {
        Take();
        v = ParseExpression();
        Expect(')');
        // The parentheses go back into the text, or an outer operator would make the displayed
        // expression read with a different grouping.
        v.text.insert(0, "(");
        v.text += ')';
    } else {
        v = ParsePrimary();
    }
    // Stops here when the operand itself failed, before a subscript or member access works on it.
    Check();
    PostfixOperators(v);
    return v;
}

ExprValue WatchParser::ParsePrimary() {
    const Token& t = Peek();
    if (t.kind == Tok::Identifier) return Name(Take().text);
    if (t.kind == Tok::Constant) return Constant(Take());
    // Reached for an operator, a keyword, a type name or the end of the text where an operand must
    // stand. SyntaxError throws, which is why no return follows.
    SyntaxError();
}

// Applies the operators from left to right, each result becoming the operand of the next: in
// a.b[2] the member is built first and then subscripted.
void WatchParser::PostfixOperators(ExprValue& v) {
    for (;;) {
        const Token& p = Peek();
        if (p.kind == Tok::Char && p.code == '[') {
            Take();
            ExprValue index = ParseExpression();
            Expect(']');
            v = Subscript(std::move(v), std::move(index));
        } else if ((p.kind == Tok::Char && p.code == '.') || p.kind == Tok::PointsAt) {
            const bool arrow = p.kind == Tok::PointsAt;
            Take();
            // A member may bear the name of a structure tag.
            if (Peek().kind != Tok::Identifier && Peek().kind != Tok::Typename) SyntaxError();
            v = MemberAccess(std::move(v), Take().text, arrow);
        } else if (p.kind == Tok::PlusPlus || p.kind == Tok::MinusMinus) {
            const bool plus = p.kind == Tok::PlusPlus;
            Take();
            Refuse(plus ? "Syntax error:++ is not supported" : "Syntax error:-- is not supported");
        } else {
            return;
        }
        Check();
    }
}

// Collects specifiers in any order, so "long unsigned int" and "unsigned long int" fill the same
// fields, and leaves the choice of the type to m_rules. Each following star then wraps the type in
// one more pointer.
TypeName WatchParser::ParseTypeName() {
    TypeSpecifier spec;
    std::vector<std::string> words;
    auto join = [&] {
        std::string s;
        for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
        return s;
    };
    bool any = false;
    for (;; any = true) {
        const Token& t = Peek();
        if (t.kind == Tok::Typename) {
            if (spec.basic || spec.sign || spec.size || spec.structure)
                Report("Syntax error:more than one type specifiers specified");
            spec.structure = t.structure;
        } else if (t.kind == Tok::Keyword && t.code != KwSizeof) {
            switch (t.code) {
            // Qualifiers have no effect on the type; they survive only in the text.
            case KwConst: case KwVolatile: break;
            case KwSigned: case KwUnsigned:
                if (spec.sign || spec.structure) Report("Syntax error:more than one singned/unsigned/struct name specified");
                spec.sign = t.code == KwSigned ? TypeSpecifier::kSigned : TypeSpecifier::kUnsigned;
                break;
            case KwShort: case KwLong:
                // A second long turns the size into long long. A third one no longer matches this
                // test and is reported.
                if (t.code == KwLong && spec.size == TypeSpecifier::kLong)
                    spec.size = TypeSpecifier::kLongLong;
                else if (spec.size || spec.structure)
                    Report("Syntax error:more than one short/long specified");
                else
                    spec.size = t.code == KwShort ? TypeSpecifier::kShort : TypeSpecifier::kLong;
                break;
            default: {
                if (spec.basic || spec.structure) Report("Syntax error:more than one type specifiers specified");
                // Indexed by keyword code. The zeros fill the places of short, long, signed and
                // unsigned, which the cases above handle.
                static constexpr int kBasic[] = {TypeSpecifier::kVoid, TypeSpecifier::kChar, TypeSpecifier::kInt, 0, 0, 0,
                                                 0, TypeSpecifier::kFloat, TypeSpecifier::kDouble, TypeSpecifier::kBit};
                spec.basic = kBasic[t.code];
                break;
            }
            }
        } else {
            break;
        }
        words.push_back(Take().text);
        Check();
    }
    if (!any) SyntaxError();
    spec.text = join();
    TypeName name;
    name.text = spec.text;
    if (!m_rules.TypeFromSpecifier(spec, name.type, m_errors)) Check();
    Check();
    while (Peek().kind == Tok::Char && Peek().code == '*') {
        Take();
        // Qualifiers after a star are likewise kept for the text alone: "char * const" is shown as
        // "char* const".
        std::string quals;
        while (Peek().kind == Tok::Keyword && (Peek().code == KwConst || Peek().code == KwVolatile))
            quals += " " + Take().text;
        ExprType pointer;
        if (!PointerTo(name.type, pointer)) {
            Report("Internal error:faild to construct pointer type(type_spec_quals pointers)");
            Check();
        }
        name.type = pointer;
        name.text += "*" + quals;
    }
    return name;
}

// ---- builders -------------------------------------------------------------------------------

bool WatchParser::Mapped(int size, int address) const {
    // With no callback to ask, every range counts as mapped.
    if (!m_context.isMappedRamRange) return true;
    return m_context.isMappedRamRange(size, static_cast<uint16_t>(address));
}

// Size in bytes, where 0 stands for unknown; callers must test for it before they use it to scale
// or read.
uint32_t WatchParser::SizeOf(const ExprType& t) const {
    const CTypeIDTable* table = Table();
    if (t.entry) return table ? table->SizeOf(t.entry->id) : 0;
    if (table) return table->BasicSize(static_cast<uint16_t>(BaseTypeId(t, table)));
    // Without debug information a default table still knows the sizes of the basic types.
    CTypeIDTable basic;
    return basic.BasicSize(static_cast<uint16_t>(BaseTypeId(t, nullptr)));
}

// Uses a predefined pointer type if there is one for a basic type, otherwise an entry of the type
// table. The table can grow here, so evaluating a watch may change the shared debug information.
bool WatchParser::PointerTo(const ExprType& t, ExprType& out) const {
    out = ExprType{};
    if (!t.entry) {
        const int id = PointerTypeId(BaseTypeId(t, nullptr));
        if (id >= 0) {
            out.id = id;
            return true;
        }
    }
    CTypeIDTable* table = Table();
    if (!table) return false;
    const uint16_t base = t.entry ? t.entry->id : static_cast<uint16_t>(t.id);
    // Searched first so that evaluating the same expression repeatedly does not add the same
    // pointer type again.
    int id = table->FindPointerTo(base);
    if (id < 0) id = table->AddPointerTo(base);
    out.entry = table->Find(static_cast<uint16_t>(id));
    return out.entry != nullptr;
}

// Gives the type p points to. known separates the two failures, and callers choose their message
// by it: false means that no pointer type was found, true that the target type could not be set.
bool WatchParser::Pointee(const ExprType& p, ExprType& out, bool& known) const {
    known = false;
    const CTypeIDTable* table = Table();
    if (!p.entry) {
        if (p.id < 17 || p.id > 27) return false;
        known = true;
        return SetType(PointeeTypeId(p.id), out);
    }
    const Type* e = p.entry;
    // Follows base links through records that are not pointers themselves, such as an alias of a
    // pointer type. The limit of 64 steps ends a chain that loops.
    for (int guard = 0; e && !IsPointerKind(e->kind) && guard < 64; ++guard) {
        const Type* next = table ? table->Find(e->base) : nullptr;
        if (!next || next == e) {
            // The chain can end at a number from 17 to 27, a predefined pointer type that has no
            // record of its own.
            if (e->base >= 17 && e->base <= 27) {
                known = true;
                return SetType(PointeeTypeId(e->base), out);
            }
            return false;
        }
        e = next;
    }
    if (!e || !IsPointerKind(e->kind)) return false;
    known = true;
    return SetType(e->base, out);
}

// Pointers are compared by what they point to, level by level, because the same pointer type may
// appear once as a predefined number and once as a table entry. A pointer whose target cannot be
// resolved equals nothing; other table types are compared by identity.
bool WatchParser::SameType(const ExprType& a, const ExprType& b) const {
    const CTypeIDTable* table = Table();
    if (IsPointerType(a, table) && IsPointerType(b, table)) {
        ExprType pa, pb;
        bool ka = false, kb = false;
        if (!Pointee(a, pa, ka) || !Pointee(b, pb, kb)) return false;
        if (pa.entry || pb.entry) return pa.entry == pb.entry || SameType(pa, pb);
        return BaseTypeId(pa, table) == BaseTypeId(pb, table);
    }
    if (a.entry || b.entry) return a.entry == b.entry;
    return BaseTypeId(a, table) == BaseTypeId(b, table);
}

// Turns an array into a pointer to its first element, in place, and returns true at once for
// anything else. It does not set ramRead, since the address comes from the symbol and not from
// memory. That is why arr[2] passes while Collecting() holds, where subscripting a pointer loaded
// from RAM is refused.
bool WatchParser::ArrayToPointer(ExprValue& v, const char* where) {
    if (!v.type.entry || v.type.entry->kind != 1) return true;
    ExprType element, pointer;
    if (v.address < 0 || !SetType(v.type.entry->base, element) || !PointerTo(element, pointer)) {
        Report(std::string("Internal error:faild to convert array type to Pointer type(") + where + ")");
        return false;
    }
    // The address must be saved as the value before it is cleared. With address -1 the result is
    // no longer an l-value, so AddressOf refuses it.
    v.value = static_cast<uint64_t>(v.address);
    v.type = pointer;
    v.status = 2;
    v.address = -1;
    return true;
}

// Extracts the field by its mask, which counts bits from v.address. With mask 0x0380 the highest
// bit is 9, so two bytes are read; a word of 0x0280 shifted by 7 gives 5. In a signed type the top
// bit of the 3-bit field is set and the value becomes -3.
bool WatchParser::ReadBitField(ExprValue& v) {
    const Member& m = *v.type.field;
    const uint64_t mask = m.mask;
    // An empty mask has no highest bit to compute a length from, so the field reads as 0 without
    // touching the target.
    if (mask == 0) {
        v.value = 0;
        v.status = 2;
        return true;
    }
    const int high = 63 - std::countl_zero(mask);
    const int bytes = high / 8 + 1;
    uint8_t buffer[8] = {};
    const bool ok = v.space == 0 ? ReadVariableBytes(m_context, buffer, static_cast<uint16_t>(v.address), bytes)
                                 : ReadRomConstantBytes(m_context, buffer, static_cast<uint16_t>(v.address), bytes);
    if (!ok) return false;
    uint64_t word = 0;
    for (int i = 0; i < bytes; ++i) word |= static_cast<uint64_t>(buffer[i]) << (8 * i);
    const int shift = LowestBit(mask);
    const int width = std::popcount(mask);
    uint64_t field = (word & mask) >> shift;
    // The width test keeps the shift below 64, as shifting by the full width is undefined.
    if (IsSignedId(BaseTypeId(v.type, Table())) && width < 64 && (field >> (width - 1)) & 1) field |= ~0ull << width;
    v.value = field;
    v.status = 2;
    if (Collecting() && v.space == 0) v.ramRead = true;
    return true;
}

// Loads the value at v.address, choosing the memory by v.space. False means that there is no
// usable address or size, or that the read failed; the caller decides whether that is an error.
bool WatchParser::ReadValue(ExprValue& v) {
    if (v.address < 0 || v.space < 0) return false;
    // Addresses from 0x8000 up are pointers into ROM. They are translated, and v keeps the
    // translated address and the ROM space from here on.
    if (v.address >= 0x8000) {
        v.space = 1;
        v.address = m_context.info ? m_context.info->RomPointerToAddress(static_cast<uint16_t>(v.address)) : v.address;
    }
    const CTypeIDTable* table = Table();
    // A structure or an array has no single value. Status 1 marks it as located but not loaded,
    // which is enough for member access and subscripts.
    if (!IsArithmeticType(v.type, table) && !IsPointerType(v.type, table)) {
        v.status = 1;
        return true;
    }
    if (v.type.field) return ReadBitField(v);
    const uint32_t n = SizeOf(v.type);
    // Size 0 is unknown, and more than 8 bytes would overflow both the buffer and the 64-bit
    // value.
    if (n == 0 || n > 8) return false;
    if (v.space == 0 && (n == 1 || n == 2) && IsPointerType(v.type, table)) {
        // A data pointer in RAM: 0 for a slot that is no RAM, without asking the target.
        PointerMemory memory(m_context, static_cast<int>(n));
        const uint16_t slot = static_cast<uint16_t>(v.address);
        const uint16_t pointer = shell::ReadTargetPointer(&slot, memory);
        // The returned number alone cannot show a failure, since 0 is also a valid pointer value.
        if (!memory.read) return false;
        v.value = pointer;
        v.status = 2;
        if (Collecting()) v.ramRead = true;
        return true;
    }
    uint8_t buffer[8] = {};
    const int count = static_cast<int>(n);
    const bool ok = v.space == 0 ? ReadVariableBytes(m_context, buffer, static_cast<uint16_t>(v.address), count)
                                 : ReadRomConstantBytes(m_context, buffer, static_cast<uint16_t>(v.address), count);
    if (!ok) return false;
    const int id = BaseTypeId(v.type, table);
    uint64_t value = 0;
    if (id == 2) {
        const int bit = v.type.bit < 0 ? 0 : v.type.bit % 32;
        value = (static_cast<unsigned>(buffer[0]) >> bit) & 1;
    } else {
        // The lowest address holds the lowest byte: 34 12 in memory gives 0x1234.
        for (uint32_t i = 0; i < n; ++i) value |= static_cast<uint64_t>(buffer[i]) << (8 * i);
        // The stored bytes are the upper part of a single; moving them up by 8 bits yields the
        // pattern FloatOf expects.
        if (id == 28) {
            value <<= 8;
        } else if (IsSignedId(id) && n < 8 && !IsPointerType(v.type, table) && (value >> (8 * n - 1)) & 1) {
            // A signed number holds its value: arithmetic on it computes as C does.
            value |= ~0ull << (8 * n);
        }
    }
    v.value = value;
    v.status = 2;
    // Marks a value that depends on the present contents of RAM. The builders refuse to use such a
    // value as an address while Collecting() holds.
    if (Collecting() && v.space == 0) v.ramRead = true;
    return true;
}

ExprValue WatchParser::Name(const std::string& name) {
    uint16_t address = 0;
    int type = 0, storage = 0, bit = -1;
    const bool watch = m_evaluator.m_mode == EvalMode_Watch;
    bool found = false;
    if (watch)
        found = FindVariableSymbol(m_context, m_context.pcSourcePath, name, m_context.stoppedPc, address, type,
                                   storage, &bit);
    else
        // While the RAM monitor runs there is no stopped position: file-level variables only.
        found = FindVariableSymbol(m_context, {}, name, 0, address, type, storage, &bit);
    ExprValue v;
    if (!found) {
        // Set beside the message so that callers can tell a missing symbol from other errors.
        m_evaluator.m_symbolNotFound = true;
        Report(watch ? "Error: symbol \"" + name + "\" not found" : "Error: Only for global/static variable");
        return v;
    }
    v.text = name;
    v.address = address;
    // Storage above 2 has no memory this code can read; space -1 makes ReadValue fail and
    // AddressOf refuse.
    v.space = storage > 2 ? -1 : storage;
    if (storage != 0) {
        if (!watch) {
            Report("Error: Only for global/static variable");
            return v;
        }
        v.constant = true;
    }
    if (!SetType(type, v.type)) {
        Report("Error:the type(ID=" + std::to_string(type) + ") is not supported yet");
        return v;
    }
    if (BaseTypeId(v.type, Table()) == 2) v.type.bit = bit >= 0 ? bit : v.type.bit;
    // A failed read is not reported here: the value keeps its type and address, so &x and sizeof x
    // still work.
    ReadValue(v);
    return v;
}

ExprValue WatchParser::Constant(const Token& t) {
    // An ill-formed number or escape was reported while scanning; this stops before its incomplete
    // constant is used.
    Check();
    ExprValue v;
    v.text = t.text;
    v.type.id = t.constant.type;
    v.value = t.constant.value;
    v.status = 2;
    v.constant = true;
    return v;
}

ExprValue WatchParser::MemberAccess(ExprValue left, const std::string& member, bool arrow) {
    ExprValue v;
    const CTypeIDTable* table = Table();
    int base = -1;
    ExprType structure;
    if (arrow) {
        // An array of structures is accepted on the left of -> and stands for its first element.
        if (!ArrayToPointer(left, "case Oper_PointSat")) return v;
        if (!IsPointerType(left.type, table)) {
            Report("Semantic error:left operand of -> must be point or array type");
            return v;
        }
        bool known = false;
        if (!Pointee(left.type, structure, known)) {
            Report("Internal error:faild to deref pointer(case Oper_PointSat)");
            return v;
        }
        if (!structure.entry || (structure.entry->kind != 2 && structure.entry->kind != 3)) {
            Report("Semantic error:left operand of -> must be type of point to struct");
            return v;
        }
        v.text = left.text + "->" + member;
        // The member's address would depend on a pointer stored in RAM, which is not allowed while
        // Collecting() holds.
        if (Collecting() && left.ramRead) {
            Report("Error: Expression not support");
            return v;
        }
        // An unloaded pointer gives base -1, which passes through to the member's address and ends
        // in the read error below.
        base = left.status == 2 ? static_cast<int>(left.value & 0xFFFF) : -1;
    } else {
        if (!left.type.entry || (left.type.entry->kind != 2 && left.type.entry->kind != 3)) {
            Report("Semantic error:left operand of . must be struct type");
            return v;
        }
        v.text = left.text + "." + member;
        base = left.address;
        structure = left.type;
    }
    const Type& owner = *structure.entry;
    const debugger::Member* found = nullptr;
    for (const debugger::Member& m : owner.members)
        if (m.name == member) {
            found = &m;
            break;
        }
    if (!found) {
        Report("Error: symbol \"" + v.text + "\" not found");
        return v;
    }
    const bool bitField = found->kind == 5 || found->kind == 21;
    uint32_t offset = 0;
    // Only kind 2 lays its members out one after another; for kind 3 all members share offset 0.
    if (owner.kind == 2 && table) {
        // The mask of a bit field counts from the first byte of its run of fields.
        const debugger::Member* at = found;
        if (found->kind == 21) {
            // Walks the members up to found, keeping in at the one that opens its run. A run opens
            // at the first kind 21 member, after a member that is no bit field, or where value has
            // bits above the low 8. With values 0x00, 0x03 and 0x100 in a row, the first two share
            // the first one's offset and the third starts its own.
            bool fresh = true;
            for (const debugger::Member& m : owner.members) {
                if (m.kind == 21) {
                    if ((m.value >> 8) != 0) fresh = true;
                    if (fresh) at = &m;
                    fresh = false;
                } else if (m.kind != 5) {
                    fresh = true;
                }
                if (&m == found) break;
            }
        }
        offset = table->MemberOffset(owner, *at);
    }
    // Addresses wrap at 16 bits: base 0xFFFE with offset 4 gives 0x0002.
    v.address = base < 0 ? -1 : static_cast<int>((static_cast<uint32_t>(base) + offset) & 0xFFFF);
    if (!SetType(found->type, v.type)) {
        Report("Internal error:GetType failded(build_StructExpr)");
        return v;
    }
    if (bitField) {
        // With field set, ReadValue takes the bit field path and reads by mask instead of loading
        // the whole declared type.
        v.type.field = found;
        v.type.bit = LowestBit(found->mask);
    }
    v.space = left.space > 2 ? -1 : left.space;
    // The target of a pointer is first taken to lie in RAM; ReadValue switches to ROM when the
    // address is 0x8000 or more.
    if (arrow && base >= 0) v.space = 0;
    v.constant = left.constant;
    if (!ReadValue(v)) Report("Internal error:unable to read value from ram or rom(build_StructExpr)");
    return v;
}

// Only the left operand may be the array or pointer, so 2[a] is refused. Both operands have been
// evaluated by now, and left must hold a loaded pointer value after the array conversion.
ExprValue WatchParser::Subscript(ExprValue left, ExprValue index) {
    ExprValue v;
    const CTypeIDTable* table = Table();
    if (!IsIntegerType(index.type, table)) {
        Report("Semantic error:subscript is not of integral type.");
        return v;
    }
    // The element's address must be fixed while Collecting() holds, so a variable index is
    // refused.
    if (Collecting() && !index.constant) {
        Report("Error: Expression not support");
        return v;
    }
    if (!ArrayToPointer(left, "case Oper_Array")) return v;
    if (!IsPointerType(left.type, table)) {
        Report("Semantic error:[] requires array or pointer type(build_ArrayExpr)");
        return v;
    }
    ExprType element;
    bool known = false;
    if (!Pointee(left.type, element, known)) {
        Report(known ? "Internal error:faild to SetType(build_ArrayExpr)" : "Internal error:faild to deref pointer(build_ArrayExpr)");
        return v;
    }
    if (left.status != 2) {
        Report("Internal error:Illegal address for pointer(build_ArrayExpr)");
        return v;
    }
    const uint32_t n = SizeOf(element);
    if (n == 0) {
        Report("Semantic error:[] use in unknown size object(build_ArrayExpr)");
        return v;
    }
    if (Collecting() && left.ramRead) {
        Report("Error: Expression not support");
        return v;
    }
    // Promotion brings a narrow index to the width the rules use in arithmetic before it is
    // scaled.
    ExprType promoted = index.type;
    m_rules.PromoteIntegral(promoted);
    CastType(index, promoted);
    v.text = left.text + "[" + index.text + "]";
    // The product is computed in signed 64 bits so that negative subscripts work: pointer 0x0200,
    // index -1 and size 2 give 0x01FE. A result below zero becomes -1, and ReadValue then fails
    // instead of wrapping around.
    const int64_t address = static_cast<int64_t>(index.value) * static_cast<int64_t>(n) +
                            static_cast<int64_t>(left.value & 0xFFFF);
    v.address = address < 0 ? -1 : static_cast<int>(address & 0xFFFF);
    v.type = element;
    v.space = left.space > 2 ? -1 : left.space;
    if (v.space < 0) v.space = 0;
    v.constant = left.constant && index.constant;
    if (!ReadValue(v)) Report("Internal error:unable to read value from ram or rom(build_ArrayExpr)");
    return v;
}

// Works on the address the operand already carries and reads nothing. Constants converted by a
// cast, and casts in general, have address -1 and are refused, unless the cast kept the type and
// returned its operand.
ExprValue WatchParser::AddressOf(ExprValue operand) {
    ExprValue v;
    if (operand.address < 0 || operand.space < 0) {
        Report("Semantic error:'&' requires l-value");
        return v;
    }
    v.text = "&" + operand.text;
    v.value = static_cast<uint64_t>(operand.address);
    v.status = 2;
    v.space = operand.space;
    v.constant = operand.constant;
    ExprType base = operand.type;
    base.field = nullptr;
    if (!PointerTo(base, v.type)) {
        Report("Internal error:unable to get the address of expr '" + v.text + "'(build_GetAddr_Expr)");
        return v;
    }
    return v;
}

ExprValue WatchParser::Deref(ExprValue operand) {
    ExprValue v;
    if (!ArrayToPointer(operand, "case '*'")) return v;
    if (!IsPointerType(operand.type, Table())) {
        Report("Semantic error: '*' need pointer type");
        return v;
    }
    bool known = false;
    if (!Pointee(operand.type, v.type, known)) {
        Report(known ? "Internal error:faild to SetType(operator*)" : "Internal error:faild to deref pointer(operator*)");
        return v;
    }
    v.text = "*" + operand.text;
    v.address = operand.status == 2 ? static_cast<int>(operand.value & 0xFFFF) : -1;
    // A dereferenced pointer says nothing about its memory except through its value, so the space
    // is chosen by the 0x8000 boundary.
    v.space = v.address >= 0x8000 ? 1 : 0;
    if (Collecting() && operand.ramRead) {
        Report("Error: Expression not support");
        return v;
    }
    if (!ReadValue(v)) Report("Internal error:unable to read value from ram or rom(operator*)");
    return v;
}

ExprValue WatchParser::Cast(const TypeName& type, ExprValue operand) {
    if (!ArrayToPointer(operand, "build_TypeCast_Expr")) return operand;
    const ExprType& target = type.type;
    // A cast to the same type returns the operand as it is, still an l-value and without the cast
    // in its text. A bit field goes on, because its result has to lose the field.
    if (operand.type.id == target.id && operand.type.entry == target.entry && !operand.type.field) return operand;
    const CTypeIDTable* table = Table();
    // Starting from a copy carries ramRead along, so a cast cannot hide that a pointer came from
    // RAM.
    ExprValue v = operand;
    const bool srcPointer = IsPointerType(operand.type, table), dstPointer = IsPointerType(target, table);
    const bool srcArith = !srcPointer && IsArithmeticType(operand.type, table);
    const bool dstArith = !dstPointer && IsArithmeticType(target, table);
    const bool srcInteger = !srcPointer && IsIntegerType(operand.type, table);
    const bool dstInteger = !dstPointer && IsIntegerType(target, table);
    if (srcArith && dstArith) {
        if (!CastType(v, target)) Report("Internal error:Arith type can not be convertd to Arith type(build_TypeCast_Expr)");
    } else if (srcPointer && dstPointer) {
        // Only the type changes between pointers; the value and its status stay.
        v.type = target;
    } else if (srcPointer && dstInteger) {
        if (!CastType(v, target)) Report("Internal error:pointer type can not be converted to int type(build_TypeCast_Expr)");
    } else if (srcInteger && dstPointer) {
        if (!CastType(v, target)) Report("Internal error:int type can not be converted to pointer type(build_TypeCast_Expr)");
    } else {
        // What is left are the mixed cases, such as a pointer cast to a float or a structure cast
        // to anything else.
        Report("Type cast error:src type cann't conver to dest type(build_TypeCast_Expr)");
        return v;
    }
    // The operand's memory is tested here because the address is dropped below, and CheckResult
    // could no longer see it.
    if (Collecting() && operand.address >= 0 && !Mapped(static_cast<int>(SizeOf(operand.type)), operand.address)) {
        Report("Error:Overload Ram Space");
        return v;
    }
    v.text = "(" + type.text + ")" + operand.text;
    v.address = -1;
    v.space = -1;
    v.constant = operand.constant;
    return v;
}

// Uses only the type, although the operand has been evaluated by this point. An array is not
// turned into a pointer first, so the size is that of the whole array.
ExprValue WatchParser::SizeofValue(ExprValue operand) {
    ExprValue v;
    const uint32_t n = SizeOf(operand.type);
    if (n == 0) {
        Report("Semantic error:invalid type argument to `sizeof'");
        return v;
    }
    if (operand.type.field) {
        Report("Semantic error:`sizeof' applied to a bit field");
        return v;
    }
    // Only sets the type of the result, which the tool chain's rules decide; the size itself is
    // stored below.
    if (!m_rules.PromoteUnary(operand.type, kOpSizeof, v.type, Types())) {
        Report("Internal error:faild to promote(build_SizeofExpr_Expr)");
        return v;
    }
    v.text = "sizeof " + operand.text;
    v.value = n;
    v.status = 2;
    v.constant = true;
    return v;
}

ExprValue WatchParser::SizeofType(const TypeName& type) {
    ExprValue v;
    ExprType t = type.type;
    const uint32_t n = SizeOf(t);
    if (n == 0) {
        Report("Semantic error:invalid type argument to `sizeof'");
        return v;
    }
    if (!m_rules.PromoteUnary(t, kOpSizeof, v.type, Types())) {
        Report("Internal error:faild to promote(build_Sizeof_Type)");
        return v;
    }
    v.text = "sizeof (" + type.text + ")";
    v.value = n;
    v.status = 2;
    v.constant = true;
    return v;
}

// A final test that applies only while Collecting() holds: the object's whole range of bytes must
// be mapped RAM, not just its first address.
void WatchParser::CheckResult(const ExprValue& v) {
    if (!Collecting()) return;
    if (v.address >= 0 && !Mapped(static_cast<int>(SizeOf(v.type)), v.address)) {
        Report("Error:Overload Ram Space");
        return;
    }
    // A pointer that was computed, as in &x, must have a mapped target as well. One loaded from
    // RAM is exempt; for it only the place where it is stored was tested above.
    if (IsPointerType(v.type, Table()) && !v.ramRead) {
        ExprType target;
        bool known = false;
        if (!Pointee(v.type, target, known)) {
            Report(known ? "Internal error:faild to SetType(operator*)" : "Internal error:faild to deref pointer(operator*)");
            return;
        }
        if (!Mapped(static_cast<int>(SizeOf(target)), static_cast<int>(v.value & 0xFFFF))) Report("Error:Overload Ram Space");
    }
}

} // namespace debugger
