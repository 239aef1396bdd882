// The preprocessor's state and its parts: tokens and rows, the macro table, the sources being
// read. The phase (preproc.cpp) reads rows of tokens (pptokens.cpp), obeys the control lines
// (ppcontrol.cpp), expands macros (ppmacros.cpp) and evaluates "#if" expressions (ppeval.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kcc/preproc.h"

namespace kcc::pp {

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

inline bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline int HexValue(int c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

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

// Trigraphs are replaced before tokenizing; lines end at LF (a CR before it is dropped).
std::string PrepareText(std::string_view raw);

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
    bool outFailed_ = false;  // a write of the preprocessed file failed (a full disk)
    std::string outBuf_;
    bool wroteAny_ = false;
    int32_t errors_ = 0;
    std::string date_, time_;
    std::optional<Row> pending_;  // a line read ahead while looking for a macro's '('
    uint32_t pendingInc_ = 0;
};

} // namespace kcc::pp
