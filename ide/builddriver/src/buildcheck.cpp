/*
 * Decides before a build whether the project may go to the tools and with which message it is
 * refused. SummarizeSources reduces the source list to two flags by extension, and the checks
 * combine them with the chip's data, the chosen vendor and the ICE type. Nothing here changes the
 * project.
 */
#include "builddriver/buildcheck.h"

#include "builddriver/vendor.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"

namespace build {

SourceSummary SummarizeSources(const project::CQXIdeProject& project) {
    SourceSummary out;
    for (const project::PRJSOURCEFILE& s : project.m_listOfSources) {
        std::string name = s.path.substr(s.path.rfind('/') + 1);
        size_t dot = name.rfind('.');
        std::string ext = dot == std::string::npos ? std::string() : plat::ToUpperAscii(name.substr(dot));
        if (ext == ".ASM" || ext == ".C" || ext == ".AS" || ext == ".OBJ") out.buildable = true;
        // Only the first letter after the dot is compared, so ".CD" sets hasC as ".C" does,
        // without making the project buildable.
        if (ext.size() > 1 && ext[1] == 'C') out.hasC = true;
    }
    return out;
}

bool VendorSupportsLongInstructions(int32_t vendor) {
    for (const CVendor& v : VendorTable())
        if (v.m_nToolID == vendor) return v.m_nSupportLongInstr != 0;
    // A vendor absent from the table counts as supporting them, so an unfilled table refuses
    // nothing.
    return true;
}

BuildRefusal CheckV3Compiler(const project::CQXIdeProject& project, const chipinfo::CChipInfo& chip) {
    if (project.m_nCrossToolVendor == 3 && chip.m_byMpWidth == 7)
        return {plat::FormatMessageText("%1!s! not supported V3 compiler", {chip.m_sMcuName})};
    return {};
}

// The first refusal wins: long instructions, then C on a 12- or 13-bit ROM. The V3 check comes
// last and applies to pure assembly projects too.
BuildRefusal CheckToolChain(const project::CQXIdeProject& project, const chipinfo::CChipInfo& chip, bool cDisabled) {
    const bool hasC = SummarizeSources(project).hasC;
    if (hasC && chip.m_bLongInstr && !VendorSupportsLongInstructions(project.m_nCrossToolVendor)) {
        std::string vendor;
        GetVendorName(project.m_nCrossToolVendor, &vendor);
        return {plat::StrPrintf("Selected %s does not support %s", vendor.c_str(), chip.m_sMcuName.c_str())};
    }
    if (hasC && (cDisabled || chip.m_wRomWidth == 12 || chip.m_wRomWidth == 13))
        return {"C code in the project is detected,this IC can not use Varnel C, please write all the code in assembly"};
    return CheckV3Compiler(project, chip);
}

BuildRefusal CheckBuildInputs(const project::CQXIdeProject& project, int32_t iceBoardType) {
    if (!SummarizeSources(project).buildable) return {"No source files.", true};
    if (iceBoardType < 0) return {"Incorrect ICE version. Update with new ICE.", true};
    return {};
}

} // namespace build
