// fuseport, the option converter: carries a project's option file over to another chip, tells
// whether two chips offer the same options and whether an option word belongs to a second-level
// I/O option. Every export builds its option models, works on them and frees them before it
// returns; the converted and report lists live until the next call, so calls are one at a time.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chipcfg/lines.h"
#include "records/cfgcodec.h"
#include "optmodel/brand.h"
#include "optmodel/model.h"
#include "optmodel/sitelist.h"
#include "platform/crash.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "platform/userdir.h"

namespace {

using optmodel::Model;
using optmodel::Option;
using optmodel::OptSel;
using optmodel::SiteList;

bool LogRequested() {
    const char* v = std::getenv("QXMSGBOX");
    return v && plat::IEquals(v, "log");
}

// The dialogs live in fuseportdlg, which links the widgets: it is loaded only into a host that
// holds them already, so that a host without them (the program-file generator) never gets them.
struct Dialogs {
    plat::Module module;
    int (*showReport)(const char*, const char* const*, int) = nullptr;

    explicit Dialogs(const std::string& ownDir) {
        void* widgets = dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!widgets) return;
        dlclose(widgets);
        plat::LoadOptions own;
        own.ownDir = ownDir;
        if (!module.Load("fuseportdlg.dll", own)) return;
        showReport = module.Symbol<decltype(showReport)>("FuseportShowReport");
    }
};

struct LibraryState {
    std::string ownDir;
    optmodel::BrandSettings brand;
    std::vector<std::string> converted, report;
    std::unique_ptr<Dialogs> dialogs;

