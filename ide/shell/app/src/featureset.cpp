/*
 * Builds the objects behind the frame's features, links them through the slots of the shared
 * FrameServices and registers their commands, panes and hooks. The constructor's order matters: a
 * slot is filled as soon as its object exists, and later objects are built on the earlier ones.
 * Register then stores the frame's parts and passes the set to RegisterFeatures, which also works
 * with a null set, for callers that need only the commands' rules. Links to things that appear
 * later, such as the debug session or the project pane, are made by callbacks. The destructor
 * undoes what could still reach the set before its members go.
 */
#include "shellapp/featureset.h"

#include <chrono>

#include "builddriver/buildhost.h"
#include "project/windowstate.h"

#include "buildfeature/buildcommands.h"
#include "debuggerfeature/debugcommands.h"
#include "debuggerfeature/debuggerfeature.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/statusmonitor.h"
#include "debuggerfeature/valuetip.h"
#include "shellapp/framestate.h"
#include "editorfeature/classview.h"
#include "editorfeature/editorfeature.h"
#include "editorfeature/sourcewindows.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/tipwindow.h"
#include "find/findinfiles.h"
#include "hardware/dataeditors.h"
#include "hardware/hardwarefeature.h"
#include "help/helpfeature.h"
#include "icpfeature/icp.h"
#include "options/optioncommands.h"
#include "projectfeature/codeconfig.h"
#include "projectfeature/locationmanager.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projectfeature.h"
#include "projectfeature/projectpane.h"
#include "projectfeature/projectstate.h"
#include "shellapp/framecommands.h"
#include "shellapp/features.h"
#include "shellapp/lcdsimulator.h"
#include "shellapp/session.h"
#include "toolsfeature/companions.h"

namespace shellapp {

namespace {

// What the window channel's messages ask: the projects, the code configuration tool's records,
// the RAM monitor and the debugger console, and the window's output pane and state.
class ChannelReceiver : public ReceiverHost {
public:
    // Keeps references only. Each message is forwarded to the feature that is current when it
    // arrives, so the set may still be half built when the receiver is made.
    ChannelReceiver(idecore::OutputService& output, const idecore::FrameState& state, FeatureSet& features)
        : output_(output), state_(state), features_(features) {}

