// Reading a source into the buffer chain, the tokenizer, include expansion and the parse driver.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "debugger/token.h"
#include "internal.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "project/project.h"
#include "text/encodeconvert.h"

namespace symbols {

namespace {

// Includes nested deeper than this are not expanded: a chain that the path test cannot tell
// apart (links, other spellings of one folder) ends here.
constexpr int kMaxIncludeDepth = 64;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

bool IsOperator(char16_t c) {
    switch (c) {
    case u'+': case u'-': case u'*': case u'/': case u'~': case u'!': case u'%': case u'^':
    case u'&': case u'|': case u'<': case u'>': case u'?': case u':': case u'=':
        return true;
    default:
        return false;
    }
}

// Characters that end any token and stand alone as one.
bool IsStop(char16_t c) {
    if (IsBlank(c) || IsLineEnd(c) || IsOperator(c)) return true;
    switch (c) {
    // The dot is left out because numbers contain it; NextToken ends words at a dot by itself.
    case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u';': case u',':
    case u'\\': case u'"':
        return true;
    default:
        return false;
    }
}

int32_t SingleCharKind(char16_t c) {
    switch (c) {
    case u'(': return kTokOpenParen;
    case u')': return kTokCloseParen;
    case u';': return kTokSemicolon;
    case u'{': return kTokOpenBrace;
    case u'}': return kTokCloseBrace;
    case u',': return kTokComma;
    case u'#': return kTokHash;
    case u'"': return kTokOpenQuote;
    case u'[': return kTokOpenBracket;
    case u']': return kTokCloseBracket;
    case u'@': return kTokAt;
    default: return IsOperator(c) ? kTokOperator : kTokWord;
    }
}

struct Keyword {
    std::u16string_view text;
    int32_t kind;
};
// Directive words stand here without their hash, because NextToken returns the hash as a token of
// its own. The comparison is case-sensitive.
constexpr Keyword kKeywords[] = {
    {u"if", kTokIf},         {u"else", kTokElse},       {u"for", kTokFor},         {u"while", kTokWhile},
    {u"do", kTokDo},         {u"return", kTokReturn},   {u"enum", kTokEnum},       {u"struct", kTokStruct},
    {u"union", kTokUnion},   {u"typedef", kTokTypedef}, {u"define", kTokDefine},   {u"include", kTokInclude},
    {u"pragma", kTokPragma}, {u"switch", kTokSwitch},   {u"case", kTokCase},       {u"default", kTokDefault},
    {u"break", kTokBreak},   {u"goto", kTokGoto},
};

int32_t WordKind(std::u16string_view text) {
    for (const Keyword& k : kKeywords)
        if (k.text == text) return k.kind;
    return kTokWord;
}

// Needs a digit after the prefix, so "0x" alone is not a number. A dot is not accepted either.
bool HasNumberForm(std::u16string_view t) {
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        return std::all_of(t.begin() + 2, t.end(), IsHexDigit);
    return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit);
}

// A token's `line` is that of its first character. Adding the feeds inside it, as in a continued
// line or a string over several lines, gives the line on which it ends.
int32_t LineFeedsIn(const TOKEN& t) {
    std::u16string_view v = t.View();
    return static_cast<int32_t>(std::count(v.begin(), v.end(), u'\n'));
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Works on the spelling alone, so "a/../b.h" becomes "b.h" but links on disk are not followed.
std::string Normal(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Splits QXINCLUDE at semicolons, so "inc;;..\lib" gives "inc" and "../lib". Empty entries are
// dropped, which lets IncludeCFile look at `dir[0]` without a check.
std::vector<std::string> IncludeDirs() {
    std::vector<std::string> dirs;
    const char* env = std::getenv("QXINCLUDE");
    if (!env) return dirs;
    std::string_view rest(env);
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string d = plat::Trim(rest.substr(0, semi));
        std::replace(d.begin(), d.end(), '\\', '/');
        if (!d.empty()) dirs.push_back(d);
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return dirs;
}

// Counts the context itself, so the top file has depth 1. With the limit of 64, the deepest chain
// is the top file and 63 includes below it.
int IncludeDepth(const CFunInfo* c) {
    int depth = 0;
    for (; c; c = c->includer) ++depth;
    return depth;
}

} // namespace

// --- tokens ---

std::u16string_view TOKEN::View() const {
    // Both ends are clamped to the text, so a token reaching past a shortened buffer gives a
    // shorter view. The view borrows the buffer's text and must not be kept across a splice.
    if (!buffer) return {};
    const std::u16string& t = buffer->text;
    size_t s = std::min<size_t>(static_cast<size_t>(std::max(start, 0)), t.size());
    size_t n = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), t.size() - s);
    return std::u16string_view(t).substr(s, n);
}

