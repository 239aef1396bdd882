// What the model computes: conditions and value expressions, the upkeep of current selections and
// the option image, the ICE clock divider and the EV option code, and the consistency checks.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "optmodel/model.h"
#include "optmodel/sitelist.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace optmodel {

namespace k = chipcfg;

namespace {

bool IsCompare(int32_t kind) {
    return kind == k::kTokEq || kind == k::kTokNe || kind == k::kTokLt || kind == k::kTokGt;
}

// The text with its "%digits" replaced by one character.
std::string ReplacePattern(std::string_view text, std::string_view c) {
    size_t pct = text.find('%');
    if (pct == std::string_view::npos) return std::string(text);
    size_t end = pct + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return std::string(text.substr(0, pct)) + std::string(c) + std::string(text.substr(end));
}

// The digits after '%' and the display form "N-M" of a pattern name; false without a pattern.
bool PatternBase(std::string_view name, int32_t* base, size_t* pct, size_t* end) {
    *pct = name.find('%');
    if (*pct == std::string_view::npos || *pct + 1 >= name.size() || name[*pct + 1] < '0' || name[*pct + 1] > '9')
        return false;
    *end = *pct + 1;
    uint32_t v = 0;  // wraps on absurd digit runs rather than overflowing
    while (*end < name.size() && name[*end] >= '0' && name[*end] <= '9')
        v = v * 10 + static_cast<uint32_t>(name[(*end)++] - '0');
    *base = static_cast<int32_t>(v & 0xFFFF);
    return true;
}

void CopyTokens(std::vector<CondToken>& tokens, const std::string& pattern, std::string_view c, int j) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        CondToken& t = tokens[i];
        if (t.kind != k::kTokQuoted || t.text.find(pattern) == std::string::npos) continue;
        t.text = ReplacePattern(t.text, c);
        if (i + 2 < tokens.size() && IsCompare(tokens[i + 1].kind) && tokens[i + 2].kind == k::kTokNumber)
            tokens[i + 2].value = static_cast<int32_t>(static_cast<uint32_t>(tokens[i + 2].value) << j);
    }
}

} // namespace

// ------------------------------------------------------------------ conditions and values

int32_t Model::EvaluateCondition(const std::vector<CondToken>& t) {
    auto fail = [&] {
        ReportLineError(CfgText("CFG : Dependence error!"));
        return 1;
    };
    bool any = false, group = true;
    size_t i = 0;
    for (;;) {
        if (i + 3 > t.size()) return fail();
        const CondToken& subject = t[i];
        const CondToken& op = t[i + 1];
        const CondToken& number = t[i + 2];
        if (subject.kind != k::kTokQuoted || !IsCompare(op.kind) || number.kind != k::kTokNumber) return fail();
        uint32_t n = static_cast<uint32_t>(number.value);
        bool r;
        if (Option* o = FindOption(subject.text)) {
            OptSel* s = GetSelection(*o, -1, false);
            uint32_t v = s ? s->value : 0;
            switch (op.kind) {
            case k::kTokEq: r = v == (n & 0xFFFF); break;
            case k::kTokNe: r = v != (n & 0xFFFF); break;
            case k::kTokLt: r = v < n; break;
            default: r = v > n; break;
            }
        } else if (MiscItem* m = FindMisc(subject.text)) {
            uint32_t v = m->mode == kTypeinMode ? static_cast<uint32_t>(m->current)
                                                : static_cast<uint32_t>(m->currentSel) * 1000u;
            switch (op.kind) {
            case k::kTokEq: r = v == n; break;
            case k::kTokNe: r = v != n; break;
            case k::kTokLt: r = v < n; break;
            default: r = v > n; break;
            }
        } else {
            return fail();
        }
        group = group && r;
        i += 3;
        if (i == t.size()) return any || group ? 1 : 0;
        if (t[i].kind == k::kTokOrOr) {
            any = any || group;
            group = true;
        } else if (t[i].kind != k::kTokAnd) {
            return fail();
        }
        ++i;
    }
}

