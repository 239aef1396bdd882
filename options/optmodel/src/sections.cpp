// The sections of the chip configuration file, each read into the model: the dispatcher finds the
// section headers and hands the lines to one reader per section.
#include "optmodel/model.h"
#include "optmodel/sitelist.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace optmodel {

using chipcfg::Token;
namespace k = chipcfg;

namespace {

// One pair of single quotes comes off, and only when both ends carry one. A lone ' has size 1 and
// stays as it is, as does text with a quote at one end.
std::string Unquote(std::string_view s) {
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

// Strips a whole run of the given characters from both ends, where Unquote takes a single pair:
// ''a'' becomes a here but 'a' there. Text made up entirely of those characters comes back empty.
std::string TrimChars(std::string_view s, std::string_view chars) {
    size_t a = s.find_first_not_of(chars);
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(chars);
    return std::string(s.substr(a, b - a + 1));
}

bool IsNumber(const Token* t) { return t && t->kind == k::kTokNumber; }
bool IsQuoted(const Token* t) { return t && t->kind == k::kTokQuoted; }
// A null token counts as the end too, so loops that test IsEnd stop both at the end of a line and
// when the reader has nothing more to give.
bool IsEnd(const Token* t) { return !t || t->kind == k::kTokEol; }
bool IsKeyword(const Token* t, int32_t kw) { return t && t->kind == k::kTokIdent && k::LookupKeyword(t->text) == kw; }

} // namespace

// Walks the configuration text line by line and fills the model. Run reads a section header and
// calls that section's reader, which consumes lines until one does not belong to it. The reader
// then returns that line's first token so Run can go on from it without reading it again; null
// makes Run fetch the next line itself. Read moves to a new line, while r_.Next stays on the
// current one.
class SectionReader {
public:
    SectionReader(Model& m, std::string_view text) : m_(m), r_(text) {
        r_.SetConditionMarkers(m.policy.conditionMarkers);
        // The line number goes into the model before Error runs, because this handler is called
        // from inside the line reader, before Read has had a chance to update it.
        r_.SetOverlongHandler([this](int line) {
            m_.lineNo = line;
            Error(m_.CfgText("CFG Format error!"));
        });
    }

    void Run() {
        const Token* t = Read();
        while (t) {
            // A line outside any section is reported and dropped. After a reader gives up in
            // mid-section, its leftover lines land here one by one until the next header.
            if (t->kind != k::kTokLBracket) {
                Error("No [");
                t = Read();
                continue;
            }
            const Token* name = r_.Next();
            if (!name || name->kind != k::kTokIdent) {
                t = Read();
                continue;
            }
            int32_t kw = k::LookupKeyword(name->text);
            bool editor = m_.policy.editorSections;
            switch (kw) {
            // The two version readers take what they need from the header line and have no
            // following token to hand back, so t is cleared and the read below the switch fetches
            // the next line.
            case k::kKwVersion: Version(); t = nullptr; break;
            case k::kKwVersionOpn: VersionOpn(); t = nullptr; break;
            case k::kKwWarning: t = Warning(); break;
            case k::kKwBody: t = Body(); break;
            case k::kKwMisc: t = Misc(); break;
            case k::kKwEvChip: t = EvChip(); break;
            // This section and the next two count only under the editorSections policy. Otherwise
            // they are skipped up to the next header without a report.
            case k::kKwEvModify: t = editor ? EvModify() : Skip(); break;
            case k::kKwProgram: t = editor ? Program() : Skip(); break;
            case k::kKwIceType: t = editor ? IceTypes() : Skip(); break;
            case k::kKwVerify: t = Verify(); break;
            default: t = Skip(); break;
            }
            if (!t) t = Read();
        }
        m_.lineNo = r_.line();
    }

private:
    Model& m_;
    k::LineReader r_;

    const Token* Read() {
        const Token* t = r_.ReadLine();
        m_.lineNo = r_.line();
        return t;
    }
    void Error(std::string_view text) { m_.ReportLineError(text); }
    // Quotes are removed before the cut, so textMax limits the content alone and a closing quote
    // cannot be lost before Unquote looks for it.
    std::string Text(std::string_view quoted) const {
        std::string s = Unquote(quoted);
        if (s.size() > m_.policy.textMax) s.resize(m_.policy.textMax);
        return s;
    }
    // A missing or non-number token is reported and read as 0, so the caller carries on with the
    // rest of the line. Quantity tokens are refused as well; fields that accept those test the
    // kind themselves.
    int32_t Value(const Token* t, const char* message) {
        if (IsNumber(t)) return t->value;
        Error(message);
        return 0;
    }