// With `unescape`, a backslash and the line break after it turn into one space, so "a", backslash,
// line feed, "b" reads "a b". A backslash at the very end is dropped.
std::u16string TOKEN::GetText(bool unescape) const {
    std::u16string_view v = View();
    if (!unescape) return std::u16string(v);
    std::u16string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        char16_t c = v[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= v.size()) break;
        char16_t d = v[++i];
        if (d == u'\r' || d == u'\n') {
            out += u' ';
            if (d == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n') ++i;
        } else {
            out += d;  // \t, \", \', \\ and any other character: the character itself
        }
    }
    return out;
}

// Makes an empty token at the buffer's beginning; the next read resumes at its end, which is
// offset 0. Position and line begin at the buffer's bases, so they continue correctly after a
// splice.
TOKEN CFunInfo::StartOf(FILEBUF* buffer) const {
    TOKEN t;
    t.buffer = buffer;
    t.position = buffer->positionBase;
    t.file = &buffer->path;
    t.line = buffer->lineBase;
    return t;
}

FILEBUF* CFunInfo::NextBuffer(const FILEBUF* buffer) const {
    size_t next = buffer->index + 1;
    return next < buffers.size() ? buffers[next].get() : nullptr;
}

// `tok` is both cursor and result: reading resumes at its end, and its kind carries the string
// state. A quoted text comes as three tokens, so "ab" in quotes gives the open quote, ab and the
// close quote. Each token read is also appended to `statement`. At the end of the chain it returns
// 0 with a token of length 0.
int CFunInfo::NextToken(TOKEN& tok) {
    if (!tok.buffer) {
        if (buffers.empty()) return 0;
        tok = StartOf(buffers.front().get());
    }
    // The length test allows for a token that was put back by setting its length to 0. An open
    // quote put back must be read again as a quote, not taken as already passed.
    const bool stringMode = tok.kind == kTokOpenQuote && tok.length > 0;
    // No length test here, since the text of an empty string is a valid token of length 0.
    const bool afterString = tok.kind == kTokString;
    FILEBUF* buf = tok.buffer;
    int32_t line = tok.line + LineFeedsIn(tok);
    size_t i = std::min<size_t>(static_cast<size_t>(std::max(tok.End(), 0)), buf->text.size());
    tok.length = 0;
    tok.kind = kTokNone;
    // Parks the cursor at the end of the last buffer with length 0, so a further call ends here
    // again.
    auto atEnd = [&]() {
        tok.buffer = buf;
        tok.file = &buf->path;
        tok.start = static_cast<int32_t>(i);
        tok.position = tok.start + buf->positionBase;
        tok.line = line;
        return 0;
    };
    if (!stringMode) {
        for (;;) {
            std::u16string& t = buf->text;
            if (i >= t.size()) {
                FILEBUF* next = NextBuffer(buf);
                if (!next) return atEnd();
                buf = next;
                i = 0;
                // Line numbers belong to a file, so they restart from the base of the buffer
                // entered.
                line = next->lineBase;
                continue;
            }
            char16_t c = t[i];
            if (IsBlank(c)) {
                ++i;
            } else if (c == u'\r') {
                // Overwrites the carriage return in the buffer itself. One unit replaces one unit,
                // so the offsets held by other tokens stay right.
                t[i++] = u' ';
            } else if (c == u'\n') {
                ++line;
                ++i;
            } else if (c == u'\\') {
                // A backslash before a line break joins the lines but still counts the line. Any
                // other backslash is passed over like a blank.
                ++i;
                if (i < t.size() && t[i] == u'\r') ++i;
                if (i < t.size() && t[i] == u'\n') {
                    ++i;
                    ++line;
                }
            } else if (c == u'/' && i + 1 < t.size() && t[i + 1] == u'/') {
                while (i < t.size() && t[i] != u'\n') ++i;
            } else if (c == u'/' && i + 1 < t.size() && t[i + 1] == u'*') {
                // An unclosed comment runs to the end of its buffer and does not reach into the
                // next one. The feeds inside it are counted, so later tokens keep their true
                // lines.
                size_t close = t.find(u"*/", i + 2);
                size_t stop = close == std::u16string::npos ? t.size() : close + 2;
                line += static_cast<int32_t>(std::count(t.begin() + static_cast<std::ptrdiff_t>(i),
                                                        t.begin() + static_cast<std::ptrdiff_t>(stop), u'\n'));
                i = stop;
            } else {
                break;
            }
        }
    }
    const std::u16string& t = buf->text;
    // Only string mode can meet the end here, as the loop above leaves with a character in hand.
    if (i >= t.size()) return atEnd();
    tok.buffer = buf;
    tok.file = &buf->path;
    tok.start = static_cast<int32_t>(i);
    tok.position = tok.start + buf->positionBase;
    tok.line = line;
    size_t j = i + 1;
    char16_t c = t[i];
    if (stringMode) {
        // The string's text reaches up to the next quote, with blanks, comment marks and line
        // breaks taken as they are. The quote itself is left for the next call.
        size_t quote = t.find(u'"', i);
        j = quote == std::u16string::npos ? t.size() : quote;
        tok.length = static_cast<int32_t>(j - i);
        tok.kind = kTokString;
        statement.push_back(tok);
        return 1;
    }
    // Digits and dots stay together, so 1.5 is one token. A suffix is not taken in: 10L gives 10
    // and then L.
    if (IsDigit(c)) {
        if (j < t.size() && (t[j] == u'x' || t[j] == u'X')) {
            ++j;
            while (j < t.size() && (IsHexDigit(t[j]) || t[j] == u'.')) ++j;
        } else {
            while (j < t.size() && (IsDigit(t[j]) || t[j] == u'.')) ++j;
        }
    } else if (!IsStop(c)) {
        const bool wordStart = IsLetter(c) || c == u'_';
        while (j < t.size()) {
            char16_t d = t[j];
            if (IsStop(d) || d == u'.') break;
            // A run that starts with neither a letter nor an underscore stops before one, or
            // before a digit. "#include" therefore gives the hash and then the word, while "##"
            // stays one token.
            if (!wordStart && (IsLetter(d) || d == u'_' || IsDigit(d))) break;
            ++j;
        }
    }
    tok.length = static_cast<int32_t>(j - i);
    std::u16string_view text = std::u16string_view(t).substr(i, j - i);
    // The closing quote is the same character as the opening one, so only the preceding string
    // token tells them apart. Classed by character, it would open a new string.
    if (afterString)
        tok.kind = kTokCloseQuote;
    else if (IsLetter(c))
        tok.kind = WordKind(text);
    else if (HasNumberForm(text))
        tok.kind = kTokNumber;
    else if (text.size() == 1)
        tok.kind = SingleCharKind(c);
    else
        tok.kind = WordKind(text);
    statement.push_back(tok);
    return 1;
}