    LibraryState() {
        ownDir = plat::ModuleDirOf(reinterpret_cast<const void*>(&plat::ModuleDirOf));
        brand = optmodel::LoadBrandSettings(ownDir);
        dialogs = std::make_unique<Dialogs>(ownDir);
    }
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

// Crash reports of whatever host loaded the converter, into the "DPFiles" folder where the IDE
// keeps its own: a crashed process can show no dialog, so the report is written without asking
// and the note of where it lies goes to standard error. The library stays mapped after its last
// unload (linked with -z nodelete), so the handler it leaves behind is always there to run.
void WriteAll(const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        ssize_t w = ::write(2, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

void TellWhereTheReportLies(const char* path) {
    WriteAll("Already generate an error report:\n");
    WriteAll(path);
    WriteAll("\nPlease send this report to the varnel staff, in order to address this problem.\n");
}

struct CrashReports {
    CrashReports() {
        // QXCommon beside the host program names the folder; without it, the suite's own
        // per-user folder (the root of the drive would not be writable here).
        std::string base = plat::QxCommonAppDataDir();
        if (base.empty()) base = plat::AppDataDir();
        if (base.empty()) return;
        plat::CrashOptions options;
        options.buildStamp = "2015_10_19";
        options.afterReport = TellWhereTheReportLies;
        plat::InstallCrashHandler(plat::JoinPath(base, "DPFiles"), program_invocation_short_name, options);
    }
};
const CrashReports g_crashReports;

// The report of what could not be carried: the dialog where someone can answer it, else a box.
void ShowReport(const std::vector<std::string>& lines) {
    const std::string title = "Warning!";
    if (auto show = State().dialogs->showReport; show && !LogRequested()) {
        std::vector<const char*> texts;
        for (const std::string& line : lines) texts.push_back(line.c_str());
        if (show(title.c_str(), texts.data(), static_cast<int>(texts.size()))) return;
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    plat::MessageBox(text, title, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// The converter reads chip files with shorter texts, no editor-only sections and none of the
// editor's clock and voltage set-up.
optmodel::Policy ConverterPolicy() {
    optmodel::Policy p;
    p.textMax = 127;
    p.conditionMarkers = false;
    p.editorSections = false;
    p.sysFreqFromFile = false;
    p.ldoVoltage = false;
    p.converterFile = true;
    return p;
}

// A model with its own exclusion list, filled from the chip file's [VERIFY] section.
struct ChipModel {
    SiteList excluded;
    Model m{ConverterPolicy()};
    ChipModel() {
        m.notOpen = &excluded;
        m.open = nullptr;
        m.cfgSuffix = State().brand.cfgSuffix;
        m.brandDefault = State().brand.isDefault != 0;
    }
    bool Load(const std::string& chip) { return m.LoadChipConfig(chip, State().ownDir); }
    bool ExcludedWhole(const Option& o) const { return excluded.IsOptionListed(o.name); }
    bool ExcludedSel(const Option& o, const OptSel& s) const {
        return excluded.IsSelectionListed(o.name, s.description, false);
    }
};

void Report(const Model& m) { optmodel::ReportLibraryError(m.lastError, &m); }

bool Usable(const char* s) { return s && *s; }

// Spaces removed, lower case: how option names and selection texts are matched across chips.
std::string Bare(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return plat::ToLowerAscii(out);
}

// The decoded text of a chip file, located as the model locates it; empty when there is none.
std::optional<std::string> ChipText(const std::string& chip, bool* decodeFailed) {
    std::string name = chip + "." + State().brand.cfgSuffix;
    if (!plat::IsPlainFileName(name)) return std::nullopt;
    std::optional<std::string> path;
    if (const char* list = std::getenv("QXCFG"))
        for (const std::string& dir : plat::SplitPathList(list))
            if (!path) path = plat::FindNoCase(dir, name);
    const std::string& own = State().ownDir;
    if (!path && !own.empty()) path = plat::FindNoCase(own, name);
    if (!path && !own.empty()) path = plat::FindNoCase(plat::JoinPath(own, "chips"), name);
    if (!path || !plat::FileExists(*path)) return std::nullopt;
    std::optional<std::string> encoded = plat::ReadFileBytes(*path);
    std::string text;
    if (!encoded || chipdata::DecodeCfgBytes(*encoded, &text) != chipdata::CFG_OK) {
        *decodeFailed = true;
        return std::nullopt;
    }
    return text;
}

// True when the old chip's [PROGRAM] section has a CONVERT line naming the other chip.
bool ConvertPermitted(const std::string& oldChip, const std::string& other) {
    bool decodeFailed = false;
    std::optional<std::string> text = ChipText(oldChip, &decodeFailed);
    if (!text) {
        if (decodeFailed) plat::MessageBox("Internal error: DecodeCfg fail!", "fuseport", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return false;
    }
    const std::vector<std::string_view> lines = chipcfg::ReadConfigLines(*text);
    std::vector<std::string_view> program;
    for (std::optional<chipcfg::SectionRange> s = chipcfg::FindSection(lines, "PROGRAM"); s;
         s = chipcfg::FindSection(lines, "PROGRAM", s->end))
        program.insert(program.end(), lines.begin() + static_cast<ptrdiff_t>(s->begin), lines.begin() + static_cast<ptrdiff_t>(s->end));
    for (std::string_view raw : program) {
        std::string_view line = chipcfg::LineContent(raw);
        if (line.empty()) continue;
        size_t comma = line.find(',');
        if (comma == std::string_view::npos || !plat::IEquals(plat::TrimView(line.substr(0, comma)), "CONVERT")) continue;
        std::string_view rest = line.substr(comma + 1);
        for (;;) {
            size_t c = rest.rfind(',');
            std::string_view part = c == std::string_view::npos ? rest : rest.substr(c + 1);
            if (plat::IEquals(plat::TrimView(part), other)) return true;
            if (c == std::string_view::npos) break;
            rest = rest.substr(0, c);
        }
    }
    return false;
}

// The n-th selection made current: counting every selection of I/O items, only enabled ones of
// the others.
OptSel* SelectNth(Model& m, Option& o, int n) {
    bool all = o.type == optmodel::kIoItem || o.type == optmodel::kIo2Item;
    int k = 0;
    for (size_t i = 0; i < o.selections.size(); ++i) {
        if (!all && !o.selections[i].visible) continue;
        if (k++ == n) {
            o.current = static_cast<int32_t>(i);
            return &o.selections[i];
        }
    }
    optmodel::ReportLibraryError(optmodel::kErrInternal, &m);
    return nullptr;
}

OptSel* Current(Option& o) {
    if (o.current >= 0 && static_cast<size_t>(o.current) < o.selections.size()) return &o.selections[o.current];
    if (o.type == optmodel::kInternalItem || o.selections.empty()) return nullptr;
    return &o.selections[0];
}

int FirstWithText(const Option& o, const std::string& bareText) {
    for (size_t i = 0; i < o.selections.size(); ++i)
        if (Bare(o.selections[i].description) == bareText) return static_cast<int>(i);
    return -1;
}

bool IsDigit07(char c) { return c >= '0' && c <= '7'; }

// An old non-I/O option that became per-pin options on the new chip; `at` is the new option
// visited and moves on past the pins it filled. True when the carry-over is finished.
bool CarryToPins(ChipModel& nw, const Option& oldOpt, const OptSel& oldSel, size_t& at) {
    std::vector<std::string>& converted = State().converted;
    std::string a = Bare(oldOpt.name), b = Bare(nw.m.options[at].name);
    std::string text = Bare(oldSel.description);
    if (a.size() < b.size() && b.find(a) == std::string::npos) return false;
    if (a.size() > b.size() && a.find(b) == std::string::npos) return false;
    int start = 0, end = 7;
    if (a.size() > b.size()) {
        size_t dash = a.rfind('-');
        if (dash == std::string::npos) return false;
        if (dash > 0 && IsDigit07(a[dash - 1])) start = a[dash - 1] - '0';
        if (IsDigit07(a.back())) end = a.back() - '0';
        uint32_t rangeMask = 0;
        for (int i = start; i <= end; ++i) rangeMask |= 1u << i;
        if (oldOpt.mask == rangeMask) a.resize(b.size());
    }
    if (a.size() == b.size()) {
        if (a != b || !IsDigit07(a.back())) return false;
        Option& o = nw.m.options[at];
        int i = FirstWithText(o, text);
        if (i < 0) return false;
        o.current = i;
        converted.push_back(o.name);
        return true;
    }
    uint16_t bit = 1;
    const size_t first = at;
    for (int i = start; i <= end && at < nw.m.options.size(); ++i) {
        std::string expected = start == end ? a : a + std::to_string(i);
        Option& o = nw.m.options[at];
        if (expected != Bare(o.name)) continue;
        if (o.selections.empty()) {
            ++at;
            continue;
        }
        int k = FirstWithText(o, text);
        if (k >= 0) converted.push_back(o.name);
        o.current = k >= 0 ? k : 0;
        OptSel& s = o.selections[o.current];
        s.value = static_cast<uint16_t>(((oldSel.value >> i) & 1) << i);
        o.mask = bit;
        bit = static_cast<uint16_t>(bit << 1);
        ++at;
    }
    // The caller's visit goes on with the option after the last pin filled.
    if (at > first) --at;
    return false;
}

void CarryOverOption(const Option& oldOpt, const OptSel& oldSel, ChipModel& nw) {
    std::vector<std::string>& converted = State().converted;
    std::string text = Bare(oldSel.description);
    std::string oldName = Bare(oldOpt.name);
    for (size_t at = 0; at < nw.m.options.size(); ++at) {
        Option& o = nw.m.options[at];
        if (nw.ExcludedWhole(o)) continue;
        bool same = oldOpt.type == o.type && Bare(o.name) == oldName;
        if (same && (o.type == optmodel::kNonIoItem || o.type == optmodel::kIoItem)) {
            // A text the new chip has only among its excluded selections is not carried.
            int walked = 0;
            for (OptSel& s : o.selections) {
                if (nw.ExcludedSel(o, s)) continue;
                if (Bare(s.description) == text) {
                    if (OptSel* chosen = SelectNth(nw.m, o, walked)) {
                        nw.m.SetOptionBits(o.offset, o.mask, chosen->value);
                        converted.push_back(o.name);
                    }
                    break;
                }
                ++walked;
            }
            return;
        }
        if (same && o.type == optmodel::kIo2Item) {
            if (int i = FirstWithText(o, text); i >= 0) {
                o.current = i;
                converted.push_back(o.name);
            }
            return;
        }
        if (oldOpt.type == optmodel::kNonIoItem && o.type == optmodel::kIoItem && CarryToPins(nw, oldOpt, oldSel, at))
            return;
    }
}

// The old chip's selections from the option file, the converter's way: a selection the file
// names that its condition has since closed gives way to the option's first open one (the
// editor would keep it), and a typed-in misc value outside the bounds of the selection that
// takes over becomes that selection's upper bound.
void ApplyConditions(Model& m) {
    for (Option& o : m.options) {
        for (OptSel& s : o.selections)
            if (!s.conditionTokens.empty()) s.visible = m.EvaluateCondition(s.conditionTokens);
        uint16_t bits = m.GetBodyBits(o.offset, o.mask);
        auto match = std::find_if(o.selections.begin(), o.selections.end(), [&](const OptSel& s) { return s.value == bits; });
        if (match == o.selections.end()) continue;
        if (match->visible) {
            o.current = static_cast<int32_t>(match - o.selections.begin());
        } else {
            auto open = std::find_if(o.selections.begin(), o.selections.end(), [](const OptSel& s) { return s.visible != 0; });
            if (open == o.selections.end()) o.selections.front().visible = 1, open = o.selections.begin();
            o.current = static_cast<int32_t>(open - o.selections.begin());
        }
        m.SetOptionBits(o.offset, o.mask, match->value);
    }
    for (optmodel::MiscItem& x : m.misc) {
        for (optmodel::MiscSel& s : x.selections)
            if (!s.conditionTokens.empty()) s.visible = m.EvaluateCondition(s.conditionTokens);
        optmodel::MiscSel* cur = m.GetMiscSelection(x, -1);
        if (!cur || cur->visible) continue;
        for (size_t i = x.selections.size(); i-- > 0;) {
            const optmodel::MiscSel& s = x.selections[i];
            if (!s.visible) continue;
            x.currentSel = static_cast<int32_t>(i);
            if (x.mode == optmodel::kTypeinMode && (x.current < s.minimum || x.current > s.maximum)) x.current = s.maximum;
            break;
        }
    }
    for (Option& o : m.options) {
        if (o.type == optmodel::kInternalItem || o.current < 0) continue;
        OptSel* s = m.GetSelection(o, -1, false);
        if (s && !s->valueTokens.empty()) s->computed = m.EvaluateValue(s->valueTokens);
    }
    for (Option& o : m.options) {
        if (o.type != optmodel::kInternalItem) continue;
        int64_t target = m.GetInternalTarget(o);
        int winner = -1;
        int64_t best = 0;
        for (size_t i = 0; i < o.selections.size(); ++i) {
            OptSel& s = o.selections[i];
            if (!s.visible) continue;
            s.computed = s.valueTokens.empty() ? s.value : m.EvaluateValue(s.valueTokens);
            int64_t diff = std::llabs(static_cast<int64_t>(s.computed) - target);
            if (o.description.empty() ? s.computed == target : (winner < 0 || diff < best)) {
                winner = static_cast<int>(i);
                best = diff;
                if (o.description.empty()) break;
            }
        }
        if (winner < 0) continue;
        o.current = winner;
        m.SetOptionBits(o.offset, o.mask, o.selections[winner].value);
        for (Option& other : m.options) {
            if (&other == &o || other.offset != o.offset) continue;
            uint16_t v = m.GetOptionBits(other.offset, other.mask);
            auto hit = std::find_if(other.selections.begin(), other.selections.end(),
                                    [&](const OptSel& s) { return s.value == v; });
            if (hit == other.selections.end())
                m.Box(m.CfgText("CFG : Opt code cannot map to cfg file (OptBodyCod2OptSel)!"));
            else
                other.current = static_cast<int32_t>(hit - other.selections.begin());
        }
    }
}

void ResetToFirstEnabled(Model& m, Option& o) {
    for (size_t i = 0; i < o.selections.size(); ++i)
        if (o.selections[i].visible) {
            o.current = static_cast<int32_t>(i);
            m.SetOptionBits(o.offset, o.mask, o.selections[i].value);
            return;
        }
}

void FixUpConvertedOptions(Model& m) {
    namespace k = chipcfg;
    for (Option& o : m.options) {
        if (o.type != optmodel::kNonIoItem) continue;
        OptSel* s = o.current >= 0 ? Current(o) : nullptr;
        if (!s) continue;
        const auto& t = s->conditionTokens;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind == k::kTokAnd) {
                ResetToFirstEnabled(m, o);
                break;
            }
            if (t[i].kind != k::kTokQuoted || !m.FindOption(t[i].text)) continue;
            int next = i + 1 < t.size() ? t[i + 1].kind : 0;
            if (next != k::kTokNe && next != k::kTokGt && next != k::kTokLt && next != k::kTokEq) ResetToFirstEnabled(m, o);
            break;
        }
    }
    for (Option& o : m.options) {
        if (o.type != optmodel::kInternalItem) continue;
        OptSel* mine = Current(o);
        if (!mine) continue;
        for (Option& other : m.options)
            if (other.type != optmodel::kInternalItem && other.offset == o.offset && other.mask == o.mask) {
                if (OptSel* s = Current(other)) mine->value = s->value;
                break;
            }
    }
}

std::string Stem(const std::string& name) {
    size_t e = name.size();
    while (e > 0 && name[e - 1] >= '0' && name[e - 1] <= '9') --e;
    return e == 0 ? name : name.substr(0, e);
}

void BuildReport(ChipModel& nw, const std::string& oldChip, const std::string& newChip) {
    std::vector<std::string>& report = State().report;
    const std::vector<std::string>& converted = State().converted;
    report.push_back(plat::FormatMessageText("The following options cannot be translated from %1!s! to %2!s!",
                                             {oldChip, newChip}));
    report.push_back("Review the mask option dialog and setup the options");
    auto& opts = nw.m.options;
    for (size_t i = 0; i < opts.size(); ++i) {
        const Option& o = opts[i];
        if (o.type == optmodel::kInternalItem || o.type == optmodel::kNonDisplay || nw.ExcludedWhole(o)) continue;
        if (std::find(converted.begin(), converted.end(), o.name) != converted.end()) continue;
        if (o.type != optmodel::kIoItem && o.type != optmodel::kIo2Item) {
            report.push_back(o.name);
            continue;
        }
        std::string stem = Stem(o.name);
        report.push_back(stem + plat::StrPrintf("%d-%d", o.baseIndex, o.baseIndex + o.bitCount - 1));
        while (i + 1 < opts.size()) {
            const Option& n = opts[i + 1];
            if (n.name.find(stem) == std::string::npos || n.offset != o.offset ||
                (n.baseIndex != o.baseIndex && n.bitCount != o.bitCount))
                break;
            ++i;
        }
    }
}

// A path whose file is there but may not be replaced.
bool Unwritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

int Convert(const char* optionFile, const char* outPath, const char* oldChip, const char* newChip, bool showReport) {
    LibraryState& st = State();
    st.converted.clear();
    st.report.clear();
    if (!Usable(optionFile) || !Usable(oldChip) || !Usable(newChip)) return -2;
    if (!ConvertPermitted(oldChip, newChip)) return -1;
    ChipModel old, nw;
    bool read = old.m.ReadOptionFile(oldChip, optionFile);
    if (!read && old.m.lastError != optmodel::kErrOpenOpt) Report(old.m);
    if (!old.Load(oldChip)) {
        Report(old.m);
        return -2;
    }
    if (!nw.Load(newChip)) {
        Report(nw.m);
        return -2;
    }
    old.m.ExpandIoItems();
    nw.m.ExpandIoItems();
    if (!read) return -2;
    old.m.ApplyOptionFile();
    ApplyConditions(old.m);
    for (Option& o : old.m.options) {
        if (o.type == optmodel::kInternalItem || o.type == optmodel::kNonDisplay || old.ExcludedWhole(o)) continue;
        OptSel* s = Current(o);
        if (!s || old.ExcludedSel(o, *s)) continue;
        CarryOverOption(o, *s, nw);
    }
    FixUpConvertedOptions(nw.m);
    BuildReport(nw, oldChip, newChip);
    nw.m.iceDivider = old.m.iceDivider;
    nw.m.baseClock = old.m.baseClock;
    nw.m.clockSource = old.m.clockSource;
    for (Option& o : nw.m.options)
        if (OptSel* s = Current(o)) nw.m.SetOptionBits(o.offset, o.mask, s->value);
    // A file the user made read-only keeps what it holds: a write that fails, which the caller
    // does not hear of. A negative answer would have the IDE delete the file instead.
    if (outPath && Unwritable(outPath))
        nw.m.lastError = optmodel::kErrWriteOpt;
    else if (outPath)
        nw.m.WriteOptionFile(outPath);
    bool complete = st.report.size() <= 2;
    if (showReport && !complete) ShowReport(st.report);
    return complete ? 1 : 0;
}

} // namespace

BL_EXPORT int Fuseport(const char* optionFile, const char* oldChip, const char* newChip) {
    return Convert(optionFile, optionFile, oldChip, newChip, true);
}

BL_EXPORT int FuseportSaveAs(const char* optionFile, const char* outPath, const char* oldChip, const char* newChip) {
    return Convert(optionFile, outPath, oldChip, newChip, false);
}

BL_EXPORT int CompareMCUOptionSelection(const char* chipA, const char* chipB) {
    State().converted.clear();
    State().report.clear();
    if (!Usable(chipA) || !Usable(chipB)) return -2;
    if (!ConvertPermitted(chipA, chipB)) return -1;
    ChipModel a, b;
    for (ChipModel* c : {&a, &b})
        if (!c->Load(c == &a ? chipA : chipB)) {
            Report(c->m);
            return -2;
        }
    a.m.ExpandIoItems();
    b.m.ExpandIoItems();
    for (const Option& o : a.m.options) {
        if (o.type == optmodel::kInternalItem || a.ExcludedWhole(o)) continue;
        const Option* other = b.m.FindOption(o.name);
        if (!other) return 0;
        if (b.ExcludedWhole(*other)) continue;
        for (const OptSel& s : o.selections) {
            if (a.ExcludedSel(o, s)) continue;
            bool found = false;
            for (const OptSel& t : other->selections)
                if (!b.ExcludedSel(*other, t) && plat::IEquals(s.description, t.description)) found = true;
            if (!found) return 0;
        }
    }
    return 1;
}

BL_EXPORT int CheckIfIO2Item(const char* chip, int address) {
    if (!Usable(chip)) return -1;
    ChipModel c;
    if (!c.Load(chip)) return -1;
    for (const Option& o : c.m.options)
        if (o.type == optmodel::kIo2Item && static_cast<uint16_t>(o.offset) == static_cast<uint16_t>(address)) return 1;
    return 0;
}
