// The features' objects of one main window: made over the frame's services, wired to one another
// and registered into the frame's command registry. The frame holds one feature set and builds its
// window from what the features registered.
#pragma once

#include <memory>

#include "core/commandregistry.h"
#include "core/services.h"
#include "projectfeature/projectstate.h"
#include "shellapp/receiver.h"

namespace build {
class BuildHost;
}

namespace project {
class WindowHost;
}

namespace shellapp {

class BuildCommands;
class CDocumentWnd;
class CMainFrame;
class CodeConfigCommands;
class CProjectPane;
class DebugCommands;
class FindInFiles;
struct FrameParts;
class IcpCommands;
class IcpHost;
class IdeSession;
class OptionCommands;
class ProjectCommands;
class SourceWindows;

class FeatureSet {
public:
    // Makes the features' objects in the order they depend on one another and completes the
    // services with theirs; the frame's own services are filled in already. The frame is handed on
    // to its hosts (the builders', the in-circuit programming's, the debug session's and its own
    // commands'); the features read its state and reach it through the project parts it gives.
    FeatureSet(CMainFrame* frame, const idecore::FrameState& state, ProjectSetup::WindowParts projectParts,
               idecore::FrameServices& services, IdeSession& session);
    // The class view's workers are waited for before the projects go, and the builder is deleted.
    ~FeatureSet();
    FeatureSet(const FeatureSet&) = delete;
    FeatureSet& operator=(const FeatureSet&) = delete;

    // Every feature's commands, menus, bars and panes, the frame's own (over its parts) first.
    void Register(idecore::CommandRegistry& registry, const FrameParts& frame);

    // The debugger's debug target, memory images and boards.
    DebugCommands& Debugger() const { return *debugger_; }
    // The workspace, the chip record and the build marks.
    ProjectSetup& Projects() const { return *setup_; }
    // The source windows of the MDI area.
    SourceWindows& Sources() const { return *sources_; }
    FindInFiles& Find() const { return *find_; }
    OptionCommands& Options() const { return *options_; }
    // The builders' host over the window, the Build menu's commands and the Output pane.
    build::BuildHost& BuildHost() const { return *buildHost_; }
    BuildCommands& Build() const { return *build_; }
    // The code configuration tool of the project (Tools > Pinforge) and the Project menu's commands.
    CodeConfigCommands& CodeConfig() const { return *codeConfig_; }
    ProjectCommands& Project() const { return *project_; }
    // Tools > ICP (for development) and the in-circuit programming of a build.
    IcpCommands& Icp() const { return *icp_; }
    // What the window channel's messages ask of the IDE.
    ReceiverHost& Receiver() const { return *receiver_; }

    // The Work Space pane's project tree, made by the project feature; the class view's include
    // files are shown in it.
    void AttachProjectPane(CProjectPane* pane);

private:
    friend void RegisterFeatures(idecore::CommandRegistry& registry, FeatureSet* features);

    CMainFrame* frame_;
    const FrameParts* frameParts_ = nullptr;
    const idecore::FrameState& state_;
    idecore::FrameServices& services_;
    IdeSession& session_;
    // First: the build's Output pane writers outlive every feature that writes to them.
    std::unique_ptr<build::BuildHost> buildHost_;
    std::unique_ptr<BuildCommands> build_;
    std::unique_ptr<ReceiverHost> receiver_;
    std::unique_ptr<DebugCommands> debugger_;
    std::unique_ptr<FindInFiles> find_;
    std::unique_ptr<OptionCommands> options_;
    std::unique_ptr<IcpHost> icpHost_;
    std::unique_ptr<IcpCommands> icp_;
    std::unique_ptr<CodeConfigCommands> codeConfig_;
    std::unique_ptr<ProjectCommands> project_;
    std::unique_ptr<ProjectSetup> setup_;
    std::unique_ptr<SourceWindows> sources_;
};

} // namespace shellapp