    const Token* Skip() {
        const Token* t;
        while ((t = Read()) && t->kind != k::kTokLBracket) {
        }
        return t;
    }

    void Version() {
        const Token* v = r_.Next(1);
        if (v && v->kind == k::kTokQuantity) {
            // The quantity holds thousandths: 2350 gives major 2 and minor 3, and the last two
            // digits are dropped.
            m_.versionMajor = v->value / 1000;
            m_.versionMinor = v->value % 1000 / 100;
            if (const Token* s = r_.Next(1)) m_.releaseState = s->value;
        } else {
            Error(m_.CfgText("CFG file has illegal version number"));
            m_.versionMajor = m_.versionMinor = 0;
        }
    }

    void VersionOpn() {
        const Token* v = r_.Next();
        if (v && v->kind == k::kTokQuantity) {
            // The split differs from the one in Version. 100005 gives major 1 and minor 5, and the
            // two digits between the parts are ignored.
            m_.optVersionMajor = v->value / 100000;
            m_.optVersionMinor = v->value % 1000;
        } else {
            Error(m_.CfgText("CFG file has illegal OPN version number"));
            m_.optVersionMajor = m_.optVersionMinor = 0;
        }
    }

    const Token* Warning() {
        const Token* t = r_.Next();
        if (t && t->kind == k::kTokRBracket) t = r_.Next();
        if (IsQuoted(t)) {
            // The type needs its namespace here because the method of the same name hides it
            // inside the class. Texts on the header line are appended to the entry with key -1, so
            // a repeated header adds to it.
            optmodel::Warning& w = m_.warnings[-1];
            w.key = -1;
            while (IsQuoted(t)) {
                std::string text = t->text;
                // Turns the two characters backslash and n, as typed in the file, into a real line
                // break. The search resumes at the replaced spot, which can no longer match.
                for (size_t at = 0; (at = text.find("\\n", at)) != std::string::npos;) text.replace(at, 2, "\n");
                w.texts.push_back(TrimChars(text, "'"));
                const Token* c = r_.Next(1);
                // An empty string is stored when no companion follows, which keeps texts and
                // companions the same length on this path.
                w.companions.push_back(IsQuoted(c) ? TrimChars(c->text, "'") : std::string());
                t = r_.Next(1);
            }
        }
        while ((t = Read()) && t->kind != k::kTokLBracket) {
            if (!IsNumber(t)) {
                m_.Box("Internal error in [Warning]!");
                continue;
            }
            optmodel::Warning w;
            w.key = t->value;
            bool text = true;
            // Tokens alternate between text and companion: of three tokens, the first and third
            // are texts and the second a companion. With an odd number, companions ends up one
            // shorter than texts.
            for (const Token* x = r_.Next(1); !IsEnd(x); x = r_.Next(1)) {
                (text ? w.texts : w.companions).push_back(TrimChars(x->text, "\"'"));
                text = !text;
            }
            // A numbered line replaces any earlier entry with the same key, unlike the header
            // texts, which accumulate.
            m_.warnings[w.key] = std::move(w);
        }
        return t;
    }

