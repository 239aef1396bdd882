// Statements, labels and directives of pass 1, the records each statement leaves in the
// intermediate text file, and the statements that pass 2 redoes.
#include <cstdio>

#include "mnemox/assembler.h"
#include "mnemox/seal.h"
#include "platform/text.h"

namespace mnemox {

namespace {

int32_t Sx8(unsigned char c) { return static_cast<int32_t>(static_cast<int8_t>(c)); }

class Statement {
public:
    explicit Statement(Asm& a) : a_(a), t_(a.toks) {}

    // ---- helpers ----
    const Token& T(size_t i) const { return t_[i < t_.size() ? i : t_.size() - 1]; }
    bool Eol(size_t i) const { return T(i).kind == kTokEol; }
    NameEntry* Entry(const Token& t, bool create = false) {
        return t.kind == kTokWord ? a_.NameOf(t, create) : nullptr;
    }
    // The keyword id of a word, or -1.
    [[gnu::always_inline]] int Keyword(const Token& t) {
        if (t.kind != kTokWord) return -1;
        NameEntry* e = a_.NameOf(t, false);
        return e && e->kind == kNameKeyword ? static_cast<int>(e->number) : -1;
    }
    void ToEnd() {
        while (!Eol(a_.cur)) ++a_.cur;
    }
    // Skips to the next comma (or the end); the cursor stays on it.
    void ToComma() {
        while (!Eol(a_.cur) && T(a_.cur).kind != kTokComma) ++a_.cur;
    }
    NameEntry* Create(const Token& t) {
        NameEntry* e = a_.NameOf(t, true);
        if (!e) a_.Fatal(kStrNoMemory);
        return e;
    }

    void Process();
    void Redo();

    bool SubstitutionExcluded();
    void Substitute();
    [[gnu::noinline]] void SubstituteFrom(size_t from);
    bool Skipping();
    void Classify(NameEntry* e);  // e: the first token's entry
    void AfterLabel();
    void Directive(int id);
    void DotDirective();
    void HashDirective();
    void Pragma();

    void Conditional(int id);
    bool Condition(int id);
    void ElseIf();
    void Else();
    void Endif();

    void DefineText(size_t nameAt, size_t defFrom);
    void DefineMacro();
    void MacroCall(NameEntry* m);
    void SectionStatement();
    void Proc();
    void EndProc(NameEntry* e);
    void Local();
    void DataLabel(size_t nameAt);
    void Dbit(NameEntry* label, std::string_view written);
    void LabelDirective(NameEntry* e, std::string_view written);
    void Org();
    void End();
    void Page();
    void Extern();
    void Public();
    void Bank(bool rom, size_t from);
    void ErrMessage();
    void Line();
    void IncludeStatement();

    void ConstData();
    uint32_t AllocBit();
    void DefineData(NameEntry* e, std::string_view written, uint16_t kind, uint32_t offset);
    void Dup(bool words, const ExprResult& count);

