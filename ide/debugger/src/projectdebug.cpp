/*
 * Holds the debugger's share of a project: breakpoints, trace settings, watches and simulator
 * options. The project layer creates it through a maker function placed in a slot and sees it as
 * ProjectRecords; RecordsOf casts it back for the debugger. Read and Write handle one archive part
 * per call, and ExchangeXml does the same for the parts kept as XML. The free functions below edit
 * the breakpoint list of a project, keeping the number of enabled breaks within what the connected
 * target takes.
 */
#include "debugger/projectdebug.h"

#include <vector>

#include "debugger/runcontrol.h"
#include "debugger/simoption.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace debugger {

using StringList = std::vector<std::string>;

void CProjectDebugRecords::Reset() {
    Clear();
    m_Breakpoint.m_nOCDSBreak = 105;
}

void CProjectDebugRecords::Clear() {
    m_Breakpoint.DeleteAll();
    m_Traces.Reset();
    m_WatchVarList.RemoveAll();
    m_SimOption = CSimOption();
}

void CProjectDebugRecords::CopyFrom(const ProjectRecords& other) {
    // The cast is unchecked: other must be a CProjectDebugRecords, the type MakeRecords builds.
    const auto& o = static_cast<const CProjectDebugRecords&>(other);
    m_Breakpoint.CopyFrom(o.m_Breakpoint);
    m_Traces.CopyFrom(o.m_Traces);
    m_WatchVarList.CopyFrom(o.m_WatchVarList);
    m_SimOption = o.m_SimOption;
}

// The count goes first; reading the OldWatches part relies on that order.
static void WriteStringList(plat::ArchiveWriter& ar, const StringList& list) {
    ar.Count(static_cast<uint32_t>(list.size()));
    for (const std::string& s : list) ar.String(s);
}

void CProjectDebugRecords::Write(Part part, plat::ArchiveWriter& ar) const {
    switch (part) {
    case Part::Breaks: m_Breakpoint.Store(ar); break;
    case Part::Traces: m_Traces.Store(ar); break;
    case Part::Watches: m_WatchVarList.Store(ar); break;
    case Part::OldWatches: {
        StringList watch;
        // The four lists are merged into one and each entry gets a leading dot. Watch1 with a and
        // Watch2 with b are written as .a and .b, and reading puts both into Watch1. A list that
        // does not exist is skipped.
        for (int i = 1; i <= 4; ++i)
            if (const StringList* l = m_WatchVarList.Find("Watch" + std::to_string(i)))
                for (const std::string& w : *l) watch.push_back("." + w);
        WriteStringList(ar, watch);
        break;
    }
    case Part::SimOptions: CSimOption().Store(ar); break;
    }
}

void CProjectDebugRecords::Read(Part part, store::ArchiveIn& ar) {
    switch (part) {
    case Part::Breaks: m_Breakpoint.Load(ar); break;
    case Part::Traces: m_Traces.Load(ar); break;
    case Part::Watches: m_WatchVarList.Load(ar); break;
    case Part::OldWatches: {
        StringList watch;
        uint32_t n = ar.Count();
        for (uint32_t i = 0; i < n; ++i) {
            std::string w = ar.String();
            // Removes one dot, the one Write put in front; an entry without it is kept as it is.
            if (!w.empty() && w[0] == '.') w.erase(0, 1);
            watch.push_back(std::move(w));
        }
        // An empty old list leaves Watch1 alone, so watches already loaded from the Watches part
        // survive.
        if (!watch.empty()) m_WatchVarList.MapGetOrCreateList("Watch1") = std::move(watch);
        break;
    }
    case Part::SimOptions: m_SimOption.Load(ar); break;
    }
}

void CProjectDebugRecords::LoadTimerPorts(const std::string& chip) { CSimOption::LoadTimerPorts(chip, m_SimOption); }

bool CProjectDebugRecords::ExchangeXml(Part part, pugi::xml_node project, int direction,
                                       const std::string& workspaceFile) {
    switch (part) {
    case Part::Breaks: return m_Breakpoint.ExchangeXml(project, direction, workspaceFile);
    case Part::Traces: return m_Traces.ExchangeXml(project, direction);
    case Part::Watches: return m_WatchVarList.ExchangeXml(project, direction);
    // These two parts have no XML form, so the result is false.
    case Part::OldWatches:
    case Part::SimOptions: break;
    }
    return false;
}

static std::unique_ptr<ProjectRecords> MakeRecords() { return std::make_unique<CProjectDebugRecords>(); }