int32_t Model::EvaluateValue(const std::vector<CondToken>& t) {
    auto fail = [&] {
        ReportLineError(CfgText("CFG : Expression error!"));
        return 1;
    };
    auto operand = [&](const CondToken& c, uint32_t* v) {
        if (c.kind == k::kTokNumber) {
            *v = static_cast<uint32_t>(c.value);
            return true;
        }
        if (c.kind != k::kTokQuoted) return false;
        if (Option* o = FindOption(c.text)) {
            OptSel* s = GetSelection(*o, -1, false);
            *v = s ? static_cast<uint32_t>(s->computed) : 0;
            return true;
        }
        if (MiscItem* m = FindMisc(c.text)) {
            *v = static_cast<uint32_t>(m->mode == kTypeinMode ? m->current : m->currentSel);
            return true;
        }
        return false;
    };
    uint32_t a = 0, b = 0;
    if (t.size() == 1) return operand(t[0], &a) ? static_cast<int32_t>(a) : fail();
    if (t.size() != 3 || !operand(t[0], &a) || !operand(t[2], &b)) return fail();
    switch (t[1].kind) {
    case k::kTokPlus: return static_cast<int32_t>(a + b);
    case k::kTokMinus: return static_cast<int32_t>(a - b);
    case k::kTokStar: return static_cast<int32_t>(a * b);
    case k::kTokSlash: return b == 0 ? fail() : static_cast<int32_t>(a / b);
    default: return fail();
    }
}

// ------------------------------------------------------------------ upkeep

void Model::ExpandIoItems() {
    display.clear();
    for (size_t i = 0; i < misc.size(); ++i)
        display.push_back({misc[i].name, misc[i].description, misc[i].mode, true, i});
    std::vector<Option> out;
    for (Option& o : options) {
        std::string pattern = o.name;
        int32_t base = 0;
        size_t pct = 0, end = 0;
        int32_t bits = std::popcount(static_cast<unsigned>(o.mask & 0xFF));
        std::string shown = o.name;
        if (PatternBase(o.name, &base, &pct, &end)) {
            shown = o.name.substr(0, pct) + std::to_string(base) + "-" + std::to_string(base + bits - 1) +
                    o.name.substr(end);
            o.baseIndex = base;
            o.bitCount = bits;
        }
        if (o.type != kIoItem && o.type != kIo2Item) {
            if (o.type != kInternalItem && o.type != kNonDisplay)
                display.push_back({shown, o.description, o.type, false, out.size()});
            o.name = shown;
            out.push_back(std::move(o));
            continue;
        }
        uint16_t unit = o.type == kIoItem ? 0x0001 : 0x0101;
        int kth = 0;
        for (int j = 0; j < 8; ++j) {
            uint16_t bit = static_cast<uint16_t>((unit << j) & o.mask);
            if (!bit) continue;
            // The editor names a copy by one character, '0' plus base and rank (index 10 is ':');
            // the EV converter by base plus bit position, in decimal.
            const std::string c = policy.numberByPosition ? std::to_string(o.baseIndex + j)
                                                          : std::string(1, static_cast<char>('0' + o.baseIndex + kth));
            Option copy = o;
            copy.name = ReplacePattern(pattern, c);
            copy.mask = bit;
            for (OptSel& s : copy.selections) {
                s.value = static_cast<uint16_t>(s.value << j);
                s.description = ReplacePattern(s.description, c);
                CopyTokens(s.valueTokens, pattern, c, j);
                CopyTokens(s.conditionTokens, pattern, c, j);
            }
            if (kth == 0) display.push_back({shown, o.description, o.type, false, out.size()});
            out.push_back(std::move(copy));
            ++kth;
        }
    }
    options = std::move(out);
    for (EvChip& e : evChips) {
        std::vector<EvOption> ev;
        for (EvOption& o : e.options) {
            int32_t base = 0;
            size_t pct = 0, end = 0;
            if ((o.type != kIoItem && o.type != kIo2Item) || !PatternBase(o.name, &base, &pct, &end)) {
                ev.push_back(std::move(o));
                continue;
            }
            o.baseIndex = base;
            o.bitCount = std::popcount(static_cast<unsigned>(o.mask & 0xFF));
            uint16_t unit = o.type == kIoItem ? 0x0001 : 0x0101;
            int kth = 0;
            for (int j = 0; j < 8; ++j) {
                if (!((unit << j) & o.mask)) continue;
                EvOption copy = o;
                copy.name = ReplacePattern(o.name, policy.numberByPosition
                                                       ? std::to_string(base + j)
                                                       : std::string(1, static_cast<char>('0' + base + kth)));
                copy.mask = static_cast<uint16_t>(unit << j);
                for (EvValuePair& p : copy.pairs) {
                    p.evValue = static_cast<uint16_t>(p.evValue << j);
                    p.chipValue = static_cast<uint16_t>(p.chipValue << j);
                }
                ev.push_back(std::move(copy));
                ++kth;
            }
        }
        e.options = std::move(ev);
    }
}

