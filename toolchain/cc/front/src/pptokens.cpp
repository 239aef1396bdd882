// Reading: source text into rows of tokens, one logical line at a time.
#include "preprocessor.h"

#include <cstring>

#include "kcc/output.h"

namespace kcc::pp {

namespace {

// One spelling and its token type. ReadToken takes the first entry that matches, so an entry must
// stand before any shorter one that begins it: >>= before >>, and >> before >.
struct Punct {
    const char* text;
    T type;
};
// Longest first.
constexpr Punct kPuncts[] = {
    {"<<=", T::LShiftAssign}, {">>=", T::RShiftAssign}, {"...", T::Ellipsis}, {"==", T::Eq}, {"!=", T::Neq},
    {"<=", T::Leq}, {">=", T::Geq}, {"<<", T::LShift}, {">>", T::RShift}, {"&&", T::AndAnd}, {"||", T::OrOr},
    {"++", T::Incr}, {"--", T::Decr}, {"->", T::Arrow}, {"+=", T::AddAssign}, {"-=", T::SubAssign},
    {"*=", T::MulAssign}, {"/=", T::DivAssign}, {"%=", T::ModAssign}, {"^=", T::XorAssign}, {"|=", T::OrAssign},
    {"&=", T::AndAssign}, {"##", T::DSharp}, {"[", T::LBracket}, {"]", T::RBracket}, {"(", T::LParen},
    {")", T::RParen}, {".", T::Dot}, {"&", T::And}, {"*", T::Star}, {"+", T::Plus}, {"-", T::Minus},
    {"~", T::Tilde}, {"!", T::Not}, {"/", T::Slash}, {"%", T::Percent}, {"<", T::Lt}, {">", T::Gt},
    {"^", T::Caret}, {"|", T::Or}, {"?", T::Question}, {":", T::Colon}, {"=", T::Assign}, {",", T::Comma},
    {"#", T::Sharp}, {";", T::Semi}, {"{", T::LBrace}, {"}", T::RBrace},
};

} // namespace

std::string PrepareText(std::string_view raw) {
    std::string s;
    s.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); i++) {
        char c = raw[i];
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        if (c == '?' && i + 2 < raw.size() && raw[i + 1] == '?') {
            const char* from = "=/'()!<>-";
            const char* to = "#\\^[]|{}~";
            const char* f = std::strchr(from, raw[i + 2]);
            if (f != nullptr && raw[i + 2] != '\0') {
                s.push_back(to[f - from]);
                i += 2;
                continue;
            }
        }
        s.push_back(c);
    }
    return s;
}

// ---- reading ----

Source* Preprocessor::InnerFile() {
    // Text sources for pasted tokens or definitions may lie above the file on the stack; they are
    // passed over so that line numbers and names refer to a file. The result is null while no file
    // is open, as during the command-line definitions.
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
        if ((*it)->isFile) return it->get();
    return nullptr;
}

// The character k places ahead, backslash-newline pairs joined; -1 at the end.
inline int Preprocessor::Peek(size_t k) {
    // Nothing is consumed or counted here; Get does both. Joined pairs are skipped before each
    // place is counted, so k means characters as the tokens see them.
    Source* s = Top();
    size_t p = s->pos;
    for (;;) {
        while (p + 1 < s->data.size() && s->data[p] == '\\' && s->data[p + 1] == '\n') p += 2;
        if (p >= s->data.size()) return -1;
        if (k == 0) return static_cast<unsigned char>(s->data[p]);
        k--;
        p++;
    }
}

// Consumes one character and keeps lineinc true to the physical lines: each joined pair and each
// newline adds one. At the end it returns -1 and can be called again.
inline int Preprocessor::Get() {
    Source* s = Top();
    while (s->pos + 1 < s->data.size() && s->data[s->pos] == '\\' && s->data[s->pos + 1] == '\n') {
        s->pos += 2;
        s->lineinc++;
    }
    if (s->pos >= s->data.size()) return -1;
    int c = static_cast<unsigned char>(s->data[s->pos++]);
    if (c == '\n') s->lineinc++;
    return c;
}

// The next character must be the opening quote. A constant cut short by a line end or the end of
// the source is reported and kept as far as read; the newline is left in place so that ReadRow
// still ends the row there.
inline void Preprocessor::ReadQuoted(Tok* tok, char quote) {
    tok->text.push_back(static_cast<char>(Get()));  // the opening quote
    for (;;) {
        int c = Peek();
        if (c < 0) {
            Error(5004, 904);
            return;
        }
        if (c == '\n') {
            Error(1026, 126);
            return;
        }
        if (c >= 0x80) {
            // A character of several bytes is taken whole, so its later bytes never end the
            // constant.
            Source* s = Top();
            size_t n = LeadSequenceLength(std::string_view(s->data).substr(s->pos));
            for (size_t i = 0; i < n; i++) tok->text.push_back(static_cast<char>(Get()));
            continue;
        }
        Get();
        tok->text.push_back(static_cast<char>(c));
        if (c == quote) return;
        if (c == '\\') {
            // The character after a backslash is taken with it, so \" does not close the string. A
            // line end, the end of the source or a multibyte character is left to the top of the
            // loop, which has its own handling for each.
            int e = Peek();
            if (e < 0 || e == '\n') continue;
            if (e >= 0x80) continue;
            Get();
            tok->text.push_back(static_cast<char>(e));
        }
    }
}