    Asm& a_;
    TokenList& t_;
    bool firstMissing_ = false;  // the first token is a word that names nothing yet
};

bool Statement::SubstitutionExcluded() {
    const Token& t0 = T(0);
    if (t0.kind == kTokEol) return true;
    const Token& t1 = T(1);
    if (Keyword(t1) == kwMacro) return true;
    if (NameEntry* e = Entry(t0)) {
        switch (e->kind) {
        case kNameKeyword:
            switch (e->number) {
            case kwMessage:
            case kwIfdef:
            case kwIfndef: return true;
            case kwIf:
            case kwIfe:
            case kwElseif:
                for (const Token& t : t_) {
                    if (t.kind == kTokWord && plat::IEquals(t.text, "DEFINED")) return true;
                }
                return false;
            default: return false;
            }
        case kNameMacro: return true;
        case kNameTextSub: return Keyword(t1) == kwEqu;
        default: return false;
        }
    }
    if (t0.kind == kTokHash && Keyword(t1) == kwDefine) {
        NameEntry* n = Entry(T(2));
        return n && n->kind == kNameTextSub;
    }
    return false;
}

void Statement::Substitute() {
    // The exclusions are looked at once, at the first word that names a substitution (most
    // statements name none), before any word is replaced.
    bool checked = false;
    for (auto at = t_.begin(); at != t_.end(); ++at) {
        Token& t = *at;
        if (t.kind != kTokWord) continue;
        // (The scanner's words come without entries: each is looked up here, once.)
        NameEntry* e = a_.LookUp(t, false);
        if (!e) {
            // (No name is entered before the statement is classified: it stays missing.)
            if (at == t_.begin()) firstMissing_ = true;
            continue;
        }
        if (e->kind != kNameTextSub) continue;
        if (!checked) {
            if (SubstitutionExcluded()) return;
            checked = true;
        }
        if (!e->def) continue;
        a_.stmtSubstituted = true;
        if (e->def->tokens.size() == 1) {  // it takes its word's place
            Token d = e->def->tokens.front();
            d.blanks = t.blanks;
            t = d;
            continue;
        }
        SubstituteFrom(static_cast<size_t>(at - t_.begin()));
        return;
    }
}

// From the token at `from` one sweep to the end; inserted tokens are not looked at again.
void Statement::SubstituteFrom(size_t from) {
    TokenList& out = a_.tokScratch;
    out.assign(t_.begin(), t_.begin() + static_cast<std::ptrdiff_t>(from));
    for (auto at = t_.begin() + static_cast<std::ptrdiff_t>(from); at != t_.end(); ++at) {
        NameEntry* x = at->kind == kTokWord ? Entry(*at) : nullptr;
        if (x && x->kind == kNameTextSub && x->def) {
            a_.stmtSubstituted = true;
            bool first = true;
            for (Token d : x->def->tokens) {
                if (first) d.blanks = at->blanks;
                first = false;
                out.push_back(d);
            }
            continue;
        }
        out.push_back(*at);
    }
    t_.swap(out);
}

bool Statement::Skipping() {
    int kw = Keyword(T(0));
    if (kw >= kwIf && kw <= kwIfndef) {
        ++a_.condLevel;
    } else if ((kw == kwElseif || kw == kwElse) && a_.condLevel <= a_.skipLevel) {
        return false;  // handled as usual
    } else if (kw == kwEndif) {
        --a_.condLevel;
        if (a_.condLevel < a_.skipLevel) a_.skipLevel = 0;
    }
    ToEnd();
    return true;
}

void Statement::Process() {
    a_.cur = 0;
    Substitute();
    a_.cur = 0;
    if (Eol(0)) return;
    if (a_.skipLevel != 0 && Skipping()) return;

    const Token& t0 = T(0);
    NameEntry* const first = firstMissing_ ? nullptr : Entry(t0);
    // A name that came from /d keeps its value: a later EQU or #define of it is ignored.
    {
        NameEntry* named = nullptr;
        if (first && first->kind == kNameTextSub && Keyword(T(1)) == kwEqu) named = first;
        else if (t0.kind == kTokHash && Keyword(T(1)) == kwDefine && T(2).kind == kTokWord) named = Entry(T(2));
        if (named && named->kind == kNameTextSub) {
            if (named->subkind < 4) a_.SetMsg(19);
            ToEnd();
            return;
        }
    }

    if (a_.localOpen) {
        bool keep = Keyword(T(0)) == kwLocal;
        if (T(0).kind == kTokHash && T(1).kind == kTokWord && plat::IEquals(T(1).text, "pragma") &&
            plat::IEquals(T(2).text, "debug") && plat::IEquals(T(3).text, "variable"))
            keep = true;
        if ((!a_.dialect.extensions || a_.cdebug) && T(0).kind == kTokHash && T(1).kind == kTokWord) {
            // The compiler's text places a procedure's C variables and line marks among its locals.
            if (plat::IEquals(T(1).text, "line")) keep = true;
            if (plat::IEquals(T(1).text, "pragma") && plat::IEquals(T(2).text, "debug")) {
                for (const char* k : {"struct", "union", "field", "array", "punion", "pstruct", "parray"})
                    keep = keep || plat::IEquals(T(3).text, k);
                keep = keep || (a_.cdebug && plat::IEquals(T(3).text, "pointer"));
                // The compiler's type record written before a parameter's line leaves the
                // parameter among the procedure's data.
                for (const char* k : {"struct_begin", "union_begin"})
                    keep = keep || (!a_.dialect.extensions && plat::IEquals(T(3).text, k));
            }
        }
        if (!keep) {
            a_.UpdateSectionSize();
            a_.secIndex = a_.localSaved.index;
            a_.secKind = a_.localSaved.kind;
            a_.secAbsolute = a_.localSaved.absolute;
            a_.secBase = a_.localSaved.base;
            a_.loc = a_.localSaved.location;
            a_.EnterSection();
            a_.needNewData = true;
            a_.localOpen = false;
            a_.stmtKind = a_.secKind;
            a_.stmtSection = a_.secIndex;
            a_.stmtLoc = a_.loc;
        }
    }

    // Most statements are an instruction, whose mnemonic was looked up with the other words.
    if (first && first->kind == kNameMnemonic) a_.EncodeInstruction(first, true);
    else Classify(first);
    if (a_.msg == 0 && !Eol(a_.cur)) a_.SetMsgNamed(kMsgUnexpected, T(a_.cur).text);
}

void Statement::Classify(NameEntry* e) {
    const Token& t0 = T(0);
    if (t0.kind == kTokWord) {
        uint16_t kind = e ? e->kind : kNameUndefined;
        switch (kind) {
        case kNameUndefined: {
            int kw = Keyword(T(1));
            if (kw >= 0) {
                switch (kw) {
                case kwMacro: DefineMacro(); return;
                case kwEqu: DefineText(0, 2); return;
                case kwDb: DataLabel(0); return;
                case kwDw:
                    if (a_.secKind == kKindData) DataLabel(0);
                    return;
                case kwDbit: DataLabel(0); return;
                case kwLabel: DataLabel(0); return;
                case kwDc:
                    if (a_.cdebug) ConstData();  // mnemox has no named DC
                    return;
                case kwProc: Proc(); return;
                default: return;  // unexpected
                }
            }
            if (T(1).kind == kTokDot) {
                SectionStatement();
                return;
            }
            if (T(1).kind == kTokColon) {
                a_.DefineCodeLabel(Create(t0), t0.text);
                a_.cur = 2;
                AfterLabel();
            }
            return;
        }
        case kNameKeyword: Directive(static_cast<int>(e->number)); return;
        case kNameMacro: MacroCall(e); return;
        case kNameMnemonic: a_.EncodeInstruction(e, true); return;
        case kNameBit:
        case kNameByteData:
        case kNameWordData:
            a_.SetMsgNamed(kMsgDefinedElsewhere, t0.text);
            return;
        case kNameCodeLabel:
            if (Keyword(T(1)) == kwEndp) {
                EndProc(e);
            } else if (T(1).kind == kTokColon || T(1).kind == kTokWord) {
                a_.SetMsgNamed(kMsgDefinedElsewhere, t0.text);
            } else {
                a_.SetMsg(kMsgSyntax);
            }
            return;
        default: return;  // a register name and the like: unexpected
        }
    }
    if (t0.kind == kTokDot && Keyword(T(1)) >= 0) {
        DotDirective();
        return;
    }
    if (t0.kind == kTokHash && T(1).kind == kTokWord) HashDirective();
}

void Statement::AfterLabel() {
    const Token& t = T(a_.cur);
    if (t.kind != kTokWord) return;
    NameEntry* e = Entry(t);
    if (e && e->kind == kNameMnemonic) {
        a_.EncodeInstruction(e, true);
        return;
    }
    switch (Keyword(t)) {
    case kwDc: a_.CodeWords(); return;
    case kwDw:
        if (a_.IsCode() && !(a_.cdebug && a_.secKind == kKindCrom)) a_.CodeWords();
        else a_.DataDirective(true);
        return;
    case kwDb: a_.DataDirective(false); return;
    case kwDbit: Dbit(nullptr, {}); return;
    default: return;
    }
}

void Statement::Directive(int id) {
    switch (id) {
    case kwIf: case kwIfb: case kwIfnb: case kwIfe: case kwIfdef: case kwIfndef: Conditional(id); return;
    case kwElseif: ElseIf(); return;
    case kwElse: Else(); return;
    case kwEndif: Endif(); return;
    case kwInclude: IncludeStatement(); return;
    case kwExtern: Extern(); return;
    case kwPublic: Public(); return;
    case kwRambank: Bank(false, 1); return;
    case kwRombank: Bank(true, 1); return;
    case kwOrg: Org(); return;
    case kwDc: a_.CodeWords(); return;
    case kwDw:
        if (a_.IsCode() && !(a_.cdebug && a_.secKind == kKindCrom)) a_.CodeWords();
        else a_.DataDirective(true);
        return;
    case kwDb: a_.DataDirective(false); return;
    case kwDbit: Dbit(nullptr, {}); return;
    case kwEnd: End(); return;
    case kwPage: Page(); return;
    case kwLocal: Local(); return;
    case kwMessage:
        // Printed in pass 2, when every name is known.
        a_.SetMsg(kMsgRedo);
        ToEnd();
        return;
    case kwErrmessage: ErrMessage(); return;
    default: return;  // unexpected
    }
}

void Statement::DotDirective() {
    switch (Keyword(T(1))) {
    case kwChip:
        // The chip is known by now (command line or the first statement).
        ToEnd();
        return;
    case kwList: a_.listFlags |= 1; break;
    case kwNolist: a_.listFlags &= static_cast<uint8_t>(~1); break;
    case kwListmacro: a_.listFlags |= 2; break;
    case kwNolistmacro: a_.listFlags &= static_cast<uint8_t>(~2); break;
    case kwListinclude: a_.listFlags |= 8; break;
    case kwNolistinclude: a_.listFlags &= static_cast<uint8_t>(~8); break;
    default: return;
    }
    a_.cur = 2;
}

void Statement::HashDirective() {
    if (a_.HashLine()) return;
    const Token& w = T(1);
    int kw = Keyword(w);
    if (kw == kwInclude) {
        a_.cur = 1;
        IncludeStatement();
        return;
    }
    if (kw == kwDefine) {
        if (T(2).kind != kTokWord) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        }
        DefineText(2, 3);
        return;
    }
    if (plat::IEquals(w.text, "line")) {
        Line();
        return;
    }
    if (plat::IEquals(w.text, "pragma")) {
        Pragma();
        return;
    }
    a_.cur = 1;
}

void Statement::Pragma() {
    const Token& w = T(2);
    if (w.kind == kTokWord && plat::IEquals(w.text, "rombank")) {
        Bank(true, 3);
        return;
    }
    if (w.kind == kTokWord && plat::IEquals(w.text, "debug")) {
        if (a_.DebugPragma()) return;
        const Token& k = T(3);
        if (k.kind == kTokWord && plat::IEquals(k.text, "scope")) {
            if (a_.optDebug && T(4).kind == kTokNumber && T(5).kind == kTokNumber) {
                uint16_t id = static_cast<uint16_t>(T(4).value);
                bool known = false;
                for (const DebugBlock& b : a_.tables.blocks) known = known || b.id == id;
                if (!known) {
                    DebugBlock b;
                    b.id = id;
                    b.parent = static_cast<uint16_t>(T(5).value);
                    a_.tables.blocks.push_back(b);
                }
            }
            ToEnd();
            return;
        }
        if (k.kind == kTokWord && plat::IEquals(k.text, "variable")) {
            const Token& n = T(6);
            NameEntry* e = n.kind == kTokWord ? Create(n) : nullptr;
            if (!e || e->kind == kNameUndefined) {
                a_.cur = 6;
                return;  // unexpected: the name is not defined
            }
            if (a_.optDebug) {
                uint32_t type = T(4).value;
                a_.DebugSymbol(T(7).kind == kTokEol ? n.text : T(7).text, e->label.offset, static_cast<uint8_t>(type));
                uint16_t block = static_cast<uint16_t>(T(5).value);
                for (DebugBlock& b : a_.tables.blocks) {
                    if (b.id == block) b.items.push_back(static_cast<uint16_t>(a_.debugSymbols));
                }
            }
            ToEnd();
            return;
        }
        a_.cur = 3;
        return;
    }
    a_.cur = 2;
}

// ---- conditional assembly ----

bool Statement::Condition(int id) {
    a_.cur = 1;
    switch (id) {
    case kwIf:
    case kwIfe:
    case kwElseif: {
        uint32_t before = a_.msg;
        if (a_.Evaluate(kTokEol) == 1) {
            a_.SetMsg(kMsgSyntax);
            return id == kwIfe;
        }
        // A name not yet defined defers the statement; the block counts as taken meanwhile.
        if (before == 0 && a_.msg == kMsgUndefined) return true;
        bool nonzero = a_.er.absolute() && a_.er.value != 0;
        return id == kwIfe ? !nonzero : nonzero;
    }
    case kwIfb:
    case kwIfnb: {
        bool blank = Eol(1);
        if (!blank) a_.cur = 2;
        return id == kwIfb ? blank : !blank;
    }
    default: {  // IFDEF, IFNDEF
        const Token& n = T(1);
        if (n.kind != kTokWord) {
            a_.SetMsg(kMsgSyntax);
            return id == kwIfndef;
        }
        a_.cur = 2;
        NameEntry* e = Entry(n);
        bool defined = e && e->kind != kNameUndefined;
        return id == kwIfdef ? defined : !defined;
    }
    }
}

void Statement::Conditional(int id) {
    ++a_.condLevel;
    // Levels above 15 are reported, yet still counted so that the ENDIFs pair up; the states
    // grow with the level, so no level is kept outside its table.
    if (a_.condLevel > 15) a_.SetMsg(27);
    if (a_.condStates.size() <= static_cast<size_t>(a_.condLevel)) a_.condStates.resize(static_cast<size_t>(a_.condLevel) + 1);
    a_.condStates[static_cast<size_t>(a_.condLevel)] = 0;
    if (Condition(id)) a_.condStates[static_cast<size_t>(a_.condLevel)] = 1;
    else a_.skipLevel = a_.condLevel;
}

void Statement::ElseIf() {
    if (a_.condLevel <= 0) {
        a_.SetMsg(28);
        ToEnd();
        return;
    }
    uint8_t& state = a_.condStates[static_cast<size_t>(a_.condLevel)];
    if (state == 2) {
        a_.SetMsg(29);
        ToEnd();
        return;
    }
    if (state == 0 && Condition(kwElseif)) {
        a_.skipLevel = 0;
        state = 1;
        return;
    }
    a_.skipLevel = a_.condLevel;
    ToEnd();
}

void Statement::Else() {
    a_.cur = 1;
    if (a_.condLevel <= 0) {
        a_.SetMsg(28);
        return;
    }
    uint8_t& state = a_.condStates[static_cast<size_t>(a_.condLevel)];
    if (state == 2) {
        a_.SetMsg(29);
        return;
    }
    a_.skipLevel = state == 1 ? a_.condLevel : 0;
    state = 2;
}

void Statement::Endif() {
    a_.cur = 1;
    if (a_.condLevel <= 0) {
        a_.SetMsg(30);
        return;
    }
    --a_.condLevel;
}

// ---- definitions ----

void Statement::DefineText(size_t nameAt, size_t defFrom) {
    const Token& n = T(nameAt);
    TextDef def;
    size_t end = defFrom;
    while (!Eol(end)) ++end;
    def.tokens.reserve(end - defFrom);
    for (size_t i = defFrom; i < end; ++i) {
        const Token& t = T(i);
        if (t.kind == kTokWord) {
            NameEntry* w = Entry(t);
            if (!w || w->kind == kNameUndefined) {
                a_.SetMsg(12);
                ToEnd();
                return;
            }
        }
        Token c = t;
        c.text = a_.ArenaCopy(t.text);
        def.tokens.push_back(c);
    }
    NameEntry* e = Create(n);
    a_.textDefs.push_back(std::move(def));
    e->kind = kNameTextSub;
    e->subkind = 3;
    e->def = &a_.textDefs.back();
    ToEnd();
}

namespace {
// The first word of a raw line, and whether only blanks or a comment follow it.
std::string_view FirstWord(std::string_view line, bool* restEmpty) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\v' || line[i] == '\0')) ++i;
    size_t s = i;
    while (i < line.size() && IsWordChar(line[i])) ++i;
    std::string_view w = line.substr(s, i - s);
    if (restEmpty) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\v' || line[i] == '\0')) ++i;
        *restEmpty = i >= line.size() || line[i] == '\n' || line[i] == ';';
    }
    return w;
}