    // The order of lines is fixed: body line, option offset if it is not on the body line, an
    // optional voice or remote line, option code lines, then the options with their selections.
    // Each stage starts from the token on which the one before stopped.
    const Token* Body() {
        const Token* t = Read();
        if (!t) return nullptr;
        if (!IsQuoted(t)) {
            Error("[Body] section error!");
            return t;
        }
        m_.bodyName = Text(t->text);
        m_.programOffset = Value(r_.Next(1), "Program offset error!");
        m_.programSize = Value(r_.Next(1), "Program size error!");
        const Token* o = r_.Next(1);
        if (IsNumber(o)) {
            // The option offset may be the fourth value of the body line. If it is not, the next
            // line is consumed: its first token is passed over, the second is the offset, and the
            // third must be a number but is not stored.
            m_.optionOffset = o->value;
        } else if (Read()) {
            m_.optionOffset = Value(r_.Next(1), "Option offset error!");
            if (!IsNumber(r_.Next(1))) Error("Option size error!");
        }
        t = Read();
        if (IsQuoted(t)) {
            // Any quoted name other than remote is taken as the voice entry.
            bool remote = plat::IEquals(Unquote(t->text), "remote");
            int32_t offset = Value(r_.Next(1), "Voice/Remote offset error!");
            int32_t size = Value(r_.Next(1), "Voice/Remote size error!");
            if (remote) {
                m_.remoteOffset = offset, m_.remoteSize = size, m_.remoteFlag = 1;
            } else {
                m_.voiceOffset = offset, m_.voiceSize = size, m_.voiceFlag = 1;
            }
            t = Read();
        }
        while (IsKeyword(t, k::kKwOptionCode)) {
            for (const Token* b = r_.Next(1); !IsEnd(b); b = r_.Next(1)) {
                // imageCount lives in the model and runs on across lines, so the limit covers all
                // option code together. A bad token or a full image ends the current line, and the
                // bytes stored so far stay.
                if (!IsNumber(b) || m_.imageCount >= kImageBytes) {
                    Error(m_.CfgText("CFG Format error!"));
                    break;
                }
                m_.image[m_.imageCount++] = static_cast<uint8_t>(b->value);
            }
            t = Read();
        }
        while (IsQuoted(t)) {
            Option o;
            o.name = Text(t->text);
            o.offset = static_cast<int16_t>(Value(r_.Next(1), "Option offset error!"));
            o.mask = static_cast<uint16_t>(Value(r_.Next(1), "option mask error!"));
            const Token* type = r_.Next(1);
            int32_t kw = type && type->kind == k::kTokIdent ? k::LookupKeyword(type->text) : 0;
            // The type constants are compared directly with keyword numbers, so the keyword's
            // number becomes the type. With any other word the error is reported and the option is
            // still stored with its default type.
            if (kw == kNonIoItem || kw == kIoItem || kw == kIo2Item || kw == kInternalItem || kw == kNonDisplay)
                o.type = kw;
            else
                Error("Option Type error!");
            int32_t count = Value(r_.Next(1), "Option Sel Count error!");
            const Token* d = r_.Next(1);
            // The token after the count is either a quoted description or, for an internal item, a
            // number that becomes its fixed value.
            if (IsQuoted(d)) o.description = Text(d->text);
            else if (o.type == kInternalItem && IsNumber(d)) o.fixedValue = d->value;
            // The option has to be in the model before its selections are read, since Selection
            // appends to m_.options.back().
            m_.options.push_back(std::move(o));
            // The count alone decides how many lines are consumed, whatever they hold. A count
            // larger than the real number of selections would swallow the following options or
            // even a section header.
            for (int32_t i = 0; i < count; ++i) {
                const Token* s = Read();
                if (!s) return nullptr;
                Selection(s);
            }
            t = Read();
        }
        return t;
    }

    // One stored token of a value expression or condition; false when the kind is not one of
    // the listed ones (it is stored all the same).
    bool Store(const Token* x, std::vector<CondToken>& out, size_t max, bool condition, bool* overflow) {
        CondToken c;
        c.kind = x->kind;
        c.text = x->text;
        c.value = x->value;
        bool known = true;
        switch (x->kind) {
        case k::kTokNumber: break;
        // Stored as a plain number, with the value exactly as the tokenizer scaled it.
        case k::kTokQuantity: c.kind = k::kTokNumber; break;
        case k::kTokQuoted: c.text = Text(x->text); break;
        // Arithmetic signs belong to value expressions and comparisons to conditions. A sign in
        // the wrong place makes the caller report an error, but the token is kept in the list.
        case k::kTokStar: case k::kTokPlus: case k::kTokMinus: case k::kTokSlash: known = !condition; break;
        case k::kTokOrOr: case k::kTokNe: case k::kTokGt: case k::kTokLt: case k::kTokEq: known = condition; break;
        case k::kTokIdent:
            known = condition;
            // In a condition, any word other than the AND keyword is stored as OR and accepted, so
            // a caller that wants stricter words has to test them itself.
            if (condition) c.kind = k::LookupKeyword(x->text) == k::kKwAnd ? k::kTokAnd : k::kTokOrOr;
            break;
        default: known = false; break;
        }
        // Tokens past the limit are dropped and just set the flag. The caller reports after the
        // line is done, giving one message however many were lost.
        if (out.size() >= max) {
            *overflow = true;
        } else {
            out.push_back(std::move(c));
        }
        return known;
    }

