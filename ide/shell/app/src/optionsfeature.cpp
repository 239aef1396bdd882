// The configuration options and project settings in the frame: their Project and Options menu
// commands.
#include "shellapp/commands.h"
#include "shellapp/companions.h"
#include "shellapp/dataeditors.h"
#include "shellapp/features.h"
#include "shellapp/icp.h"
#include "shellapp/locationmanager.h"
#include "shellapp/mainframe.h"
#include "shellapp/smartprogramming.h"
#include "shellapp/voicetools.h"

namespace shellapp {

void RegisterOptionsFeature(idecore::CommandRegistry& r, CMainFrame* f) {
    using namespace cmd;
    using idecore::Enabled;
    using idecore::FrameState;
    r.Add({.id = kConfigurationOptions, .menu = "&Project", .weight = 200, .text = "Configuration O&ptions...",
           .handler = [f] { f->OnConfigurationOptions(); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(!s.projectIsPlaceholder)); }});
    r.Add({.id = kImportConfigurationOptions, .menu = "&Project", .weight = 210, .text = "&Import Configuration Options...",
           .handler = [f] { f->OnImportConfigurationOptions(); }, .rule = [](const FrameState& s) {
               return std::optional(Enabled(!s.projectIsPlaceholder && !s.projectPartialLock));
           }});
    r.Add({.id = kOptionTableViewer, .menu = "&Project", .weight = 220, .text = "Option &Table Viewer",
           .handler = [f] { f->OnOptionTableViewer(); }, .rule = [](const FrameState& s) {
               const bool runningOrStepping = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bAutoStep);
               return std::optional(Enabled(!s.projectIsPlaceholder && !runningOrStepping));
           }});
    r.Add({.id = kProjectSettings, .menu = "&Options", .weight = 100, .text = "&Project Settings...",
           .handler = [f] { f->EditProjectSettings(0); }});
    r.Add({.id = kProgramLocationManager, .menu = "&Tools", .weight = 105, .text = "Program Location Manager",
           .handler = [f] { RunProgramLocationManager(f); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(!s.projectIsPlaceholder)); }});
    RegisterDataEditors(r, f);
    RegisterCompanionPrograms(r, f);
    RegisterIcpCommand(r, f);
    RegisterChipCommands(r, f);
    RegisterVoiceTools(r, f);
}

} // namespace shellapp
