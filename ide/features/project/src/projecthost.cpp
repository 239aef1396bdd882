#include "projectfeature/projecthost.h"

#include <memory>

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

// The project file carries the whole bookmark list, and the unbonded-pin services are the build
// driver's; the rest goes through the services of the window whose workspace it serves.
class ShellProjectHost : public project::ProjectHost {
public:
    explicit ShellProjectHost(const idecore::FrameServices& services) : services_(services) {}

    project::WindowHost* Windows() override {
        return services_.projects ? services_.projects->DocumentWindows() : nullptr;
    }
    bool ExchangeBookmarks(pugi::xml_node projectElement, int direction) override {
        // Without a window there is no list to exchange.
        if (!services_.documents) return true;
        std::string error;
        bool ok = services_.documents->BookmarkList().ExchangeXml(projectElement, direction, &error);
        if (!ok && !error.empty()) project::IdeMessageBox("Error:" + error, plat::MB_ICONINFORMATION);
        if (direction == 1) services_.documents->RefreshBookmarkMarks();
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
        if (!CommandLineRun()) RunProgramLocationManager(services_);
    }
    bool RunUnbondedPinWizard(const std::string& chip, const std::string& folder, int32_t vendor,
                              project::UnbondedWizardResult* result) override {
        // A build from the command line asks nothing.
        if (CommandLineRun()) return false;
        UnbondedPinWizard wizard(chip, folder, services_.window ? services_.window->Window() : nullptr);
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

private:
    // A build from the command line: nobody is at the window to answer.
    bool CommandLineRun() const {
        return services_.session && services_.session->CommandLine().IsCommandLineMode();
    }

    const idecore::FrameServices& services_;
};

} // namespace

void RegisterProjectHost(idecore::CommandRegistry& r, const idecore::FrameServices* services) {
    // Handed to the workspace when the frame's window is set up, which keeps it; a registration
    // for the rules alone sets nothing up.
    r.AddSetup([services] {
        if (services && services->projects)
            services->projects->Workspace().SetHost(std::make_unique<ShellProjectHost>(*services));
    });
}

} // namespace shellapp