void Model::ApplyOptionFile() {
    for (Option& o : options) {
        uint16_t v = GetBodyBits(o.offset, o.mask);
        o.current = -1;
        int p = 0;
        for (const OptSel& s : o.selections) {
            if (s.value == v) {
                o.current = p;
                break;
            }
            if (s.conditionTokens.empty()) {
                ++p;
                continue;
            }
            bool pass = true;
            const auto& t = s.conditionTokens;
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i].kind == k::kTokAnd) pass = false;
                if (t[i].kind != k::kTokQuoted) continue;
                const Option* x = FindOption(t[i].text);
                if (!x) continue;
                if (i + 2 < t.size()) {
                    uint32_t e = static_cast<uint32_t>(t[i + 2].value);
                    uint32_t f = GetBodyBits(x->offset, x->mask);
                    switch (t[i + 1].kind) {
                    case k::kTokNe: pass = e != f; break;
                    case k::kTokGt: pass = f > e; break;
                    case k::kTokLt: pass = f < e; break;
                    case k::kTokEq: break;
                    default: pass = false; break;
                    }
                } else {
                    pass = false;
                }
                break;
            }
            if (pass) ++p;
        }
    }
    if (!hasMiscText) {
        iceDivider = 0;
        baseClock = 0;
        clockSource = 2;
        sysFreqMode = 2;
        return;
    }
    auto visibleIndex = [](MiscItem& m, std::string_view text) -> int {
        int n = 0;
        for (const MiscSel& s : m.selections) {
            if (!s.visible) continue;
            if (s.text == text) return n;
            ++n;
        }
        return -1;
    };
    for (size_t at = 0; at < miscText.size();) {
        size_t n = static_cast<uint8_t>(miscText[at]);
        if (n == 0) break;
        std::string entry = miscText.substr(at + 1, n);
        at += 1 + n;
        size_t eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
        MiscItem* m = FindMisc(name);
        if (!m) {
            Box(plat::FormatMessageText("Error: Unrecognized option: %1!s! (OptBodyCod2OptSel)", {entry}));
            return;
        }
        if (m->mode == kTypeinMode) {
            if (!(plat::IEquals(m->name, "SysFreq") && sysFreqMode == 4)) m->current = k::ParseThousandths(value);
        } else if (m->mode == kMultipleMode) {
            size_t from = 0;
            for (;;) {
                size_t comma = value.find(',', from);
                std::string element = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                int i = visibleIndex(*m, element);
                if (i < 0) {
                    Box(CfgText("CFG : Opt code cannot map to cfg file (OptBodyCod2OptSel)!"));
                    return;
                }
                m->currentSel = i;
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        } else {
            int i = visibleIndex(*m, value);
            if (i < 0) {
                Box(CfgText("CFG : Opt code cannot map to cfg file!"));
                return;
            }
            m->currentSel = i;
        }
    }
}

void Model::SyncSelectionFromImage(Option& o) {
    uint16_t v = GetOptionBits(o.offset, o.mask);
    for (size_t i = 0; i < o.selections.size(); ++i)
        if (o.selections[i].value == v && IsSelectable(o, o.selections[i])) {
            o.current = static_cast<int32_t>(i);
            return;
        }
    if (o.type == kInternalItem) return;
    for (size_t i = 0; i < o.selections.size(); ++i)
        if (IsSelectable(o, o.selections[i])) {
            o.current = static_cast<int32_t>(i);
            return;
        }
    o.current = 0;
}