bool BlankLine(std::string_view line) {
    bool rest = false;
    std::string_view w = FirstWord(line, &rest);
    return w.empty() && rest;
}

// Words separated by commas into names; false on any other token.
bool WordList(const TokenList& t, size_t from, std::vector<std::string_view>& out, bool* duplicate) {
    size_t i = from;
    if (t[i].kind == kTokEol) return true;
    while (true) {
        if (t[i].kind != kTokWord) return false;
        for (std::string_view n : out) {
            if (plat::IEquals(n, t[i].text)) *duplicate = true;
        }
        out.push_back(t[i].text);
        ++i;
        if (t[i].kind == kTokEol) return true;
        if (t[i].kind != kTokComma) return false;
        ++i;
    }
}
} // namespace

void Statement::DefineMacro() {
    if (!a_.expansions.empty()) {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
        return;
    }
    NameEntry* e = Create(T(0));
    MacroDef& m = a_.macros.emplace_back();
    e->kind = kNameMacro;
    e->macro = &m;
    bool dup = false;
    std::vector<std::string_view> params;
    const bool wellFormed = WordList(t_, 2, params, &dup);
    if (!wellFormed) a_.SetMsg(17);
    if (dup) a_.SetMsg(16);
    // The compiler's dialect drops a definition whose header is wrong: the name stays a macro with
    // nothing in it, and the lines after the header are read as statements.
    if (!a_.dialect.extensions && (!wellFormed || dup)) {
        ToEnd();
        return;
    }
    for (std::string_view p : params) m.params.push_back(a_.ArenaCopy(p));
    if (a_.encodedSeen) {
        m.lineInfo = true;
        m.defLine = a_.stmtLine;
        m.defFile = a_.tables.SourceFileIndex(a_.currentFile);
    }
    ToEnd();
    a_.ListStatementNow();
    // The body is stored as raw text: its conditionals, includes and definitions act only when it
    // is expanded.
    std::string line;
    bool localsDone = false;
    while (true) {
        if (!a_.ReadRawLine(line)) {
            a_.SetMsg(38);
            return;
        }
        a_.ListRawLine(line);
        bool restEmpty = false;
        std::string_view w = FirstWord(line, &restEmpty);
        if (!localsDone) {
            if (BlankLine(line)) continue;
            localsDone = true;
            if (plat::IEquals(w, "local")) {
                TokenList lt;
                ScanLine(line, lt, nullptr);
                std::vector<std::string_view> locals;
                bool ldup = false;
                if (!WordList(lt, 1, locals, &ldup)) a_.SetMsg(17);
                if (ldup) a_.SetMsg(16);
                for (std::string_view l : locals) m.locals.push_back(a_.ArenaCopy(l));
                continue;
            }
        }
        if (plat::IEquals(w, "endm")) {
            if (!restEmpty) a_.SetMsg(kMsgSyntax);
            return;
        }
        m.lines.push_back(a_.ArenaCopy(line));
    }
}

