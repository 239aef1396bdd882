#include "shellapp/mainframe.h"
#include "projectfeature/codeconfig.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projectfeature.h"
#include "projectfeature/projectstate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "buildfeature/buildcommands.h"
#include "help/helpfeature.h"
#include "icpfeature/icp.h"
#include "options/optioncommands.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "build/buildenv.h"
#include "build/chipservices.h"
#include "build/toolrunner.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "editorfeature/classview.h"
#include "editorfeature/editorfeature.h"
#include "editorfeature/sourcewindows.h"
#include "shellapp/cmdline.h"
#include "shellapp/commandicons.h"
#include "shellapp/commands.h"
#include "shellapp/customize.h"
#include "shellapp/framechannel.h"
#include "shellapp/framescreen.h"
#include "shellapp/framemenus.h"
#include "shellapp/framepanes.h"
#include "shellapp/framestatusbar.h"
#include "hardware/dataeditors.h"
#include "debuggerfeature/debugcommands.h"
#include "debuggerfeature/debuggerfeature.h"
#include "debuggerfeature/debugsession.h"
#include "projectfeature/documentpane.h"
#include "editorfeature/editorcommands.h"
#include "shellapp/features.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/lcdsimulator.h"
#include "shellapp/logfont.h"
#include "shellapp/oem.h"
#include "projectfeature/projectpane.h"
#include "debuggerfeature/rammonitor.h"
#include "debuggerfeature/valuetip.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/tipwindow.h"
#include "shellapp/windowsdialog.h"
#include "shellapp/splash.h"
#include "shellapp/visualmanager.h"

namespace shellapp {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// ---------------------------------------------------------------- CMainFrame

CMainFrame::CMainFrame(IdeSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
    setObjectName("MainFrame");
    status_ = std::make_unique<FrameStatusBar>(*this, registry_);
    panes_ = std::make_unique<FramePanes>(*this, registry_, [this] { UpdateCommandUi(); });
    menus_ = std::make_unique<FrameMenus>(*this, registry_, session_, *status_, [this](uint32_t id) { OnCommand(id); },
                                          [this] { UpdateCommandUi(); });
    screen_ = std::make_unique<FrameScreen>(*this, *menus_, state_.fullScreen);
    parts_ = {.window = this, .session = &session_, .menus = menus_.get(), .screen = screen_.get(),
              .language = &languageCommand, .restoreDefaultLayout = [this] { OnRestoreDefaultLayout(); }};
    channel_ = std::make_unique<FrameChannel>(*this, *this, wait_, [this] { UpdateCommandUi(); });
    debugger_ = std::make_unique<DebugCommands>(&services_, this, this);
    setup_ = std::make_unique<ProjectSetup>(
        &services_, ProjectSetup::WindowParts{
                        .documentWindows = [this] { return DocumentWindows(); },
                        .projectsChanged =
                            [this] {
                                if (CClassView* classView = sources_->ClassView()) classView->RefreshForActiveProject();
                            },
                        .editSettings = [this](int startPage) { EditProjectSettings(startPage); },
                        .tellLater = [this](const std::string& text) { PostWorkerMessage(text); },
                        .projectOpened = [this] { FollowOpenedProject(); },
                        .restoreDocuments = [this](const project::CQXIdeProject* first) { RestoreDocuments(first); }});
    services_ = {.output = this, .projects = setup_.get(), .frame = this, .statusBar = status_.get(), .window = this,
                 .target = &debugger_->Target(), .tools = this, .buildState = setup_.get(), .projectSetup = setup_.get(),
                 .session = &session_};
    sources_ = std::make_unique<SourceWindows>(nullptr, services_);
    sources_->debugColoursShown = [this] { return DebugCommands::DebugColoursShown(state_); };
    sources_->addWatchVariable = [this](const std::string& text) { debugger_->AddWatchVariable(text); };
    services_.documents = sources_.get();
    find_ = std::make_unique<FindInFiles>(&services_, session_);
    services_.find = find_.get();
    options_ = std::make_unique<OptionCommands>(&services_);
    services_.options = options_.get();
    buildHost_ = MakeFrameBuildHost(this, session_.CommandLine());
    build_ = std::make_unique<BuildCommands>(&services_, *buildHost_);
    codeConfig_ = std::make_unique<CodeConfigCommands>(&services_);
    project_ = std::make_unique<ProjectCommands>(&services_);
    setup_->AttachCommands(project_.get());
    build_->releaseTarget = [] { StopLcdSimulator(); };
    build_->saveDataEditor = [this] { SaveOpenDataEditor(services_); };
    services_.buildHost = buildHost_.get();
    icpHost_ = MakeFrameIcpHost(this, *buildHost_);
    icp_ = std::make_unique<IcpCommands>(&services_, *icpHost_);
    state_.ownBrand = OwnBrand();
}

CMainFrame::~CMainFrame() {
    // The class view's workers read the projects, which go with this frame's members.
    if (CClassView* classView = sources_->ClassView()) classView->WaitAllThreads();
    // The panes report their hiding while the window goes; this frame is gone by then.
    panes_->Disconnect();
    channel_->Close();
    build_->DeleteBuilder();
}

bool CMainFrame::Create() {
    CSplashWnd::ShowSplashScreen(this);
    CSplashWnd::ShowText("initializing...");

    title_ = OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE";
    setWindowTitle(Q(title_));

    ApplyApplicationLook(*this, session_, static_cast<uint32_t>(session_.Stores().profile.GetInt("", "ApplicationLook", 0) != 0
                                                ? session_.Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn)
                                                : (OwnBrand() ? cmd::kAppLookOwn : Brand().m_nAppLookDefault)));