void Model::SyncAllSelections() {
    for (Option& o : options) SyncSelectionFromImage(o);
}

void Model::SyncAtOffset(int16_t offset) {
    for (Option& o : options)
        if (o.offset == offset) SyncSelectionFromImage(o);
}

void Model::SelectAndStore(Option& o, int index) {
    o.current = index;
    if (OptSel* s = GetSelection(o, -1, false)) SetOptionBits(o.offset, o.mask, s->value);
}

int32_t Model::GetInternalTarget(const Option& o) {
    if (o.description.empty()) return o.fixedValue;
    if (Option* ref = FindOption(o.description)) {
        OptSel* s = GetSelection(*ref, -1, false);
        return s ? s->computed : 0;
    }
    return k::ParseThousandths(o.description);
}

void Model::RefreshSelections(int mode) {
    for (Option& o : options) {
        for (OptSel& s : o.selections)
            if (!s.conditionTokens.empty()) s.visible = EvaluateCondition(s.conditionTokens);
        OptSel* p = nullptr;
        if (mode == -1) {
            // Without a current selection (a new project) the first one stands for it, so that a
            // hidden first selection gives way to one the user is offered.
            p = GetSelection(o, -1, false);
        } else {
            uint16_t v = GetBodyBits(o.offset, o.mask);
            for (size_t i = 0; i < o.selections.size(); ++i)
                if (o.selections[i].value == v && IsSelectable(o, o.selections[i])) {
                    o.current = static_cast<int32_t>(i);
                    p = &o.selections[i];
                    break;
                }
        }
        if (p && !p->visible) {
            uint16_t v = GetOptionBits(o.offset, o.mask);
            bool found = false;
            for (size_t i = 0; i < o.selections.size() && !found; ++i)
                if (o.selections[i].visible && o.selections[i].value == v) {
                    o.current = static_cast<int32_t>(i);
                    found = true;
                }
            for (size_t i = 0; i < o.selections.size() && !found; ++i)
                if (IsSelectable(o, o.selections[i])) {
                    o.current = static_cast<int32_t>(i);
                    found = true;
                }
        }
    }
    for (MiscItem& m : misc) {
        for (MiscSel& s : m.selections)
            if (!s.conditionTokens.empty()) s.visible = EvaluateCondition(s.conditionTokens);
        MiscSel* cur = GetMiscSelection(m, -1);
        if (cur && !cur->visible) {
            for (size_t i = 0; i < m.selections.size(); ++i) {
                MiscSel& s = m.selections[i];
                if (!s.visible) continue;
                m.currentSel = static_cast<int32_t>(i);
                if (m.mode == kTypeinMode && (m.current < s.minimum || m.current > s.maximum)) m.current = s.maximum;
            }
        }
    }
    for (Option& o : options) {
        if (o.type == kInternalItem || o.current < 0) continue;
        OptSel* s = GetSelection(o, -1, false);
        if (s && !s->valueTokens.empty()) s->computed = EvaluateValue(s->valueTokens);
    }
    for (Option& o : options) {
        if (o.type != kInternalItem) continue;
        if (internalSite && open && open->IsOptionListed(o.name)) continue;
        int64_t target = GetInternalTarget(o);
        int winner = -1;
        int64_t best = 0;
        for (size_t i = 0; i < o.selections.size(); ++i) {
            OptSel& s = o.selections[i];
            if (!s.visible) continue;
            // A selection without an expression stands for its own value.
            s.computed = s.valueTokens.empty() ? s.value : EvaluateValue(s.valueTokens);
            if (o.description.empty()) {
                if (s.computed == target) {
                    winner = static_cast<int>(i);
                    break;
                }
            } else {
                int64_t diff = std::llabs(static_cast<int64_t>(s.computed) - target);
                if (winner < 0 || diff < best) {
                    winner = static_cast<int>(i);
                    best = diff;
                }
            }
        }
        o.current = winner;
        if (winner < 0) continue;
        SetOptionBits(o.offset, o.mask, o.selections[winner].value);
        if (mode == -1) SyncAtOffset(o.offset);
    }
}