void Statement::MacroCall(NameEntry* e) {
    const MacroDef* m = e->macro;
    // A call nested too deeply is refused, and so are the calls that the expansions open at that
    // moment go on to make: a macro that calls itself more than once would otherwise be expanded
    // an exponential number of times, each branch until it reached the limit.
    if (a_.expansions.size() > 8 || (!a_.expansions.empty() && a_.expansions.back()->runaway)) {
        for (const std::unique_ptr<Expansion>& open : a_.expansions) open->runaway = true;
        a_.SetMsg(25);
        ToEnd();
        return;
    }
    auto x = std::make_unique<Expansion>();
    x->macro = m;
    size_t i = 1;
    if (!Eol(i)) {
        x->args.emplace_back();
        for (; !Eol(i); ++i) {
            if (T(i).kind == kTokComma) {
                x->args.emplace_back();
                continue;
            }
            Token c = T(i);
            x->store.emplace_back(c.text);
            c.text = x->store.back();
            x->args.back().push_back(c);
        }
    }
    a_.cur = i;
    if (x->args.size() > m->params.size()) {
        a_.SetMsg(18);
        return;
    }
    if (x->args.size() < m->params.size() && a_.dialect.extensions) a_.SetMsg(kMsgWrongArgs);
    for (size_t k = 0; k < m->locals.size(); ++k) {
        x->store.push_back(a_.GeneratedName());
        x->localNames.push_back(x->store.back());
    }
    a_.expansions.push_back(std::move(x));
}

// ---- sections and procedures ----

void Statement::SectionStatement() {
    if (Keyword(T(2)) != kwSection) {
        a_.cur = 1;
        return;
    }
    a_.cur = 3;
    uint8_t align = kAlignByte, comb = kCombPrivate;
    uint16_t cls = kClassCode;
    uint32_t address = 0;
    switch (Keyword(T(a_.cur))) {
    case kwByte: align = kAlignByte; ++a_.cur; break;
    case kwWord: align = kAlignWord; ++a_.cur; break;
    case kwPara: align = kAlignPara; ++a_.cur; break;
    case kwPage: align = kAlignPage; ++a_.cur; break;
    case kwInpage: align = kAlignInPage; ++a_.cur; break;
    default: break;
    }
    switch (Keyword(T(a_.cur))) {
    case kwAt:
        ++a_.cur;
        if (a_.Evaluate(kTokEol) == 1 || !a_.er.absolute()) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        }
        align = kAlignAbsolute;
        if (a_.cdebug) comb = 0;  // the C-debug build writes an absolute section's byte as 0
        address = static_cast<uint32_t>(a_.er.value);
        break;
    case kwCommon: comb = kCombCommon; ++a_.cur; break;
    case kwPrivate: comb = 0; ++a_.cur; break;
    case kwComE: comb = kCombComE; ++a_.cur; break;
    case kwComL: comb = kCombComL; ++a_.cur; break;
    default:
        // The compiler's dialect knows no other combination word.
        if (!a_.dialect.extensions && T(a_.cur).kind == kTokWord) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        }
        break;
    }
    if (T(a_.cur).kind == kTokSString) {
        std::string_view s = T(a_.cur).text;
        std::string_view name = s.size() >= 2 && s.back() == '\'' ? s.substr(1, s.size() - 2) : s.substr(1);
        bool taken = true;
        if (plat::IEquals(name, "CODE")) cls = kClassCode;
        else if (plat::IEquals(name, "DATA")) cls = kClassData;
        else if (a_.dialect.extensions && plat::IEquals(name, "EEPROM")) cls = kClassEeprom;
        else if (a_.cdebug && plat::IEquals(name, "CROM")) cls = kClassCrom;
        else if (a_.cdebug) taken = false;  // the class stays CODE; the word is left over
        else {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        }
        if (taken) ++a_.cur;
    }
    if (!Eol(a_.cur)) return;  // unexpected
    // The compiler's text, once it names its C files, places absolute sections within one bank.
    if (!a_.dialect.extensions && !a_.lineCounting && align == kAlignAbsolute)
        address = static_cast<uint16_t>(address & (cls == kClassCode ? 0x1FFF : 0xFF));
    // mnemoxg: once the source named its C file, data addresses are the compiler's bank offsets.
    if (a_.cdebug && a_.cFileNamed && (cls == kClassData || cls == kClassEeprom)) address &= 0xFF;
    if (a_.procOpen) {
        a_.SetMsg(41);
        a_.procOpen = false;
        a_.procName = nullptr;
        a_.procSection = 0;
    }
    a_.UpdateSectionSize();
    NameEntry* e = Create(T(0));
    uint16_t nameIndex = a_.tables.names.Add(e);
    uint16_t index = a_.tables.OpenSection(e, T(0).text, nameIndex, cls, MakeAttr(align, comb),
                                           static_cast<uint16_t>(address), &a_.msg);
    if (index == 0) return;
    Section& s = a_.tables.section(index);
    a_.secIndex = index;
    a_.secKind = SectionKindOfClass(cls);
    a_.secAbsolute = align == kAlignAbsolute;
    a_.secBase = address;
    a_.loc = a_.IsCode() ? s.length / 2u : s.length;
    // In the compiler's dialect (and mnemoxg) a common section starts over at every declaration.
    if ((!a_.dialect.extensions || a_.cdebug) && comb == kCombCommon) a_.loc = 0;
    a_.EnterSection();
    a_.needNewData = true;
    if (a_.cdebug && align == kAlignAbsolute && a_.msg == 0) {
        // The C-debug build checks an absolute section's place in its bank at once.
        const MachineDesc& m = a_.chip.machine;
        uint32_t bank = s.bank == kNoBank ? 0 : s.bank;
        // (Anywhere in the chip's ROM: a code address here is not held to one bank's 8K words.)
        uint32_t full = address + bank * 8192u;
        if (a_.IsCode()) a_.SetMsg(full >= m.romStart && full <= m.romEnd + 1 ? 0 : 36);
        else a_.SetMsg(address >= 256 ? 35 : CheckDataSpace(m, address, bank, true, 0));
    }
    a_.SectionDeclared(T(0).text);
}

void Statement::Proc() {
    a_.cur = 2;
    if (a_.procOpen) {
        a_.SetMsg(40);
        ToEnd();
        return;
    }
    NameEntry* e = Create(T(0));
    a_.DefineCodeLabel(e, T(0).text);
    if (a_.msg == kMsgDefinedElsewhere) return;
    a_.UpdateSectionSize();
    uint16_t nameIndex = a_.tables.names.Add(e);
    uint16_t index = a_.tables.OpenSection(e, T(0).text, nameIndex, kClassData, MakeAttr(kAlignByte, kCombLocal), 0,
                                           &a_.msg);
    if (index == 0) return;
    // (With the extended operand set the C-debug build leaves the bank to a RAMBANK directive.)
    if (!a_.cdebug || !a_.extendedOperands) a_.tables.SetBank(index, 0, &a_.msg);
    e->procSection = index;
    a_.procOpen = true;
    a_.procName = e;
    a_.procSection = index;
    a_.ProcedureOpened(T(0).text);
}

void Statement::EndProc(NameEntry* e) {
    a_.cur = 2;
    if (!a_.procOpen || e != a_.procName) {
        a_.SetMsg(41);
        return;
    }
    if (a_.cdebug && e->name.starts_with("@dummy")) a_.dummyMode = false;
    a_.procOpen = false;
    a_.procName = nullptr;
    a_.procSection = 0;
    a_.ProcedureEnded();
}

