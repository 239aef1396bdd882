// The Tools menu's programs and hardware commands.
#include "hardware/hardwarefeature.h"
#include "icpfeature/icp.h"
#include "toolsfeature/companions.h"
#include "shellapp/commands.h"
#include "shellapp/features.h"
#include "projectfeature/locationmanager.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"

namespace shellapp {

// f may be null: the registrations below then receive null pointers, while the handler
// dereferences f only when the command runs, so the command table can be built without a frame.
void RegisterToolsFeature(idecore::CommandRegistry& r, CMainFrame* f) {
    using namespace cmd;
    using idecore::Enabled;
    using idecore::FrameState;
    // The rule disables the command as long as the placeholder stands in for a project.
    r.Add({.id = kProgramLocationManager, .menu = "&Tools", .weight = 105, .text = "Program Location Manager",
           .handler = [f] { RunProgramLocationManager(f->Services()); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(!s.projectIsPlaceholder)); }});
    RegisterToolsPrograms(r, f ? &f->Services() : nullptr);
    RegisterIcpFeature(r, f ? &f->Features().Icp() : nullptr);
    RegisterHardwareFeature(r, f ? &f->Services() : nullptr);
}

} // namespace shellapp