void Model::Settle(bool optionFileRead) {
    ExpandIoItems();
    if (optionFileRead) {
        ApplyOptionFile();
        RefreshSelections(0);
    } else {
        UpdateSysFreqDivider();
        RefreshSelections(-1);
    }
    ApplyOptionsToImage();
}

void Model::ApplyOptionsToImage() {
    auto firstVisible = [](Option& o) -> OptSel* {
        for (OptSel& s : o.selections)
            if (s.visible) return &s;
        return nullptr;
    };
    for (Option& o : options) {
        bool closed = notOpen && notOpen->IsOptionListed(o.name) && !(open && open->IsOptionListed(o.name));
        if (closed && !internalSite) {
            if (OptSel* s = firstVisible(o)) SetOptionBits(o.offset, o.mask, s->value);
            continue;
        }
        OptSel* s = o.current >= 0 && static_cast<size_t>(o.current) < o.selections.size() ? &o.selections[o.current]
                                                                                           : nullptr;
        if (s && !internalSite && notOpen && notOpen->IsSelectionListed(o.name, s->description, false))
            s = firstVisible(o);
        if (internalSite && open && open->IsOptionListed(o.name)) continue;
        if (s) SetOptionBits(o.offset, o.mask, s->value);
    }
}

// ------------------------------------------------------------------ ICE clock and EV code

int32_t ComputeIceDivider(int32_t f, IceClock* out) {
    if (f < 1) return 0;
    auto fit = [&](int64_t base, int64_t* fOut, int64_t* err) {
        int64_t n = base / f;
        n = std::clamp<int64_t>(n, 1, 65535);
        if (n < 65535 && std::llabs(base / (n + 1) - f) < std::llabs(base / n - f)) ++n;
        *fOut = base / n;
        *err = std::llabs(*fOut - f);
        return n;
    };
    int64_t fA, errA, fB, errB;
    int64_t nA = fit(24000000, &fA, &errA);
    int64_t nB = fit(21477200, &fB, &errB);
    int64_t errC = std::llabs(int64_t(32768) - f);
    int64_t m = std::min(errA, errB);
    IceClock c;
    int32_t result;
    if (m >= errC) {
        c = {0, 1, 0};
        result = 32768;
    } else if (m == errA) {
        c = {0, 0, static_cast<uint16_t>(nA - 1)};
        result = static_cast<int32_t>(fA);
    } else {
        c = {1, 0, static_cast<uint16_t>(nB - 1)};
        result = static_cast<int32_t>(fB);
    }
    if (out) *out = c;
    return result;
}

void Model::UpdateSysFreqDivider() {
    if (sysFreqMode == 2) {
        clockSource = 2;
        return;
    }
    // A frequency of 0 (an item without a frequency) leaves the clock as it is.
    IceClock c;
    if (Option* o = FindOption("SysFreq")) {
        OptSel* s = GetSelection(*o, -1, false);
        if (!ComputeIceDivider(s ? k::ParseThousandths(s->description) : 0, &c)) return;
    } else {
        bool any = false;
        for (MiscItem& m : misc) {
            if (!plat::IEquals(m.name, "SysFreq")) continue;
            int32_t f = ComputeIceDivider(m.current, &c);
            if (!f) continue;
            m.current = f;
            any = true;
        }
        if (!any) return;
    }
    baseClock = c.base;
    clockSource = c.source;
    iceDivider = c.divider;
}