    // A line holds a value, an optional expression in braces, a quoted description and, after a
    // comma, an optional condition. A part that fails is reported and the selection is stored
    // anyway, so the number of selections still follows the lines read.
    void Selection(const Token* t) {
        OptSel s;
        Option& o = m_.options.back();
        if (IsNumber(t)) s.value = static_cast<uint16_t>(t->value);
        else Error("Configuration Option Selection value error");
        const Token* n = r_.Next(1);
        bool overflow = false;
        if (n && n->kind == k::kTokLBrace) {
            // Commas inside the braces are separators and are not stored: {3*2} leaves the tokens
            // 3, * and 2. A missing closing brace ends the expression at the end of the line.
            for (n = r_.Next(); !IsEnd(n) && n->kind != k::kTokRBrace; n = r_.Next()) {
                if (n->kind == k::kTokComma) continue;
                if (!Store(n, s.valueTokens, kValueTokensMax, false, &overflow)) Error("Expression Error!");
            }
            n = r_.Next(1);
        }
        if (IsQuoted(n)) s.description = Text(n->text);
        else Error("Selection description doesn't exist!");
        const Token* c = r_.Next();
        if (c && c->kind == k::kTokComma) {
            // On the internal site a condition is kept only if the reader says it lies in a
            // condition block. It is parsed either way, so its errors still show up.
            bool keep = !m_.internalSite || r_.conditionBlock();
            std::vector<CondToken> tokens;
            for (c = r_.Next(); !IsEnd(c); c = r_.Next()) {
                if (c->kind == k::kTokComma) continue;
                if (!Store(c, tokens, kConditionTokensMax, true, &overflow)) Error("dependence error!");
            }
            if (keep) s.conditionTokens = std::move(tokens);
        }
        if (overflow) Error(m_.CfgText("CFG Format error!"));
        o.selections.push_back(std::move(s));
    }

    const Token* Misc() {
        const Token* t;
        while (IsQuoted(t = Read())) {
            MiscItem m;
            m.name = Text(t->text);
            const Token* mode = r_.Next(1);
            // Gives up on the whole section. Run then reads the next line, and what remains of the
            // section is reported there as lying outside one.
            if (IsEnd(mode)) {
                m_.Box("Syntax Error:" + m.name);
                return nullptr;
            }
            if (mode->kind == k::kTokIdent) {
                m.mode = k::LookupKeyword(mode->text);
                if (m.mode != kTypeinMode && m.mode != kNonTypeinMode && m.mode != kMultipleMode) Error("Misc mode error!");
            }
            const Token* d = r_.Next(1);
            if (m.mode == kTypeinMode) {
                // For a typed-in value one token supplies both the default, from its value, and
                // the unit, from its text. At the end of the line the unit is left empty.
                if (d) {
                    m.defaultValue = d->value;
                    m.unit = d->kind == k::kTokEol ? std::string() : d->text;
                }
            } else {
                m.defaultValue = Value(d, "Misc Default Value error!");
            }
            int32_t count = Value(r_.Next(1), "Select Count Error!");
            const Token* desc = r_.Next(1);
            if (IsQuoted(desc)) m.description = desc->text;
            if (plat::IEquals(m.name, "SysFreq")) {
                // Mode 0 holds unless the line ends in one of two words: EXT sets the mode and the
                // clock source to 2, LOW sets the mode to 4 and leaves the clock source alone.
                m_.sysFreqMode = 0;
                const Token* c = r_.Next();
                if (c && c->kind == k::kTokComma) {
                    const Token* w = r_.Next();
                    if (w && w->kind == k::kTokIdent && plat::IEquals(w->text, "EXT")) {
                        const Token* n = r_.Next();
                        // A number may follow EXT after a comma or an equals sign. If there is
                        // none, EXT applies without looking at the connected ICE.
                        if (n && (n->kind == k::kTokComma || n->kind == k::kTokEq)) n = r_.Next();
                        if (IsNumber(n)) {
                            // External only on the ICE type the line names.
                            if (static_cast<uint8_t>(n->value) == m_.ConnectedIceType())
                                m_.sysFreqMode = m_.clockSource = 2;
                        } else {
                            m_.sysFreqMode = m_.clockSource = 2;
                        }
                    } else if (w && w->kind == k::kTokIdent && plat::IEquals(w->text, "LOW")) {
                        m_.sysFreqMode = 4;
                    }
                }
            }
            m.current = m.defaultValue;
            m.currentSel = 0;
            // Stored before the selection lines are read, because MiscSelection works on
            // m_.misc.back().
            m_.misc.push_back(std::move(m));
            for (int32_t i = 0; i < count; ++i) {
                const Token* s = Read();
                if (!s) return nullptr;
                MiscSelection(s);
            }
        }
        return t;
    }

