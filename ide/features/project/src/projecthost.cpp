#include "projectfeature/projecthost.h"

#include <memory>

#include <QFileDialog>

#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "core/framestate.h"
#include "csclient/client.h"
#include "editor/bookmarks.h"
#include "machine/icerecords.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/workspace.h"
#include "shellapp/cmdline.h"
#include "shellapp/ideprofile.h"
#include "shellapp/oem.h"
#include "shellapp/session.h"
#include "projectfeature/locationmanager.h"
#include "projectfeature/unbondedwizard.h"
#include "unbonded/unbondedpins.h"

namespace shellapp {

namespace {

// The project file carries the whole bookmark list, and the unbonded-pin services are the build
// driver's; the rest goes through the services of the window whose workspace it serves: the
// brand, the editor's settings, the class view, the connection and the source intelligence.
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

    bool OwnBrand() override { return shellapp::OwnBrand(); }
    // An OEM brand's own project suffix takes the place of "pjtx".
    std::string ProjectFileExtension() override {
        return !shellapp::OwnBrand() && !Brand().m_strPrjSuffix.empty() ? Brand().m_strPrjSuffix : "pjtx";
    }
    void ApplyProjectPaths(int32_t vendor) override {
        if (services_.projectSetup) services_.projectSetup->ApplyProjectPaths(vendor);
    }
    // The other vendor's compiler is the one the IDE's settings name; the suite's own are found
    // among the tool folders.
    bool IsCompilerInstalled(int32_t vendor, uint32_t compilerId) override {
        if (vendor == 1) {
            if (!services_.session) return false;
            std::string path = plat::ini::GetString(services_.session->Stores().iniPath, "Trident", "COMPILER", {}, 260);
            std::erase(path, '"');
            return !path.empty() && plat::FileExists(plat::ToSlashes(path));
        }
        return build::IsVendorCompilerInstalled(vendor, compilerId);
    }
    // Reset, the project's settings and a full parse, then the parsed-file map emptied; a build
    // from the command line has no use for it.
    void RestartSourceIntelligence() override {
        csclient::Client& client = csclient::Client::Instance();
        if (CommandLineRun() || !client.Engine()) return;
        client.Reset();
        if (services_.documents) services_.documents->ProjectActivated();
        client.ClearFileMap();
    }
    bool ClassViewAnswers() override { return services_.documents && services_.documents->ClassViewAnswers(); }
    bool ClassViewIncludes(std::string_view path) override {
        return services_.documents && services_.documents->ClassViewIncludes(std::string(path));
    }
    // A USB ICE counts while it is connected in emulation.
    bool UsbIceConnected() override {
        if (!services_.frame) return false;
        const idecore::FrameState s = services_.frame->State();
        return s.m_nConnectKind == hw::kKindUsbIce && s.m_nExecMode == 1 && s.monitor.m_bConnected;
    }
    int32_t DebugTargetKind() override { return services_.frame ? services_.frame->State().debugTargetKind : 0; }
    int32_t EditorSaveBeforeRunning() override { return Editor() ? Editor()->saveBeforeRunning : 1; }
    int32_t EditorTabSize() override { return Editor() ? Editor()->tabSize : 4; }
    int32_t EditorFontSize() override { return Editor() ? Editor()->fontSize : 10; }
    std::string EditorFontFace() override { return Editor() ? Editor()->fontName : "Monospace"; }
    // The user chooses where the edited file is kept; asking before an overwrite is the dialog's.
    std::string AskBackupPath(const std::string& initialName, const std::string& ext) override {
        if (CommandLineRun()) return {};
        QFileDialog dialog(services_.window ? services_.window->Window() : nullptr, "Select the save path");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter("All Files (*)");
        dialog.setDefaultSuffix(QString::fromStdString(ext));
        dialog.selectFile(QString::fromStdString(initialName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front().toStdString();
    }

private:
    EditorSettings* Editor() const { return services_.session ? &services_.session->Editor() : nullptr; }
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