void Model::TranslateToEvCode() {
    auto clock = [this](EvChip& e) {
        if (e.id != 0x80) return;
        if (e.code.size() < 14) e.code.resize(14, 0);
        e.code[11] = static_cast<uint8_t>(iceDivider);
        e.code[12] = static_cast<uint8_t>(iceDivider >> 8);
        e.code[13] = static_cast<uint8_t>((e.code[13] & ~7) | (baseClock & 1) | (clockSource & 3) << 1);
    };
    for (EvChip& e : evChips) {
        if (!policy.converterFile) clock(e);
        for (const EvOption& ev : e.options) {
            Option* o = FindOption(ev.name);
            if (!o) {
                ReportLibraryError(kErrEvCode, this);
                Box(plat::FormatMessageText("The EV Option \"%1!s!\" (%2!s!) is mismatched in the body section.",
                                             {ev.name, e.name}));
                continue;
            }
            OptSel* s = GetSelection(*o, -1, false);
            uint16_t v = s ? s->value : 0;
            if (ev.offset < 0 || static_cast<size_t>(ev.offset) + 1 >= kEvCodeBytes) continue;
            for (const EvValuePair& p : ev.pairs) {
                bool byZero = ev.type == kIoItem || (policy.converterFile && ev.type == kIo2Item);
                bool match = byZero ? (p.chipValue == 0) == (v == 0) : p.chipValue == v;
                if (!match) continue;
                if (e.code.size() < static_cast<size_t>(ev.offset) + 2) e.code.resize(ev.offset + 2, 0);
                e.code[ev.offset] = static_cast<uint8_t>((e.code[ev.offset] & ~(ev.mask & 0xFF)) | (p.evValue & 0xFF));
                e.code[ev.offset + 1] =
                    static_cast<uint8_t>((e.code[ev.offset + 1] & ~(ev.mask >> 8)) | (p.evValue >> 8));
            }
        }
        if (policy.converterFile) clock(e);
    }
}

uint8_t Model::ConnectedIceType() const {
    uint8_t identity[12] = {};
    int kind = 0;
    if (!readIceIdentity || !readIceIdentity(identity, &kind)) return 0xFF;
    return IdentifyIceType(identity, kind);
}

uint8_t Model::IdentifyIceType(const uint8_t identity[12], int connectionKind) const {
    for (const IceType& t : iceTypes) {
        bool match = true;
        for (size_t kx = 0; kx < t.ids.size() && match; ++kx) {
            if (t.ids[kx].id == 0xFF) continue;
            size_t p = connectionKind == 4 ? 4 + 2 * kx : kx == 0 ? 0 : 2 + 2 * kx;
            match = p < 12 && identity[p] == t.ids[kx].id;
        }
        if (match) return t.type;
    }
    return 0xFF;
}

// ------------------------------------------------------------------ checks

int32_t GetBitIndexFromName(std::string_view name) {
    if (name.size() < 2) return -1;
    size_t i = name.size() - 1;
    while (i > 0 && name[i] >= '0' && name[i] <= '9') --i;
    if (i == 0) return -1;
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= ':' && c <= 'Y') return (c - 48) % 16;
    if (i + 1 >= name.size()) return -1;
    uint32_t v = 0;
    for (size_t j = i + 1; j < name.size(); ++j) v = (v * 10 + static_cast<uint32_t>(name[j] - '0')) % 8;
    return static_cast<int32_t>(v);
}

bool Model::CheckSelectionConditions(const OptSel& s, std::string& text) const {
    bool found = false;
    const auto& t = s.conditionTokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == k::kTokQuoted && !FindOption(t[i].text)) {
            text += plat::StrPrintf("Condition %s is not exist.\n", t[i].text.c_str());
            found = true;
        }
        if (t[i].kind == k::kTokNumber && i >= 2 && (t[i - 1].kind == k::kTokEq || t[i - 1].kind == k::kTokNe) &&
            t[i - 2].kind == k::kTokQuoted) {
            const Option* x = FindOption(t[i - 2].text);
            if (!x) continue;
            bool has = false;
            for (const OptSel& xs : x->selections) has = has || xs.value == static_cast<uint16_t>(t[i].value);
            if (!has) {
                text += plat::StrPrintf("   the Vale %d in Condition[%s%s%s] is invalid\n", t[i].value,
                                        x->name.c_str(), t[i - 1].kind == k::kTokEq ? "=" : "!=",
                                        t[i].text.c_str());
                found = true;
            }
        }
    }
    return found;
}