    void AppendOutputText(const std::string& text) override { output_.AppendOutputText(text); }
    void ReplaceLastOutputLine(const std::string& text) override { output_.ReplaceLastOutputLine(text); }
    uint32_t OpenProject(const std::string& path) override { return features_.Projects().OpenProject(path); }
    uint32_t CreateProject(const ProjectRequest& request) override { return features_.Projects().CreateProject(request); }
    void ImportCodeConfigResults(const ProjectRequest& request) override {
        features_.CodeConfig().ImportCodeConfigResults(request);
    }
    void RefreshRamMonitor() override { features_.Debugger().RefreshRamMonitor(); }
    void ConsoleRequest(uint16_t request, std::string_view payload) override {
        features_.Debugger().ConsoleRequest(request, payload);
    }
    bool IsSearching() override { return features_.Find().IsSearching(); }
    // Read from the live frame state at each call, so the answer is never older than the state
    // itself.
    bool TargetConnected() override { return state_.monitor.m_bConnected; }
    uint32_t TickCount() override {
        using namespace std::chrono;
        // A steady clock does not jump when the system time is set. The cast keeps the low 32
        // bits, so the count returns to 0 after 4294967296 ms, about 49.7 days; compare two ticks
        // by unsigned subtraction, which stays right across the wrap: 5 - 4294967290 gives 11.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

private:
    idecore::OutputService& output_;
    const idecore::FrameState& state_;
    FeatureSet& features_;
};

} // namespace

FeatureSet::FeatureSet(CMainFrame* frame, const idecore::FrameState& state, ProjectSetup::WindowParts projectParts,
                       idecore::FrameServices& services, IdeSession& session)
    : frame_(frame), state_(state), services_(services), session_(session) {
    // First: every feature writes to the Output pane, the build's.
    buildHost_ = MakeFrameBuildHost(frame_, session_.CommandLine());
    // Takes the host by reference, so buildHost_ has to be made before it and must stay valid
    // while the build commands use it.
    build_ = std::make_unique<BuildCommands>(&services_, *buildHost_);
    services_.output = &build_->Writer();
    // Needs the output slot filled just above. The projects, debugger and find members it forwards
    // to are made further down, so no message may be delivered to it before this constructor ends.
    receiver_ = std::make_unique<ChannelReceiver>(*services_.output, state_, *this);
    debugger_ = std::make_unique<DebugCommands>(&services_, services_.window->Window(), services_.frame);
    setup_ = std::make_unique<ProjectSetup>(&services_, std::move(projectParts));
    // One object fills three slots: projects, buildState and projectSetup. The slots hold plain
    // pointers, while the set keeps the ownership.
    services_.projects = setup_.get();
    services_.target = &debugger_->Target();
    services_.buildState = setup_.get();
    services_.projectSetup = setup_.get();
    services_.debugOptions = &debugger_->DebugOptions();
    sources_ = std::make_unique<SourceWindows>(nullptr, services_);
    // The three callbacks look up debugger_ or the state when they are called, not now. They
    // capture this, so they are valid only as long as the set lives.
    sources_->debugColoursShown = [this] { return idecore::DebugColoursShown(state_); };
    sources_->addWatchVariable = [this](const std::string& text) { debugger_->AddWatchVariable(text); };
    sources_->editorSettingsApplied = [this](uint32_t hint) { debugger_->ApplyEditorSettings(hint); };
    services_.documents = sources_.get();
    find_ = std::make_unique<FindInFiles>(&services_, session_);
    services_.find = find_.get();
    options_ = std::make_unique<OptionCommands>(&services_);
    services_.options = options_.get();
    codeConfig_ = std::make_unique<CodeConfigCommands>(&services_);
    project_ = std::make_unique<ProjectCommands>(&services_);
    // setup_ had to exist earlier to fill its slots, before the project commands could be made;
    // the link back to them is therefore added afterwards.
    setup_->AttachCommands(project_.get());
    build_->releaseTarget = [] { StopLcdSimulator(); };
    build_->saveDataEditor = [this] { SaveOpenDataEditor(services_); };
    services_.buildHost = buildHost_.get();
    icpHost_ = MakeFrameIcpHost(frame_, *buildHost_);
    icp_ = std::make_unique<IcpCommands>(&services_, *icpHost_);
    // The adapter object may not have been made yet, or may be made later, so it is asked for at
    // each call; until there is one the type is 0.
    SetDataEditorAdapterType(services_, [this] {
        CIcpProgramming* icp = icp_->Made();
        return icp ? static_cast<int32_t>(icp->ModelFlags()) : 0;
    });
}

FeatureSet::~FeatureSet() {
    // The callback captures this and would otherwise remain set after the set is gone.
    SetDataEditorAdapterType(services_, nullptr);
    // The class view's workers read the projects, which go with this set's members.
    if (CClassView* classView = sources_->ClassView()) classView->WaitAllThreads();
    // Done in the destructor's body, while the host and the other members still exist; members are
    // destroyed only after the body ends.
    build_->DeleteBuilder();
}

// Keeps the address of the parts, not a copy, and must store it before RegisterFeatures reads it.
void FeatureSet::Register(idecore::CommandRegistry& registry, const FrameParts& frame) {
    frameParts_ = &frame;
    RegisterFeatures(registry, this);
}

// Reached through the treeMade callback once the pane has been made. Both the refresh callback and
// the projectTree slot hold the bare pointer, so the pane must outlive their use.
void FeatureSet::AttachProjectPane(CProjectPane* pane) {
    setup_->AttachProjectPane(pane, [pane] { pane->Populate(); });
    services_.projectTree = pane;
}

namespace {

// The session the features are registered with for their rules alone: its handlers never run.
IdeSession& RulesSession() {
    // Made at the first call and kept until the program ends, so the returned reference stays
    // valid for whatever the registration stores.
    static IdeSession none;
    return none;
}

} // namespace

// With a null set each feature gets null or empty parts, and the handlers registered that way must
// not be run. With a real one, the registered callbacks keep pointers into the set, which must
// therefore outlive their use.
void RegisterFeatures(idecore::CommandRegistry& r, FeatureSet* features) {
    CMainFrame* frame = features ? features->frame_ : nullptr;
    const idecore::FrameServices* services = features ? &features->services_ : nullptr;
    RegisterFrameCommands(r, features ? features->frameParts_ : nullptr);
    RegisterEditorFeature(r, features ? features->sources_.get() : nullptr);
    RegisterFindFeature(r, features ? features->find_.get() : nullptr);
    ProjectFeature project;
    if (features) {
        project = {.commands = features->project_.get(),
                   .codeConfig = features->codeConfig_.get(),
                   .treeMade = [features](CProjectPane* pane) { features->AttachProjectPane(pane); },
                   .documentsMade = [features](CDocumentWnd* pane) { features->setup_->AttachDocumentPane(pane); }};
    }
    RegisterProjectFeature(r, services, project);
    RegisterOptionsFeature(r, features ? features->options_.get() : nullptr);
    RegisterLocationManager(r, services);
    RegisterToolsPrograms(r, services);
    RegisterIcpFeature(r, features ? features->icp_.get() : nullptr);
    RegisterHardwareFeature(r, services);
    RegisterBuildFeature(r, features ? features->build_.get() : nullptr);
    RegisterDebuggerFeature(r, features ? features->debugger_.get() : nullptr, [frame] { return MakeFrameDebugHost(frame); });
    // The source views' tips show the variable under the mouse with its value.
    SetValueTipText([](SourceView* view, int line, int character, const std::u16string& selected) {
        return ValueTipText(view->window(), view->Buffer(), line, character, selected);
    });
    SetValueTipsShown([](SourceView* view) { return ValueTipsShown(view->window()); });
    // The build tells the debug session of its start and end.
    if (features)
        r.AddSetup([window = services->window->Window(), build = features->build_.get(), tools = services->tools, features] {
            DebugSession* session = DebugSession::Of(window);
            if (!session) return;
            build->refreshConnection = [session] {
                // An existing connection is left alone; the state is refreshed only when the
                // monitor shows none.
                if (!session->Run().monitor.connected) session->Monitor().RefreshConnectionState();
            };
            build->onBuildStarting = [session] { session->OnBuildStarting(); };
            build->onBuildFinished = [session](bool ok) { session->OnBuildFinished(ok); };
            build->onFileCompiled = [session] { session->OnFileCompiled(); };
            // The adapter's name in messages follows the adapter's model flags.
            session->Connection().adapterOptions = [features] {
                CIcpProgramming* made = features->Icp().Made();
                return made ? made->ModelFlags() : 0u;
            };
            // Worked out when the adapter is taken, let go or changed.
            session->Connection().updateAdapterOptions = [features](bool held) {
                // Does nothing while no adapter object has been made.
                if (CIcpProgramming* made = features->Icp().Made()) made->UpdateAdapterModelFlags(held);
            };
            // A closed project's program leaves the debug panes.
            if (auto* keeper = dynamic_cast<FrameStateKeeper*>(tools))
                // The panes drop what they showed; the arrow and the status bar's program counter go
                // with the program.
                keeper->resetDebugPanes = [session] {
                    session->Panes().ResetDebugPanes();
                    session->RunHost().ClearLineMarksAll(debugger::kLineCurrent);
                    session->RunHost().ClearProgramCounter();
                };
        });
    // The help feature takes the session by reference, which cannot be null as the other arguments
    // can, hence the stand-by session when there is no set.
    RegisterHelpFeature(r, services, features ? features->session_ : RulesSession());
}

} // namespace shellapp
