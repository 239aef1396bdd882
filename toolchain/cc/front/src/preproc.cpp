// The preprocessor.
//
// It works on rows of tokens, one logical line at a time; each token carries the white space
// that stood before it, so the output keeps the source's layout. Macro expansion uses hidesets:
// every token knows the macros whose expansion produced it, and a macro is not expanded inside
// its own expansion.
#include "kcc/preproc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/output.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/strings.h"

namespace kcc {
namespace {

// ---- tokens ----

enum class T : uint8_t {
    End,
    Unclass,
    Name,
    Number,
    String,
    CharConst,
    NewLine,
    // operators and punctuators
    Eq, Neq, Leq, Geq, LShift, RShift, AndAnd, OrOr, Incr, Decr, Arrow, LBracket, RBracket, LParen,
    RParen, Dot, And, Star, Plus, Minus, Tilde, Not, Slash, Percent, Lt, Gt, Caret, Or, Question,
    Colon, Assign, Comma, Sharp, Semi, LBrace, RBrace, AddAssign, SubAssign, MulAssign, DivAssign,
    ModAssign, XorAssign, LShiftAssign, RShiftAssign, OrAssign, AndAssign, Ellipsis, DSharp,
    // made during processing
    DSharpArg,    // a ## that came from a macro argument: never pasted
    DefinedName,  // the operand of `defined`
    Defined,      // the `defined` operator
    UMinus,
    Placemarker,  // an empty argument next to ##
};

struct Tok {
    T type = T::Unclass;
    uint16_t hideset = 0;
    std::string ws;    // the white space before the token (a comment counts as one blank)
    std::string text;
};
using Row = std::vector<Tok>;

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

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(int c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// ---- names ----

enum : uint8_t { kDefined = 1, kKeyword = 2, kNoRedefine = 4, kBuiltin = 8 };
enum Kw : int {
    kIf = 0, kIfdef, kIfndef, kElif, kElse, kEndif, kInclude, kDefine, kUndef, kLine, kError, kPragma, kAsm,
    kEndasm, kDefinedOp, kLineMacro, kFileMacro, kDateMacro, kTimeMacro, kStdc, kEval, kWarning,
};

struct Entry {
    std::string name;
    uint8_t flags = 0;
    int kw = -1;
    int id = 0;                 // order of installation, for sorted hidesets
    bool function = false;      // function-like
    std::vector<std::string> params;
    Row repl;
};

// ---- sources ----

struct Source {
    std::string name;
    bool isFile = false;
    uint32_t line = 1;
    uint32_t lineinc = 0;  // physical lines the last logical line took
    std::string data;
    size_t pos = 0;
    int ifDepth = 0;       // conditionals opened in this source and still open
};

struct Slot {
    std::string path;
    bool used = false;
    bool angle = false;   // names in angle brackets are searched here
    bool ignore = false;
};

struct IfLevel {
    bool taken = false;
    bool elseSeen = false;
};

std::string g_clockDate;
std::string g_clockTime;

// Trigraphs are replaced before tokenizing; lines end at LF (a CR before it is dropped).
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

class Preprocessor {
public:
    int32_t Run();

private:
    // reports
    struct PArg {
        bool isText;
        int64_t n;
        std::string s;
        PArg(int v) : isText(false), n(v) {}
        PArg(std::string v) : isText(true), n(0), s(std::move(v)) {}
        PArg(const char* v) : isText(true), n(0), s(v) {}
    };
    void Report(bool error, int code, uint32_t id, const std::vector<PArg>& args);
    void Error(int code, uint32_t id, const std::vector<PArg>& args = {}) { Report(true, code, id, args); }
    static std::string RowRest(const Row& row, size_t from);

    // names
    Entry* Find(const std::string& name);
    Entry* Install(const std::string& name);
    void InstallNames();

    // hidesets
    bool InHideset(uint16_t hs, const Entry* e) const;
    uint16_t Union(uint16_t a, uint16_t b);
    uint16_t WithName(uint16_t hs, const Entry* e);

    // input
    Source* Top() { return sources_.empty() ? nullptr : sources_.back().get(); }
    Source* InnerFile();
    int Peek(size_t k = 0);
    int Get();
    void ReadRow(Row* row);
    Tok ReadToken();
    void ReadQuoted(Tok* tok, char quote);
    bool Tokenize(const std::string& text, const char* sourceName, Row* row);

    // processing
    void Process();
    void Put(const Row& row);
    void PutText(std::string_view s);
    void Marker();
    void Control(Row* row);
    void SetEmpty(Row* row) { *row = Row{NewLineTok()}; }
    static Tok NewLineTok() {
        Tok t;
        t.type = T::NewLine;
        t.text = "\n";
        return t;
    }
    void DoIf(const Row& row, size_t i, int kw);
    void DoElif(const Row& row, size_t i);
    void DoElse(const Row& row, size_t i);
    void DoEndif(const Row& row, size_t i);
    bool DoInclude(Row* row, size_t i);  // true when a file was opened
    void DoDefine(const Row& row, size_t i);
    void DoUndef(const Row& row, size_t i);
    bool DoLine(Row* row, size_t i);
    void CommandLineDefinition(const std::string& piece);

    // macros
    void Expand(Row* row, size_t from, bool moreLines);
    bool GatherArgs(Row* row, size_t lparen, bool moreLines, std::vector<Row>* args, size_t* end);
    Row Substitute(const Entry& e, const std::vector<Row>& args, const Tok& name);
    Tok Stringize(const Row& arg);
    void Paste(Row* out);
    Tok Builtin(const Entry& e, const Tok& name);

    // #if
    bool Eval(const Row& row, size_t i);

    bool skipping() const { return skipLevel_ > 0; }

    std::vector<std::unique_ptr<Source>> sources_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> names_;
    int nextId_ = 0;
    std::vector<std::vector<const Entry*>> hidesets_{{}};
    std::map<std::vector<int>, uint16_t> hidesetIndex_;
    std::vector<IfLevel> ifs_;
    size_t skipLevel_ = 0;
    int includeDepth_ = 0;
    bool includeIgnored_ = false;
    Slot slots_[kIncludeSlots];
    FILE* log_ = nullptr;
    FILE* out_ = nullptr;
    std::string outBuf_;
    bool wroteAny_ = false;
    int32_t errors_ = 0;
    std::string date_, time_;
    std::optional<Row> pending_;  // a line read ahead while looking for a macro's '('
    uint32_t pendingInc_ = 0;
};

// ---- reports ----

std::string Preprocessor::RowRest(const Row& row, size_t from) {
    std::string s;
    bool first = true;
    for (size_t i = from; i < row.size() && row[i].type != T::NewLine && row[i].type != T::End; i++) {
        if (!first && !row[i].ws.empty()) s += ' ';
        s += row[i].text;
        first = false;
    }
    return s;
}

void Preprocessor::Report(bool error, int code, uint32_t id, const std::vector<PArg>& args) {
    std::string text = LoadMessageText(id, kPieceTextSize);
    std::string line = plat::StrPrintf(error ? "Error(C%04d) " : "Warning(W%04d) ", code);
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
        if (!(*it)->name.empty()) {
            line += plat::StrPrintf("%s %u : ", (*it)->name.c_str(), (*it)->line);
            break;
        }
    size_t next = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t n = LeadSequenceLength(std::string_view(text).substr(i));
            line.append(text, i, n);
            i += n;
            continue;
        }
        if (c != '%' || i + 1 >= text.size()) {
            line.push_back(static_cast<char>(c));
            i++;
            continue;
        }
        char conv = text[i + 1];
        i += 2;
        if (conv == 'd' || conv == 's' || conv == 't' || conv == 'r') {
            if (next < args.size()) {
                const PArg& a = args[next++];
                line += a.isText ? a.s : std::to_string(a.n);
            }
        } else {
            line.push_back(conv);
        }
    }
    line.push_back('\n');
    if (log_ != nullptr) std::fwrite(line.data(), 1, line.size(), log_);
    if (error) errors_++;
}

// ---- names and hidesets ----

Entry* Preprocessor::Find(const std::string& name) {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second.get();
}

Entry* Preprocessor::Install(const std::string& name) {
    if (Entry* e = Find(name)) return e;
    auto e = std::make_unique<Entry>();
    e->name = name;
    e->id = ++nextId_;
    Entry* p = e.get();
    names_.emplace(name, std::move(e));
    return p;
}

void Preprocessor::InstallNames() {
    struct Init {
        const char* name;
        int kw;
        uint8_t flags;
    };
    const Init inits[] = {
        {"if", kIf, kKeyword},           {"ifdef", kIfdef, kKeyword},     {"ifndef", kIfndef, kKeyword},
        {"elif", kElif, kKeyword},       {"else", kElse, kKeyword},       {"endif", kEndif, kKeyword},
        {"include", kInclude, kKeyword}, {"define", kDefine, kKeyword},   {"undef", kUndef, kKeyword},
        {"line", kLine, kKeyword},       {"error", kError, kKeyword},     {"warning", kWarning, kKeyword},
        {"pragma", kPragma, kKeyword},   {"asm", kAsm, kKeyword},         {"endasm", kEndasm, kKeyword},
        {"eval", kEval, kKeyword},       {"defined", kDefinedOp, kDefined | kNoRedefine},
        {"__LINE__", kLineMacro, kNoRedefine | kBuiltin}, {"__FILE__", kFileMacro, kNoRedefine | kBuiltin},
        {"__DATE__", kDateMacro, kNoRedefine | kBuiltin}, {"__TIME__", kTimeMacro, kNoRedefine | kBuiltin},
        {"__STDC__", kStdc, kNoRedefine},
    };
    for (const Init& i : inits) {
        Entry* e = Install(i.name);
        e->kw = i.kw;
        e->flags = i.flags;
    }
    // `defined` as a name is defined as itself.
    Entry* d = Find("defined");
    Tok self;
    self.type = T::Name;
    self.text = "defined";
    d->repl = {self};
}

bool Preprocessor::InHideset(uint16_t hs, const Entry* e) const {
    const auto& set = hidesets_[hs];
    return std::find(set.begin(), set.end(), e) != set.end();
}

uint16_t Preprocessor::Union(uint16_t a, uint16_t b) {
    if (b == 0) return a;
    if (a == 0) return b;
    std::vector<const Entry*> merged;
    const auto& A = hidesets_[a];
    const auto& B = hidesets_[b];
    merged.reserve(A.size() + B.size());
    std::set_union(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(merged),
                   [](const Entry* x, const Entry* y) { return x->id < y->id; });
    // A hideset holds at most 30 names.
    if (merged.size() > static_cast<size_t>(kMaxHidesetNames)) return a;
    std::vector<int> key;
    for (const Entry* e : merged) key.push_back(e->id);
    auto it = hidesetIndex_.find(key);
    if (it != hidesetIndex_.end()) return it->second;
    if (hidesets_.size() >= 65535) return a;
    uint16_t index = static_cast<uint16_t>(hidesets_.size());
    hidesets_.push_back(std::move(merged));
    hidesetIndex_.emplace(std::move(key), index);
    return index;
}

uint16_t Preprocessor::WithName(uint16_t hs, const Entry* e) {
    std::vector<int> key{e->id};
    uint16_t single;
    auto it = hidesetIndex_.find(key);
    if (it != hidesetIndex_.end()) {
        single = it->second;
    } else {
        single = static_cast<uint16_t>(hidesets_.size());
        hidesets_.push_back({e});
        hidesetIndex_.emplace(key, single);
    }
    return Union(hs, single);
}

// ---- reading ----

Source* Preprocessor::InnerFile() {
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
        if ((*it)->isFile) return it->get();
    return nullptr;
}

// The character k places ahead, backslash-newline pairs joined; -1 at the end.
int Preprocessor::Peek(size_t k) {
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

int Preprocessor::Get() {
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

void Preprocessor::ReadQuoted(Tok* tok, char quote) {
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
            int e = Peek();
            if (e < 0 || e == '\n') continue;
            if (e >= 0x80) continue;
            Get();
            tok->text.push_back(static_cast<char>(e));
        }
    }
}

Tok Preprocessor::ReadToken() {
    Tok tok;
    int c = Peek();
    if (IsLetter(c)) {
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
    row->clear();
    std::string ws;
    for (;;) {
        int c = Peek();
        if (c < 0) {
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
        ws.clear();
        row->push_back(std::move(tok));
    }
}

// Tokenizes a text in a string source of its own (command-line definitions, pasted tokens).
// Returns false when the text held more than one line.
bool Preprocessor::Tokenize(const std::string& text, const char* sourceName, Row* row) {
    auto s = std::make_unique<Source>();
    s->name = sourceName;
    s->data = PrepareText(text);
    sources_.push_back(std::move(s));
    ReadRow(row);
    bool single = Top()->pos >= Top()->data.size();
    sources_.pop_back();
    return single;
}

// ---- output ----

void Preprocessor::PutText(std::string_view s) {
    outBuf_.append(s);
    if (!s.empty()) wroteAny_ = true;
    if (outBuf_.size() >= 4096 && out_ != nullptr) {
        std::fwrite(outBuf_.data(), 1, outBuf_.size(), out_);
        outBuf_.clear();
    }
}

void Preprocessor::Put(const Row& row) {
    for (const Tok& t : row) {
        if (t.type == T::End) continue;
        if (t.type == T::Placemarker) continue;
        PutText(t.ws);
        PutText(t.text);
    }
}

// "\n#line N \"file\"\n" for the next output line; at the very start of the output without the
// first line end, so that control lines at the top of the source stay at the top.
void Preprocessor::Marker() {
    Source* f = InnerFile();
    if (f == nullptr) return;
    std::string m = plat::StrPrintf("#line %u \"%s\"\n", f->line, f->name.c_str());
    if (wroteAny_) m.insert(m.begin(), '\n');
    PutText(m);
}

// ---- control lines ----

void Preprocessor::Control(Row* row) {
    Row& r = *row;
    size_t i = 1;
    const Tok& word = r[i];
    if (word.type == T::NewLine) {
        SetEmpty(row);
        return;
    }
    if (word.type == T::Number) {
        if (!skipping()) {
            if (DoLine(row, i)) return;
        }
        SetEmpty(row);
        return;
    }
    if (word.type != T::Name) {
        if (!skipping()) Error(1002, 102);
        SetEmpty(row);
        return;
    }
    Entry* e = Find(word.text);
    if (e == nullptr) {
        Error(3007, 607, {word.text});
        SetEmpty(row);
        return;
    }
    if (e->kw == kDefinedOp) {
        if (!skipping()) Error(1015, 115);
        SetEmpty(row);
        return;
    }
    if ((e->flags & kKeyword) == 0) {
        if (!skipping()) Error(3007, 607, {word.text});
        SetEmpty(row);
        return;
    }
    if (skipping()) {
        switch (e->kw) {
        case kIf:
        case kIfdef:
        case kIfndef:
            ifs_.push_back(IfLevel{true, false});
            Top()->ifDepth++;
            break;
        case kEndif:
            DoEndif(r, i + 1);
            break;
        case kElif:
            if (ifs_.size() == skipLevel_) DoElif(r, i + 1);
            break;
        case kElse:
            if (ifs_.size() == skipLevel_) DoElse(r, i + 1);
            break;
        default:
            break;
        }
        SetEmpty(row);
        return;
    }
    switch (e->kw) {
    case kIf:
    case kIfdef:
    case kIfndef:
        DoIf(r, i + 1, e->kw);
        break;
    case kElif:
        DoElif(r, i + 1);
        break;
    case kElse:
        DoElse(r, i + 1);
        break;
    case kEndif:
        DoEndif(r, i + 1);
        break;
    case kInclude:
        // The row is now empty (the file was opened), the #include line itself (it failed), or
        // an empty line (it was ignored).
        DoInclude(row, i + 1);
        return;
    case kDefine:
        DoDefine(r, i + 1);
        break;
    case kUndef:
        DoUndef(r, i + 1);
        break;
    case kLine:
        if (DoLine(row, i + 1)) return;
        break;
    case kError:
        Error(1048, 148, {RowRest(r, i + 1)});
        break;
    case kWarning:
        Report(false, 1050, 150, {RowRest(r, i + 1)});
        break;
    case kPragma: {
        Expand(row, i + 1, false);
        return;  // written out
    }
    case kAsm:
    case kEndasm:
        return;  // written out unchanged
    case kEval:
        Eval(r, i + 1);
        break;
    default:
        Error(1016, 116, {word.text});
        break;
    }
    SetEmpty(row);
}

void Preprocessor::DoIf(const Row& row, size_t i, int kw) {
    ifs_.push_back(IfLevel{});
    Top()->ifDepth++;
    if (ifs_.size() > static_cast<size_t>(kMaxIfDepth)) Error(5000, 900);
    bool value;
    if (kw == kIf) {
        value = Eval(row, i);
    } else {
        bool ok = row[i].type == T::Name && row[i + 1].type == T::NewLine;
        if (!ok) {
            Error(1038, 138);
            value = false;
        } else {
            Entry* e = Find(row[i].text);
            bool defined = e != nullptr && (e->flags & (kDefined | kBuiltin)) != 0;
            value = kw == kIfdef ? defined : !defined;
        }
    }
    if (value)
        ifs_.back().taken = true;
    else
        skipLevel_ = ifs_.size();
}

void Preprocessor::DoElif(const Row& row, size_t i) {
    if (ifs_.empty() || Top()->ifDepth == 0) {
        Error(1007, 107);
        return;
    }
    IfLevel& level = ifs_.back();
    if (level.elseSeen) Error(1008, 108);
    bool value = Eval(row, i);
    if (value && !level.taken) {
        level.taken = true;
        skipLevel_ = 0;
    } else {
        skipLevel_ = ifs_.size();
    }
}

void Preprocessor::DoElse(const Row& row, size_t i) {
    if (ifs_.empty() || Top()->ifDepth == 0) {
        Error(1009, 109);
        return;
    }
    IfLevel& level = ifs_.back();
    if (level.elseSeen) Error(1010, 110);
    if (row[i].type != T::NewLine && row[i].type != T::End) Error(1036, 136);
    level.elseSeen = true;
    if (!level.taken) {
        level.taken = true;
        skipLevel_ = 0;
    } else {
        skipLevel_ = ifs_.size();
    }
}

void Preprocessor::DoEndif(const Row& row, size_t i) {
    if (ifs_.empty() || Top()->ifDepth == 0) {
        Error(1011, 111);
        return;
    }
    ifs_.pop_back();
    Top()->ifDepth--;
    if (skipLevel_ > ifs_.size()) skipLevel_ = 0;
    if (!skipping() && row[i].type != T::NewLine && row[i].type != T::End) Error(1044, 144);
}

bool Preprocessor::DoInclude(Row* row, size_t i) {
    if (includeIgnored_) {
        SetEmpty(row);
        return false;
    }
    const Row original = *row;
    Row work = *row;
    if (work[i].type != T::String && work[i].type != T::Lt) Expand(&work, i, false);
    std::string name;
    bool quoted = false;
    bool bad = false;
    size_t j = i;
    if (work[j].type == T::String && work[j].text.size() >= 2 && work[j].text[0] == '"') {
        name = work[j].text.substr(1, work[j].text.size() - 2);
        quoted = true;
        j++;
    } else if (work[j].type == T::Lt) {
        j++;
        while (work[j].type != T::Gt && work[j].type != T::NewLine && work[j].type != T::End) {
            name += work[j].text;
            j++;
        }
        if (work[j].type != T::Gt)
            bad = true;
        else
            j++;
    } else {
        bad = true;
    }
    if (!bad && (name.empty() || name.size() > kMaxIncludeName)) bad = true;
    if (!bad && work[j].type != T::NewLine && work[j].type != T::End) bad = true;
    if (bad) {
        Error(1042, 142);
        *row = original;
        return false;
    }
    if (includeDepth_ >= kMaxIncludeDepth) {
        Error(5005, 905);
        includeIgnored_ = true;
        SetEmpty(row);
        return false;
    }
    std::string unix = plat::ToSlashes(name);
    std::optional<std::string> found;
    std::string shown;
    auto tryPath = [&](const std::string& path) -> bool {
        if (plat::FileExists(path)) {
            found = path;
        } else if (auto r = plat::ResolveNoCase(path); r && plat::FileExists(*r)) {
            found = *r;
        }
        if (found) shown = path;
        return found.has_value();
    };
    if (name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':')) {
        tryPath(unix);
    } else {
        for (int s = kIncludeSlots - 1; s >= 0 && !found; s--) {
            const Slot& slot = slots_[s];
            if (!slot.used || slot.ignore) continue;
            if (!quoted && !slot.angle) continue;
            std::string path = s == kIncludeSlots - 1 ? unix : plat::JoinPath(slot.path, unix);
            tryPath(path);
        }
    }
    std::optional<std::string> bytes;
    if (found) bytes = plat::ReadFileBytes(*found);
    if (!bytes) {
        Error(1003, 103, {RowRest(work, i)});
        *row = original;
        return false;
    }
    auto src = std::make_unique<Source>();
    src->name = shown;
    src->isFile = true;
    src->data = PrepareText(*bytes);
    sources_.push_back(std::move(src));
    includeDepth_++;
    Marker();
    row->clear();
    return true;
}

void Preprocessor::DoDefine(const Row& row, size_t i) {
    if (row[i].type != T::Name) {
        Error(1012, 112);
        return;
    }
    const Tok& nameTok = row[i];
    Entry* existing = Find(nameTok.text);
    if (existing != nullptr && (existing->flags & kNoRedefine) != 0) {
        Error(1013, 113, {nameTok.text});
        return;
    }
    bool function = false;
    std::vector<std::string> params;
    size_t j = i + 1;
    if (row[j].type == T::LParen && row[j].ws.empty()) {
        function = true;
        j++;
        if (row[j].type == T::RParen) {
            j++;
        } else {
            for (;;) {
                if (row[j].type != T::Name) {
                    Error(1018, 118);
                    return;
                }
                if (std::find(params.begin(), params.end(), row[j].text) != params.end()) {
                    Error(1017, 117);
                    return;
                }
                params.push_back(row[j].text);
                j++;
                if (row[j].type == T::Comma) {
                    j++;
                    continue;
                }
                if (row[j].type == T::RParen) {
                    j++;
                    break;
                }
                Error(1018, 118);
                return;
            }
        }
    }
    Row repl;
    for (; j < row.size() && row[j].type != T::NewLine && row[j].type != T::End; j++) repl.push_back(row[j]);
    if (!repl.empty()) repl.front().ws.clear();
    for (Tok& t : repl) t.hideset = 0;
    Entry* e = Install(nameTok.text);
    if (e->flags & kDefined) {
        bool same = e->function == function && e->params == params && e->repl.size() == repl.size();
        for (size_t k = 0; same && k < repl.size(); k++) {
            if (repl[k].type != e->repl[k].type || repl[k].text != e->repl[k].text ||
                repl[k].ws.empty() != e->repl[k].ws.empty())
                same = false;
        }
        if (!same) Error(1019, 119, {nameTok.text});
    }
    e->flags |= kDefined;
    e->function = function;
    e->params = std::move(params);
    e->repl = std::move(repl);
}

void Preprocessor::DoUndef(const Row& row, size_t i) {
    if (row[i].type != T::Name || row[i + 1].type != T::NewLine) {
        Error(1035, 135);
        return;
    }
    if (Entry* e = Find(row[i].text)) e->flags &= static_cast<uint8_t>(~kDefined);
}

// "#line number" or "#line number "file"": the next line gets the number. Returns true when the
// row stays to be written out.
bool Preprocessor::DoLine(Row* row, size_t i) {
    Row& r = *row;
    Expand(row, i, false);
    bool ok = r[i].type == T::Number;
    size_t j = i + 1;
    std::string file;
    bool hasFile = false;
    if (ok && r[j].type == T::String && r[j].text.size() >= 2 && r[j].text[0] == '"') {
        file = r[j].text.substr(1, r[j].text.size() - 2);
        hasFile = true;
        j++;
    }
    if (ok && r[j].type != T::NewLine && r[j].type != T::End) ok = false;
    int64_t n = 0;
    if (ok) {
        for (char c : r[i].text) {
            if (!IsDigit(c)) {
                ok = false;
                break;
            }
            n = n * 10 + (c - '0');
            if (n > 100000000) n = 100000000;
        }
    }
    if (!ok) {
        Error(1037, 137);
        return false;
    }
    if (n - 1 < 0 || n - 1 > 32767) {
        Error(1049, 149);
        return false;
    }
    Source* s = Top();
    // The loop adds this row's lines afterwards.
    s->line = static_cast<uint32_t>(n) - s->lineinc;
    if (hasFile) s->name = file;
    return true;
}

// ---- macros ----

Tok Preprocessor::Builtin(const Entry& e, const Tok& name) {
    Tok t;
    t.ws = name.ws.empty() ? "" : " ";
    t.hideset = name.hideset;
    Source* f = InnerFile();
    switch (e.kw) {
    case kLineMacro:
        t.type = T::Number;
        t.text = std::to_string(f ? f->line : 0);
        break;
    case kFileMacro: {
        t.type = T::String;
        std::string s = "\"";
        for (char c : f ? f->name : std::string()) {
            if (c == '\\') s.push_back('\\');
            s.push_back(c);
        }
        s.push_back('"');
        t.text = s;
        break;
    }
    case kDateMacro:
        t.type = T::String;
        t.text = "\"" + date_ + "\"";
        break;
    default:
        t.type = T::String;
        t.text = "\"" + time_ + "\"";
        break;
    }
    return t;
}

bool Preprocessor::GatherArgs(Row* row, size_t lparen, bool moreLines, std::vector<Row>* args, size_t* end) {
    args->clear();
    Row current;
    int depth = 0;
    size_t j = lparen + 1;
    bool tooMany = false;
    for (;;) {
        if (j >= row->size()) {
            Row next;
            if (moreLines) ReadRow(&next);
            if (!moreLines || next.empty() || next.front().type == T::End) {
                Error(1021, 121);
                return false;
            }
            row->insert(row->end(), next.begin(), next.end());
            continue;
        }
        Tok& t = (*row)[j];
        if (t.type == T::End) {
            Error(1021, 121);
            return false;
        }
        if (t.type == T::NewLine) {
            // Line ends inside the list are no part of an argument; they go with the call.
            j++;
            continue;
        }
        if (t.type == T::LParen) depth++;
        if (t.type == T::RParen) {
            if (depth == 0) {
                if (!(args->empty() && current.empty())) args->push_back(current);
                *end = j;
                break;
            }
            depth--;
        }
        if (t.type == T::Comma && depth == 0) {
            args->push_back(current);
            current.clear();
            if (args->size() > static_cast<size_t>(kMaxMacroArgs) && !tooMany) {
                tooMany = true;
            }
            j++;
            continue;
        }
        current.push_back(t);
        j++;
    }
    if (tooMany || args->size() > static_cast<size_t>(kMaxMacroArgs)) {
        Error(5003, 903);
        return false;
    }
    return true;
}

Tok Preprocessor::Stringize(const Row& arg) {
    Tok t;
    t.type = T::String;
    std::string s = "\"";
    bool first = true;
    for (const Tok& a : arg) {
        if (a.type == T::Placemarker) continue;
        if (!first && !a.ws.empty()) s.push_back(' ');
        first = false;
        if (a.type == T::String || a.type == T::CharConst) {
            for (char c : a.text) {
                if (c == '"' || c == '\\') s.push_back('\\');
                s.push_back(c);
            }
        } else {
            s += a.text;
        }
    }
    s.push_back('"');
    if (s.size() > kMaxStringizedArg) Error(1024, 124);
    t.text = s;
    return t;
}

void Preprocessor::Paste(Row* out) {
    Row& r = *out;
    if (!r.empty() && (r.front().type == T::DSharp || r.back().type == T::DSharp)) {
        Error(1023, 123);
        if (r.front().type == T::DSharp) r.erase(r.begin());
        if (!r.empty() && r.back().type == T::DSharp) r.pop_back();
    }
    for (size_t k = 1; k + 1 < r.size(); k++) {
        if (r[k].type != T::DSharp) continue;
        Tok& left = r[k - 1];
        Tok& right = r[k + 1];
        Tok result;
        if (left.type == T::Placemarker) {
            result = right;
            result.ws = left.ws;
        } else if (right.type == T::Placemarker) {
            result = left;
        } else {
            Row pasted;
            std::string text = left.text + right.text;
            bool single = Tokenize(text, "<##>", &pasted);
            // A single token and its line end.
            if (!single || pasted.size() != 2 || pasted[0].type == T::NewLine || !pasted[0].ws.empty() ||
                !pasted[1].ws.empty()) {
                Error(3003, 603, {text});
                r.erase(r.begin() + static_cast<long>(k));
                k--;
                continue;
            }
            result = pasted[0];
            result.ws = left.ws;
            result.hideset = left.hideset;
        }
        r[k - 1] = result;
        r.erase(r.begin() + static_cast<long>(k), r.begin() + static_cast<long>(k) + 2);
        k--;
    }
}

Row Preprocessor::Substitute(const Entry& e, const std::vector<Row>& args, const Tok& name) {
    Row out;
    const Row& repl = e.repl;
    std::vector<std::optional<Row>> expanded(args.size());
    auto paramIndex = [&](const Tok& t) -> int {
        if (!e.function || t.type != T::Name) return -1;
        for (size_t p = 0; p < e.params.size(); p++)
            if (e.params[p] == t.text) return static_cast<int>(p);
        return -1;
    };
    for (size_t k = 0; k < repl.size(); k++) {
        const Tok& r = repl[k];
        if (e.function && r.type == T::Sharp) {
            int p = k + 1 < repl.size() ? paramIndex(repl[k + 1]) : -1;
            if (p < 0) {
                Error(1022, 122);
                out.push_back(r);
                continue;
            }
            Tok s = Stringize(args[static_cast<size_t>(p)]);
            s.ws = r.ws;
            out.push_back(s);
            k++;
            continue;
        }
        int p = paramIndex(r);
        if (p < 0) {
            out.push_back(r);
            continue;
        }
        bool nearPaste = (k > 0 && repl[k - 1].type == T::DSharp) || (k + 1 < repl.size() && repl[k + 1].type == T::DSharp);
        Row a;
        if (nearPaste) {
            a = args[static_cast<size_t>(p)];
        } else {
            auto& cache = expanded[static_cast<size_t>(p)];
            if (!cache) {
                Row copy = args[static_cast<size_t>(p)];
                Expand(&copy, 0, false);
                cache = std::move(copy);
            }
            a = *cache;
        }
        for (Tok& t : a)
            if (t.type == T::DSharp) t.type = T::DSharpArg;
        if (a.empty()) {
            if (nearPaste) {
                Tok pm;
                pm.type = T::Placemarker;
                pm.ws = r.ws;
                out.push_back(pm);
            }
            continue;
        }
        a.front().ws = r.ws;
        out.insert(out.end(), a.begin(), a.end());
    }
    Paste(&out);
    out.erase(std::remove_if(out.begin(), out.end(), [](const Tok& t) { return t.type == T::Placemarker; }), out.end());
    uint16_t extra = WithName(name.hideset, &e);
    for (Tok& t : out) t.hideset = Union(t.hideset, extra);
    if (!out.empty()) out.front().ws = name.ws;
    return out;
}

void Preprocessor::Expand(Row* row, size_t from, bool moreLines) {
    size_t i = from;
    while (i < row->size()) {
        Tok& t = (*row)[i];
        if (t.type != T::Name) {
            i++;
            continue;
        }
        Entry* e = Find(t.text);
        if (e == nullptr || (e->flags & (kDefined | kBuiltin)) == 0 || InHideset(t.hideset, e)) {
            i++;
            continue;
        }
        if ((e->flags & kBuiltin) != 0) {
            (*row)[i] = Builtin(*e, t);
            i++;
            continue;
        }
        if (e->kw == kDefinedOp) {
            i++;
            continue;
        }
        if (!e->function) {
            Tok name = t;
            Row repl = Substitute(*e, {}, name);
            row->erase(row->begin() + static_cast<long>(i));
            row->insert(row->begin() + static_cast<long>(i), repl.begin(), repl.end());
            continue;
        }
        // A function-like macro needs a '(' next; line ends in between are skipped.
        size_t j = i + 1;
        for (;;) {
            while (j < row->size() && (*row)[j].type == T::NewLine) j++;
            if (j < row->size() || !moreLines) break;
            if (pending_) break;
            Source* cur = Top();
            uint32_t before = cur->lineinc;
            cur->lineinc = 0;
            Row next;
            ReadRow(&next);
            if (next.empty() || next.front().type == T::End) {
                // The end of the source: nothing more to read; the End token is not kept.
                cur->lineinc = before;
                break;
            }
            if (next.front().type == T::Sharp) {
                // A control line is no macro argument: it is handled next, as a line of its own.
                pending_ = std::move(next);
                pendingInc_ = cur->lineinc;
                cur->lineinc = before;
                break;
            }
            cur->lineinc += before;
            row->insert(row->end(), next.begin(), next.end());
        }
        if (j >= row->size() || (*row)[j].type != T::LParen) {
            i++;
            continue;
        }
        std::vector<Row> args;
        size_t end = 0;
        if (!GatherArgs(row, j, moreLines, &args, &end)) {
            i++;
            continue;
        }
        // "()" is no argument for a macro without parameters and one empty argument for a macro
        // with one.
        if (args.empty() && e->params.size() == 1) args.push_back(Row{});
        if (args.size() != e->params.size()) {
            Error(1020, 120);
            i++;
            continue;
        }
        if (e->params.empty()) args.clear();
        Tok name = (*row)[i];
        Row repl = Substitute(*e, args, name);
        row->erase(row->begin() + static_cast<long>(i), row->begin() + static_cast<long>(end) + 1);
        row->insert(row->begin() + static_cast<long>(i), repl.begin(), repl.end());
    }
}

// ---- #if expressions ----

struct Value {
    uint32_t v = 0;
    bool isUnsigned = false;
    bool undefined = false;
};

bool Preprocessor::Eval(const Row& row, size_t i) {
    // defined NAME and defined(NAME) become 1 or 0 before the expansion.
    Row r;
    for (size_t k = i; k < row.size() && row[k].type != T::NewLine && row[k].type != T::End; k++) {
        const Tok& t = row[k];
        if (t.type == T::Name && t.text == "defined") {
            size_t n = k + 1;
            bool paren = false;
            if (n < row.size() && row[n].type == T::LParen) {
                paren = true;
                n++;
            }
            bool ok = n < row.size() && row[n].type == T::Name;
            if (ok && paren) ok = n + 1 < row.size() && row[n + 1].type == T::RParen;
            if (!ok) {
                Error(1014, 114);
                return false;
            }
            Entry* e = Find(row[n].text);
            Tok v;
            v.type = T::Number;
            v.ws = t.ws;
            v.text = e != nullptr && (e->flags & (kDefined | kBuiltin)) != 0 ? "1" : "0";
            r.push_back(v);
            k = paren ? n + 1 : n;
            continue;
        }
        r.push_back(t);
    }
    r.push_back(NewLineTok());
    Expand(&r, 0, false);

    enum Prio { kComma = 1, kCond = 2, kLor = 3, kLand = 4, kBor = 5, kXor = 6, kBand = 7, kEqu = 8, kRel = 9, kShift = 10, kAdd = 11, kMul = 12, kUnary = 13 };
    struct Op {
        T type;
        int prio;
    };
    std::vector<Op> ops;
    std::vector<Value> vals;
    bool failed = false;
    auto fail = [&](int code, uint32_t id, std::vector<PArg> args = {}) {
        if (!failed) Error(code, id, args);
        failed = true;
    };
    auto binaryPrio = [](T t) -> int {
        switch (t) {
        case T::Comma: return kComma;
        case T::Question: return kCond;
        case T::OrOr: return kLor;
        case T::AndAnd: return kLand;
        case T::Or: return kBor;
        case T::Caret: return kXor;
        case T::And: return kBand;
        case T::Eq: case T::Neq: return kEqu;
        case T::Lt: case T::Gt: case T::Leq: case T::Geq: return kRel;
        case T::LShift: case T::RShift: return kShift;
        case T::Plus: case T::Minus: return kAdd;
        case T::Star: case T::Slash: case T::Percent: return kMul;
        default: return 0;
        }
    };
    // The operators of #if expressions; any other token is a bad operator there.
    auto isOperator = [&](T t) {
        return binaryPrio(t) > 0 || t == T::Colon || t == T::LParen || t == T::RParen || t == T::Tilde || t == T::Not;
    };
    // Applies the operator on top of the stack.
    auto reduce = [&]() {
        Op op = ops.back();
        ops.pop_back();
        if (op.type == T::LParen || op.type == T::Question) {
            fail(op.type == T::Question ? 1028 : 1046, op.type == T::Question ? 128 : 146);
            return;
        }
        if (op.type == T::Comma) {
            fail(1041, 141);
            return;
        }
        if (op.type == T::UMinus || op.type == T::Tilde || op.type == T::Not) {
            if (vals.empty()) {
                fail(1046, 146);
                return;
            }
            Value& a = vals.back();
            if (op.type == T::UMinus) a.v = 0u - a.v;
            else if (op.type == T::Tilde) a.v = ~a.v;
            else {
                a.v = a.v == 0 ? 1 : 0;
                a.isUnsigned = false;
            }
            return;
        }
        if (op.type == T::Colon) {
            if (vals.size() < 3) {
                fail(1046, 146);
                return;
            }
            Value b = vals.back();
            vals.pop_back();
            Value a = vals.back();
            vals.pop_back();
            Value c = vals.back();
            vals.pop_back();
            Value res = c.v != 0 ? a : b;
            res.isUnsigned = a.isUnsigned || b.isUnsigned;
            if (c.undefined) res.undefined = true;
            vals.push_back(res);
            return;
        }
        if (vals.size() < 2) {
            fail(1046, 146);
            return;
        }
        Value b = vals.back();
        vals.pop_back();
        Value a = vals.back();
        vals.pop_back();
        Value res;
        bool uns = a.isUnsigned || b.isUnsigned;
        res.isUnsigned = uns;
        res.undefined = a.undefined || b.undefined;
        int32_t sa = static_cast<int32_t>(a.v), sb = static_cast<int32_t>(b.v);
        auto truth = [&](bool x) {
            res.v = x ? 1 : 0;
            res.isUnsigned = false;
        };
        switch (op.type) {
        case T::OrOr:
            truth(a.v != 0 || b.v != 0);
            res.undefined = (a.undefined && (b.undefined || b.v == 0)) || (!a.undefined && a.v == 0 && b.undefined);
            break;
        case T::AndAnd:
            truth(a.v != 0 && b.v != 0);
            res.undefined = (a.undefined && (b.undefined || b.v != 0)) || (!a.undefined && a.v != 0 && b.undefined);
            break;
        case T::Or: res.v = a.v | b.v; break;
        case T::Caret: res.v = a.v ^ b.v; break;
        case T::And: res.v = a.v & b.v; break;
        case T::Eq: truth(a.v == b.v); break;
        case T::Neq: truth(a.v != b.v); break;
        case T::Lt: truth(uns ? a.v < b.v : sa < sb); break;
        case T::Gt: truth(uns ? a.v > b.v : sa > sb); break;
        case T::Leq: truth(uns ? a.v <= b.v : sa <= sb); break;
        case T::Geq: truth(uns ? a.v >= b.v : sa >= sb); break;
        case T::LShift:
            res.v = b.v >= 32 ? 0 : a.v << b.v;
            break;
        case T::RShift:
            if (b.v >= 32)
                res.v = (uns || sa >= 0) ? 0 : 0xFFFFFFFFu;
            else
                res.v = uns ? a.v >> b.v : static_cast<uint32_t>(sa >> b.v);
            break;
        case T::Plus: res.v = a.v + b.v; break;
        case T::Minus: res.v = a.v - b.v; break;
        case T::Star: res.v = a.v * b.v; break;
        case T::Slash:
        case T::Percent:
            if (b.v == 0) {
                res.undefined = true;
                res.v = 0;
            } else if (uns) {
                res.v = op.type == T::Slash ? a.v / b.v : a.v % b.v;
            } else if (sb == -1) {
                // The quotient of the most negative value and -1 wraps as the hardware does.
                res.v = op.type == T::Slash ? 0u - a.v : 0;
            } else {
                res.v = static_cast<uint32_t>(op.type == T::Slash ? sa / sb : sa % sb);
            }
            break;
        default:
            fail(1041, 141);
            break;
        }
        vals.push_back(res);
    };
    auto number = [&](const Tok& t) -> Value {
        Value v;
        const std::string& s = t.text;
        uint32_t base = 10;
        size_t p = 0;
        if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            p = 2;
        } else if (s[0] == '0') {
            base = 8;
        }
        for (; p < s.size(); p++) {
            char c = s[p];
            if (!IsHexDigit(c)) break;
            uint32_t d = static_cast<uint32_t>(HexValue(c));
            if (d >= base) {
                fail(3004, 604, {t.text});
                return v;
            }
            v.v = v.v * base + d;
        }
        for (; p < s.size(); p++) {
            char c = s[p];
            if (c == 'u' || c == 'U')
                v.isUnsigned = true;
            else if (c != 'l' && c != 'L') {
                fail(1030, 130, {t.text});
                return v;
            }
        }
        return v;
    };
    auto charValue = [&](const Tok& t) -> Value {
        Value v;
        std::string_view s = t.text;
        if (!s.empty() && s[0] == 'L') {
            fail(3006, 606);
            s.remove_prefix(1);
        }
        if (s.size() < 2) return v;
        std::string_view body = s.substr(1, s.size() - 1);
        if (!body.empty() && body.back() == '\'') body.remove_suffix(1);
        if (body.empty()) {
            fail(1031, 131);
            return v;
        }
        std::vector<uint32_t> chars;
        for (size_t p = 0; p < body.size();) {
            unsigned char c = static_cast<unsigned char>(body[p]);
            if (c != '\\') {
                chars.push_back(c);
                p++;
                continue;
            }
            p++;
            if (p >= body.size()) break;
            char e = body[p];
            if (e >= '0' && e <= '7') {
                uint32_t n = 0;
                for (int k = 0; k < 3 && p < body.size() && body[p] >= '0' && body[p] <= '7'; k++, p++)
                    n = n * 8 + static_cast<uint32_t>(body[p] - '0');
                chars.push_back(n);
                continue;
            }
            if (e == 'x') {
                uint32_t n = 0;
                for (p++; p < body.size() && IsHexDigit(body[p]); p++) n = (n * 16 + static_cast<uint32_t>(HexValue(body[p]))) & 0xFFFFF;
                chars.push_back(n);
                continue;
            }
            const char* from = "bfnrtv'\"?\\";
            const uint32_t to[] = {8, 12, 10, 13, 9, 11, 39, 34, 63, 92};
            const char* f = std::strchr(from, e);
            if (f == nullptr || e == '\0') {
                fail(3008, 608);
                chars.push_back(static_cast<unsigned char>(e));
            } else {
                chars.push_back(to[f - from]);
            }
            p++;
        }
        if (chars.size() > 1) fail(3009, 609);
        if (!chars.empty()) {
            v.v = chars[0];
            if (v.v > 127) fail(3010, 610);
        }
        return v;
    };

    bool operand = true;
    for (size_t k = 0; k < r.size() && !failed; k++) {
        const Tok& t = r[k];
        if (t.type == T::NewLine || t.type == T::End) break;
        if (operand) {
            switch (t.type) {
            case T::Number:
                vals.push_back(number(t));
                operand = false;
                break;
            case T::CharConst:
                vals.push_back(charValue(t));
                operand = false;
                break;
            case T::Name:
                vals.push_back(Value{});
                operand = false;
                break;
            case T::String:
                fail(1034, 134);
                break;
            case T::LParen:
                ops.push_back({T::LParen, 0});
                break;
            case T::Minus:
                ops.push_back({T::UMinus, kUnary});
                break;
            case T::Tilde:
            case T::Not:
                ops.push_back({t.type, kUnary});
                break;
            case T::Plus:
                break;
            case T::Star:
            case T::And:
                fail(1004, 104);
                break;
            default:
                if (isOperator(t.type))
                    fail(1040, 140);
                else
                    fail(1005, 105, {t.text});
                break;
            }
            continue;
        }
        int prio = binaryPrio(t.type);
        if (prio > 0) {
            // Left to right, except ?: which groups to the right.
            if (t.type == T::Question) {
                while (!failed && !ops.empty() && ops.back().prio > kCond) reduce();
            } else {
                while (!failed && !ops.empty() && ops.back().prio >= prio) reduce();
            }
            ops.push_back({t.type, prio});
            operand = true;
            continue;
        }
        if (t.type == T::Colon) {
            while (!failed && !ops.empty() && ops.back().prio > kCond) reduce();
            if (failed) break;
            if (ops.empty() || ops.back().type != T::Question) {
                fail(1028, 128);
                break;
            }
            ops.back().type = T::Colon;
            operand = true;
            continue;
        }
        if (t.type == T::RParen) {
            while (!failed && !ops.empty() && ops.back().type != T::LParen) reduce();
            if (failed) break;
            if (ops.empty()) {
                fail(1040, 140);
                break;
            }
            ops.pop_back();
            continue;
        }
        if (isOperator(t.type) || t.type == T::Number || t.type == T::Name || t.type == T::CharConst ||
            t.type == T::String)
            fail(1040, 140);
        else
            fail(1005, 105, {t.text});
    }
    if (!failed && operand) fail(1040, 140);
    while (!failed && !ops.empty()) reduce();
    if (!failed && vals.size() != 1) fail(1046, 146);
    if (failed) return false;
    if (vals[0].undefined) {
        Error(1027, 127);
        return false;
    }
    return vals[0].v != 0;
}

// ---- setup and the loop ----

void Preprocessor::CommandLineDefinition(const std::string& piece) {
    size_t n = 0;
    if (!piece.empty() && IsLetter(static_cast<unsigned char>(piece[0])))
        while (n < piece.size() && (IsLetter(static_cast<unsigned char>(piece[n])) || IsDigit(static_cast<unsigned char>(piece[n])))) n++;
    if (n == 0 || (n < piece.size() && piece[n] != '=')) {
        Error(5002, 902, {piece});
        return;
    }
    std::string text = piece.substr(0, n) + " " + (n < piece.size() ? piece.substr(n + 1) : std::string("1")) + "\n";
    auto s = std::make_unique<Source>();
    s->name = "<cmdarg>";
    s->data = PrepareText(text);
    sources_.push_back(std::move(s));
    Row row;
    ReadRow(&row);
    DoDefine(row, 0);
    sources_.pop_back();
}

void Preprocessor::Process() {
    Row row;
    for (;;) {
        Source* cur = Top();
        cur->lineinc = 0;
        if (pending_) {
            row = std::move(*pending_);
            pending_.reset();
            cur->lineinc = pendingInc_;
        } else {
            ReadRow(&row);
        }
        if (row.front().type == T::End) {
            if (sources_.size() > 1) {
                if (cur->ifDepth > 0) Error(1000, 100);
                // Conditionals the file left open are closed with it.
                for (int k = 0; k < cur->ifDepth && !ifs_.empty(); k++) ifs_.pop_back();
                if (skipLevel_ > ifs_.size()) skipLevel_ = 0;
                sources_.pop_back();
                includeDepth_--;
                Source* back = Top();
                back->line += back->lineinc;
                back->lineinc = 0;
                Marker();
                continue;
            }
            if (!ifs_.empty()) Error(1001, 101);
            break;
        }
        if (row.front().type == T::Sharp)
            Control(&row);
        else if (!skipping())
            Expand(&row, 0, true);
        if (skipping()) SetEmpty(&row);
        Put(row);
        Source* s = Top();
        uint32_t inc = s->lineinc;
        s->line += inc;
        if (inc > 1) Marker();
    }
}

int32_t Preprocessor::Run() {
    const RunSettings& rs = Settings();
    if (rs.errorLog.empty()) return 1;
    log_ = std::fopen(rs.errorLog.c_str(), "ab");
    if (log_ == nullptr) return 1;
    if (!g_clockDate.empty()) {
        date_ = g_clockDate;
        time_ = g_clockTime;
    } else {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        date_ = plat::StrPrintf("%s %2d %d", kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_year + 1900);
        time_ = plat::StrPrintf("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    InstallNames();
    if (!rs.chip.empty()) {
        std::string chip = rs.chip;
        size_t dash = chip.rfind('-');
        if (dash != std::string::npos) chip[dash] = '_';
        CommandLineDefinition(chip);
    }
    {
        const std::string& defs = rs.definitions;
        size_t p = 0;
        while (p < defs.size()) {
            size_t q = defs.find(' ', p);
            if (q == std::string::npos) q = defs.size();
            if (q > p) CommandLineDefinition(defs.substr(p, q - p));
            p = q + 1;
        }
    }
    std::optional<std::string> bytes = plat::ReadFileBytes(rs.source);
    if (!bytes) {
        Error(5007, 907, {rs.source});
        std::fclose(log_);
        return errors_;
    }
    out_ = CreatePreprocessedFile();
    if (out_ == nullptr) {
        Error(5008, 908, {Settings().preprocessed});
        std::fclose(log_);
        return errors_;
    }
    // Include folders, searched from slot 31 down: the current folder ("..." names only), the
    // source's folder ("..." names only), then the QXINCLUDE folders in their order.
    slots_[kIncludeSlots - 1] = Slot{".", true, false, false};
    int next = kIncludeSlots - 2;
    std::string dir = plat::DirOf(plat::ToSlashes(rs.source));
    if (rs.source.find_first_of("/\\") != std::string::npos) {
        slots_[next] = Slot{dir.empty() ? "/" : dir, true, false, false};
        next--;
    }
    if (const char* inc = std::getenv("QXINCLUDE"); inc != nullptr && *inc != '\0') {
        std::string list = inc;
        size_t p = 0;
        for (;;) {
            size_t q = list.find(';', p);
            std::string item = plat::Trim(list.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (next < 0) {
                Error(5006, 906);
                break;
            }
            slots_[next] = Slot{item, true, true, item.empty()};
            next--;
            if (q == std::string::npos) break;
            p = q + 1;
        }
    }
    auto main = std::make_unique<Source>();
    main->name = rs.source;
    main->isFile = true;
    main->data = PrepareText(*bytes);
    sources_.push_back(std::move(main));
    Marker();
    Process();
    if (!outBuf_.empty()) std::fwrite(outBuf_.data(), 1, outBuf_.size(), out_);
    outBuf_.clear();
    std::fclose(out_);
    std::fclose(log_);
    out_ = log_ = nullptr;
    return errors_;
}

} // namespace

void SetPreprocessorClock(const std::string& date, const std::string& time) {
    g_clockDate = date;
    g_clockTime = time;
}

int32_t PreprocessFile() {
    Preprocessor pp;
    try {
        return pp.Run();
    } catch (const std::bad_alloc&) {
        // Out of memory ends the run through the fatal path.
        if (FILE* log = std::fopen(Settings().errorLog.c_str(), "ab")) {
            std::string line = "Error(C5001) " + LoadMessageText(901) + "\n";
            std::fwrite(line.data(), 1, line.size(), log);
            std::fclose(log);
        }
        AbortRun();
    }
}

} // namespace kcc