// Takes in what is left of the logical line after the token, without leading blanks or the line
// break; backslash-continued lines are included. The break is not passed, so calling again at a
// line's end yields length 0 and stands still. At a buffer's end the cursor moves to the start of
// the next buffer with an empty token and 1 is returned; 0 means the chain is finished. The
// token's kind is left unchanged.
int CFunInfo::RestOfLine(TOKEN& tok) {
    if (!tok.buffer) {
        if (buffers.empty()) return 0;
        tok = StartOf(buffers.front().get());
    }
    FILEBUF* buf = tok.buffer;
    const std::u16string& t = buf->text;
    int32_t line = tok.line + LineFeedsIn(tok);
    size_t i = std::min<size_t>(static_cast<size_t>(std::max(tok.End(), 0)), t.size());
    while (i < t.size() && IsBlank(t[i])) ++i;
    if (i >= t.size()) {
        FILEBUF* next = NextBuffer(buf);
        if (!next) {
            tok.start = static_cast<int32_t>(t.size());
            tok.length = 0;
            tok.line = line;
            return 0;
        }
        tok = StartOf(next);
        return 1;
    }
    size_t j = i;
    while (j < t.size() && !IsLineEnd(t[j])) {
        if (t[j] == u'\\' && j + 1 < t.size()) {
            j += (t[j + 1] == u'\r' && j + 2 < t.size() && t[j + 2] == u'\n') ? 3 : 2;
            continue;
        }
        ++j;
    }
    j = std::min(j, t.size());
    tok.start = static_cast<int32_t>(i);
    tok.position = tok.start + buf->positionBase;
    tok.length = static_cast<int32_t>(j - i);
    tok.line = line;
    return 1;
}