    void MiscSelection(const Token* t) {
        MiscItem& m = m_.misc.back();
        MiscSel s;
        const Token* c;
        // Typed-in items have a minimum and a maximum here, both quantities; the other modes have
        // a text. In both cases c ends up on the token that may open the dependence.
        if (m.mode == kTypeinMode) {
            if (t->kind == k::kTokQuantity) s.minimum = t->value;
            else Error("Min value error!");
            const Token* mx = r_.Next(1);
            if (mx && mx->kind == k::kTokQuantity) s.maximum = mx->value;
            else Error("Max value error!");
            c = r_.Next();
        } else {
            if (IsQuoted(t)) s.text = Text(t->text);
            c = r_.Next();
        }
        bool overflow = false;
        if (c && c->kind == k::kTokComma) {
            for (c = r_.Next(); !IsEnd(c); c = r_.Next()) {
                if (c->kind == k::kTokComma) continue;
                // Store would silently turn an unknown word into OR, so words other than AND and
                // OR are picked out beforehand. Store stands first in the test below so that the
                // token is kept even when it is reported.
                bool other = c->kind == k::kTokIdent && k::LookupKeyword(c->text) != k::kKwAnd &&
                             k::LookupKeyword(c->text) != k::kKwOr;
                if (!Store(c, s.conditionTokens, kMiscConditionTokensMax, true, &overflow) || other)
                    Error("Misc dependence error!");
            }
        } else if (!IsEnd(c)) {
            Error(plat::FormatMessageText("%1!s! : no ',' before dependence!", {m.name}));
        }
        if (overflow) Error(m_.CfgText("CFG Format error!"));
        m.selections.push_back(std::move(s));
    }

    const Token* EvChip() {
        const Token* t = Read();
        if (!IsQuoted(t)) {
            Error("EV Chip setting error!");
            // Only a section header is handed back. Any other token gives null, so Run moves on to
            // the next line and does not report this one twice.
            return t && t->kind == k::kTokLBracket ? t : nullptr;
        }
        optmodel::EvChip e;
        e.name = Text(t->text);
        int32_t socket = Value(r_.Next(1), "EV socket error!");
        // The socket byte holds two 4-bit halves: 0xA3 gives high 10 and low 3. Its top bit is
        // also set, so evFlag becomes 1; a later chip without that bit does not clear it.
        e.socketHigh = static_cast<uint8_t>(socket >> 4 & 0x0F);
        e.socketLow = static_cast<uint8_t>(socket & 0x0F);
        if (socket & 0x80) m_.evFlag = 1;
        e.id = static_cast<uint8_t>(Value(r_.Next(1), "EV ID error!"));
        e.version = static_cast<uint8_t>(Value(r_.Next(1), "EV Version error!"));
        e.type = static_cast<uint16_t>(Value(r_.Next(1), "EV Type error!"));
        m_.evChips.push_back(std::move(e));
        // The lines that follow fill the stored chip through this reference. No other chip may be
        // added to the list while the loop runs, or the reference could dangle.
        optmodel::EvChip& chip = m_.evChips.back();
        // Code lines and option lines may come in any order here, unlike in Body. The first line
        // that is neither ends the chip and goes back to Run.
        for (;;) {
            t = Read();
            if (IsKeyword(t, k::kKwOptionCode)) {
                for (const Token* b = r_.Next(1); !IsEnd(b); b = r_.Next(1)) {
                    if (!IsNumber(b)) {
                        Error("EV Option code Error!");
                        break;
                    }
                    if (chip.code.size() >= kEvCodeBytes) {
                        Error(m_.CfgText("CFG Format error!"));
                        break;
                    }
                    chip.code.push_back(static_cast<uint8_t>(b->value));
                }
            } else if (IsQuoted(t)) {
                EvOption o;
                o.name = Text(t->text);
                o.offset = Value(r_.Next(1), "EV option offset error!");
                o.mask = static_cast<uint16_t>(Value(r_.Next(1), "EV option mask error!"));
                const Token* type = r_.Next(1);
                int32_t kw = type && type->kind == k::kTokIdent ? k::LookupKeyword(type->text) : 0;
                if (kw == kNonIoItem || kw == kIoItem || kw == kIo2Item || kw == kInternalItem || kw == kNonDisplay)
                    o.type = kw;
                else
                    Error("EV option type error!");
                int32_t count = Value(r_.Next(1), "EV option selection count error!");
                // Each pair has a line of its own that matches an EV value to a chip value. If the
                // text ends early, the option is still stored with the pairs read so far.
                for (int32_t i = 0; i < count; ++i) {
                    const Token* p = Read();
                    if (!p) break;
                    EvValuePair pair;
                    pair.evValue = static_cast<uint16_t>(Value(p, "EV value error!"));
                    pair.chipValue = static_cast<uint16_t>(Value(r_.Next(1), "MCU value error!"));
                    o.pairs.push_back(pair);
                }
                chip.options.push_back(std::move(o));
            } else {
                return t;
            }
        }
    }