    sources_->SetMdiArea(screen_->CreateArea());

    RegisterFeatures(registry_, this);
    menus_->CreateMenus();
    menus_->CreateToolBars();
    if (!status_->Create()) return false;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    if (!panes_->Create()) return false;
    for (const auto& setup : registry_.Setups()) setup();
    menus_->ApplyStoredMenuFont();
    menus_->FitBarsToMenuFont();
    RebuildRecentMenus();
    // Under another brand its module may change the menus; they are live, so nothing is rebuilt.
    if (!OwnBrand() && Brand().m_pfnRemoveMenuCustomer) Brand().m_pfnRemoveMenuCustomer(menuBar());
    UpdateCommandUi();
    return true;
}

bool CMainFrame::RegisterChannel(const std::string& className) { return channel_->Register(className, title_); }

uint32_t CMainFrame::ChannelWindow() const { return static_cast<uint32_t>(channel_->Handle()); }

uint32_t CMainFrame::TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

project::CQXIdeProject* CMainFrame::GetCurrentProject() { return setup_->CurrentProject(); }
project::CProjectWorkspace& CMainFrame::Workspace() { return setup_->Workspace(); }
chipinfo::CChipInfo& CMainFrame::BuildChip() { return setup_->BuildChip(); }
void CMainFrame::LoadProjectChip(bool refreshDocuments, bool full) { setup_->LoadProjectChip(refreshDocuments, full); }
int CMainFrame::ApplyStartProject() { return setup_->ApplyStartProject(); }
bool CMainFrame::OnAddProjectFile(const std::string& path, uint32_t wParam, bool refreshViews) {
    return setup_->OnAddProjectFile(path, wParam, refreshViews);
}
bool CMainFrame::OnRemoveProjectFile(const std::string& path) { return setup_->OnRemoveProjectFile(path); }
void CMainFrame::OnDeleteProject(project::CQXIdeProject* project) { setup_->OnDeleteProject(project); }

void CMainFrame::AttachProjectPane(CProjectPane* pane) {
    setup_->AttachProjectPane(pane);
    services_.projectTree = pane;
}
CProjectPane* CMainFrame::ProjectPane() const { return setup_->ProjectPane(); }
void CMainFrame::AttachDocumentPane(CDocumentWnd* pane) { setup_->AttachDocumentPane(pane); }
CDocumentWnd* CMainFrame::DocumentPane() const { return setup_->DocumentPane(); }
void CMainFrame::RefreshProjectTree() { setup_->RefreshProjectTree(); }