// Copies the source from the end of `from` to the start of `to`. For tokens in different files it
// joins the tail of the first buffer, the whole buffers between and the head of the one reached.
// If the chain ends before the file of `to` is met, `out` is empty and 0 is returned.
int CFunInfo::TextBetween(const TOKEN& from, const TOKEN& to, std::u16string* out) const {
    out->clear();
    if (!from.buffer || !to.buffer) return 0;
    const FILEBUF* b = from.buffer;
    auto piece = [&](const FILEBUF* buf, size_t s, bool toHere) {
        size_t e = toHere ? static_cast<size_t>(std::max(to.start, 0)) : buf->text.size();
        s = std::min(s, buf->text.size());
        e = std::min(e, buf->text.size());
        // Tokens in the wrong order, or touching each other, add nothing.
        if (e > s) out->append(buf->text, s, e - s);
    };
    size_t s = static_cast<size_t>(std::max(from.End(), 0));
    if (plat::IEquals(b->path, to.buffer->path)) {
        piece(b, s, to.buffer == b);
        return 1;
    }
    piece(b, s, false);
    for (const FILEBUF* n = NextBuffer(b); n; n = NextBuffer(n)) {
        if (plat::IEquals(n->path, to.buffer->path)) {
            piece(n, 0, to.buffer == n);
            return 1;
        }
        out->append(n->text);
    }
    out->clear();
    return 0;
}

// Includes both tokens by passing empty ones at the outer edges. For "int x;" from "int" to ";",
// TextBetween gives " x" and this gives "int x;".
int CFunInfo::TextThrough(const TOKEN& from, const TOKEN& to, std::u16string* out) const {
    TOKEN a = from;
    a.length = 0;
    TOKEN b = to;
    b.start = to.End();
    b.length = 0;
    return TextBetween(a, b, out);
}

// Stops at the first terminator outside parentheses and strings. Starting after "=" in "a = f(1,
// 2), b;" with "," as terminator, the comma in the call is passed and `out` becomes " f(1, 2)". If
// none is found, it returns 0, `out` is untouched and the cursor is at the end of the chain.
int CFunInfo::SkipToTerminator(TOKEN& tok, const std::vector<std::u16string_view>& terminators,
                               std::u16string* out) {
    const TOKEN from = tok;
    int depth = 0;
    while (NextToken(tok)) {
        if (tok.kind == kTokOpenParen) {
            ++depth;
        } else if (tok.kind == kTokCloseParen) {
            --depth;
        } else if (depth <= 0 && tok.kind != kTokString) {
            std::u16string text = tok.GetText(true);
            for (std::u16string_view term : terminators)
                if (text == term) {
                    TextBetween(from, tok, out);
                    // Puts the terminator back: with length 0 the cursor ends where the terminator
                    // starts, so the next read returns it.
                    tok.length = 0;
                    return 1;
                }
        }
    }
    return 0;
}