void Statement::Local() {
    if (!a_.procOpen) {
        // The compiler's dialect refuses it outside a procedure (the keyword is unexpected).
        if (a_.dialect.extensions) ToEnd();
        return;
    }
    if (!a_.localOpen) {
        a_.UpdateSectionSize();
        a_.localSaved = {a_.secIndex, a_.secKind, a_.secAbsolute, a_.secBase, a_.loc};
        a_.secIndex = a_.procSection;
        a_.secKind = kKindData;
        a_.secAbsolute = false;
        a_.secBase = 0;
        a_.loc = a_.tables.HasSection(a_.procSection) ? a_.tables.section(a_.procSection).length : 0;
        a_.EnterSection();
        a_.needNewData = true;
        a_.localOpen = true;
        a_.stmtKind = a_.secKind;
        a_.stmtSection = a_.secIndex;
        a_.stmtLoc = a_.loc;
    }
    int kw = Keyword(T(1));
    if (kw == kwDb || kw == kwDw) {
        a_.cur = 1;
        a_.DataDirective(kw == kwDw);
        return;
    }
    if (kw == kwDbit) {
        a_.cur = 1;
        Dbit(nullptr, {});
        return;
    }
    NameEntry* e = Entry(T(1));
    int kw2 = Keyword(T(2));
    if (T(1).kind == kTokWord && (!e || e->kind == kNameUndefined) && (kw2 == kwDb || kw2 == kwDw || kw2 == kwDbit)) {
        DataLabel(1);
        return;
    }
    a_.cur = 1;
}

// ---- data ----

uint32_t Statement::AllocBit() {
    if ((a_.bitCounter & 7) == 0) {
        uint32_t address = a_.loc * 8;
        a_.EmitByte(0);
        a_.bitCounter = static_cast<uint16_t>(address + 1);
        return address;
    }
    return a_.bitCounter++;
}

void Statement::DefineData(NameEntry* e, std::string_view written, uint16_t kind, uint32_t offset) {
    if (e->kind != kNameUndefined) {
        a_.SetMsgNamed(kMsgDefinedElsewhere, written);
        return;
    }
    e->label = LabelRec{kLabelSection, a_.secIndex, offset, 0};
    if (a_.secAbsolute) {
        uint32_t bank = a_.tables.HasSection(a_.secIndex) ? a_.tables.section(a_.secIndex).bank : kNoBank;
        e->subkind = 2;
        e->label.base = a_.secBase + (bank == kNoBank ? 0 : bank * 256);
    } else {
        e->subkind = 1;
    }
    e->kind = kind;
}

void Statement::Dbit(NameEntry* label, std::string_view written) {
    a_.cur = label ? 2 : 1;
    if (a_.secKind != kKindData) {
        a_.SetMsg(21);
        return;
    }
    a_.BeginDataIfNeeded();
    uint32_t bit = AllocBit();
    if (label) {
        DefineData(label, written, kNameBit, bit);
        if (a_.optDebug && a_.msg != kMsgDefinedElsewhere) a_.DebugSymbol(written, bit, 2);
    }
}

void Statement::LabelDirective(NameEntry* e, std::string_view written) {
    a_.cur = 2;
    if (a_.secKind != kKindData) {
        a_.SetMsg(53);
        ToEnd();
        return;
    }
    int kw = Keyword(T(2));
    uint16_t kind;
    uint32_t offset;
    uint8_t type;
    if (kw == kwBit) {
        kind = kNameBit;
        offset = (a_.bitCounter & 7) ? a_.bitCounter : a_.loc * 8;
        type = 2;
    } else if (kw == kwByte) {
        kind = kNameByteData;
        offset = a_.loc;
        type = 4;
    } else if (kw == kwWord) {
        kind = kNameWordData;
        offset = a_.loc;
        type = 5;
    } else {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
        return;
    }
    a_.cur = 3;
    a_.BeginDataIfNeeded();
    DefineData(e, written, kind, offset);
    if (a_.optDebug && a_.msg != kMsgDefinedElsewhere) a_.DebugSymbol(written, offset, type);
}

void Statement::DataLabel(size_t nameAt) {
    const Token n = T(nameAt);
    NameEntry* e = Create(n);
    int kw = Keyword(T(nameAt + 1));
    if (nameAt == 1) {
        // LOCAL name ...: the rest reads as the labelled form.
        t_.erase(t_.begin());
    }
    if (kw == kwLabel) {
        LabelDirective(e, n.text);
        return;
    }
    if (kw == kwDbit) {
        if (a_.secKind != kKindData) {
            a_.SetMsg(21);
            a_.cur = 2;
            return;
        }
        Dbit(e, n.text);
        return;
    }
    a_.BeginDataIfNeeded();
    DefineData(e, n.text, kw == kwDw ? kNameWordData : kNameByteData, a_.loc);
    if (a_.optDebug && a_.msg != kMsgDefinedElsewhere) {
        bool dup = false;
        for (const Token& t : t_) dup = dup || Keyword(t) == kwDup;
        if (dup && kw == kwDb && a_.dialect.extensions && !a_.cdebug) {
            // The entry names the array's type; its type record is written at the DUP.
            a_.pendingArrayType = a_.nextTypeNumber++;
            a_.pendingArrayName = std::string(n.text);
            a_.DebugSymbol(n.text, a_.loc, static_cast<uint8_t>(a_.pendingArrayType));
        } else {
            a_.DebugSymbol(n.text, a_.loc, kw == kwDw ? 5 : 4);
        }
    }
    a_.cur = 1;
    a_.DataDirective(kw == kwDw);
}

void Statement::ConstData() {
    NameEntry* e = Create(T(0));
    a_.cur = 1;
    if (!a_.IsCode()) {
        a_.SetMsg(37);
        ToEnd();
        return;
    }
    a_.BeginDataIfNeeded();
    DefineData(e, T(0).text, kNameConstData, a_.loc);
    if (a_.msg == kMsgDefinedElsewhere) {
        ToEnd();
        return;
    }
    if (a_.optDebug) a_.DebugSymbol(T(0).text, a_.loc, 4);
    a_.CodeWords();
    // A name defined later is looked up again in pass 2 (an OFFSET form of it or not), so that
    // no placeholder value stays in the table.
    if (a_.msg == kMsgUndefined) a_.nameSkip = true;
    a_.offsetUsed = false;
}

void Statement::Org() {
    a_.cur = 1;
    if (a_.Evaluate(kTokEol) == 1 || !a_.er.absolute()) {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
        return;
    }
    uint32_t v = static_cast<uint32_t>(a_.er.value) & 0xFFFF;
    if (v < a_.loc) {
        a_.SetMsg(33);
        return;
    }
    a_.CheckRange(v);
    a_.UpdateSectionSize();
    a_.needNewData = true;
    a_.loc = v;
    a_.UpdateSectionSize();
}

void Statement::End() {
    a_.cur = 1;
    if (a_.condLevel != 0 && !a_.inputs.empty() && a_.condLevel != a_.inputs.back().condLevel) a_.SetMsg(31);
    if (!Eol(1)) {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
    }
    a_.pendingClose = true;
}

void Statement::Page() {
    a_.cur = 1;
    if (T(1).kind != kTokNumber) return;
    uint32_t v = T(1).value;
    if (v >= 10 && v <= 255) {
        a_.pageLength = v;
    } else {
        a_.SetMsg(kMsgRange);
        a_.pageLength = 60;
    }
    a_.cur = 2;
}