    const Token* EvModify() {
        const Token* t;
        while (IsNumber(t = Read())) {
            EvPatch p;
            p.first = t->value;
            const Token* s = r_.Next(1);
            // Whatever token follows supplies its value, without a check of its kind; a missing
            // one gives 0.
            p.second = s ? s->value : 0;
            const Token* x = r_.Next(1);
            p.text = IsEnd(x) ? std::string() : TrimChars(x->text, " \t'");
            m_.evPatches.push_back(std::move(p));
        }
        return t;
    }

    const Token* Program() {
        const Token* t;
        ProgramInfo& p = m_.program;
        // Reads one token and stores it only if it is a number; otherwise the target keeps its old
        // value. The result lets calls be chained with &&, so a ROM line with a bad end keeps its
        // start, leaves the width untouched and is reported once. A null message marks a field
        // whose absence is not an error.
        auto number = [&](int32_t* out, const char* message) {
            const Token* v = r_.Next(1);
            if (IsNumber(v)) *out = v->value;
            else if (message) Error(message);
            return IsNumber(v);
        };
        while ((t = Read()) && t->kind != k::kTokLBracket) {
            // Lines that do not start with a word, and words not matched below, are passed over
            // without a report.
            if (t->kind != k::kTokIdent) continue;
            const std::string& key = t->text;
            if (plat::IEquals(key, "ROM")) {
                number(&p.romStart, "Program section: ROM error") && number(&p.romEnd, "Program section: ROM error") &&
                    number(&p.romWidth, "Program section: ROM error");
            } else if (plat::IEquals(key, "BANK")) {
                BankRange b;
                number(&b.number, "Program section: BANK error") && number(&b.start, "Program section: BANK error") &&
                    number(&b.end, "Program section: BANK error");
                p.banks.push_back(b);
            } else if (plat::IEquals(key, "STACK")) {
                number(&p.stackDepth, "Program section: STACK error");
            } else if (plat::IEquals(key, "REG")) {
                RegisterEntry r;
                const Token* n = r_.Next(1);
                if (IsQuoted(n)) {
                    r.name = Unquote(n->text).substr(0, 19);
                    if (number(&r.address, "Program section: REG error")) {
                        const Token* d = r_.Next(1);
                        if (IsQuoted(d)) r.description = Unquote(d->text).substr(0, 255);
                    }
                } else {
                    Error("Program section: REG error");
                }
                // The entry is added even if its name or address was bad, as is a bank with
                // missing values.
                p.registers.push_back(std::move(r));
            } else if (plat::IEquals(key, "FPGA")) {
                const Token* n = r_.Next(1);
                if (IsQuoted(n)) p.fpgaName = Unquote(n->text).substr(0, 255);
                number(&p.fpgaValue, nullptr);
            } else if (plat::IEquals(key, "OTPONLY")) {
                p.otpOnly = 1;
            } else if (plat::IEquals(key, "CDROM")) {
                p.cdrom = 1;
            } else if (plat::IEquals(key, "LCD")) {
                number(&p.lcd[0], nullptr) && number(&p.lcd[1], nullptr) && number(&p.lcd[2], nullptr);
            } else if (plat::IEquals(key, "HIRC")) {
                // The fourth value is optional and defaults to 18, yet it is stored first: 8, 2,
                // 300 gives b = 18, 8, 2 and word = 300.
                int32_t v[4] = {0, 0, 0, 18};
                number(&v[0], nullptr) && number(&v[1], nullptr) && number(&v[2], nullptr) && number(&v[3], nullptr);
                Hirc h;
                h.b[0] = static_cast<uint8_t>(v[3]);
                h.b[1] = static_cast<uint8_t>(v[0]);
                h.b[2] = static_cast<uint8_t>(v[1]);
                h.word = static_cast<uint16_t>(v[2]);
                m_.hirc.push_back(h);
            } else if (plat::IEquals(key, "EEDATA")) {
                m_.dataMemory = 1;
                const Token* first = r_.Next(1);
                // The first token only decides the kind; the size comes from the token after it.
                // If the first is not a number, the kind keeps its earlier value.
                if (IsNumber(first)) m_.dataMemoryKind = 0x80000000u;
                number(&m_.dataMemorySize, nullptr);
            } else if (plat::IEquals(key, "MXICFLASH")) {
                number(&m_.mxic[0], nullptr) && number(&m_.mxic[1], nullptr);
            } else if (plat::IEquals(key, "EMULATED_EEPROM")) {
                int32_t size = 0;
                number(&size, nullptr);
                m_.dataMemory = 1;
                m_.dataMemoryKind = 0x40000000u;
                // The stored size is twice the number on the line, so 64 becomes 128, and a
                // missing number gives 0. Doubling as unsigned avoids signed overflow. This line
                // and EEDATA write the same fields, so the later one wins.
                m_.dataMemorySize = static_cast<int32_t>(2u * static_cast<uint32_t>(size));
            }
        }
        return t;
    }

