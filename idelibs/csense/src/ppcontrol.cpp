// Control lines: the keyword dispatch, conditionals and skipping, #include and its search,
// #define/#undef and the command line's -D/-U, #line, #pragma, #asm.
#include <cstring>

#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "ppinternal.h"

namespace csense::pp {

namespace {

PpToken& Tok(TokenRow& row, size_t i) { return row.tokens[i]; }

// Either kind closes a directive, so operand checks must accept both.
bool IsEnd(const PpToken& t) { return t.kind == TkNewline || t.kind == TkEnd; }

// Fills %s and %d alike, each with the next argument: "%s: %d" with a.h and 7 gives "a.h: 7". Once
// the arguments run out, further placeholders stay in the text as they are.
std::string Fmt(const char* key, std::initializer_list<plat::MsgArg> args) {
    std::string pattern = LookupMessage(key);
    // The texts are printf-style: %s and %d in order.
    std::string out;
    auto it = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
            it != args.end()) {
            out += plat::FormatMessageText("%1", {*it++});
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void Reset(TokenRow& row) { ResetRowToNewline(row); }

// ifdepth belongs to the source on top, so an #else or #endif in an included file cannot answer an
// #if of the file that includes it.
bool HasOpenConditionalHere() { return R().top->ifdepth > 0; }

// Raises two counters that #endif must lower together: condDepth over all open sources and ifdepth
// for the top one. Up to 31 conditionals may be open; the 32nd throws.
void OpenConditional(TokenRow& row, size_t kw) {
    Run& r = R();
    if (++r.condDepth >= 32) {
        Diagnose(Tok(row, kw), "ERR_CPP_IFTOODEEPNEST");
        throw Fatal("#if too deeply nested");
    }
    ++r.top->ifdepth;
}

// ---- #include ----

bool TryOpen(const std::string& path, SourceFrame& probe, std::FILE** file) {
    // The host is asked first. A source it serves has no FILE, so success with a null *file is
    // valid, and the line and offset it gave are kept in the probe.
    int line = -1, offset = -1;
    if (Hooks().open && Hooks().open(path.c_str(), "r", &line, &offset)) {
        probe.hostServed = true;
        probe.cookieLine = line;
        probe.cookieOffset = offset;
        *file = nullptr;
        return true;
    }
    std::FILE* f = OpenSource(path);
    if (!f) return false;
    *file = f;
    return true;
}

// Backslashes are turned round before normalizing, so dir "inc" and name "sys\a.h" are joined as
// "inc/sys/a.h". An empty dir leaves the name alone.
std::string Candidate(const std::string& dir, const std::string& name) {
    std::string joined = dir.empty() ? name : dir + "/" + name;
    for (char& c : joined)
        if (c == '\\') c = '/';
    return plat::NormalizePath(joined);
}

// The position markers of the expansions from `at` on go: a name or number that came from a macro
// is then where the directive looks for it.
void DropMarkers(TokenRow& row, size_t at) {
    for (size_t i = at; i < row.size();) {
        const PpToken& t = row.tokens[i];
        // A marker is a name of at least two characters that begins and ends with '$'. After an
        // erase i stays put, since the next token has moved into its place.
        if (!(t.kind == TkName && t.len >= 2 && t.text[0] == '$' && t.text[t.len - 1] == '$')) {
            ++i;
            continue;
        }
        // Read before the erase: t refers into the vector and would afterwards denote another
        // token.
        bool blank = t.wslen > 0;
        row.tokens.erase(row.tokens.begin() + static_cast<std::ptrdiff_t>(i));
        // The white space in front of the expansion stays in front of what it became.
        if (blank && i < row.size() && row.tokens[i].wslen == 0 && row.tokens[i].len) {
            row.tokens[i].text = CopyText(row.tokens[i].view(), 1);
            row.tokens[i].wslen = 1;
        }
    }
}

// Reads the name, searches for the file and pushes it as the new source. kw is the index of the
// keyword, with the '#' right before it. Errors in the directive reset the row, while too deep a
// nesting throws.
void DoInclude(TokenRow& row, size_t kw) {
    Run& r = R();
    size_t at = kw + 1;
    // Only an operand that starts with neither a string nor '<' is macro-expanded, so the text
    // between angle brackets is taken literally.
    if (at < row.size() && row.tokens[at].kind != TkString && row.tokens[at].kind != TkLt) {
        row.cur = at;
        ExpandRow(row, "<include>");
        DropMarkers(row, at);
    }
    auto syntax = [&] {
        Report("Syntax error in #include", 1);
        Reset(row);
    };
    if (at >= row.size()) return syntax();
    PpToken first = row.tokens[at];
    std::string name;
    bool angle = false;
    size_t last = at;
    if (first.kind == TkString) {
        // Takes off the quotes: a token of 5 characters such as "a.h" in quotes yields the 3
        // between them. A token shorter than 2 yields an empty name, which is reported below.
        name = std::string(first.view().substr(1, first.len >= 2 ? first.len - 2 : 0));
        if (name.size() > 255) name.resize(255);
    } else if (first.kind == TkLt) {
        angle = true;
        // The name is put together from the token texts without the white space between them, so <
        // a.h > gives a.h. It must stay under 256 characters and be closed on the same line.
        size_t j = at + 1;
        for (; j < row.size() && row.tokens[j].kind != TkGt; ++j) {
            if (IsEnd(row.tokens[j]) || name.size() + row.tokens[j].len >= 256) return syntax();
            name += std::string(row.tokens[j].view());
        }
        if (j >= row.size()) return syntax();
        last = j;
    } else {
        Diagnose(first, "ERR_CPP_INCLUDEFORMAT");
        return syntax();
    }
    // Nothing but the end of the line may follow the name.
    if (last + 1 >= row.size() || !IsEnd(row.tokens[last + 1])) {
        if (last + 2 < row.size())
            Diagnose(row.tokens[last + 2], "ERR_CPP_INCLUDETOKNUM");
        else if (last + 1 < row.size())
            Diagnose(row.tokens[last + 1], "ERR_CPP_INCLUDETOKNUM");
        return syntax();
    }
    if (name.empty()) {
        if (angle)
            DiagnoseRange(first, row.tokens[last], "ERR_CPP_INCLUDEFILE", 0);
        else
            Diagnose(first, "ERR_CPP_INCLUDEFILE");
        return syntax();
    }
    // The search.
    SourceFrame probe;
    std::FILE* file = nullptr;
    std::string found;
    std::string tried;
    // tried keeps the last path whether or not it opened, because the dependency line below needs
    // one even when the search fails.
    auto attempt = [&](const std::string& path) {
        tried = path;
        probe.hostServed = false;
        if (TryOpen(path, probe, &file)) found = path;
        return !found.empty();
    };
    // An absolute name is tried once as it stands and is not looked for in the include
    // directories.
    if (name[0] == '/') {
        attempt(name);
    } else {
        // In dialect 3 the directory of the including file comes first, for the angle form too.
        if (r.dialect == 3) {
            size_t slash = r.top->path.find_last_of("/\\");
            if (slash != std::string::npos) attempt(Candidate(r.top->path.substr(0, slash), name));
        }
        // Slots are searched from 63 down to 0 and the first hit wins, so a higher slot takes
        // precedence. The angle form uses only directories marked bothForms. Directory and name
        // may come to 254 characters together: 200 and 54 are tried, 200 and 55 are passed over.
        for (int e = 63; e >= 0 && found.empty(); --e) {
            const IncludeDir& d = r.includeDirs[e];
            if (d.dir.empty() || d.deleted || (angle && !d.bothForms) || d.dir.size() + name.size() + 2 > 256)
                continue;
            attempt(Candidate(d.dir, name));
        }
    }
    // Level 1 lists quoted includes only, level 2 and up the angle form as well. This comes before
    // the check for a missing file, so such a file is listed too, under the last path tried.
    if (r.depLines >= 2 || (r.depLines == 1 && !angle)) {
        std::string dep = r.depTarget + tried + "\n";
        TokenRow depRow;
        PpToken t;
        t.text = CopyText(dep, 0);
        t.len = static_cast<uint32_t>(dep.size());
        depRow.tokens.push_back(t);
        WriteRow(depRow);
    }
    if (found.empty()) {
        if (angle)
            DiagnoseRange(first, row.tokens[last > at ? last - 1 : at], "ERR_CPP_OPENFILE", 0);
        else
            Diagnose(first, "ERR_CPP_OPENFILE");
        Report("Could not find include file %r", 1);
        Reset(row);
        return;
    }
    // Ten levels pass and the eleventh throws. No source frame owns the opened file yet, so it has
    // to be closed here, by fclose or by the host's hook.
    if (++r.includeDepth > 10) {
        if (file) std::fclose(file);
        if (probe.hostServed && Hooks().close) Hooks().close(found.c_str());
        DiagnoseRange(row.tokens[kw - 1], row.tokens[kw], "ERR_CPP_INCLUDEDEEP", 0);
        throw Fatal("#include too deeply nested");
    }
    std::string lower = LowerCaseName(found);
    // A file that includes itself is reported but still pushed below; without a guard of its own
    // it runs into the depth limit. No include relation is recorded for it.
    if (plat::IEquals(lower, r.top->name)) {
        DiagnoseText(first, Fmt("ERR_CPP_IncludeItself", {name}), 1);
    } else {
        Engine().AddInclude(r.top->name.c_str(), lower.c_str(), r.top->line);
        // ReleaseFile is called only for a file that is neither in seenFiles nor on the stack,
        // outside a bulk parse, and only if the current unit is not already its owner.
        if (!r.seenFiles.count(lower) && !IsOnStack(lower) && !Engine().IsBulkParse()) {
            std::string owner;
            Engine().GetOwnerFile(lower.c_str(), &owner);
            if (owner.empty() || owner != CurrentUnit()) Engine().ReleaseFile(lower.c_str(), CurrentUnit().c_str());
        }
    }
    // The probe is local to this call, so what the host gave for the file must be copied into the
    // frame.
    SourceFrame* f = PushSource(found, file, nullptr, 0, true);
    f->isFile = true;
    f->hostServed = probe.hostServed;
    f->cookieLine = probe.cookieLine;
    f->cookieOffset = probe.cookieOffset;
    WriteLineSync();
    // Emptied rather than reset to a newline, unlike on the error paths.
    row.tokens.clear();
    row.cur = 0;
}

// ---- #define ----

std::string BodyText(const TokenRow& body) {
    // Rebuilds the text with as many blanks before each token as its wslen says; zero or less adds
    // none.
    std::string s;
    for (const PpToken& t : body.tokens) {
        s.append(static_cast<size_t>(t.wslen > 0 ? t.wslen : 0), ' ');
        s.append(t.view());
    }
    return s;
}

// Parses name, parameters and body first and changes the entry's definition only after that, so a
// syntax error leaves an earlier definition in force. The checks that follow the store only
// report.
void DefineMacro(TokenRow& row, size_t kw) {
    Run& r = R();
    DefiningScope defining;
    size_t at = kw + 1;
    if (at >= row.size() || IsEnd(row.tokens[at])) {
        Diagnose(Tok(row, kw), "ERR_CPP_MACROMISSNAME");
        Report("#defined token is not a name", 1);
        return Reset(row);
    }
    PpToken& nameTok = row.tokens[at];
    if (nameTok.kind != TkName) {
        Diagnose(nameTok, "ERR_CPP_MACRONAME");
        Report("#defined token is not a name", 1);
        return Reset(row);
    }
    PpName* entry = LookupName(nameTok, true);
    if (entry->flags & kFlagNoRedefine) {
        Report("#defined token %t can't be redefined", 1);
        return Reset(row);
    }
    size_t i = at + 1;
    TokenRow* params = nullptr;
    // The parenthesis opens a parameter list only when it touches the name: F(x) has a parameter,
    // while in F (x) the body is "(x)".
    bool parenFollows = i < row.size() && row.tokens[i].kind == TkLParen && row.tokens[i].wslen == 0;
    if (parenFollows) {
        // F() keeps an empty but non-null row, which tells it from a plain F, whose params stay
        // null.
        params = NewRow();
        ++i;
        if (i < row.size() && row.tokens[i].kind == TkRParen) {
            ++i;
        } else {
            for (;;) {
                // A name is required after each comma as well, so F(a,) is a syntax error.
                if (i >= row.size() || row.tokens[i].kind != TkName) {
                    if (i < row.size()) Diagnose(row.tokens[i], "ERR_CPP_MACROPARAM");
                    Report("Syntax error in macro parameters", 1);
                    return Reset(row);
                }
                // A repeated name is reported but still added, and the definition goes on.
                for (const PpToken& p : params->tokens) {
                    if (p.view() == row.tokens[i].view()) {
                        Report("Duplicate macro argument", 1);
                        Diagnose(row.tokens[i], "ERR_CPP_MACROPARAM2");
                        break;
                    }
                }
                params->tokens.push_back(row.tokens[i]);
                ++i;
                if (i < row.size() && row.tokens[i].kind == TkComma) {
                    ++i;
                    continue;
                }
                if (i < row.size() && row.tokens[i].kind == TkRParen) {
                    ++i;
                    break;
                }
                if (i < row.size()) Diagnose(row.tokens[i], "ERR_CPP_MACROPARAM3");
                Report("Syntax error in macro parameters", 1);
                return Reset(row);
            }
        }
        // The entry keeps the parameters after this row is gone, so each name gets a copied text,
        // with its leading white space dropped.
        TokenRow* copy = NewRow();
        for (const PpToken& p : params->tokens) {
            PpToken t = p;
            t.text = CopyText(p.view(), 1);
            t.wslen = 0;
            copy->tokens.push_back(t);
        }
        params = copy;
    }
    // The body: the rest of the line without its newline.
    TokenRow* body = NewRow();
    {
        TokenRow tail;
        for (size_t j = i; j < row.size() && !IsEnd(row.tokens[j]); ++j) tail.tokens.push_back(row.tokens[j]);
        TokenRow* c = CopyRow(tail, 0);
        body->tokens = c->tokens;
    }
    if (entry->flags & kFlagDefined) {
        // A redefinition is reported only if the earlier one was made in the file on top or in a
        // file the engine lists as included by it. Others are replaced silently.
        bool here = entry->record && (plat::IEquals(entry->record->file, r.top->name) ||
                                      Engine().Includes(r.top->name.c_str(), entry->record->file.c_str()));
        // The order matters: the first test settles the case where only one side has parameters,
        // so the second may dereference entry->params whenever params is set.
        bool differ = (entry->params == nullptr) != (params == nullptr) ||
                      (params && RowsDiffer(*entry->params, *params)) ||
                      (entry->body && RowsDiffer(*entry->body, *body));
        if (here && differ) {
            Report("Macro redefinition of %t", 1);
            if (entry->record) {
                std::string text = Fmt("ERR_CPP_MACRONAME2", {entry->record->file, entry->record->line,
                                                             entry->record->column});
                SetLastMessage(text);
                DiagnoseText(nameTok, text, r.dialect == 3 ? 1 : 0);
            }
        }
    }
    // Must come after the comparison, which still reads the old body and parameters.
    entry->flags |= kFlagDefined;
    entry->body = body;
    entry->params = params;
    RecordDefinition(entry, nameTok);
    // Paste check.
    const auto& b = body->tokens;
    // Takes a run of adjacent paste tokens as one. In a ## ## b the run covers indices 1 to 2, is
    // reported as a whole, and the scan goes on at b. A run at the very start or end of the body
    // stops the check.
    for (size_t j = 0; j < b.size(); ++j) {
        if (b[j].kind != TkPaste) continue;
        size_t k = j;
        while (k + 1 < b.size() && b[k + 1].kind == TkPaste) ++k;
        if (j == 0 || k + 1 >= b.size()) break;
        if (k > j) DiagnoseRange(b[j], b[k], "ERR_CPP_ManyDSHARP", r.dialect == 3 ? 1 : 0);
        j = k;
    }
    // Space check.
    if (!b.empty() && !parenFollows && i < row.size() && row.tokens[i].wslen == 0) {
        // Reached for a line such as #define A+1, where the body touches the name. The macro is
        // already stored with the body "+1".
        std::string text = Fmt("ERR_CPP_MACRONAMEVALUENOSPACE", {std::string(nameTok.view()), BodyText(*body)});
        SetLastMessage(text);
        size_t lastBody = i;
        while (lastBody + 1 < row.size() && !IsEnd(row.tokens[lastBody + 1])) ++lastBody;
        DiagnoseRangeText(nameTok, row.tokens[lastBody], text, 1);
    }
    Reset(row);
}

void Undef(TokenRow& row, size_t kw) {
    size_t at = kw + 1;
    if (at >= row.size() || row.tokens[at].kind != TkName) {
        Report("Syntax error in #undef", 1);
        if (at < row.size()) Diagnose(row.tokens[at], "ERR_CPP_UNDEFNAME");
        return Reset(row);
    }
    // Four tokens are the '#', the keyword, the name and the newline. With more, the surplus is
    // reported and the macro stays defined. Only the flag is cleared; body and params remain in
    // the entry, so readers must test kFlagDefined first.
    if (row.size() - (kw - 1) == 4) {
        if (PpName* e = LookupName(row.tokens[at], false)) e->flags &= ~kFlagDefined;
    } else {
        Diagnose(row.tokens[at + 1], "ERR_CPP_UNDEFTOKENNUM");
    }
    Reset(row);
}

void LineChecks(TokenRow& row, size_t numAt) {
    if (numAt >= row.size()) return;
    const PpToken& n = row.tokens[numAt];
    if (IsEnd(n)) {
        Diagnose(n, "ERR_CPP_LINEMISSFILE");
        return;
    }
    if (n.kind != TkNumber) {
        Diagnose(n, "ERR_CPP_EXPECTLINENO");
        return;
    }
    // The count includes the newline: a number alone gives 1 and passes, a number with a file name
    // gives 2. The file name must be a string without the L prefix.
    size_t after = row.size() - numAt - 1;
    if (after >= 3) {
        Diagnose(row.tokens[numAt + 3], "ERR_CPP_LINETOKENNUM");
    } else if (after == 2) {
        const PpToken& f = row.tokens[numAt + 1];
        if (f.kind != TkString || (f.len && f.text[0] == 'L')) Diagnose(f, "ERR_CPP_LINEFILEPATH");
    }
}

// Serves both #line and the form with a bare number after the '#', which is why the index of the
// number is passed in. The operands are expanded before they are checked, and the row is not reset
// afterwards.
void DoLine(TokenRow& row, size_t numAt) {
    row.cur = numAt;
    ExpandRow(row, "<line>");
    DropMarkers(row, numAt);
    LineChecks(row, numAt);
}

void CheckPragma(TokenRow& row, size_t kw) {
    Run& r = R();
    if (r.dialect != 3 || kw + 1 >= row.size()) return;
    const PpToken& t = row.tokens[kw + 1];
    if (t.kind != TkName) return;
    std::string n = plat::ToLowerAscii(t.view());
    const char* key = "ERR_C_V3ATTROTHER";
    if (n.compare(0, 8, "function") == 0)
        key = "ERR_C_V3ATTRFUNAT";
    else if (n.compare(0, 6, "vector") == 0)
        key = "ERR_C_V3INTERRUPT";
    else if (n.compare(0, 8, "rambank0") == 0)
        key = "ERR_C_V3ATTRVARAT2";
    else if (n.compare(0, 8, "rombank0") == 0)
        key = "ERR_C_V3ATTRFUNAT2";
    else if (n == "rombank")
        key = "ERR_C_V3ATTRFUNAT3";
    Diagnose(t, key);
}

} // namespace

// Expects row.cur at the token after the '#'. While a group is skipped, only directives that open,
// switch or close conditionals have an effect; the rest are dropped without messages.
void ControlLine(TokenRow& row) {
    Run& r = R();
    size_t kw = row.cur;
    PpToken& t = row.tokens[kw];
    if (t.kind != TkName) {
        if (r.skipLevel) return;
        // A line such as # 12 "a.c" is treated like #line. A '#' alone on its line is accepted
        // without a message.
        if (t.kind == TkNumber) {
            DoLine(row, kw);
        } else if (t.kind != TkNewline) {
            Report("Unidentifiable control line", 1);
            Diagnose(t, "ERR_CPP_UNRECCONLINE");
        }
        return;
    }
    PpName* entry = LookupName(t, false);
    if (!entry || !(entry->flags & kFlagKeyword)) {
        if (r.skipLevel) return;
        Report("Unknown preprocessor control %t", 0);
        Diagnose(t, "ERR_CPP_UNRECCONLINE");
        return;
    }
    int code = entry->code;
    size_t count = row.size() - (kw - 1);  // with the '#' and the newline
    // skipLevel is the depth of the conditional whose group is being skipped, and 0 when text is
    // live.
    if (r.skipLevel) {
        switch (code) {
        case kKwIf:
        case kKwIfdef:
        case kKwIfndef:
            // Opened only to keep the depth right for its #endif; the condition is not evaluated.
            OpenConditional(row, kw);
            Reset(row);
            return;
        case kKwEndif:
            // With skipLevel 2 and depth 3, the inner #endif lowers the depth to 2 and skipping
            // goes on; the next one lowers it to 1 and ends it.
            if (--r.condDepth < r.skipLevel) r.skipLevel = 0;
            --r.top->ifdepth;
            // Reached with skipLevel still set only for an #endif nested in the skipped group.
            // Files also open further down the stack or already in seenFiles are left out.
            if (r.skipLevel && !IsOpenFurtherDown(r.top) && !r.seenFiles.count(r.top->name))
                Engine().AddSkipLine(r.top->name.c_str(), r.top->line);
            Reset(row);
            return;
        case kKwElif:
        case kKwElse:
            // An #elif or #else of a nested conditional is dropped. One at the skipping level
            // itself goes on to the switch below, since it may end the skipping.
            if (r.skipLevel >= r.condDepth) break;
            Reset(row);
            return;
        default:
            Reset(row);
            return;
        }
    }
    switch (code) {
    case kKwIf:
    case kKwIfdef:
    case kKwIfndef:
    case kKwEval: {
        // Evaluates its expression without opening a conditional, so no #endif belongs to it.
        if (code == kKwEval) {
            EvaluateCondition(code, row);
            return Reset(row);
        }
        OpenConditional(row, kw);
        // The state per depth is 0 while no branch was taken, 1 once one was, and 2 after #else.
        // It must be cleared because an earlier conditional at the same depth left its value
        // behind.
        r.groupState[r.condDepth] = 0;
        if (EvaluateCondition(code, row))
            r.groupState[r.condDepth] = 1;
        else
            r.skipLevel = r.condDepth;
        return Reset(row);
    }
    case kKwElif: {
        if (r.condDepth == 0) {
            Report("#elif with no #if", 1);
            Diagnose(t, "ERR_CPP_ELIFMISSIF");
            return;
        }
        if (r.groupState[r.condDepth] == 2) {
            Report("#elif after #else", 1);
            Diagnose(t, "ERR_CPP_ELIFAFTERELSE");
        }
        PpToken keyword = t;
        // Evaluated even when an earlier branch was taken, so errors in the expression can still
        // be reported.
        int value = EvaluateCondition(code, row);
        (void)keyword;
        // Taken only if the value is nonzero and the state is still 0: after #if 1, an #elif 1
        // sets skipLevel to the current depth. An #elif after #else is skipped in the same way.
        if (!value || r.groupState[r.condDepth] != 0) {
            r.skipLevel = r.condDepth;
        } else {
            r.skipLevel = 0;
            r.groupState[r.condDepth] = 1;
        }
        return Reset(row);
    }
    case kKwElse:
        if (r.condDepth == 0 || !HasOpenConditionalHere()) {
            Report("#else with no #if", 1);
            Diagnose(t, "ERR_CPP_ELSEMISSIF");
            return;
        }
        if (r.groupState[r.condDepth] == 2) {
            Report("#else after #else", 1);
            Diagnose(t, "ERR_CPP_ELSEAFTERELSE");
        }
        // Three tokens are the '#', the keyword and the newline; anything more is reported, but
        // the directive still takes effect.
        if (count != 3) {
            Report("Syntax error in #else", 1);
            Diagnose(row.tokens[kw + 1], "ERR_CPP_ELSETOKENNUM");
        }
        // The old state decides whether this branch is live, so it must be read before it is set
        // to 2.
        r.skipLevel = r.groupState[r.condDepth] != 0 ? r.condDepth : 0;
        r.groupState[r.condDepth] = 2;
        return Reset(row);
    case kKwEndif:
        if (r.condDepth == 0 || !HasOpenConditionalHere()) {
            Report("#endif with no #if", 1);
            Diagnose(t, "ERR_CPP_ENDIFNOIF");
            return;
        }
        // Undoes both counts made by OpenConditional.
        --r.top->ifdepth;
        --r.condDepth;
        if (count != 3) {
            Report("Syntax error in #endif", 0);
            Diagnose(t, "ERR_CPP_ENDIFTOKENNUM");
        }
        return Reset(row);
    case kKwInclude:
        return DoInclude(row, kw);
    case kKwDefine:
        return DefineMacro(row, kw);
    case kKwUndef:
        return Undef(row, kw);
    case kKwLine:
        return DoLine(row, kw + 1);
    case kKwError:
        Report("#error directive: %r", 0);
        return Reset(row);
    case kKwPragma:
        CheckPragma(row, kw);
        return Reset(row);
    // Accepted without a message or any other effect.
    case kKwWarning:
        return Reset(row);
    case kKwAsm:
        if (r.asmMode) {
            Report("#asm can not be nested", 1);
            Diagnose(t, "ERR_CPP_ASMNESTED");
            return;
        }
        if (count != 3) {
            Report("Syntax error in #asm", 1);
            Diagnose(row.tokens[kw + 1], "ERR_CPP_ASMTOKENNUM");
        }
        // Only a message: asm mode is entered in dialect 3 all the same.
        if (r.dialect == 3 && !r.asmDirective) {
            Report("V3 not support #asm", 1);
            Diagnose(t, "ERR_C_V3ATTRASM");
        }
        r.asmMode = true;
        return;
    case kKwEndasm:
        if (!r.asmMode) {
            Report("#endasm with no #asm", 1);
            Diagnose(t, "ERR_CPP_ENDASMMISSASM");
        }
        if (count != 3) {
            Report("Syntax error in #endasm", 1);
            Diagnose(row.tokens[kw + 1], "ERR_CPP_ENDASMTOKENNUM");
        }
        r.asmMode = false;
        return Reset(row);
    default:
        return;
    }
}

// Handles one -D or -U argument already split into tokens. Each malformed form throws through
// illegal, so the code after a check can rely on it.
void CommandLineDefine(TokenRow& row, char letter) {
    const auto& t = row.tokens;
    auto illegal = [] { throw Fatal("Illegal -D or -U argument %r"); };
    if (t.empty() || t[0].kind != TkName) illegal();
    DefiningScope defining;
    PpName* entry = LookupName(t[0], true);
    if (letter == 'U') {
        // -U takes a name and nothing else.
        if (t.size() != 2 || !IsEnd(t[1])) illegal();
        entry->flags &= ~kFlagDefined;
        return;
    }
    TokenRow* body = NewRow();
    // -DN gives N the body 1, -DN=5 the body 5, and -DN= an empty body, because nothing follows
    // the '='.
    if (t.size() > 1 && !IsEnd(t[1])) {
        if (t[1].kind != TkAssign) illegal();
        TokenRow tail;
        for (size_t j = 2; j < t.size() && !IsEnd(t[j]); ++j) tail.tokens.push_back(t[j]);
        body->tokens = CopyRow(tail, 0)->tokens;
    } else {
        PpToken one;
        one.kind = TkNumber;
        one.text = CopyText("1", 1);
        one.len = 1;
        body->tokens.push_back(one);
    }
    if (entry->flags & kFlagNoRedefine) illegal();
    entry->flags |= kFlagDefined;
    entry->body = body;
    entry->params = nullptr;
    PpToken nameTok = t[0];
    // Set on a copy, so the definition is recorded at column 0 while the row keeps its token
    // unchanged.
    nameTok.column = 0;
    RecordDefinition(entry, nameTok);
}

} // namespace csense::pp
