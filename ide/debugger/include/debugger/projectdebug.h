// The debugger's records of a project (its breakpoints, trace settings and watch lists), which
// the project stores through debugger::ProjectRecords, and the edits of its break list.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "debugger/breakmodel.h"
#include "debugger/projectrecords.h"
#include "debugger/simoption.h"
#include "debugger/watchlist.h"

namespace project {
class CQXIdeProject;
}

namespace debugger {

class CProjectDebugRecords final : public ProjectRecords {
public:
    CBreakpoint m_Breakpoint;
    CTraces m_Traces;
    CWatchVarList m_WatchVarList;
    // Only an older binary project holds them.
    CSimOption m_SimOption;

    void Reset() override;
    void Clear() override;
    void CopyFrom(const ProjectRecords& other) override;
    void Write(Part part, plat::ArchiveWriter& ar) const override;
    void Read(Part part, store::ArchiveIn& ar) override;
    void LoadTimerPorts(const std::string& chip) override;
    bool ExchangeXml(Part part, pugi::xml_node project, int direction, const std::string& workspaceFile) override;
};

// Makes every project created from now on hold CProjectDebugRecords.
void InstallProjectRecords();

// The debugger's records of a project.
CProjectDebugRecords& RecordsOf(project::CQXIdeProject& project);
const CProjectDebugRecords& RecordsOf(const project::CQXIdeProject& project);

// Whether one more enabled breakpoint fits the connected debug target.
int CanAddSymbolicBreak(const project::CQXIdeProject& project);
int LimitEnabledSymbolicBreaksTo(project::CQXIdeProject& project, int n);
inline int LimitEnabledSymbolicBreaks(project::CQXIdeProject& project) { return LimitEnabledSymbolicBreaksTo(project, 3); }

// Sets (`enable`) or removes the break on a line (0-based) of a source file: 0 set and enabled,
// 1 removed, 2 already there and enabled, 3 there or added but disabled, as the target holds no
// more enabled breaks. With an origin line (0-based, -1 none) the break covers the lines from one
// to the other (".%d-%d").
int ToggleLineBreak(project::CQXIdeProject& project, const std::string& file, int32_t line, bool enable,
                    int32_t originLine = -1);
// Moves the enabled line breaks of a file, in list order, to the given lines (ranges); those left
// over are disabled.
void RemapLineBreaks(project::CQXIdeProject& project, const std::string& file, std::list<int32_t> lines);
void RemapRangeBreaks(project::CQXIdeProject& project, const std::string& file,
                      std::list<std::pair<int32_t, int32_t>> ranges);

} // namespace debugger