QAction* CMainFrame::Action(uint32_t id) const { return menus_->Action(id); }
QMenu* CMainFrame::Menu(const std::string& path) const { return menus_->Menu(path); }
QToolBar* CMainFrame::ToolBar(int resourceId) const { return menus_->ToolBar(resourceId); }
void CMainFrame::RebuildRecentMenus() { menus_->RebuildRecentMenus(); }
void CMainFrame::ResetMenuFont() { menus_->ResetMenuFont(); }

QDockWidget* CMainFrame::Pane(uint32_t command) const { return panes_->Pane(command); }

// ---------------------------------------------------------------- state and enable rules

FrameState CMainFrame::State() const {
    FrameState s = state_;
    auto* self = const_cast<CMainFrame*>(this);
    if (project::CQXIdeProject* p = self->GetCurrentProject()) {
        s.projectIsPlaceholder = p->m_bDefault != 0;
        s.projectName = p->m_sProjectName;
        s.projectPartialLock = p->m_bPartialLock != 0;
    } else {
        s.projectIsPlaceholder = true;
    }
    s.m_bWaitAssembler = wait_.m_bWaitAssembler;
    s.m_bWaitCompiler = wait_.m_bWaitCompiler;
    s.m_bWaitBuildScript = wait_.m_bWaitBuildScript;
    s.searching = self->IsSearching();
    s.ownBrand = OwnBrand();
    sources_->FillState(s);
    return s;
}

void CMainFrame::RefreshRamMonitor() { debugger_->RefreshRamMonitor(); }

void CMainFrame::ConsoleRequest(uint16_t request, std::string_view payload) { debugger_->ConsoleRequest(request, payload); }

int32_t CMainFrame::IceBoardType() const { return debugger_->m_nIceBoardType; }

void CMainFrame::SetIceBoardType(int32_t type) { debugger_->m_nIceBoardType = type; }

void CMainFrame::UpdateCommandUi() {
    FrameState s = State();
    sources_->SetDebugColoursShown(DebugCommands::DebugColoursShown(state_));
    menus_->ApplyRules(s);
    // Pane commands: checked while the pane is visible; enabled unless a rule of theirs says.
    panes_->CheckCommands([this](uint32_t id) { return Action(id); });
    menus_->CheckWindowCommands(screen_->TabFlag());
    status_->ShowIndicators(s);
    menus_->EnableRecentProjects(s);
}

OutputPane* CMainFrame::BuildOutput() const { return build_->Output(); }

bool CMainFrame::IsSearching() { return searching_ || find_->IsSearching(); }

// ---------------------------------------------------------------- output

void CMainFrame::AppendOutputText(const std::string& text) {
    std::string line = BrandText(text);
    if (session_.CommandLine().IsCommandLineMode()) {
        session_.CommandLine().WriteConsoleLine(line);
        if (OutputLineColour(line) == kOutputRed) session_.CommandLine().SetExitCode(kExitBuildError);
    }
    QDockWidget* out = Pane(cmd::kPaneOutput);
    if (out && out->isHidden()) out->show();
    const bool searching = IsSearching();
    OutputPane* view = searching ? find_->FindOutput() : BuildOutput();
    if (searching) Pane(cmd::kPaneFindInFiles)->show();
    view->AppendLine(Q(line));
}

void CMainFrame::ReplaceLastOutputLine(const std::string& text) {
    QDockWidget* out = Pane(cmd::kPaneOutput);
    if (out && out->isHidden()) out->show();
    BuildOutput()->ReplaceLastLine(Q(BrandText(text)));
}

void CMainFrame::AppendOutputError(const std::string& text) { AppendOutputText("Error: " + text); }
void CMainFrame::ClearOutput() {
    if (OutputPane* pane = BuildOutput()) pane->Clear();
}
void CMainFrame::AppendOutputErrorId(uint32_t id) { AppendOutputError(IdeString(id)); }
void CMainFrame::AppendOutputString(uint32_t id) { AppendOutputText(IdeString(id)); }

