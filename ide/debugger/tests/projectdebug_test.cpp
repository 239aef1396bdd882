// The debugger's records inside a project: the break list's edits and the enabled-break limit of
// the connected target.
#include <gtest/gtest.h>

#include "debugger/projectdebug.h"
#include "project/project.h"
#include "project/projecthost.h"

using namespace debugger;

namespace {

// Stands in for the connected target: both answers are plain fields, so a test can switch targets
// without hardware.
class TargetHost : public project::ProjectHost {
public:
    int32_t targetKind = 0;
    bool usbIce = false;
    int32_t DebugTargetKind() override { return targetKind; }
    bool UsbIceConnected() override { return usbIce; }
};

} // namespace

TEST(ProjectBreaks, EnabledBreakLimitFollowsTheTarget) {
    TargetHost host;
    struct Case {
        int32_t kind;
        bool usbIce;
        size_t fits;  // enabled breaks the target takes
    };
    for (const Case& c : {Case{0, false, 3}, Case{5, false, 7}, Case{5, true, 65536}}) {
        SCOPED_TRACE(c.kind);
        host.targetKind = c.kind;
        host.usbIce = c.usbIce;
        // A new project for each case starts with an empty break list, so breaks of the previous
        // target do not count against this limit.
        project::CQXIdeProject p(host);
        CBreakpoint& breaks = RecordsOf(p).m_Breakpoint;
        CSymbolicBreak off;
        off.m_bEnable = 0;
        breaks.Append(off);
        // Stops one short of the limit and relies on a default break being enabled: with fits = 3
        // it appends two, which with the disabled one make three entries, yet one more must still
        // be allowed.
        for (size_t i = 0; i + 1 < c.fits; ++i) breaks.Append({});
        EXPECT_EQ(CanAddSymbolicBreak(p), 1) << "disabled breaks do not count";
        breaks.Append({});
        EXPECT_EQ(CanAddSymbolicBreak(p), 0);
    }
}

TEST(ProjectBreaks, LineBreaksFollowTheTargetLimit) {
    project::CQXIdeProject p;
    EXPECT_EQ(ToggleLineBreak(p, "/p/a.c", 0, true), 0);
    EXPECT_EQ(p.m_bModified, 1);
    EXPECT_EQ(ToggleLineBreak(p, "/p/a.c", 1, true), 0);
    EXPECT_EQ(ToggleLineBreak(p, "/p/a.c", 2, true), 0);
    EXPECT_EQ(ToggleLineBreak(p, "/p/a.c", 0, true), 2) << "already there and enabled";
    EXPECT_EQ(ToggleLineBreak(p, "/p/a.c", 3, true), 3) << "a fourth on a classic target is added disabled";
    EXPECT_EQ(ToggleLineBreak(p, "/P/A.C", 3, false), 1) << "removed; files compared without case";
    CBreakpoint& breaks = RecordsOf(p).m_Breakpoint;
    EXPECT_EQ(breaks.m_list.size(), 3u);

    // The new lines go to the file's breaks in list order. Lines are passed from 0 but stored from
    // 1, so the third break, set at 2, keeps its 3 and is only disabled because two lines were
    // given for three breaks.
    RemapLineBreaks(p, "/p/a.c", {10, 20});
    std::vector<int32_t> lines;
    std::vector<int32_t> enabled;
    for (const auto& b : breaks.m_list) lines.push_back(b->m_location.m_wValue), enabled.push_back(b->m_bEnable);
    EXPECT_EQ(lines, (std::vector<int32_t>{10, 20, 3}));
    EXPECT_EQ(enabled, (std::vector<int32_t>{1, 1, 0}));

    RemapRangeBreaks(p, "/p/a.c", {{5, 6}});
    EXPECT_EQ(breaks.m_list.front()->m_location.m_wValue, 5);
    EXPECT_EQ(breaks.m_list.front()->m_location.m_wValue2, 6);
    EXPECT_EQ((*std::next(breaks.m_list.begin()))->m_bEnable, 0) << "no range left for it";

    for (auto& b : breaks.m_list) b->m_bEnable = 1;
    ToggleLineBreak(p, "/p/b.c", 0, true);
    // A fourth break beside three enabled ones comes in disabled, as above; enabling it by hand
    // gives the limiter four to cut to the first two in list order.
    breaks.m_list.back()->m_bEnable = 1;
    LimitEnabledSymbolicBreaksTo(p, 2);
    enabled.clear();
    for (const auto& b : breaks.m_list) enabled.push_back(b->m_bEnable);
    EXPECT_EQ(enabled, (std::vector<int32_t>{1, 1, 0, 0}));
}
