// The macro table with its hidesets, and macro expansion.
#include "preprocessor.h"

#include <algorithm>
#include <cstring>

namespace kcc::pp {

// ---- names and hidesets ----

Entry* Preprocessor::Find(const std::string& name) {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second.get();
}

// A known name gives back its existing entry untouched; a new one gets the next id, and Union
// relies on those ids for its order. The map holds each entry through a pointer, so the entry's
// address stays the same while the map grows. Hidesets depend on that, because they store plain
// Entry pointers.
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
    // kKeyword alone does not make a name a macro: Expand acts on kDefined or kBuiltin, so a word
    // such as `else` in ordinary text passes through with just these flags.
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

// Hidesets are shared and named by index, with 0 treated as the empty one by Union. Members are
// compared by address, which works because names_ keeps one Entry for each name.
bool Preprocessor::InHideset(uint16_t hs, const Entry* e) const {
    const auto& set = hidesets_[hs];
    return std::find(set.begin(), set.end(), e) != set.end();
}

// Returns the index of the merged set, creating one only when no equal set exists. Both inputs
// must be sorted by id, as set_union needs; its output keeps that order, so the ids form a unique
// key: {1,3} with {2,3} gives 1,2,3 either way round. If the merged set is too large or the 16-bit
// indexes run out, a comes back without b's extra names, so the argument order matters.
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
    // This push may move the storage of hidesets_, so A and B must not be used after it.
    hidesets_.push_back(std::move(merged));
    hidesetIndex_.emplace(std::move(key), index);
    return index;
}

// The one-name set for e is looked up or created first, then Union combines it with hs, so
// repeated expansions of a macro share their sets.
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

// ---- macros ----

Tok Preprocessor::Builtin(const Entry& e, const Tok& name) {
    Tok t;
    t.ws = name.ws.empty() ? "" : " ";
    t.hideset = name.hideset;
    Source* f = InnerFile();
    switch (e.kw) {
    // Process adds a row's line count only after the row is written, so a row spread over several
    // source lines gives the number of its first line throughout.
    case kLineMacro:
        t.type = T::Number;
        t.text = std::to_string(f ? f->line : 0);
        break;
    case kFileMacro: {
        t.type = T::String;
        std::string s = "\"";
        // Backslashes are doubled because the name becomes a string literal: a\b.c is written as
        // "a\\b.c".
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

// Collects the arguments from the token after lparen up to the matching ')', whose index goes to
// *end. Only commas outside nested parentheses separate, so f(a,(b,c)) has two arguments. On
// failure it reports the error and returns false; rows already appended stay in *row, so their
// text is still output.
bool Preprocessor::GatherArgs(Row* row, size_t lparen, bool moreLines, std::vector<Row>* args, size_t* end) {
    args->clear();
    Row current;
    int depth = 0;
    size_t j = lparen + 1;
    bool tooMany = false;
    for (;;) {
        if (j >= row->size()) {
            Row next;
            // ReadRow adds the lines it takes to the source's lineinc, so Process still counts the
            // lines a long call swallows.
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
                // "()" gives no argument at all, while "(,)" gives two empty ones; Expand settles
                // what "()" means for the macro at hand.
                if (!(args->empty() && current.empty())) args->push_back(current);
                *end = j;
                break;
            }
            depth--;
        }
        if (t.type == T::Comma && depth == 0) {
            args->push_back(current);
            current.clear();
            // The scan goes on to the closing parenthesis even when the limit is passed, and the
            // error is reported once after the loop.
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

// Builds the string for `#` from the unexpanded argument. Quotes and backslashes are escaped only
// inside string and character constants, so the argument x "a\n" becomes "x \"a\\n\"".
Tok Preprocessor::Stringize(const Row& arg) {
    Tok t;
    t.type = T::String;
    std::string s = "\"";
    bool first = true;
    for (const Tok& a : arg) {
        if (a.type == T::Placemarker) continue;
        // White space of any length between tokens becomes one space, and what stands before the
        // first token is dropped.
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
    // The size includes both quotes. The error is reported, but the full string is still returned.
    if (s.size() > kMaxStringizedArg) Error(1024, 124);
    t.text = s;
    return t;
}

// Carries out the ## operators in place, from left to right. An operator at either end has no
// operand, so it is reported and removed first; the loop can then use both neighbours of each one
// it meets.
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
        // A placemarker stands for an empty argument, so the other operand survives unchanged
        // apart from its spacing. Two placemarkers leave one, which Substitute removes.
        if (left.type == T::Placemarker) {
            result = right;
            result.ws = left.ws;
        } else if (right.type == T::Placemarker) {
            result = left;
        } else {
            // The joined text must read back as exactly one token: x and 1 give the name x1, but +
            // and x give two tokens. In that case only the ## is removed and both operands stay.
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
        // Stepping back lets the result be the left operand of a following ##, so a ## b ## c
        // becomes ab ## c and then abc.
        k--;
    }
}

// Builds the replacement for one call: parameters are filled in, then ## is applied, then the
// hidesets are extended. The caller must pass one argument for each parameter, since args is
// indexed by parameter position. The result is not rescanned here; Expand does that.
Row Preprocessor::Substitute(const Entry& e, const std::vector<Row>& args, const Tok& name) {
    Row out;
    const Row& repl = e.repl;
    // Holds each argument's expansion after its first use, so a parameter that occurs several
    // times is expanded, and its errors reported, once.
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
        // An operand of ## is inserted as written; elsewhere the argument is fully expanded first.
        // That expansion runs with moreLines false, so it cannot read on into the source.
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
        // A ## that came in through an argument is an ordinary token, and the changed type keeps
        // Paste from treating it as an operator.
        for (Tok& t : a)
            if (t.type == T::DSharp) t.type = T::DSharpArg;
        // Beside ## an empty argument needs a placemarker, or Paste would join the wrong
        // neighbour; elsewhere it simply adds nothing.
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
    // Every resulting token also carries the macro's name and the hideset of the name it replaced.
    // With A defined as B and B as A, the text A becomes B, then A marked with both names, and
    // expansion stops there.
    uint16_t extra = WithName(name.hideset, &e);
    for (Tok& t : out) t.hideset = Union(t.hideset, extra);
    if (!out.empty()) out.front().ws = name.ws;
    return out;
}

// Expands the row in place from index from. After a replacement i stays put, so the new tokens are
// scanned again together with what follows: if g is defined as f, g(2) becomes f(2) and then a
// call of f. Hidesets end the recursion. moreLines allows a call to continue on later source
// lines.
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
            // A copy is needed because t refers into the row, which is changed below.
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
            // A control line is already waiting, and reading past it would take lines out of
            // order.
            if (pending_) break;
            Source* cur = Top();
            // Counting from zero separates the next row's lines from those already read. With 1
            // before and 2 read, a normal row leaves 3 in lineinc; a control line leaves 1 and
            // puts 2 in pendingInc_ for Process.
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
        // On a wrong count the call stays in the text and scanning resumes after the name, so
        // macros within its arguments are still expanded.
        if (args.size() != e->params.size()) {
            Error(1020, 120);
            i++;
            continue;
        }
        if (e->params.empty()) args.clear();
        // Read again by index, since GatherArgs may have appended rows and moved the tokens.
        Tok name = (*row)[i];
        Row repl = Substitute(*e, args, name);
        row->erase(row->begin() + static_cast<long>(i), row->begin() + static_cast<long>(end) + 1);
        row->insert(row->begin() + static_cast<long>(i), repl.begin(), repl.end());
    }
}

} // namespace kcc::pp