// ---------------------------------------------------------------- projects

void CMainFrame::UpdateFrameTitle(const std::string& workspacePath) {
    std::string title = OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE";
    // A chip encoder module may name the product the IDE is for.
    std::string special;
    if (build::LoadEncodeDllInfo(Workspace().Host().ToolsFolder(), &special) && !special.empty()) title += " for " + special;
    if (!workspacePath.empty()) title += " - " + workspacePath;
    title_ = title;
    setWindowTitle(QString::fromStdString(title));
}

// ---------------------------------------------------------------- commands

void CMainFrame::OnCommand(uint32_t id) {
    if (const idecore::CommandRange* range = registry_.FindRange(id)) {
        if (range->handler) range->handler(id);
        return;
    }
    if (panes_->Toggle(id)) {
        UpdateCommandUi();
        return;
    }
    if (id >= cmd::kEditClear && id <= cmd::kEditRedo && sources_->RouteEditCommand(id)) return;
    if (const idecore::Command* c = registry_.Find(id); c && c->handler) c->handler();
    UpdateCommandUi();
}

QMdiArea* CMainFrame::MdiArea() const { return screen_->MdiArea(); }

void CMainFrame::PostWorkerMessage(const std::string& text) {
    QMetaObject::invokeMethod(
        this, [this, text] { IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION); }, Qt::QueuedConnection);
}

void CMainFrame::ReloadUiTexts() {
    panes_->Retitle();
    static const std::pair<int, uint32_t> kBars[] = {{128, 124}, {166, 38015}, {168, 38016}, {270, 270}};
    for (auto [bar, title] : kBars)
        if (QToolBar* tb = ToolBar(bar)) tb->setWindowTitle(Q(IdeString(title)));
    for (const auto& retitle : registry_.TextsChanged()) retitle();
    icp_->ApplyButtonBrand();
    RefreshProjectTree();
    // The RAM monitor builds its texts when it opens.
    if (CRamMonDlg* monitor = CRamMonDlg::Of(this); monitor && monitor->isVisible()) {
        monitor->close();
        QApplication::processEvents();
        CRamMonDlg::Open(this);
    }
    if (CDocumentWnd* documents = DocumentPane()) documents->Refresh();
    if (CClassView* classView = sources_->ClassView())
        if (auto* pane = dynamic_cast<CClassWnd*>(classView->parentWidget())) pane->ReloadCaptions();
    menus_->FitBarsToMenuFont();
    UpdateCommandUi();
}

void CMainFrame::ImportCodeConfigResults(const ProjectRequest& request) { codeConfig_->ImportCodeConfigResults(request); }

void CMainFrame::RestoreStoredLayout(const QByteArray& layout) {
    if (QScreen* s = screen()) resize(s->availableGeometry().size());
    restoreState(layout);
}

