#include "projectfeature/projecthost.h"

#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "editor/bookmarks.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/workspace.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"
#include "projectfeature/locationmanager.h"
#include "projectfeature/unbondedwizard.h"
#include "unbonded/unbondedpins.h"

namespace shellapp {

namespace {

const idecore::FrameServices* g_services = nullptr;

// A build from the command line: nobody is at the window to answer.
bool CommandLineRun() {
    return g_services && g_services->session && g_services->session->CommandLine().IsCommandLineMode();
}

// The project file carries the whole bookmark list, and the unbonded-pin services are the build
// driver's.
class ShellProjectHost : public project::ProjectHost {
public:
    project::WindowHost* Windows() override {
        return g_services && g_services->projects ? g_services->projects->DocumentWindows() : nullptr;
    }
    bool ExchangeBookmarks(pugi::xml_node projectElement, int direction) override {
        // Without a window there is no list to exchange.
        if (!g_services || !g_services->documents) return true;
        std::string error;
        bool ok = g_services->documents->BookmarkList().ExchangeXml(projectElement, direction, &error);
        if (!ok && !error.empty()) project::IdeMessageBox("Error:" + error, plat::MB_ICONINFORMATION);
        if (direction == 1) g_services->documents->RefreshBookmarkMarks();
        return ok;
    }
    int ScanUnbondedInitFiles(int kind, const std::string& folder, bool* found) override {
        return unbonded::ScanUnbondedInitFiles(kind, *found, folder) ? 1 : 0;
    }
    bool LoadUnbondedPinInfo(const std::string& chip, int32_t* version) override {
        bool ok = unbonded::LoadUnbondedPinInfo(chip, ToolsFolder());
        if (version) *version = unbonded::GetUnbondedPinTables().version;
        return ok;
    }
    bool HasUnbondedPins(const std::string& package) override { return unbonded::HasUnbondedPins(package); }
    void GenerateUnbondedInitFiles(int kind, const std::string& folder, const std::string& package, uint16_t romWord,
                                   int32_t vendor, const std::string& chip) override {
        unbonded::GenerateUnbondedInitFiles(kind, {romWord, vendor, chip, ToolsFolder()}, package, folder);
    }
    void OpenProgramLocationManager() override {
        if (g_services && !CommandLineRun()) RunProgramLocationManager(*g_services);
    }
    bool RunUnbondedPinWizard(const std::string& chip, const std::string& folder, int32_t vendor,
                              project::UnbondedWizardResult* result) override {
        // A build from the command line asks nothing.
        if (CommandLineRun()) return false;
        UnbondedPinWizard wizard(chip, folder, g_services && g_services->window ? g_services->window->Window() : nullptr);
        wizard.SetToolChain(vendor);
        wizard.SetToolsFolder(ToolsFolder());
        chipinfo::CChipInfo info;
        if (!chip.empty()) info.LoadCfg(chip);
        if (info.m_wRomWidth) wizard.SetRomWidth(info.m_wRomWidth);
        if (wizard.exec() != QDialog::Accepted) return false;
        if (result) {
            result->package = wizard.Package();
            result->codeType = wizard.Language();
        }
        return !chip.empty() && !folder.empty();
    }
};

} // namespace

void RegisterProjectHost(idecore::CommandRegistry& r, const idecore::FrameServices* services) {
    // Bound when the frame's window is set up: a registration for the rules alone leaves it be.
    r.AddSetup([services] {
        g_services = services;
        static ShellProjectHost host;
        if (services && services->projects) services->projects->Workspace().SetHost(host);
    });
}

} // namespace shellapp