void Statement::Extern() {
    a_.cur = 1;
    while (true) {
        const Token& n = T(a_.cur);
        bool good = false;
        if (n.kind != kTokWord) {
            a_.SetMsg(44);
        } else {
            NameEntry* e = Create(n);
            if (e->kind != kNameUndefined) {
                a_.SetMsgNamed(kMsgDefinedElsewhere, n.text);
            } else if (T(a_.cur + 1).kind != kTokColon) {
                ++a_.cur;
                a_.SetMsg(47);
            } else {
                a_.cur += 2;
                int kw = Keyword(T(a_.cur));
                uint16_t kind = 0, type = 0;
                switch (kw) {
                case kwNear: kind = kNameCodeLabel; type = 0; break;
                case kwBit: kind = kNameBit; type = 2; break;
                case kwByte: kind = kNameByteData; type = 4; break;
                case kwWord: kind = kNameWordData; type = 5; break;
                case kwCromtype: kind = kNameCodeLabel; type = 30; break;  // a const-ROM table
                default: break;
                }
                if (kind == 0) {
                    a_.SetMsg(46);
                } else {
                    a_.tables.externals.push_back(External{e, type});
                    e->kind = kind;
                    e->subkind = 1;
                    e->label = LabelRec{kLabelExternal, static_cast<uint16_t>(a_.tables.externals.size()), 0, 0};
                    ++a_.cur;
                    good = true;
                    if (!Eol(a_.cur) && T(a_.cur).kind != kTokComma) a_.SetMsgNamed(kMsgUnexpected, T(a_.cur).text);
                }
            }
        }
        if (!good || (!Eol(a_.cur) && T(a_.cur).kind != kTokComma)) ToComma();
        if (T(a_.cur).kind != kTokComma) break;
        ++a_.cur;
    }
}

void Statement::Public() {
    a_.cur = 1;
    while (true) {
        const Token& n = T(a_.cur);
        if (n.kind != kTokWord) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            break;
        }
        a_.tables.publics.push_back(Create(n));
        ++a_.cur;
        if (Eol(a_.cur)) break;
        if (T(a_.cur).kind != kTokComma) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            break;
        }
        ++a_.cur;
    }
    // Completed in pass 2, where every name is known.
    a_.SetMsg(kMsgRedo);
}

void Statement::Bank(bool rom, size_t from) {
    a_.cur = from;
    if (T(from).kind != kTokNumber) {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
        return;
    }
    uint32_t bank = T(from).value;
    a_.cur = from + 1;
    while (true) {
        const Token& n = T(a_.cur);
        if (n.kind != kTokWord) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        }
        NameEntry* e = Create(n);
        uint16_t nameIndex = a_.tables.names.Add(e);
        a_.tables.AssignBank(e, n.text, nameIndex, rom ? kClassCode : kClassData, a_.cdebug ? bank & 0xFF : bank,
                             a_.chip.machine, &a_.msg, a_.cdebug);
        ++a_.cur;
        if (Eol(a_.cur)) return;
        if (T(a_.cur).kind != kTokComma) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        }
        ++a_.cur;
    }
}

void Statement::ErrMessage() {
    a_.cur = 1;
    if (T(1).kind != kTokSString) {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
        return;
    }
    a_.texts.SetErrMessage(T(1).text);
    a_.SetMsg(kMsgErrMessage);
    a_.cur = 2;
}

void Statement::Line() {
    a_.cur = 2;
    if (a_.dialect.lineNumberAlone && T(2).kind == kTokNumber && Eol(3)) {
        if (!a_.inputs.empty()) a_.inputs.back().line = T(2).value;
        a_.cur = 3;
        return;
    }
    if (T(2).kind != kTokNumber || T(3).kind != kTokDString) {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
        return;
    }
    std::string_view q = T(3).text;
    std::string_view name = q.size() >= 2 && q.back() == '"' ? q.substr(1, q.size() - 2) : q.substr(1);
    if (name.size() > a_.dialect.lineNameMax)
        a_.NameTooLong(name);
    if (!a_.inputs.empty()) a_.inputs.back().line = T(2).value;
    a_.cur = 4;
    if (name.size() != a_.currentFile.size() || !plat::IEquals(name, a_.currentFile)) {
        a_.UpdateSectionSize();
        a_.currentFile = std::string(name);
        if (!a_.inputs.empty()) a_.inputs.back().name = a_.currentFile;
        a_.lineCounting = false;
        a_.needNewData = true;
        a_.cFileNamed = true;
        a_.WriteFileRecord(a_.currentFile);
    }
}

void Statement::IncludeStatement() {
    // cur stands on INCLUDE (or on "include" after '#').
    size_t at = a_.cur + 1;
    std::string name;
    if (T(at).kind == kTokDString) {
        std::string_view q = T(at).text;
        name = std::string(q.size() >= 2 && q.back() == '"' ? q.substr(1, q.size() - 2) : q.substr(1));
        a_.cur = at + 1;
    } else {
        // The raw text up to the first blank or comment: names that begin with a digit pass too.
        size_t i = at;
        for (; !Eol(i); ++i) {
            if (i > at && T(i).blanks > 0) break;
            name += T(i).text;
        }
        a_.cur = i;
        if (a_.msg == kMsgNonDigit) a_.msg = 0;
    }
    if (name.empty()) {
        a_.SetMsg(kMsgSyntax);
        ToEnd();
        return;
    }
    if (!Eol(a_.cur)) return;  // unexpected
    a_.Include(name);
}

// ---- pass 2 ----

void Statement::Redo() {
    a_.cur = 0;
    if (T(0).kind == kTokWord && T(1).kind == kTokColon) a_.cur = 2;
    const Token& t = T(a_.cur);
    NameEntry* e = Entry(t);
    bool done = false;
    if (e && e->kind == kNameMnemonic) {
        a_.EncodeInstruction(e, false);
        done = true;
    } else if (e && e->kind == kNameKeyword) {
        switch (e->number) {
        case kwPublic: a_.PublicPass2(); done = true; break;
        case kwDc:
        case kwDw:
            if (a_.IsCode()) {
                a_.CodeWords();
                done = true;
            }
            break;
        case kwMessage: a_.MessagePass2(); done = true; break;
        default: break;
        }
    }
    if (!done) a_.SetMsg(kMsgSyntax);
    if (a_.msg == 0 && !Eol(a_.cur)) a_.SetMsg(kMsgSyntax);
}

} // namespace

void Asm::ProcessStatement() {
    Statement s(*this);
    s.Process();
    if (cdebug && msg == 0 && secKind == kKindData && tables.HasSection(secIndex)) {
        // The C-debug build keeps data inside the RAM of the section's bank.
        uint32_t bank = tables.section(secIndex).bank;
        SetMsg(CheckDataSpace(chip.machine, loc, bank == kNoBank ? 0 : bank, secAbsolute, secBase));
    }
}

void Asm::SetMsgNamed(uint32_t code, std::string_view name) {
    if (msg != 0) return;
    msg = code;
    msgName = std::string(name.substr(0, names.maxLength()));
}

std::string Asm::MessageLine(uint32_t c, bool withLine) const {
    return FormatMessageLine(texts, c, stmtFile, stmtLine, msgName, withLine);
}

inline bool Asm::Listable() const {
    if (!(listFlags & 1)) return false;
    if (stmtFromMacro) return (listFlags & 2) != 0;
    if (stmtFromInclude) return (listFlags & 8) != 0;
    return true;
}

void Asm::TmpWrite(std::string_view text) { tmpText.append(text); }

// (Inline: once for nearly every line, with more arguments than go in registers.)
[[gnu::always_inline]] inline void Asm::NoteListed(uint32_t line, uint32_t location, const CodeColumn& column,
                                                    char flag, char marker, std::string_view source, bool stable) {
    listed.Add(line, location, column, flag, marker, source, stable);
    if (listRunEnd == tmpText.size()) {
        ++listRuns.back();
        return;
    }
    tmpText.push_back('L');
    listRunEnd = tmpText.size();
    listRuns.push_back(1);
}

void Asm::ListStatementNow() {
    if (stmtListed || !Listable()) return;
    NoteListed(stmtLine, stmtLoc, code, codeFlag, stmtMarker, stmtSource, stmtSourceStable);
    stmtListed = true;
}