void CMainFrame::OnRestoreDefaultLayout() {
    session_.Stores().profile.WriteString("Workspace", "State", nullptr);
    m_bRestartOnClose = 1;
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    const bool restart = m_bRestartOnClose != 0;
    m_bRestartOnClose = 0;
    FrameState s = State();
    if (IsTargetBusy(s)) {
        if (IdeMessageBoxId(IDS_EMULATION_RUNNING, this, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDNO) {
            event->ignore();
            return;
        }
    }
    // Each changed source is asked about first, as closing its window would; the answers of No
    // take effect only once nothing cancels the exit.
    std::vector<SourceView*> discarded;
    for (QMdiSubWindow* w : MdiArea()->subWindowList()) {
        auto* v = dynamic_cast<SourceView*>(w->widget());
        bool discard = false;
        if (v && !v->QuerySave(&discard)) {
            event->ignore();
            return;
        }
        if (discard) discarded.push_back(v);
    }
    // Any project of the workspace may hold the changes (a clone, a second project), or the
    // workspace's list itself: all are written together.
    project::CQXIdeProject* p = GetCurrentProject();
    project::CProjectWorkspace& workspace = Workspace();
    if (workspace.NeedsSave()) {
        int answer = IdeMessageBox(this, plat::FormatMessageText(IdeString(IDS_SAVE_CHANGES), {p->m_sProjectName}),
                                   plat::MB_YESNOCANCEL | plat::MB_ICONINFORMATION);
        if (answer == plat::IDCANCEL) {
            event->ignore();
            return;
        }
        if (answer == plat::IDYES && !workspace.SaveAll() &&
            IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED, this, plat::MB_YESNO) == plat::IDNO) {
            event->ignore();
            return;
        }
    }
    // The open documents, for the next start.
    if (p && !p->m_bDefault) workspace.SaveState();
    for (SourceView* v : discarded) v->DiscardChanges();
    std::string startProject = p && !p->m_bDefault && plat::FileExists(p->GetFilePath()) ? p->GetFilePath() : "";
    plat::ini::WriteString(session_.Stores().iniPath, "project", "path", startProject.c_str(), plat::IniEncoding::Utf16Le);
    if (restart) {
        // The next start lays the panes out as they come.
        session_.Stores().profile.WriteString("Workspace", "State", nullptr);
        session_.restartPending = true;
    } else if (!session_.CommandLine().IsCommandLineMode() || !session_.CommandLine().m_bSilent) {
        QByteArray layout = saveState();
        session_.Stores().profile.WriteBinary("Workspace", "State",
                                     std::span(reinterpret_cast<const uint8_t*>(layout.constData()),
                                               static_cast<size_t>(layout.size())));
    }
    if (plat::Hwnd console = plat::FindChannelWindow("dbgconsole", "")) plat::PostChannelMessage(console, plat::WM_CLOSE, 0, 0);
    SourceBackupNormalEnd();
    event->accept();
}

bool CMainFrame::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && onActivated) onActivated();
    return QMainWindow::event(e);
}

void CMainFrame::keyReleaseEvent(QKeyEvent* event) {
    // F10 is the Step Over key: it never opens the menu bar.
    if (event->key() == Qt::Key_F10) {
        event->accept();
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- the frame's own commands

namespace {

// The session the features are registered with for their rules alone: its handlers never run.
IdeSession& RulesSession() {
    static IdeSession none;
    return none;
}

} // namespace

void RegisterFeatures(idecore::CommandRegistry& r, CMainFrame* frame) {
    RegisterFrameCommands(r, frame ? &frame->Parts() : nullptr);
    RegisterEditorFeature(r, frame ? &frame->Sources() : nullptr);
    RegisterFindFeature(r, frame ? &frame->Find() : nullptr);
    ProjectFeature project;
    if (frame) {
        project = {.commands = &frame->Project(),
                   .codeConfig = &frame->CodeConfig(),
                   .treeMade = [frame](CProjectPane* pane) { frame->AttachProjectPane(pane); },
                   .documentsMade = [frame](CDocumentWnd* pane) { frame->AttachDocumentPane(pane); }};
    }
    RegisterProjectFeature(r, frame ? &frame->Services() : nullptr, project);
    RegisterOptionsFeature(r, frame ? &frame->Options() : nullptr);
    RegisterToolsFeature(r, frame);
    RegisterBuildFeature(r, frame ? &frame->Build() : nullptr);
    RegisterDebuggerFeature(r, frame ? &frame->Debugger() : nullptr, [frame] { return MakeFrameDebugHost(frame); });
    // The source views' tips show the variable under the mouse with its value.
    SetValueTipText([](SourceView* view, int line, int character) {
        return ValueTipText(view->window(), view->Buffer(), line, character);
    });
    // The build tells the debug session of its start and end.
    if (frame)
        r.AddSetup([frame] {
            DebugSession* session = DebugSession::Of(frame);
            if (!session) return;
            frame->Build().onBuildStarting = [session] { session->OnBuildStarting(); };
            frame->Build().onBuildFinished = [session](bool ok) { session->OnBuildFinished(ok); };
        });
    RegisterHelpFeature(r, frame ? &frame->Services() : nullptr, frame ? frame->Session() : RulesSession());
}

} // namespace shellapp
