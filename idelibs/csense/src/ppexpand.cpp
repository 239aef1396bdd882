// The name table, hide sets and the expansion of a row: object-like and function-like macros,
// arguments gathered across lines, # and ##, the built-in macros, `defined`, and the position
// markers around every expansion that stands in the source.
#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "ppinternal.h"

namespace csense::pp {

namespace {

// Replaces macro uses in a token row in place, using the names and hide sets kept in the run
// state. ExpandRow walks the row from row.cur and hands each visible macro to ExpandMacro, which
// gathers the arguments, fills a copy of the body, joins tokens around ##, marks the names with a
// hide set and splices the result into the row. The cursor then stays at the start of the result,
// so it is scanned again together with the text after it. Arguments go through ExpandRow
// themselves before they are put in. StartNames must run first, since it creates the names and
// hide set 0.
void SetQuick(std::string_view n) {
    unsigned bit = n.size() > 1 ? (static_cast<unsigned char>(n[1]) & 31) : 0;
    R().quick[static_cast<unsigned char>(n[0]) & 63] |= 1u << bit;
}

// An existing name keeps its object and serial and only gets a new code and flags, so pointers
// held in hide sets stay good. The slot is added before the size is read, so serials start at 1.
// The name must not be empty.
PpName* Install(const std::string& name, int code, int flags) {
    Run& r = R();
    auto& slot = r.names[name];
    if (!slot) {
        slot = std::make_unique<PpName>();
        slot->name = name;
        slot->serial = static_cast<uint32_t>(r.names.size());
    }
    slot->code = code;
    slot->flags = flags;
    SetQuick(name);
    return slot.get();
}

bool NeedsNoBlank(const PpToken& t) {
    switch (t.kind) {
    case TkNewline: case TkLBracket: case TkRBracket: case TkLParen: case TkRParen: case TkComma:
    case TkSemicolon: case TkLBrace: case TkRBrace:
        return true;
    default:
        return false;
    }
}

bool IsMarker(const PpToken& t) { return t.len >= 2 && t.text[0] == '$' && t.text[t.len - 1] == '$'; }

PpToken Marker(long number, bool end) {
    std::string text = "$" + std::to_string(number) + "$";
    PpToken t;
    t.kind = TkName;
    t.flags = end ? kEndMarker : 0;
    t.text = CopyText(text, 1);
    t.len = static_cast<uint32_t>(text.size());
    return t;
}

long MarkerNumber(const PpToken& t) {
    if (t.len < 3) return 0;
    return std::strtol(std::string(t.text + 1, t.len - 2).c_str(), nullptr, 10);
}

// Overwrites the text where it lies and keeps its length, so later columns do not move.
void Blank(PpToken& t) { std::memset(t.text, ' ', t.len); }

// The file a use is recorded in: the nearest file below a pseudo-source.
const std::string& UseFile() {
    for (SourceFrame* f = R().top; f; f = f->next)
        if (f->isFile) return f->name;
    return R().top->name;
}

struct Gathered {
    int kind = 0;  // 0 not an invocation, 1 argument list found, 2 the source ended inside it
    // Row index of the closing parenthesis for kind 1, or of the token before the end for kind 2.
    size_t last = 0;
    std::vector<TokenRow*> args;
};

bool AtRowEnd(TokenRow& row, size_t i) {
    // Reads the next line into the row when it ends at i; false when there is nothing more.
    if (i < row.size()) return false;
    ReadLine(row, false);
    return false;
}

Gathered Gather(TokenRow& row, size_t at) {
    Gathered g;
    PpToken& name = row.tokens[at];
    size_t i = at + 1;
    // The opening parenthesis may stand on a later line, so lines are read into the row until a
    // token other than a newline turns up. If that is no parenthesis, the lines read stay in the
    // row.
    for (;;) {
        while (i < row.size() && row.tokens[i].kind == TkNewline) ++i;
        if (i < row.size()) break;
        AtRowEnd(row, i);
    }
    if (row.tokens[i].kind == TkEnd) {
        Diagnose(row.tokens[at], "ERR_CPP_MACORPAR1");
        Blank(row.tokens[at]);
        return g;
    }
    (void)name;
    if (row.tokens[i].kind != TkLParen) return g;
    // The newlines between the name and the parenthesis go.
    if (i > at + 1) {
        row.tokens.erase(row.tokens.begin() + static_cast<std::ptrdiff_t>(at + 1),
                         row.tokens.begin() + static_cast<std::ptrdiff_t>(i));
        i = at + 1;
        MakeSpace(row, i);
    }
    size_t open = i;
    int depth = 0;
    size_t j = open;
    for (;;) {
        if (j >= row.size()) {
            AtRowEnd(row, j);
            continue;
        }
        PpToken& t = row.tokens[j];
        if (t.kind == TkEnd) {
            // Static, because the token keeps this pointer after the function returns.
            static char nl[] = "\n";
            t.kind = TkNewline;
            t.text = nl;
            t.len = 1;
            t.wslen = 0;
            Diagnose(row.tokens[at], "ERR_CPP_MACORPAR2");
            Report("EOF in macro arglist", 1);
            g.kind = 2;
            g.last = j - 1;
            return g;
        }
        if (t.kind == TkNewline) {
            // A newline inside the arguments only separates tokens. The next token moves into
            // index j, so j is not advanced.
            row.tokens.erase(row.tokens.begin() + static_cast<std::ptrdiff_t>(j));
            if (j < row.size()) MakeSpace(row, j);
            continue;
        }
        if (t.kind == TkLParen) ++depth;
        if (t.kind == TkRParen && --depth == 0) break;
        ++j;
    }
    g.kind = 1;
    g.last = j;
    if (j == open + 1) return g;  // () has no argument
    size_t start = open + 1;
    depth = 0;
    for (size_t k = open + 1; k <= j; ++k) {
        const PpToken& t = row.tokens[k];
        if (t.kind == TkLParen) ++depth;
        if (t.kind == TkRParen) --depth;
        // Only commas outside nested parentheses split: f(a,(b,c)) has the arguments a and (b,c).
        // The closing parenthesis ends the last one, so f(a,) has two, the second empty.
        if ((t.kind == TkComma && depth == 0) || k == j) {
            TokenRow part;
            for (size_t m = start; m < k; ++m) part.tokens.push_back(row.tokens[m]);
            TokenRow* arg = CopyRow(part, 0);
            // A ## that comes from an argument is not an operator. The other kind gets it past
            // Substitute and ApplyPaste, and ApplyPaste then turns it back.
            for (PpToken& a : arg->tokens)
                if (a.kind == TkPaste) a.kind = TkArgPaste;
            g.args.push_back(arg);
            if (g.args.size() > 31) throw Fatal("Sorry, too many macro arguments");
            start = k + 1;
        }
    }
    return g;
}

int ParamIndex(const PpName* e, const PpToken& t) {
    if (!e->params || t.kind != TkName) return -1;
    for (size_t i = 0; i < e->params->size(); ++i)
        if (e->params->tokens[i].view() == t.view()) return static_cast<int>(i);
    return -1;
}

PpToken Stringify(const TokenRow& arg, int32_t wslen) {
    std::string s = "\"";
    for (size_t k = 0; k < arg.size(); ++k) {
        const PpToken& t = arg.tokens[k];
        // Twice the length allows for a backslash before every character, so the limit holds
        // before anything is added.
        if (s.size() + 2 * t.len >= 502) {
            Report("Stringified macro arg is too long", 1);
            break;
        }
        if (t.wslen > 0 && !(t.flags & kGeneratedSpace)) s += ' ';
        if (t.kind == TkString || t.kind == TkCharConst) {
            for (char c : t.view()) {
                if (c == '"' || c == '\\') s += '\\';
                s += c;
            }
        } else {
            s.append(t.view());
        }
    }
    s += '"';
    PpToken out;
    out.kind = TkString;
    out.text = CopyText(s, 1);
    out.len = static_cast<uint32_t>(s.size());
    out.wslen = wslen > 0 ? 1 : 0;
    return out;
}

// Invalidates references into the row, so callers must not use a token reference taken before the
// call.
void Replace(TokenRow& row, size_t at, size_t count, const std::vector<PpToken>& with) {
    auto b = row.tokens.begin() + static_cast<std::ptrdiff_t>(at);
    row.tokens.erase(b, b + static_cast<std::ptrdiff_t>(count));
    row.tokens.insert(row.tokens.begin() + static_cast<std::ptrdiff_t>(at), with.begin(), with.end());
}

void Substitute(const PpName* e, TokenRow& body, const std::vector<TokenRow*>& args) {
    for (size_t i = 0; i < body.size();) {
        PpToken& t = body.tokens[i];
        if (t.kind == TkSharp) {
            int p = i + 1 < body.size() ? ParamIndex(e, body.tokens[i + 1]) : -1;
            if (p < 0) {
                Report("# not followed by macro parameter", 1);
                if (i + 1 < body.size()) Diagnose(body.tokens[i + 1], "ERR_CPP_MACROSHARP");
                ++i;
                continue;
            }
            // The index is valid because ExpandMacro has already compared the number of arguments
            // with the number of parameters.
            PpToken s = Stringify(*args[static_cast<size_t>(p)], t.wslen);
            Replace(body, i, 2, {s});
            ++i;
            continue;
        }
        int p = ParamIndex(e, t);
        if (p < 0) {
            ++i;
            continue;
        }
        // An argument next to ## goes in as written; elsewhere it is fully expanded first.
        bool nearPaste = (i > 0 && body.tokens[i - 1].kind == TkPaste) ||
                         (i + 1 < body.size() && body.tokens[i + 1].kind == TkPaste);
        // A parameter can occur more than once and ExpandRow changes its row, so each occurrence
        // gets a fresh copy.
        TokenRow* value = CopyRow(*args[static_cast<size_t>(p)], 0);
        if (!nearPaste) {
            value->cur = 0;
            ExpandRow(*value, "<macro>");
        }
        if (!value->tokens.empty()) {
            PpToken& first = value->tokens[0];
            // The space before the parameter in the body decides the spacing, not the space before
            // the argument.
            if (t.wslen > 0 && first.len) {
                first.text = CopyText(first.view(), 1);
                first.wslen = 1;
            } else {
                first.wslen = 0;
            }
        }
        size_t n = value->size();
        Replace(body, i, 1, value->tokens);
        // Steps over the inserted tokens, so argument text that looks like a parameter name is not
        // replaced again.
        i += n;
    }
}

void ApplyPaste(TokenRow& body) {
    for (size_t i = 0; i < body.size();) {
        PpToken& t = body.tokens[i];
        if (t.kind == TkArgPaste) {
            t.kind = TkPaste;
            ++i;
            continue;
        }
        if (t.kind != TkPaste) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < body.size() && body.tokens[j + 1].kind == TkPaste) ++j;
        if (i == 0 || j + 1 >= body.size()) {
            Report("## occurs at border of replacement", 1);
            Diagnose(t, "ERR_CPP_MACROSHARP2");
            return;
        }
        const PpToken& left = body.tokens[i - 1];
        const PpToken& right = body.tokens[j + 1];
        std::string joined = std::string(left.view()) + std::string(right.view());
        if (joined.size() > 4096) joined.resize(4096);
        // The joined text is scanned as a small source of its own, to find out which kind of token
        // it makes.
        PushSource("<##>", nullptr, joined.data(), joined.size(), false);
        TokenRow scanned;
        ReadLine(scanned, true);
        PopSource();
        size_t count = 0;
        for (const PpToken& s : scanned.tokens)
            if (s.kind != TkNewline && s.kind != TkEnd) ++count;
        if (count != 1 || scanned.tokens[0].kind == TkOther) Report("Bad token %r produced by ##", 0);
        PpToken made = scanned.tokens[0];
        if (made.kind == TkEnd || made.kind == TkNewline) {
            made = left;
        } else {
            made.text = CopyText(made.view(), 1);
        }
        made.wslen = left.wslen > 0 ? 1 : 0;
        // With set 0 the new token takes the whole hide set of this use in ExpandMacro.
        made.hideset = 0;
        made.flags = 0;
        made.column = left.column;
        made.line = left.line;
        // Replaces the left token, the run of ## and the right token. i then points just behind
        // the new token, so a ## b ## c first becomes ab ## c and the next pass makes abc.
        Replace(body, i - 1, j - i + 3, {made});
        MakeSpace(body, i);
    }
}

void Builtin(PpToken& t, const PpName* e) {
    Run& r = R();
    SourceFrame* f = r.top;
    // Sources pushed for expansion or pasting are passed over, so line and file are those of the
    // nearest real file.
    for (SourceFrame* s = r.top; s; s = s->next)
        if (s->isFile) {
            f = s;
            break;
        }
    std::string value;
    uint8_t kind = TkString;
    switch (e->code) {
    case kKwLineMacro:
        value = std::to_string(f->line);
        kind = TkNumber;
        break;
    case kKwFileMacro:
        value = "\"";
        for (char c : f->name) {
            if (c == '\\') value += '\\';
            value += c;
        }
        value += '"';
        break;
    case kKwDateMacro:
        // Relies on the fixed ctime layout "Www Mmm dd hh:mm:ss yyyy": 7 characters from 4 give
        // "Mmm dd ", 4 from 20 give the year, and 8 from 11 give the time below.
        value = "\"" + r.ctime.substr(4, 7) + r.ctime.substr(20, 4) + "\"";
        break;
    case kKwTimeMacro:
        value = "\"" + r.ctime.substr(11, 8) + "\"";
        break;
    default:
        return;
    }
    t.kind = kind;
    t.text = CopyText(value, 1);
    t.len = static_cast<uint32_t>(value.size());
    t.wslen = t.wslen > 0 ? 1 : 0;
}

void ExpandMacro(TokenRow& row, PpName* e, bool fromSource) {
    size_t at = row.cur;
    long kept = -1;
    // An end marker right behind the name means an earlier expansion ended in this name, and its
    // arguments may follow in the source. With g defined as f, g(1) has become $0$ f $1$ (1). The
    // marker is lifted out so that Gather can see the parenthesis, then goes back behind the call
    // with the width added: 1 + 3 = 4, the length of g(1).
    if (at + 1 < row.size() && (row.tokens[at + 1].flags & kEndMarker)) {
        kept = MarkerNumber(row.tokens[at + 1]);
        row.tokens.erase(row.tokens.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
    Gathered g;
    if (e->params) {
        g = Gather(row, at);
        if (g.kind == 0) {
            if (kept >= 0) row.tokens.insert(row.tokens.begin() + static_cast<std::ptrdiff_t>(at + 1), Marker(kept, true));
            row.cur = at + 1;
            return;
        }
    } else {
        g.kind = 1;
        g.last = at;
    }
    if (kept >= 0) {
        long width = 0;
        if (g.last > at) {
            const PpToken& last = row.tokens[g.last];
            width = last.column + static_cast<long>(last.len) - row.tokens[at + 1].column;
        }
        row.tokens.insert(row.tokens.begin() + static_cast<std::ptrdiff_t>(g.last + 1), Marker(kept + width, true));
    }
    PpToken name = row.tokens[at];
    if (e->params && g.args.size() != e->params->size()) {
        Report("Disagreement in number of macro arguments", 1);
        RecordUse(e, name);
        if (g.kind == 1) {
            Diagnose(name, "ERR_CPP_MACROPARNUM");
            // The call is blanked rather than removed, and the cursor moves past it so that it is
            // not tried again.
            for (size_t k = at; k <= g.last; ++k) Blank(row.tokens[k]);
            row.cur = g.last + 1;
        } else {
            size_t k = at;
            for (; k < row.size() && row.tokens[k].kind != TkNewline && row.tokens[k].kind != TkEnd; ++k)
                Blank(row.tokens[k]);
            row.cur = k;
        }
        return;
    }
    TokenRow* copy = CopyRow(*e->body, 0);
    // Arguments go in before ## is applied, so that pasting joins their tokens and not the
    // parameter names.
    if (e->params) Substitute(e, *copy, g.args);
    ApplyPaste(*copy);
    uint32_t set = HideSetAdd(name.hideset, e);
    // Sets are never changed once made, but adding may move the table: members by index.
    const size_t members = R().hidesets[set].size();
    // This is what ends recursion: with a defined as a b, the a in the result carries a set
    // containing a, and ExpandRow leaves it alone. Names from arguments keep their own set and
    // gain these members.
    for (PpToken& t : copy->tokens) {
        if (t.kind != TkName) continue;
        if (t.hideset == 0) {
            t.hideset = set;
        } else {
            for (size_t k = 0; k < members; ++k) t.hideset = HideSetAdd(t.hideset, R().hidesets[set][k]);
        }
    }
    if (fromSource) {
        RecordUse(e, name);
        // The end marker holds the width of the whole use and the start marker the name's length
        // less one. For MAX(1, 2) on one line the markers are $2$ and $9$.
        long w = e->params ? row.tokens[g.last].column + static_cast<long>(row.tokens[g.last].len) - name.column
                           : static_cast<long>(name.len);
        if (!copy->tokens.empty()) copy->tokens[0].wslen = 0;
        copy->tokens.insert(copy->tokens.begin(), Marker(static_cast<long>(name.len) - 1, false));
        copy->tokens.push_back(Marker(w, true));
    }
    if (!copy->tokens.empty()) {
        PpToken& first = copy->tokens[0];
        first.text = CopyText(first.view(), static_cast<size_t>(std::max(0, name.wslen)));
        first.wslen = std::max(0, name.wslen);
        // A use that starts its line afresh hands that on to what stands in its place.
        if (name.flags & kStartsSourceLine) {
            first.flags |= kStartsSourceLine;
            first.line = name.line;
            first.column = name.column;
        }
    }
    size_t n = copy->size();
    // Worked out before Replace, which moves the tokens that g.last refers to.
    const bool ranOn = fromSource && g.last > at && row.tokens[g.last].line > name.line;
    Replace(row, at, g.last - at + 1, copy->tokens);
    if (at + n < row.size()) {
        MakeSpace(row, at + n);
        // The text after a call whose arguments ran on to later lines is on the call's last line.
        if (ranOn) row.tokens[at + n].flags |= kStartsSourceLine;
    }
    // Scanning resumes at the start of the result, so a function-like name at its end can still
    // take arguments from the text behind it.
    row.cur = at;
    // Stops expansion that keeps growing, at 4,194,304 tokens.
    if (row.size() > (1u << 22)) throw Fatal("Out of memory from realloc");
}

} // namespace

void StartNames() {
    Run& r = R();
    r.names.clear();
    std::memset(r.quick, 0, sizeof r.quick);
    struct Kw {
        const char* name;
        int code;
        int flags;
    };
    const Kw kws[] = {
        {"if", 0, 2}, {"ifdef", 1, 2}, {"ifndef", 2, 2}, {"elif", 3, 2}, {"else", 4, 2}, {"endif", 5, 2},
        {"include", 6, 2}, {"define", 7, 2}, {"undef", 8, 2}, {"line", 9, 2}, {"error", 10, 2},
        {"pragma", 11, 2}, {"eval", 18, 2}, {"defined", 12, 5}, {"ident", 11, 2}, {"asm", 19, 2},
        {"endasm", 20, 2}, {"__LINE__", 13, 12}, {"__FILE__", 14, 12}, {"__DATE__", 15, 12},
        {"__TIME__", 16, 12}, {"__STDC__", 17, 4}, {"warning", 21, 2},
    };
    for (const Kw& k : kws) Install(k.name, k.code, k.flags);
    DefiningScope defining;
    PpName* d = r.names["defined"].get();
    d->code = 2;
    // The body is the word itself, so outside a condition `defined` would only expand to
    // `defined`.
    d->body = NewRow();
    PpToken t;
    t.kind = TkName;
    t.text = CopyText("defined", 1);
    t.len = 7;
    d->body->tokens.push_back(t);
    r.definedName = d;
    // Set 0 is the empty set, which tokens start with. The sets hold pointers to names and the
    // cache is keyed by serials, so both must be dropped whenever the names are.
    r.hidesets.assign(1, {});
    r.hidesetIndex.clear();
    r.hidesetAdds.clear();
}

// False means the name was never installed; true only means it may have been, so a lookup must
// follow. "if" uses word 41 ('i' & 63) and bit 6 ('f' & 31), and so does every name starting with
// "if". The arithmetic must match SetQuick, or installed names would be missed.
bool QuickFilter(std::string_view n) {
    if (n.empty()) return false;
    unsigned bit = n.size() > 1 ? (static_cast<unsigned char>(n[1]) & 31) : 0;
    return (R().quick[static_cast<unsigned char>(n[0]) & 63] >> bit) & 1;
}

PpName* LookupName(const PpToken& token, bool install) {
    Run& r = R();
    auto it = r.names.find(token.view());
    if (it != r.names.end()) return it->second.get();
    if (!install) return nullptr;
    return Install(std::string(token.view()), 0, 0);
}

bool HideSetContains(uint32_t set, const PpName* name) {
    const auto& s = R().hidesets[set];
    // Needs the pointer order that MergeHideSet keeps when it inserts.
    return std::binary_search(s.begin(), s.end(), name, std::less<const PpName*>());
}

namespace {

uint32_t MergeHideSet(uint32_t set, PpName* name) {
    Run& r = R();
    if (HideSetContains(set, name)) return set;
    // Works on a copy, since sets are shared by many tokens and are not changed once stored.
    std::vector<PpName*> merged = r.hidesets[set];
    merged.insert(std::upper_bound(merged.begin(), merged.end(), name, std::less<PpName*>()), name);
    // A set holds at most 30 names; beyond that the old set is returned unchanged.
    if (merged.size() > 30) return set;
    // Equal sets share one number, so the table does not grow when names are added in a different
    // order.
    auto it = r.hidesetIndex.find(merged);
    if (it != r.hidesetIndex.end()) return it->second;
    uint32_t id = static_cast<uint32_t>(r.hidesets.size());
    r.hidesets.push_back(merged);
    r.hidesetIndex.emplace(std::move(merged), id);
    return id;
}

} // namespace

uint32_t HideSetAdd(uint32_t set, PpName* name) {
    Run& r = R();
    // The set fills the high 32 bits and the serial the low ones, so each pair has its own key.
    uint64_t key = (static_cast<uint64_t>(set) << 32) | name->serial;
    auto it = r.hidesetAdds.find(key);
    if (it != r.hidesetAdds.end()) return it->second;
    uint32_t id = MergeHideSet(set, name);
    r.hidesetAdds.emplace(key, id);
    return id;
}

std::string HideSetNames(uint32_t set) {
    std::string s;
    for (const PpName* n : R().hidesets[set]) s += n->name + " ";
    return s;
}

void MakeSpace(TokenRow& row, size_t at) {
    if (at >= row.size()) return;
    PpToken& t = row.tokens[at];
    const PpToken* prev = at > 0 ? &row.tokens[at - 1] : nullptr;
    if (t.wslen > 0) {
        // A blank added here earlier is taken back when its neighbours no longer need it; blanks
        // from the source stay.
        if ((t.flags & kGeneratedSpace) && (NeedsNoBlank(t) || (prev && NeedsNoBlank(*prev)))) {
            t.wslen = 0;
            t.flags &= static_cast<uint8_t>(~kGeneratedSpace);
        } else {
            // Writes the byte before the text, so a token with wslen above 0 must have writable
            // room there.
            t.text[-1] = ' ';
        }
        return;
    }
    if (NeedsNoBlank(t) || !prev || NeedsNoBlank(*prev) || IsMarker(*prev) || t.kind == TkEnd) return;
    t.text = CopyText(t.view(), 1);
    t.wslen = 1;
    t.flags |= kGeneratedSpace;
}

size_t ExpandRow(TokenRow& row, const char* sourceName) {
    // The empty source on top keeps Gather from drawing lines from the file when a call is still
    // open at the end of this row. With a null name, further lines come from the current source.
    if (sourceName) PushSource(sourceName, nullptr, "", 0, false);
    bool fromSource = !(sourceName && std::strcmp(sourceName, "<macro>") == 0);
    size_t last = row.cur;
    while (row.cur < row.size()) {
        PpToken& t = row.tokens[row.cur];
        // After an expansion the flag is cleared, so macros found inside the result get no markers
        // and no recorded use. Passing the end marker means the cursor is back in source text.
        if (t.flags & kEndMarker) fromSource = true;
        if (t.kind != TkName || !QuickFilter(t.view())) {
            ++row.cur;
            continue;
        }
        PpName* e = LookupName(t, false);
        if (!e || !(e->flags & (kFlagDefined | kFlagBuiltin)) || HideSetContains(t.hideset, e)) {
            ++row.cur;
            continue;
        }
        if (e->code == kKwDefined) {
            t.kind = TkDefined;
            size_t n = row.cur + 1;
            if (n < row.size() && row.tokens[n].kind == TkName) {
                // The new kind and the jump keep the tested name from being expanded, so `defined
                // X` asks about X and not about its value.
                row.tokens[n].kind = TkDefinedName;
                row.cur = n + 1;
            } else if (n + 2 < row.size() && row.tokens[n].kind == TkLParen && row.tokens[n + 1].kind == TkName &&
                       row.tokens[n + 2].kind == TkRParen) {
                row.tokens[n + 1].kind = TkDefinedName;
                row.cur = n + 3;
            } else {
                Report("Incorrect syntax for `defined'", 1);
                row.cur = n;
            }
            continue;
        }
        if (e->flags & kFlagBuiltin) {
            Builtin(t, e);
            ++row.cur;
            continue;
        }
        ExpandMacro(row, e, fromSource);
        fromSource = false;
        last = row.cur;
    }
    if (sourceName) PopSource();
    // Index where the last expansion was left, or the starting position if there was none.
    return last;
}

void RecordUse(PpName* entry, const PpToken& token) {
    // Names without a recorded definition, such as the built-in ones, have no record to add to.
    if (!entry->record) return;
    entry->record->AddMacroUse(UseFile().c_str(), token.line, token.column);
}

// Needs the parameters and body already set on the entry. The body text is rebuilt with each
// token's own count of leading blanks.
void RecordDefinition(PpName* entry, const PpToken& nameToken) {
    Run& r = R();
    std::vector<std::string> params;
    if (entry->params)
        for (const PpToken& p : entry->params->tokens) params.emplace_back(p.view());
    std::string body;
    if (entry->body)
        for (const PpToken& t : entry->body->tokens) {
            body.append(static_cast<size_t>(std::max(0, t.wslen)), ' ');
            body.append(t.view());
        }
    entry->record = Engine().AddMacro(entry->name.c_str(), r.top->name.c_str(), r.top->line, nameToken.column,
                                      params, body.c_str());
}

} // namespace csense::pp