std::vector<std::string> Model::RunOptionChecks() const {
    std::vector<std::string> shown;
    auto show = [&](const std::string& head, const std::string& report) {
        if (report.size() == head.size()) return;
        shown.push_back(report);
        plat::MessageBox(report, "fusecfg", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    };
    const std::string maskHead = "The following value mismatch mask in body option:\n";
    const std::string condHead = "The following is invalid condition:\n";
    std::string masks = maskHead, conds = condHead;
    for (const Option& o : options) {
        if (o.mask > 0xFF && o.type != kIo2Item) masks += plat::StrPrintf("%s\tmask:%X error\n", o.name.c_str(), o.mask);
        if (o.type == kIo2Item) continue;
        for (const OptSel& s : o.selections) {
            if (!s.conditionTokens.empty()) CheckSelectionConditions(s, conds);
            uint32_t v = s.value;
            if (o.type == kIoItem) {
                if (v != 0 && (v & o.mask) != o.mask)
                    masks += plat::StrPrintf("%s:\t%X(%s)\terror\n", o.name.c_str(), v, s.description.c_str());
            } else if (v > o.mask || (v & 0xFF & ~o.mask)) {
                masks += plat::StrPrintf("%s: %s\tValue:%Xh does not map to Mask:%Xh\n", o.name.c_str(),
                                         s.description.c_str(), v, o.mask);
            }
        }
    }
    show(maskHead, masks);
    show(condHead, conds);

    const std::string evHead = "The following selectvalue mismatch mask in EV option\n";
    std::string ev = evHead;
    bool evFound = false;
    for (const EvChip& e : evChips) {
        ev += e.name + ":\n";
        for (const EvOption& eo : e.options) {
            if (eo.type == kIo2Item || eo.type == kInternalItem || eo.type == kNonDisplay) continue;
            if (eo.mask >= 0x100) {
                ev += plat::StrPrintf("   %s mask:%X error\n", eo.name.c_str(), eo.mask);
                evFound = true;
            }
            for (const EvValuePair& p : eo.pairs) {
                uint32_t v = p.evValue;
                if (eo.type == kIoItem) {
                    if (v != 0 && (v & eo.mask) != eo.mask) {
                        ev += plat::StrPrintf("  Value:%X is invalid in %s\n", v, eo.name.c_str());
                        evFound = true;
                    }
                } else if (v > eo.mask || (v & 0xFF & ~eo.mask)) {
                    ev += plat::StrPrintf("  Value:%Xh does not map to %s Mask:%Xh\n", v, eo.name.c_str(), eo.mask);
                    evFound = true;
                }
                uint32_t c = p.chipValue;
                if (eo.type == kIoItem) {
                    int32_t shift = GetBitIndexFromName(eo.name);
                    if (shift > 0) c >>= shift;
                }
                bool exists = false;
                if (const Option* o = FindOption(eo.name)) {
                    for (const OptSel& s : o->selections) {
                        uint32_t sv = s.value;
                        if (o->type == kIoItem) {
                            int32_t shift = GetBitIndexFromName(o->name);
                            if (shift > 0) sv >>= shift;
                        }
                        exists = exists || sv == c;
                    }
                }
                if (!exists) {
                    ev += plat::StrPrintf(
                        "  Body value:%Xh does not map to Body option, or %s is not in body section.\n", p.chipValue,
                        eo.name.c_str());
                    evFound = true;
                }
            }
        }
    }
    if (evFound) {
        shown.push_back(ev);
        plat::MessageBox(ev, "fusecfg", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    }

    const std::string addrHead = "Address conflic:\n";
    std::string addr = addrHead;
    for (const Option& s : options) {
        if (s.type == kInternalItem) continue;
        for (const Option& b : options) {
            if (&b == &s || b.type == kInternalItem || plat::IEquals(b.name, s.name)) continue;
            if (b.offset == s.offset && (b.mask & s.mask))
                addr += plat::StrPrintf("   %s\toffset:[%04Xh] mask:[%04Xh] is conflict with %s\n", b.name.c_str(),
                                        static_cast<uint16_t>(b.offset), b.mask, s.name.c_str());
        }
    }
    show(addrHead, addr);
    return shown;
}

} // namespace optmodel