// Expects the opening brace to be read already, hence the depth of 1. From the first brace of "{ a
// { b } c }" it gives " a { b } c " and leaves the cursor before the last brace. Braces within
// strings do not count, as a string's text is one token. An unclosed block returns 0.
int CFunInfo::SkipBracedBlock(TOKEN& tok, std::u16string* out) {
    const TOKEN from = tok;
    int depth = 1;
    while (NextToken(tok)) {
        if (tok.kind == kTokOpenParen || tok.kind == kTokOpenBrace) {
            ++depth;
        } else if (tok.kind == kTokCloseParen) {
            --depth;
        } else if (tok.kind == kTokCloseBrace && --depth <= 0) {
            TextBetween(from, tok, out);
            tok.length = 0;
            return 1;
        }
    }
    return 0;
}

int CFunInfo::ReadAngleName(TOKEN& tok, std::u16string* out) {
    const TOKEN from = tok;
    int depth = 0;
    while (NextToken(tok)) {
        // A name never runs on past its directive's line.
        if (tok.line != from.line || tok.buffer != from.buffer) return 0;
        if (tok.kind == kTokOpenParen) {
            ++depth;
        } else if (tok.kind == kTokCloseParen) {
            --depth;
        } else if (depth <= 0 && tok.Is(u">")) {
            // The name is copied from the source and not put together from tokens, so the slashes
            // and dots in "sys/x.h" survive. The closing bracket is put back for the caller to
            // read.
            TextBetween(from, tok, out);
            tok.length = 0;
            return 1;
        }
    }
    return 0;
}

// Accepts a trailing h as in 0FFh, a leading 0x as in 0x1F, and also plain digits such as 123. The
// suffix is tested first, so 0x1h fails: the x before the h is no hex digit.
int IsHexLiteral(std::u16string_view t) {
    if (t.size() >= 2 && (t.back() == u'h' || t.back() == u'H'))
        return std::all_of(t.begin(), t.end() - 1, IsHexDigit) ? 1 : 0;
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        return std::all_of(t.begin() + 2, t.end(), IsHexDigit) ? 1 : 0;
    return std::all_of(t.begin(), t.end(), IsDigit) ? 1 : 0;
}

// --- loading ---

FILEBUF* CFunInfo::AppendBuffer(std::unique_ptr<FILEBUF> buffer) {
    // The index must equal the buffer's slot, as NextBuffer finds the successor by adding one to
    // it. Buffers may therefore be appended but not inserted or reordered.
    buffer->index = buffers.size();
    buffers.push_back(std::move(buffer));
    return buffers.back().get();
}

// The reset comes before the read, so after a failed load with `reset` set the context is empty.
int CFunInfo::LoadFile(const std::string& path, int reset) {
    if (reset) Reset();
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return 0;
    return ReadFileText(*bytes, path);
}

int CFunInfo::ReadFileText(const std::string& bytes, const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    // Demands a dot in the last part of the path: "dir.d/readme" is refused, because its dot
    // stands before the slash.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    std::u16string wide;
    // A bound converter decides the decoding alone; otherwise the bytes must be valid UTF-8. If
    // decoding fails, the text stays empty and the file is still loaded, as an empty buffer.
    if (text::CEncodeConvert* codec = text::BoundEncodeConvert()) {
        char16_t* out = nullptr;
        size_t length = 0;
        if (codec->DecodeToWide(bytes.data(), bytes.size(), &out, &length) == 1 && out) wide.assign(out, length);
        // The converter's memory goes back to the converter, also when decoding reported failure
        // but left a buffer.
        if (out) codec->FreeWide(out);
    } else if (plat::IsValidUtf8(bytes)) {
        wide = plat::Utf8ToUtf16(bytes);
    }
    return LoadText(std::move(wide), path, 0);
}