// ReadRow must have dealt with white space, comments, line ends and the end of the source first.
// Every path consumes at least one character, which keeps ReadRow moving.
inline Tok Preprocessor::ReadToken() {
    Tok tok;
    int c = Peek();
    if (IsLetter(c)) {
        // The prefix belongs to the constant, so L"a" is one String token with the L in its text;
        // any other L starts a name.
        if (c == 'L' && (Peek(1) == '\'' || Peek(1) == '"')) {
            tok.text.push_back(static_cast<char>(Get()));
            tok.type = Peek() == '"' ? T::String : T::CharConst;
            ReadQuoted(&tok, static_cast<char>(Peek()));
            return tok;
        }
        tok.type = T::Name;
        while (IsLetter(Peek()) || IsDigit(Peek())) tok.text.push_back(static_cast<char>(Get()));
        return tok;
    }
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
        tok.type = T::Number;
        tok.text.push_back(static_cast<char>(Get()));
        for (;;) {
            int d = Peek();
            // A sign continues the number only right after an exponent letter: 1e+5 is one token,
            // 1+5 is three. The rule looks at no more than that letter, so 0x1e+2 is one token
            // too.
            if ((d == '+' || d == '-') && !tok.text.empty()) {
                char last = tok.text.back();
                if (last == 'e' || last == 'E' || last == 'p' || last == 'P') {
                    tok.text.push_back(static_cast<char>(Get()));
                    continue;
                }
            }
            if (IsLetter(d) || IsDigit(d) || d == '.') {
                tok.text.push_back(static_cast<char>(Get()));
                continue;
            }
            break;
        }
        return tok;
    }
    if (c == '"' || c == '\'') {
        tok.type = c == '"' ? T::String : T::CharConst;
        ReadQuoted(&tok, static_cast<char>(c));
        return tok;
    }
    for (const Punct& p : kPuncts) {
        if (c != static_cast<unsigned char>(p.text[0])) continue;
        size_t n = std::strlen(p.text);
        bool match = true;
        // The spelling is compared by Peek alone, so a failed match consumes nothing: for two dots
        // the ... entry fails at the third place and the single dot then matches twice.
        for (size_t i = 0; i < n && match; i++)
            if (Peek(i) != static_cast<unsigned char>(p.text[i])) match = false;
        if (match) {
            for (size_t i = 0; i < n; i++) Get();
            tok.type = p.type;
            tok.text = p.text;
            return tok;
        }
    }
    tok.type = T::Unclass;
    tok.text.push_back(static_cast<char>(Get()));
    return tok;
}

// One logical line of the top source into *row, its line end included; an End token at the end
// of the source.
void Preprocessor::ReadRow(Row* row) {
    // The row is never empty on return: it ends in a NewLine token or holds a single End token, so
    // callers may use front() unchecked. White space gathers in ws until the next token takes it.
    row->clear();
    std::string ws;
    for (;;) {
        int c = Peek();
        if (c < 0) {
            // Text without a final newline takes two calls: the first returns its tokens and an
            // added NewLine, the second returns End.
            if (row->empty()) {
                Tok end;
                end.type = T::End;
                end.ws = ws;
                row->push_back(end);
            } else {
                // A last line without its line end still ends.
                Tok nl = NewLineTok();
                nl.ws = ws;
                row->push_back(nl);
            }
            return;
        }
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r') {
            ws.push_back(static_cast<char>(Get()));
            continue;
        }
        if (c == '/' && Peek(1) == '*') {
            Get();
            Get();
            for (;;) {
                int d = Peek();
                if (d < 0) {
                    Error(1047, 147);
                    break;
                }
                if (d >= 0x80) {
                    Source* s = Top();
                    size_t n = LeadSequenceLength(std::string_view(s->data).substr(s->pos));
                    for (size_t i = 0; i < n; i++) Get();
                    continue;
                }
                Get();
                if (d == '*' && Peek() == '/') {
                    Get();
                    break;
                }
            }
            ws.push_back(' ');
            continue;
        }
        // The newline is left for the next pass to end the row. Since Peek joins lines, a
        // backslash at the line end continues the comment on the next line.
        if (c == '/' && Peek(1) == '/') {
            while (Peek() >= 0 && Peek() != '\n') Get();
            ws.push_back(' ');
            continue;
        }
        if (c == '\n') {
            Get();
            Tok nl = NewLineTok();
            nl.ws = ws;
            row->push_back(nl);
            return;
        }
        Tok tok = ReadToken();
        tok.ws = std::move(ws);
        // A moved-from string has no guaranteed content, so it is cleared before reuse.
        ws.clear();
        row->push_back(std::move(tok));
    }
}

// Tokenizes a text in a string source of its own (command-line definitions, pasted tokens).
// Returns false when the text held more than one line.
bool Preprocessor::Tokenize(const std::string& text, const char* sourceName, Row* row) {
    // The text goes on top of the source stack because Peek and Get read from there. An error met
    // while reading it is therefore reported under sourceName, if that is not empty.
    auto s = std::make_unique<Source>();
    s->name = sourceName;
    s->data = PrepareText(text);
    sources_.push_back(std::move(s));
    ReadRow(row);
    // This must be checked before the pop, while Top() is still the temporary source.
    bool single = Top()->pos >= Top()->data.size();
    sources_.pop_back();
    return single;
}

} // namespace kcc::pp