// Has to run before a project makes its records, since RecordsOf casts to this type without a
// check. Calling it again stores the same function.
void InstallProjectRecords() { ProjectRecordsMakerSlot() = &MakeRecords; }

CProjectDebugRecords& RecordsOf(project::CQXIdeProject& project) {
    return static_cast<CProjectDebugRecords&>(project.DebugRecords());
}

const CProjectDebugRecords& RecordsOf(const project::CQXIdeProject& project) {
    return static_cast<const CProjectDebugRecords&>(project.DebugRecords());
}

// Tells whether one more break may be enabled. Disabled breaks do not count: on kind 5, six
// enabled ones give 1 and seven give 0.
int CanAddSymbolicBreak(const project::CQXIdeProject& project) {
    size_t enabled = 0;
    for (const auto& b : RecordsOf(project).m_Breakpoint.m_list) enabled += b->m_bEnable != 0;
    if (project.Host().UsbIceConnected()) return enabled < 65536;
    return enabled < (project.Host().DebugTargetKind() == 5 ? 7u : 3u);
}

// The same limit the run control puts on the list before it sets the breaks on a target.
int LimitEnabledSymbolicBreaksTo(project::CQXIdeProject& project, int n) {
    LimitEnabledBreaks(RecordsOf(project).m_Breakpoint, n);
    return 1;
}

// Returns 0 when the break is now enabled, 1 when it was removed, 2 when it was already enabled,
// and 3 when it stays in the list disabled because the limit is reached. With enable false a break
// that is found is removed, but one that is not found is added. The line passed in counts from 0
// and is stored counting from 1.
int ToggleLineBreak(project::CQXIdeProject& project, const std::string& file, int32_t line, bool enable,
                    int32_t originLine) {
    project.m_bModified = 1;
    CBreakpoint& breaks = RecordsOf(project).m_Breakpoint;
    CSymbolicBreak b;
    // The location of ".%d" (line + 1) in the file, or ".%d-%d" with the origin: a source line of
    // that file.
    b.m_location.m_sContextFile = file;
    b.m_location.Set(1, file, "", line + 1, originLine >= 0 ? originLine + 1 : -1);
    b.m_content.m_xValue.clear();
    b.m_external.m_type = 1;
    b.m_external.m_xValue = "xxxx";
    // Decided before the append, so the new break is not counted against itself.
    b.m_bEnable = CanAddSymbolicBreak(project) ? 1 : 0;
    auto it = breaks.FindBreak(b);
    if (it != breaks.m_list.end()) {
        if (!enable) {
            breaks.m_list.erase(it);
            return 1;
        }
        if ((*it)->m_bEnable) return 2;
        if (CanAddSymbolicBreak(project)) {
            (*it)->m_bEnable = 1;
            return 0;
        }
        return 3;
    }
    breaks.Append(b);
    return b.m_bEnable ? 0 : 3;
}

// The line breaks of a file, in list order.
static std::vector<CSymbolicBreak*> LineBreaksOf(CBreakpoint& bp, const std::string& file) {
    // The pointers belong to the list and hold only until an entry is erased; the remap functions
    // change entries but remove none.
    std::vector<CSymbolicBreak*> out;
    for (auto& b : bp.m_list)
        if (b->m_location.m_type == 1 && plat::IEquals(b->m_location.m_sString1, file)) out.push_back(b.get());
    return out;
}

void RemapLineBreaks(project::CQXIdeProject& project, const std::string& file, std::list<int32_t> lines) {
    for (CSymbolicBreak* b : LineBreaksOf(RecordsOf(project).m_Breakpoint, file)) {
        if (!b->m_bEnable) continue;
        if (lines.empty()) {
            b->m_bEnable = 0;
            continue;
        }
        b->m_location.m_sString1 = file;
        // An unchanged line skips Set, which would otherwise overwrite the second value with -1.
        if (b->m_location.m_wValue != lines.front()) b->m_location.Set(1, b->m_location.m_sString1, "", lines.front(), -1);
        lines.pop_front();
    }
}

void RemapRangeBreaks(project::CQXIdeProject& project, const std::string& file,
                      std::list<std::pair<int32_t, int32_t>> ranges) {
    for (CSymbolicBreak* b : LineBreaksOf(RecordsOf(project).m_Breakpoint, file)) {
        if (!b->m_bEnable) continue;
        if (ranges.empty()) {
            b->m_bEnable = 0;
            continue;
        }
        b->m_location.m_sString1 = file;
        // The same pairing as for lines, but both ends of the range are replaced.
        b->m_location.m_wValue = ranges.front().first;
        b->m_location.m_wValue2 = ranges.front().second;
        ranges.pop_front();
    }
}

} // namespace debugger