int CFunInfo::LoadText(std::u16string text, const std::string& path, int reset) {
    if (reset) Reset();
    fileKind = FileKindOf(path);
    auto b = std::make_unique<FILEBUF>();
    // The length counts one more than the text and must be taken before the text is moved away.
    // SpliceAfter builds the positions of later pieces on it.
    b->length = static_cast<int32_t>(text.size()) + 1;
    b->text = std::move(text);
    b->path = path;
    b->key = path;
    AppendBuffer(std::move(b));
    return 1;
}

// --- includes ---

bool CFunInfo::IncludesPath(const std::string& path) const {
    // Compares along the chain of includers only. A header that leads back to itself is stopped,
    // while the same header reached from two separate places is not caught here.
    const std::string p = Normal(path);
    for (const CFunInfo* c = this; c; c = c->includer)
        if (plat::IEquals(Normal(c->GetFilePath()), p)) return true;
    return false;
}

// A folder set explicitly wins. Otherwise the project is asked for through the hook and
// remembered; while the hook gives null, each call asks again.
std::string CFunInfo::ProjectFolder() {
    if (!projectFolder.empty()) return projectFolder;
    if (!project) project = CurrentProjectFromHook();
    return project ? project->m_sProjectDirectory : std::string();
}

// Replaces a directive by the contents of another context. A cut buffer with 100 characters and
// length 101, and a directive at 40 to 60, becomes a 40-character head, then the included buffers,
// then a tail with the last 40 characters, length 41 and position base 101. The tail goes to the
// back of the chain, so `cut` has to be the last buffer.
void CFunInfo::SpliceAfter(FILEBUF* cut, int32_t cutAt, CFunInfo& included, const TOKEN& after, int32_t afterEnd,
                           bool skipPresent) {
    const int32_t formerLength = cut->length;
    std::u16string formerText = std::move(cut->text);
    const size_t cutChars = std::min<size_t>(static_cast<size_t>(std::max(cutAt, 0)), formerText.size());
    const size_t afterChars = std::min<size_t>(static_cast<size_t>(std::max(afterEnd, 0)), formerText.size());
    // The head keeps its offsets, so tokens lying before the cut still point at the same text.
    cut->text = formerText.substr(0, cutChars);
    cut->length = static_cast<int32_t>(cutChars);
    for (const auto& src : included.buffers) {
        if (skipPresent) {
            bool present = std::any_of(buffers.begin(), buffers.end(), [&](const auto& b) {
                // A header divided by its own includes has several pieces under one path, so the
                // position base is needed to tell them apart. A piece present with both the same
                // was spliced earlier and is left out.
                return b->key == src->path && b->positionBase == src->positionBase;
            });
            if (present) continue;
        }
        auto b = std::make_unique<FILEBUF>();
        b->spliced = 1;
        b->text = src->text;
        b->length = src->length;
        b->positionBase = src->positionBase;
        b->lineBase = src->lineBase;
        b->path = src->path;
        b->key = src->path;
        AppendBuffer(std::move(b));
    }
    auto rest = std::make_unique<FILEBUF>();
    rest->text = formerText.substr(afterChars);
    rest->length = formerLength - static_cast<int32_t>(afterChars);
    // The base starts after the full former length, so no position in the tail equals one in the
    // head.
    rest->positionBase = cut->positionBase + formerLength;
    rest->lineBase = after.line;
    rest->path = cut->path;
    rest->key = cut->path;
    // `cut` stays valid: the chain holds its buffers by pointer.
    AppendBuffer(std::move(rest));
}