void Asm::ListRawLine(std::string_view text) {
    if (!(listFlags & 1) || (InInclude() && !(listFlags & 8))) return;
    CodeColumn none;
    NoteListed(inputs.back().line, loc, none, ' ', InInclude() ? 'C' : ' ', text, false);
}

void Asm::WriteStatementRecords() {
    bool listed = Listable() || stmtListed;
    if (msg >= 1 && msg <= 5) {
        // A deferred statement: pass 2 redoes it from its tokens (or text), which are kept with it.
        DeferredStatement d;
        d.kind = stmtKind;
        d.section = stmtSection;
        d.location = stmtLoc & 0xFFFF;
        d.line = stmtLine;
        d.units = static_cast<uint8_t>(stmtUnits > 25 ? 25 : stmtUnits);
        d.marker = stmtMarker;
        // A named constant redone in pass 2 is its DC alone: the name is defined already.
        const size_t from = nameSkip ? 1 : 0;
        if (stmtSubstituted) {
            // Its text as pass 1 saw it, each token behind its blanks, to be cut again.
            d.asText = true;
            d.firstToken = static_cast<uint32_t>(deferredText.size());
            for (size_t i = from; i < toks.size(); ++i) {
                const Token& t = toks[i];
                // (The kept texts are counted in 32 bits.)
                if (deferredText.size() + t.blanks + t.text.size() + 1 > UINT32_MAX) Fatal(kStrNoMemory);
                deferredText.append(t.blanks, ' ').append(t.text);
            }
            if (deferredText.size() == d.firstToken || deferredText.back() != '\n') deferredText.push_back('\n');
            d.tokenCount = static_cast<uint32_t>(deferredText.size() - d.firstToken);
        } else {
            // (The kept tokens are counted in 32 bits too.)
            if (deferredTokens.size() + toks.size() > UINT32_MAX) Fatal(kStrNoMemory);
            d.firstToken = static_cast<uint32_t>(deferredTokens.size());
            for (size_t i = from; i < toks.size(); ++i) {
                const Token& t = toks[i];
                if (deferredText.size() + t.text.size() > UINT32_MAX) Fatal(kStrNoMemory);
                deferredTokens.push_back(KeptToken{t.entry, t.value, static_cast<uint32_t>(deferredText.size()),
                                                   static_cast<uint32_t>(t.text.size()), t.blanks, t.kind});
                deferredText.append(t.text);
            }
            d.tokenCount = static_cast<uint32_t>(deferredTokens.size() - d.firstToken);
        }
        nameSkip = false;
        deferred.push_back(d);
        tmpText.append(listed ? "b\n" : "B\n");
        if (listed) {
            tmpText.append(stmtSource);
            if (stmtSource.empty() || stmtSource.back() != '\n') tmpText.push_back('\n');
        }
        return;
    }
    if (listed && !stmtListed) NoteListed(stmtLine, stmtLoc, code, codeFlag, stmtMarker, stmtSource, stmtSourceStable);
    if (msg >= 6) {
        tmpText.push_back(listed ? 'a' : 'A');
        tmpText.append(MessageLine(msg, true));
    }
}

void Asm::DefineCodeLabel(NameEntry* e, std::string_view written) {
    if (e->kind != kNameUndefined) {
        SetMsgNamed(kMsgDefinedElsewhere, written);
        return;
    }
    BeginDataIfNeeded();
    uint32_t at = loc;
    // Const-ROM labels take byte addresses where table reads address bytes.
    if (cdebug && secKind == kKindCrom && (extendedOperands || (optTabrd && chip.machine.wordMask == 0xFFFF)))
        at = loc * 2 - (halfWord ? 1 : 0);
    e->label = LabelRec{kLabelSection, secIndex, at, 0};
    if (secAbsolute) {
        uint32_t bank = tables.HasSection(secIndex) ? tables.section(secIndex).bank : kNoBank;
        if (bank == kNoBank) bank = 0;
        e->subkind = 2;
        e->label.base = secBase;
        e->label.offset |= bank << (IsCode() ? 13 : 8);
    } else {
        e->subkind = 1;
    }
    e->kind = kNameCodeLabel;
    if (cdebug && written.size() > 4 && written.starts_with("@dummy")) dummyMode = true;
    if (!written.empty() && written[0] != '?') {
        if (optDebug) DebugSymbol(written, at, 1);
        // Local labels $n are known only between two ordinary code labels.
        localStale = true;
    }
}

void Asm::DataDirective(bool words) {
    Statement s(*this);
    // The C-debug build packs DB bytes into code words and writes DW words in const-ROM sections.
    if (IsCode() && !cdebug) {
        if (!words) SetMsg(22);
        s.ToEnd();
        return;
    }
    if (s.Eol(cur + 1)) {
        SetMsg(kMsgSyntax);
        s.ToEnd();
        return;
    }
    if (!(words && IsCode())) code.SetBytes(true);  // const-ROM words list as words
    while (true) {
        ++cur;  // past DB, DW or the comma
        const Token& t = s.T(cur);
        if (t.kind == kTokQuestion && (s.T(cur + 1).kind == kTokComma || s.Eol(cur + 1))) {
            ++cur;
            if (words && IsCode()) {
                EmitWord(0);
            } else {
                EmitByte(0);
                if (words) EmitByte(0);
            }
        } else if (Evaluate(kTokComma) == 1) {
            SetMsg(kMsgSyntax);
            s.ToComma();
        } else if (s.Keyword(s.T(cur)) == kwDup) {
            ExprResult count = er;
            s.Dup(words, count);
        } else {
            uint32_t v = 0;
            if (er.absolute()) {
                v = static_cast<uint32_t>(er.value);
            } else if (!cdebug) {
                // A data item whose value only the linker knows would otherwise be written as 0.
                SetMsg(kMsgConstant);
            }
            if (words && IsCode()) {
                EmitWord(static_cast<uint16_t>(v));
            } else {
                EmitByte(static_cast<uint8_t>(v));
                if (words) EmitByte(static_cast<uint8_t>(v >> 8));
            }
        }
        // The C compilers' data name things defined later: no pass 2 redoes a data item.
        if (cdebug && msg == kMsgUndefined) msg = 0;
        if (s.Eol(cur)) return;
        if (s.T(cur).kind != kTokComma) {
            SetMsg(kMsgSyntax);
            s.ToComma();
            if (s.Eol(cur)) return;
        }
        if (s.Eol(cur + 1)) {
            SetMsg(kMsgSyntax);  // a comma at the end of the line
            ++cur;
            return;
        }
    }
}