    const Token* IceTypes() {
        const Token* t;
        while (IsNumber(t = Read())) {
            IceType ice;
            ice.type = static_cast<uint8_t>(t->value);
            const Token* sub = r_.Next(1);
            if (IsEnd(sub)) {
                m_.Box("Syntax Error:");
                return nullptr;
            }
            if (!IsNumber(sub)) {
                m_.Box("ICE_TYPE Error!");
                return nullptr;
            }
            ice.subType = static_cast<uint8_t>(sub->value);
            // Id and version come in pairs, and the version decides when to stop: 16 2 17 3 gives
            // two entries, while a last id without a version is dropped.
            for (;;) {
                const Token* id = r_.Next(1);
                const Token* ver = r_.Next(1);
                if (!IsNumber(ver)) break;
                IdVer v;
                if (IsNumber(id)) v.id = static_cast<uint8_t>(id->value);
                v.version = static_cast<uint8_t>(ver->value);
                ice.ids.push_back(v);
            }
            m_.iceTypes.push_back(std::move(ice));
        }
        return t;
    }

    // The first name on a line is the option and the later ones are its selections; a name after !
    // goes to the open list, the others to the closed list. 'X' 'A' !'B' lists X and A as closed
    // and B as open under X. Without a list to fill, the line is still read but nothing is
    // recorded.
    const Token* Verify() {
        const Token* t;
        while ((t = Read()) && t->kind != k::kTokLBracket) {
            std::string option;
            for (const Token* x = t; x; x = r_.Next()) {
                if (x->kind == k::kTokQuoted) {
                    std::string text = Unquote(x->text);
                    if (option.empty()) {
                        option = text;
                        if (m_.notOpen) m_.notOpen->ListOption(option);
                    } else if (m_.notOpen) {
                        m_.notOpen->ListSelection(option, text, x);
                    }
                } else if (x->kind == k::kTokNumber) {
                    // A number counts only after an option name. The token is passed along with
                    // its text because IsBitListed tests the numeric value.
                    if (!option.empty() && m_.notOpen) m_.notOpen->ListSelection(option, x->text, x);
                } else if (x->kind == k::kTokBang) {
                    const Token* y = r_.Next();
                    if (!y) break;
                    std::string text = Unquote(y->text);
                    if (option.empty()) {
                        option = text;
                        if (m_.open) m_.open->ListOption(option);
                    } else if (m_.open) {
                        m_.open->ListSelection(option, text, y);
                    }
                }
            }
        }
        return t;
    }
};

// Nothing is cleared first, so options, misc items, chips and image bytes from an earlier call
// remain and the new ones are added behind them.
void Model::ReadChipText(std::string_view text) {
    SectionReader(*this, text).Run();
}

} // namespace optmodel