// Looks at the first token of each line and expands a directive in place. A header arrives already
// expanded by its own context, so the walk goes on in the tail after it and does not read it
// again.
void CFunInfo::ExpandCIncludes() {
    if (buffers.empty()) return;
    TOKEN cur = StartOf(buffers.front().get());
    for (;;) {
        statement.clear();
        if (!NextToken(cur)) return;
        if (cur.kind == kTokHash) {
            const TOKEN hash = cur;
            if (!NextToken(cur)) return;
            if (cur.kind == kTokInclude) {
                // Returns to the hash, since IncludeCFile cuts the buffer where its cursor starts.
                cur = hash;
                IncludeCFile(cur);
            }
        }
        if (!RestOfLine(cur)) return;
        // Every line is read outside string mode, so that an open quote cannot hide a directive.
        cur.kind = kTokNone;
    }
}

// Tries the folder of the including file, then the name as given, then the QXINCLUDE folders, with
// relative ones placed under the project folder. A file that cannot be found or loaded leaves the
// directive in the text.
void CFunInfo::IncludeCFile(TOKEN& cursor) {
    TOKEN directive = cursor;
    if (cursor.kind == kTokHash && !NextToken(cursor)) return;
    // Looks ahead on a copy, because the bracket form has to continue one character after the
    // bracket and not from this token's state.
    TOKEN probe = cursor;
    if (!NextToken(probe)) return;
    std::u16string name;
    if (probe.GetText(true) == u"<") {
        TOKEN after = probe;
        after.start = probe.start + 1;
        after.position = probe.position + 1;
        after.length = 0;
        after.kind = kTokNone;
        if (!ReadAngleName(after, &name)) return;
        cursor = after;
    } else {
        cursor = probe;
        if (cursor.kind == kTokOpenQuote && !NextToken(cursor)) return;
        // The name is taken without unescaping, which would swallow the backslashes of a path.
        // They become slashes below, so "sys\x.h" is sought as "sys/x.h".
        name = cursor.GetText(false);
    }
    std::string file = plat::Utf16ToUtf8(name);
    std::replace(file.begin(), file.end(), '\\', '/');
    // A line feed in the name means that the quote was not closed on its line.
    if (file.empty() || file.find('\n') != std::string::npos) return;

    std::string path;
    std::string candidate = file[0] == '/' ? file : JoinPath(DirectoryOf(GetFilePath()), file);
    if (plat::FileExists(candidate)) {
        path = candidate;
    } else if (plat::FileExists(file)) {
        path = Absolute(file);
    } else {
        for (const std::string& dir : IncludeDirs()) {
            std::string found = JoinPath(dir, file);
            if (dir[0] != '/') {
                std::string folder = ProjectFolder();
                if (!folder.empty()) found = JoinPath(folder, found);
            }
            if (plat::FileExists(found)) {
                path = found;
                break;
            }
        }
    }
    if (path.empty()) return;
    // Reads the closing quote or bracket, so that the cut below ends after it.
    if (!NextToken(cursor)) return;
    if (IncludesPath(path) || IncludeDepth(this) >= kMaxIncludeDepth) return;

    CFunInfo included;
    // The link to the includer is what lets the cycle and depth tests see the whole chain, so it
    // must be set before the header's own includes are expanded.
    included.includer = this;
    included.project = project;
    included.projectFolder = projectFolder;
    if (!included.LoadFile(path, 0)) return;
    included.ExpandCIncludes();

    FILEBUF* last = buffers.back().get();
    // New pieces can only go to the back of the chain. Cutting an earlier buffer would put its
    // tail behind buffers that should follow it.
    if (directive.buffer != last || cursor.buffer != last) return;
    SpliceAfter(last, directive.start, included, cursor, cursor.End(), true);
    // The old cursor points past the end of the shortened head, so reading must resume at the
    // tail.
    cursor = StartOf(buffers.back().get());
    included.Reset();
}