void Statement::Dup(bool words, const ExprResult& count) {
    // The cursor stands on DUP.
    ExprResult n1 = count;
    if (a_.cdebug && !count.absolute()) {
        a_.SetMsg(kMsgSyntax);  // the C-debug build repeats once
        n1 = ExprResult{};
        n1.value = 1;
    } else if (!count.absolute() || count.value < 1) {
        a_.SetMsg(kMsgSyntax);
        ToComma();
        return;
    }
    if (a_.cdebug && static_cast<uint32_t>(n1.value) > 0x1FFFE) a_.SetMsg(35);  // used all the same
    if (!a_.dialect.extensions && count.value > 131070) {
        a_.SetMsg(36);
        ToComma();
        return;
    }
    ++a_.cur;
    if (T(a_.cur).kind != kTokLParen) {
        a_.SetMsg(32);
        ToEnd();
        return;
    }
    std::vector<uint16_t> items;
    while (true) {
        ++a_.cur;
        const Token& t = T(a_.cur);
        if (t.kind == kTokQuestion && (T(a_.cur + 1).kind == kTokComma || T(a_.cur + 1).kind == kTokRParen)) {
            ++a_.cur;
            items.push_back(0);
        } else if (a_.Evaluate(kTokRParen) == 1) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        } else if (Keyword(T(a_.cur)) == kwDup) {
            a_.SetMsg(kMsgSyntax);  // a DUP cannot be nested
            ToEnd();
            return;
        } else if (a_.er.absolute()) {
            items.push_back(static_cast<uint16_t>(a_.er.value));
        } else {
            if (!a_.cdebug) a_.SetMsg(kMsgConstant);  // no fix-up can reach a repeated item
            items.push_back(0);
        }
        if (T(a_.cur).kind == kTokRParen) break;
        if (T(a_.cur).kind != kTokComma) {
            a_.SetMsg(kMsgSyntax);
            ToEnd();
            return;
        }
    }
    ++a_.cur;  // past ')'
    uint32_t n = static_cast<uint32_t>(n1.value);
    a_.BeginDataIfNeeded();
    a_.MarkOrigin();
    a_.StartBlock(kRecLidata);
    a_.ledata.Word(static_cast<uint16_t>(n));
    a_.ledata.Word(static_cast<uint16_t>(items.size()));
    for (uint16_t v : items) {
        a_.ledata.Word(1);
        a_.ledata.Word(0);
        a_.ledata.Byte(words ? 2 : 1);
        if (words) a_.ledata.Word(v);
        else a_.ledata.Byte(static_cast<uint8_t>(v));
    }
    a_.needNewData = true;
    if (!a_.code.OpenRepeat(static_cast<uint16_t>(n))) a_.SetMsg(kMsgRecordLength);
    for (uint16_t v : items) {
        if (words) {
            a_.AddListValue(v & 0xFF);
            a_.AddListValue(v >> 8);
        } else {
            a_.AddListValue(v & 0xFF);
        }
    }
    if (!a_.code.CloseRepeat()) a_.SetMsg(kMsgRecordLength);
    uint32_t size = words ? 2 : 1;
    a_.loc += n * static_cast<uint32_t>(items.size()) * size;
    a_.stmtUnits += n * static_cast<uint32_t>(items.size()) * size;
    if (a_.optDebug && a_.pendingArrayType >= 0) {
        RecordBuilder b;
        b.Begin(kRecCType);
        uint32_t type = static_cast<uint32_t>(a_.pendingArrayType);
        b.Byte(static_cast<uint8_t>(type));
        if (type >> 8) b.Byte(static_cast<uint8_t>((type >> 8) | 0x80));
        b.Byte(1);
        b.Name(a_.pendingArrayName);
        b.Word(static_cast<uint16_t>(n));
        b.Byte(4);
        a_.WriteRecordTo(b, false);
        a_.pendingArrayType = -1;
    }
}

void Asm::CodeWords() {
    Statement s(*this);
    if (!IsCode()) {
        SetMsg(37);
        s.ToEnd();
        return;
    }
    const uint16_t mask = chip.machine.wordMask;
    while (true) {
        ++cur;  // past DC, DW or the comma
        const Token& t = s.T(cur);
        uint8_t after = s.T(cur + 1).kind;
        if (t.kind == kTokSString && (after == kTokComma || after == kTokEol)) {
            std::string_view q = t.text;
            bool closed = q.size() >= 2 && q.back() == '\'';
            std::string_view chars = closed ? q.substr(1, q.size() - 2) : q.substr(1);
            if (!closed && q.size() > 1) SetMsg(42);
            if (chars.empty()) {
                SetMsg(kMsgSyntax);
            } else if (optCombine && mask == 0xFFFF) {
                for (size_t i = 0; i < chars.size(); i += 2) {
                    uint16_t w = static_cast<uint16_t>(static_cast<unsigned char>(chars[i]) << 8);
                    if (i + 1 < chars.size()) w = static_cast<uint16_t>(w | static_cast<unsigned char>(chars[i + 1]));
                    EmitWord(w);
                }
            } else {
                for (char c : chars) EmitWord(static_cast<uint16_t>(Sx8(static_cast<unsigned char>(c))) & mask);
            }
            ++cur;
        } else if (Evaluate(kTokComma) == 1) {
            SetMsg(kMsgSyntax);
            s.ToComma();
        } else if (er.absolute()) {
            EmitWord(static_cast<uint16_t>(static_cast<uint32_t>(er.value) & mask));
        } else if (er.offset < 0 || static_cast<int64_t>(er.offset) + er.value < 0) {
            SetMsg(kMsgSyntax);
            EmitWord(0);
        } else {
            uint32_t at = loc;
            ExprResult r = er;
            EmitWord(0);
            if (msg == 0) EmitFixup(0, ExtractionOf(r.cls), r, at);
        }
        if (s.Eol(cur)) break;
        if (s.T(cur).kind != kTokComma) {
            SetMsg(kMsgSyntax);
            s.ToComma();
            if (s.Eol(cur)) break;
        }
        if (s.Eol(cur + 1)) {
            SetMsg(kMsgSyntax);
            ++cur;
            break;
        }
    }
}

void Asm::PublicPass2() {
    Statement s(*this);
    cur = 1;
    while (true) {
        const Token& n = s.T(cur);
        if (n.kind != kTokWord) {
            SetMsg(kMsgSyntax);
            s.ToEnd();
            return;
        }
        NameEntry* e = NameOf(n, false);
        if (!e || !e->IsLabelKind() || e->label.kind == kLabelExternal) SetMsgNamed(kMsgUndefined, n.text);
        ++cur;
        if (s.Eol(cur)) return;
        if (s.T(cur).kind != kTokComma) {
            SetMsg(kMsgSyntax);
            s.ToEnd();
            return;
        }
        ++cur;
    }
}

void Asm::MessagePass2() {
    Statement s(*this);
    cur = 1;
    const Token& t = s.T(1);
    if (t.kind != kTokSString || t.text.size() < 2) {
        SetMsg(kMsgSyntax);
        s.ToEnd();
        return;
    }
    std::string_view q = t.text;
    std::string text;
    if (q.back() == '\'') {
        text = std::string(q.substr(1, q.size() - 2));
    } else {
        SetMsg(42);
        text = std::string(q.substr(1));
    }
    Send(text + "\n");
    cur = 2;
}

void Asm::RedoStatement(const DeferredStatement& d, bool listed, std::string_view listingText) {
    toks.clear();
    // A kept text is cut into tokens again: the scanner's messages of its numbers and local
    // labels are the statement's once more.
    if (d.asText) {
        ScanLine(std::string_view(deferredText).substr(d.firstToken, d.tokenCount), toks, this);
    } else {
        for (size_t i = d.firstToken; i < d.firstToken + d.tokenCount; ++i) {
            const KeptToken& k = deferredTokens[i];
            Token& t = toks.emplace_back();
            t.kind = k.kind;
            t.blanks = k.blanks;
            t.value = k.value;
            t.text = std::string_view(deferredText).substr(k.at, k.length);
            t.entry = k.entry;
        }
    }
    if (toks.empty() || toks.back().kind != kTokEol) {
        Token end;
        end.kind = kTokEol;
        toks.push_back(end);
    }
    cur = 0;
    Statement s(*this);
    s.Redo();
    // A statement that waited for pass 2 is held to the ROM and RAM as every other one was.
    if (msg == 0 && loc > d.location) CheckRange(loc);
    if (listed && listing.open() && !listing.Listed(stmtLine, stmtLoc, ViewOf(code), codeFlag, stmtMarker, listingText))
        Fatal(kStrNoWrite, listingPath);
    if (msg != 0 && !(msg >= 1 && msg <= 4)) {
        std::string line = MessageLine(msg, true);
        if (IsWarning(msg)) ++warnings;
        else ++errors;
        Send(line);
        if (listed && listing.open() && !listing.Line(line)) Fatal(kStrNoWrite, listingPath);
    }
}

} // namespace mnemox
