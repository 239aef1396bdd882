// Tools > ICP (for development) and the programming services the build asks for.
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QToolBar>

#include "icpfeature/icp.h"
#include "shellapp/oem.h"

namespace shellapp {

CIcpProgramming* IcpCommands::Made() { return made_ ? &icp_ : nullptr; }

CIcpProgramming* IcpCommands::Refreshed() {
    CIcpProgramming* icp = Made();
    if (!icp) return nullptr;
    // The adapter model flags are the connection's, worked out when the adapter was taken.
    icp->UpdateIcpSupport();
    return icp;
}

void IcpCommands::OnIcpDevelopment() {
    if (CIcpProgramming* icp = Refreshed()) {
        services_->tools->SetMonitorBusy(true);
        icp->OnIcpProgramming();
        services_->tools->SetMonitorBusy(false);
    }
}

void IcpCommands::ApplyButtonBrand() {
    if (OwnBrand() || Brand().m_bNeedIcpButton) return;
    QToolBar* bar = services_->window->ToolBar(166);
    QAction* icp = services_->window->Action(kIcpDevelopment);
    if (bar && icp) bar->removeAction(icp);
}

int IcpCommands::DownloadMtpSilently() {
    CIcpProgramming* icp = Refreshed();
    return icp ? icp->DownloadMtpSilently() : 0;
}

bool IcpCommands::IcpSupport() {
    CIcpProgramming* icp = Refreshed();
    return icp && icp->IcpSupport();
}

int IcpCommands::RunIcpProgramming(int mode) {
    CIcpProgramming* icp = Made();
    if (!icp) return 0;
    services_->tools->SetMonitorBusy(true);
    const int result = icp->RunIcpProgramming(mode != 0);
    services_->tools->SetMonitorBusy(false);
    return result;
}

void RegisterIcpFeature(idecore::CommandRegistry& r, IcpCommands* c) {
    r.Add({.id = kIcpDevelopment, .menu = "&Tools", .weight = 107, .text = "ICP (for development)",
           .handler = [c] { c->OnIcpDevelopment(); },
           .rule = [c](const idecore::FrameState& s) -> std::optional<idecore::CommandUi> {
               if (!c) return std::nullopt;
               const bool busy = idecore::ToolsRunning(s) || idecore::IsTargetBusy(s) || s.projectIsPlaceholder ||
                                 (s.monitor.m_bConnected && s.m_bInDebugMode);
               CIcpProgramming* icp = c->Made();
               return std::optional(idecore::Enabled(!busy && icp && !icp->Busy() && icp->CommandAllowed()));
           },
           .toolBar = 166, .toolWeight = 140});
    if (!c) return;
    r.AddTextsChanged([c] { c->ApplyButtonBrand(); });
    // An opened project's chip decides what the in-circuit programming offers.
    if (idecore::ProjectSetupService* setup = c->Services().projectSetup)
        setup->OnProjectOpened([c] {
            if (CIcpProgramming* icp = c->Made()) icp->UpdateIcpSupport();
        });
    r.AddSetup([c] {
        c->MarkMade();
        c->ApplyButtonBrand();
        // What the flag depends on is looked at again whenever the user opens the Tools menu, and the
        // menu then shows the command by it (the frame's own update ran before this one).
        const idecore::FrameServices& s = c->Services();
        if (QMenu* tools = s.window->Menu("&Tools"))
            QObject::connect(tools, &QMenu::aboutToShow, s.window->Window(), [c, &s] {
                c->Refreshed();
                s.frame->UpdateCommandUi();
            });
    });
}

} // namespace shellapp