void CFunInfo::IncludeAsmFile(TOKEN& line) {
    std::string raw = plat::Utf16ToUtf8(line.GetText(false));
    debugger::Ctoken words(raw);
    // Quotes and angle brackets count as separators, so the quoted, bracketed and bare forms of a
    // name all give the same word. The first word read is the directive, the second the file.
    constexpr std::string_view kSeparators = " \t,;\"<>";
    words.NextToken(kSeparators);
    words.NextToken(kSeparators);
    std::string file = words.Token();
    if (file.empty()) return;
    std::replace(file.begin(), file.end(), '\\', '/');

    std::string path;
    if (plat::FileExists(file)) {
        path = Absolute(file);
    } else {
        for (const std::string& dir : IncludeDirs()) {
            std::string found = JoinPath(dir, file);
            if (plat::FileExists(found)) {
                path = Absolute(found);
                break;
            }
        }
    }
    // The folder of the including file comes last here, unlike in IncludeCFile, and without a
    // test; if the file is missing, LoadFile fails below and the line stays.
    if (path.empty()) path = file[0] == '/' ? file : JoinPath(DirectoryOf(GetFilePath()), file);
    if (IncludesPath(path) || IncludeDepth(this) >= kMaxIncludeDepth) return;

    CFunInfo included;
    included.includer = this;
    included.project = project;
    included.projectFolder = projectFolder;
    if (!included.LoadFile(path, 1)) return;
    // The included file's own extension decides how its includes are read, so an assembler source
    // may pull in a C header.
    if (included.fileKind == kFileAsm)
        included.ExpandAsmIncludes();
    else
        included.ExpandCIncludes();

    FILEBUF* last = buffers.back().get();
    if (line.buffer != last) return;
    // Passing false lets the same file be spliced again at each place that includes it, whereas C
    // headers already present are skipped.
    SpliceAfter(last, line.start, included, line, line.End(), false);
    line = StartOf(buffers.back().get());
    included.Reset();
}

// Reads whole logical lines and tests their first word, with or without a hash. After a splice the
// cursor is at the start of the tail, so the included text is not scanned twice.
void CFunInfo::ExpandAsmIncludes() {
    if (buffers.empty()) return;
    TOKEN cur = StartOf(buffers.front().get());
    for (;;) {
        statement.clear();
        if (!RestOfLine(cur)) return;
        if (cur.length > 0) {
            std::string text = plat::Utf16ToUtf8(cur.GetText(true));
            debugger::Ctoken words(text);
            constexpr std::string_view kSeparators = " \t,;";
            if (words.NextToken(kSeparators) == 1 && words.Delimiter() != ';' &&
                (plat::IEquals(words.Token(), "include") || plat::IEquals(words.Token(), "#include"))) {
                words.NextToken(kSeparators);
                if (!words.Token().empty()) IncludeAsmFile(cur);
            }
        }
        // RestOfLine does not pass a line break, so the next token is read to get onto a following
        // line and is then put back. After "mov a" this reads "add", and the next round takes "add
        // b" as a whole. Clearing the kind keeps a leading quote from starting string mode.
        if (!NextToken(cur)) return;
        cur.length = 0;
        cur.kind = kTokNone;
    }
}

// --- the driver ---

void CFunInfo::Parse() {
    SYMBOL::DeleteChildren(root.children, false);
    statement.clear();
    if (buffers.empty() || fileKind == kFileOther) return;
    if (fileKind == kFileAsm) {
        ExpandAsmIncludes();
        // The expansion pass leaves its own tokens in `statement`, and they must not mix with
        // those of the declarations.
        statement.clear();
        AddSystemSymbols(true);
        ParseAsmDeclarations();
    } else {
        ExpandCIncludes();
        statement.clear();
        TOKEN cur = StartOf(buffers.front().get());
        // Runs until the cursor comes back with length 0, the state in which NextToken leaves it
        // at the end of the chain.
        do {
            ParseStatements(cur, nullptr);
        } while (cur.length != 0);
    }
    statement.clear();
}

} // namespace symbols
