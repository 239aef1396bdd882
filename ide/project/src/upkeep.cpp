// Keeping a project in step with things outside it: the unbonded-pin settings and initialisation
// file, and file lists handed over by other programs.
#include <cstring>
#include <filesystem>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "projectstrings.h"

namespace project {

int CQXIdeProject::UpdateUnbondedInit() {
    ProjectHost& h = Host();
    bool found = true;
    int scan = h.ScanUnbondedInitFiles(1, m_sProjectDirectory, &found);
    bool edited = false;
    if (scan == 0 && found) {
        m_nCodeType = 1;
        edited = true;
    } else if (scan == 0) {
        found = true;
        scan = h.ScanUnbondedInitFiles(3, m_sProjectDirectory, &found);
        if (scan == 0 && found) {
            m_nCodeType = 2;
            edited = true;
        }
    }
    if (edited) {
        if (IdeMessageBox(kProjectStrings.Load(IDS_UNBONDED_MODIFIED), plat::MB_YESNO | plat::MB_ICONQUESTION) ==
            plat::IDYES) {
            const char* name = m_nCodeType == 1 ? "unbonded_init.h" : "unbonded_init.inc";
            std::string target = h.AskBackupPath(name, m_nCodeType == 1 ? "h" : "inc");
            if (!target.empty()) {
                const std::string source = m_sProjectDirectory + "/" + name;
                auto bytes = plat::ReadFileBytes(source);
                // The file is generated again below: without its backup the user's edits would be
                // lost, and a backup onto the file itself would be lost with them.
                std::error_code ec;
                if (!bytes || std::filesystem::equivalent(source, target, ec) || !plat::WriteFileAtomic(target, *bytes)) {
                    IdeMessageBox(kProjectStrings.Format(IDS_UNABLE_TO_SAVE, {target}), plat::MB_OK | plat::MB_ICONSTOP);
                    return 1;
                }
            }
        }
    }
    int32_t version = 0;
    if (m_wVersion < kProjectVersion) {
        UnbondedWizardResult r;
        if (h.LoadUnbondedPinInfo(m_sTargetChip, &version) &&
            h.RunUnbondedPinWizard(m_sTargetChip, m_sProjectDirectory, m_nCrossToolVendor, &r)) {
            m_strMCUPackage = r.package;
            m_nCodeType = r.codeType;
            m_nVersion = version;
            m_bHaveUnpinned = h.HasUnbondedPins(r.package) ? 1 : 0;
            m_wVersion = kProjectVersion;
            m_bModified = 1;
        }
        return 1;
    }
    if (!h.LoadUnbondedPinInfo(m_sTargetChip, &version) || !edited || m_sTargetChip.empty() || m_strMCUPackage.empty())
        return 1;
    chipinfo::CChipInfo chip;
    if (chip.LoadCfg(m_sTargetChip) != 0) return 1;
    // The generator takes the third value of the chip's ROM entry.
    h.GenerateUnbondedInitFiles(m_nCodeType == 1 ? 1 : 3, m_sProjectDirectory, m_strMCUPackage, chip.m_wRomWidth,
                                m_nCrossToolVendor, m_sTargetChip);
    return 1;
}

void CQXIdeProject::AddFileList(const char* names, bool firstOnly) {
    m_bModified = 1;
    for (const char* p = names; p && *p; p += std::strlen(p) + 1) {
        // A name beyond the platform's path limit is skipped rather than cut into another path.
        if (std::strlen(p) > 259) continue;
        std::string name(p);
        if (plat::IEquals(plat::ExtensionOf(name), ".lib")) m_listOfLib.push_back({plat::StemOf(name), -1, -1});
        else AddSourceFile(name);
        if (firstOnly) break;
    }
}

} // namespace project
