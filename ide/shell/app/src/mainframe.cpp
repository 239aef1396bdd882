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

#include "channel_qt.h"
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

uint32_t BringToFrontMessage() {
    static const uint32_t id = plat::RegisterWindowMessage("Benchline_BringToFront");
    return id;
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString PaneTitle(const idecore::Pane& p) {
    std::string t = IdeString(p.titleId);
    if (p.secondField) t = SecondField(t);
    if (p.titleId == IDS_WATCH) t += std::to_string(p.controlId - 8642 + 1);
    return Q(BrandText(t));
}

} // namespace

// ---------------------------------------------------------------- CMainFrame

CMainFrame::CMainFrame(IdeSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
    setObjectName("MainFrame");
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
    services_ = {.output = this, .projects = setup_.get(), .frame = this, .statusBar = this, .window = this,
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
    for (auto& [command, dock] : panesByCommand_) QObject::disconnect(dock, nullptr, this, nullptr);
    if (hwnd_) plat::DestroyChannelWindow(hwnd_);
    build_->DeleteBuilder();
}

bool CMainFrame::Create() {
    CSplashWnd::ShowSplashScreen(this);
    CSplashWnd::ShowText("initializing...");

    title_ = OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE";
    setWindowTitle(Q(title_));

    OnApplicationLook(static_cast<uint32_t>(session_.Stores().profile.GetInt("", "ApplicationLook", 0) != 0
                                                ? session_.Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn)
                                                : (OwnBrand() ? cmd::kAppLookOwn : Brand().m_nAppLookDefault)));

    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setDocumentMode(true);
    mdi_->setTabsClosable(true);
    mdi_->setTabPosition(QTabWidget::North);
    setCentralWidget(mdi_);
    sources_->SetMdiArea(mdi_);

    RegisterFeatures(registry_, this);
    CreateMenus();
    CreateToolBars();
    if (!CreateStatusBar()) return false;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    if (!CreateDockingWindows(false)) return false;
    for (const auto& setup : registry_.Setups()) setup();
    ApplyStoredMenuFont();
    ApplyMenuFontToBars();
    RebuildRecentMenus();
    // Under another brand its module may change the menus; they are live, so nothing is rebuilt.
    if (!OwnBrand() && Brand().m_pfnRemoveMenuCustomer) Brand().m_pfnRemoveMenuCustomer(menuBar());
    UpdateCommandUi();
    return true;
}

bool CMainFrame::RegisterChannel(const std::string& className) {
    bringToFront_ = BringToFrontMessage();
    hwnd_ = plat::CreateChannelWindow(className, title_,
                                      [this](plat::Hwnd, const plat::WindowMessage& m) { return OnChannelMessage(m); });
    if (!hwnd_) return false;
    bridge_ = std::make_unique<plat::ChannelQtBridge>();
    return true;
}

uint32_t CMainFrame::OnChannelMessage(const plat::WindowMessage& m) {
    if (m.message == plat::WM_COPYDATA) {
        uint32_t r = DispatchCopyData(*this, wait_, m.dwData(), m.data);
        UpdateCommandUi();
        return r;
    }
    if (m.message == bringToFront_ && bringToFront_ != 0) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        return 1;
    }
    if (m.message == plat::WM_CLOSE) {
        close();
        return 0;
    }
    // A tool that drives the emulator on its own (the self-tests, the voice download) turns the
    // ICE status monitor off meanwhile (lParam 0) and on again (1).
    if (m.message == plat::WM_USER + 4 && m.wParam == debugger::kMonitorPause) {
        if (DebugSession* session = DebugSession::Of(this)) session->Run().OnMonitor(debugger::kMonitorPause, m.lParam);
        return 1;
    }
    return 0;
}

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

QAction* CMainFrame::AddCommand(QMenu* menu, uint32_t id, const QString& text, const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setData(id);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
    if (menu) menu->addAction(a);
    return a;
}

QAction* CMainFrame::Action(uint32_t id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* CMainFrame::AddRegisteredCommand(QMenu* menu, const idecore::Command& c) {
    QAction* a = AddCommand(menu, c.id, Q(c.text),
                            c.standardKey != QKeySequence::UnknownKey ? QKeySequence(c.standardKey) : c.shortcut);
    // The desktop's key first, so that the menu shows the one that arrives.
    if (!c.desktopShortcut.isEmpty()) a->setShortcuts({c.desktopShortcut, a->shortcut()});
    if (c.checkable) a->setCheckable(true);
    return a;
}

QMenu* CMainFrame::Menu(const std::string& path) const {
    auto it = menus_.find(path);
    return it == menus_.end() ? nullptr : it->second;
}

void CMainFrame::FillMenu(QMenu* menu, const std::string& path) {
    menus_[path] = menu;
    for (const idecore::CommandRegistry::Item& item : registry_.MenuItems(path)) {
        if (item.command) {
            AddRegisteredCommand(menu, *item.command);
        } else if (item.menu) {
            QMenu* sub = menu->addMenu(Q(item.menu->path.substr(item.menu->path.rfind('/') + 1)));
            if (item.menu->id) sub->menuAction()->setData(item.menu->id);
            FillMenu(sub, item.menu->path);
        } else {
            menu->addSeparator();
        }
    }
}

void CMainFrame::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MenuBar");
    for (const idecore::Menu* m : registry_.TopMenus()) {
        QMenu* menu = bar->addMenu(Q(m->path));
        if (m->id) menu->menuAction()->setData(m->id);
        FillMenu(menu, m->path);
    }
    // The commands no menu shows: their shortcuts act on the whole window.
    for (const idecore::Command* c : registry_.Accelerators()) addAction(AddRegisteredCommand(nullptr, *c));
    for (const idecore::Command& c : registry_.Commands())
        if (!Action(c.id)) AddRegisteredCommand(nullptr, c);

    recentProjectMenu_ = Menu("&File/Recent Project");
    recentBackupMenu_ = Menu("&File/Recent Backup Files");
    languageMenu_ = Menu("&View/Languag&e");
    auto* looks = new QActionGroup(this);
    for (uint32_t id = cmd::kAppLookFirst; id <= cmd::kAppLookLast; ++id) looks->addAction(Action(id));
    connect(languageMenu_, &QMenu::aboutToShow, this, [this] { UpdateLanguageMenu(); });

    for (QMenu* m : bar->findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateCommandUi(); });
}

void CMainFrame::UpdateLanguageMenu() {
    const auto& langs = Languages();
    QList<QAction*> items = languageMenu_->actions();
    for (int i = 1; i < items.size(); ++i) {
        languageMenu_->removeAction(items[i]);
        actions_.erase(items[i]->data().toUInt());
        items[i]->deleteLater();
    }
    QAction* def = Action(cmd::kLanguageDefault);
    def->setCheckable(true);
    def->setChecked(langs.m_nUiLanguage == 0);
    for (size_t i = 0; i < langs.m_lstLanguages.size(); ++i) {
        uint32_t id = cmd::kLanguageFirst + static_cast<uint32_t>(i) + 1;
        QAction* a = AddCommand(languageMenu_, id, Q(langs.m_lstLanguages[i].name));
        a->setCheckable(true);
        a->setChecked(langs.m_nUiLanguage == static_cast<int>(i) + 1);
    }
}

void CMainFrame::CreateToolBars() {
    for (const idecore::ToolBar* b : registry_.ToolBars()) {
        QToolBar* tb = addToolBar(Q(IdeString(b->titleId)));
        tb->setObjectName(QString("ToolBar%1").arg(b->id));
        for (const idecore::CommandRegistry::Item& item : registry_.ToolBarItems(b->id)) {
            if (!item.command)
                tb->addSeparator();
            else if (QAction* a = Action(item.command->id)) {
                a->setIcon(CommandIcon(item.command->id, a->text(), style()));
                tb->addAction(a);
            }
        }
        for (const idecore::ToolControl* c : registry_.ToolControls(b->id)) tb->addWidget(c->make(tb));
        toolBars_[b->id] = tb;
    }
    // The full screen bar's one button.
    if (QAction* a = Action(cmd::kViewFullScreen)) a->setIcon(CommandIcon(cmd::kViewFullScreen, a->text(), style()));
}

QToolBar* CMainFrame::ToolBar(int resourceId) const {
    auto it = toolBars_.find(resourceId);
    return it == toolBars_.end() ? nullptr : it->second;
}

bool CMainFrame::CreateStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName("StatusBar");
    messagePane_ = new QLabel(sb);
    messagePane_->setObjectName("MessagePane");
    sb->addWidget(messagePane_, 1);
    for (const idecore::Indicator* i : registry_.Indicators()) {
        auto* l = new QLabel(sb);
        l->setObjectName(QString("Indicator%1").arg(i->id));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
        sb->addPermanentWidget(l);
        l->hide();
        indicators_.push_back({i, l});
    }
    return true;
}

void CMainFrame::ApplyStoredMenuFont() {
    // The stored font when it is a whole record, else the default GUI font.
    QFont font = DefaultMenuFont();
    auto stored = session_.Stores().profile.GetBinary("EDIT\\FONT", "FontMenu");
    std::optional<LogFont> lf;
    if (stored) lf = ParseLogFont(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    if (lf) font = FontOfLogFont(*lf, font);
    menuBar()->setFont(font);
}

void CMainFrame::ResetMenuFont() { SetMenuFont(DefaultMenuFont()); }

void CMainFrame::SetMenuFont(const QFont& font) {
    menuBar()->setFont(font);
    ApplyMenuFontToBars();
}

void CMainFrame::ApplyMenuFontToBars() {
    QFontMetrics fm(menuBar()->font());
    std::string previous;
    for (auto& [indicator, label] : indicators_) {
        std::string text = IdeString(indicator->id);
        if (text.empty()) text = previous;
        previous = text;
        label->setMinimumWidth(fm.horizontalAdvance(Q(text)) + 5);
    }
}

bool CMainFrame::CreateDockingWindows(bool retitleOnly) {
    for (const idecore::Pane* p : registry_.Panes()) {
        if (retitleOnly) {
            if (QDockWidget* d = PaneByControlId(p->controlId)) d->setWindowTitle(PaneTitle(*p));
            continue;
        }
        auto* dock = new QDockWidget(PaneTitle(*p), this);
        dock->setObjectName(p->name);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        QWidget* content = p->content ? p->content(dock) : new QWidget(dock);
        content->setObjectName(QString(p->name) + "View");
        dock->setWidget(content);
        if (p->tabOf && Pane(p->tabOf))
            tabifyDockWidget(Pane(p->tabOf), dock);
        else
            addDockWidget(static_cast<Qt::DockWidgetArea>(p->side), dock);
        panesByCommand_[p->command] = dock;
        panesById_[p->controlId] = dock;
        connect(dock, &QDockWidget::visibilityChanged, this, [this] { UpdateCommandUi(); });
    }
    if (retitleOnly) return true;
    // The active tabs of their groups.
    for (uint32_t c : {cmd::kPaneWorkspace, cmd::kPaneOutput, cmd::kPaneRam, cmd::kPaneProgram})
        if (QDockWidget* d = Pane(c)) d->raise();
    return true;
}

QDockWidget* CMainFrame::Pane(uint32_t command) const {
    auto it = panesByCommand_.find(command);
    return it == panesByCommand_.end() ? nullptr : it->second;
}

QDockWidget* CMainFrame::PaneByControlId(int controlId) const {
    auto it = panesById_.find(controlId);
    return it == panesById_.end() ? nullptr : it->second;
}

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
    for (auto& [id, action] : actions_) {
        if (auto ui = registry_.Rule(id, s)) {
            action->setEnabled(ui->enabled);
            if (ui->checked) {
                action->setCheckable(true);
                action->setChecked(*ui->checked);
            }
            if (ui->text) action->setText(Q(*ui->text));
        }
    }
    // Pane commands: checked while the pane is visible; enabled unless a rule of theirs says.
    for (auto& [command, dock] : panesByCommand_) {
        if (QAction* a = Action(command)) {
            a->setChecked(dock->isVisible() || (isHidden() && !dock->isHidden()));
            if (const idecore::Command* c = registry_.Find(command); !c || !c->rule) a->setEnabled(true);
        }
    }
    if (QAction* a = Action(cmd::kViewBuildBar)) a->setChecked(ToolBar(166) && !ToolBar(166)->isHidden());
    if (QAction* a = Action(cmd::kViewDebugBar)) a->setChecked(ToolBar(168) && !ToolBar(168)->isHidden());
    if (QAction* a = Action(cmd::kViewStatusBar)) a->setChecked(!statusBar()->isHidden());
    if (QAction* a = Action(cmd::kMdiTabs)) a->setChecked(m_bMdiTabFlag != 0);
    uint32_t look = static_cast<uint32_t>(session_.Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn));
    for (uint32_t id = cmd::kAppLookFirst; id <= cmd::kAppLookLast; ++id) Action(id)->setChecked(id == look);
    for (auto& [indicator, label] : indicators_)
        if (indicator->text)
            if (auto text = indicator->text(s)) ShowIndicator(label, Q(*text));
    // The recent projects wait while the target is connected and runs or is being debugged.
    const bool targetInUse = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bDebugMode);
    bool listed = !session_.Recent().projects.m_arrNames.empty() && !session_.Recent().projects[0].empty();
    for (uint32_t id = cmd::kRecentProjectFirst; id <= cmd::kRecentProjectLast; ++id)
        if (QAction* a = Action(id)) a->setEnabled(listed && !targetInUse);
}

QString CMainFrame::IndicatorPaneText(uint32_t indicator) const {
    for (const auto& [field, label] : indicators_)
        if (field->id == indicator) return label->text();
    return {};
}

void CMainFrame::SetIndicatorText(uint32_t indicator, const QString& text) {
    for (auto& [field, label] : indicators_)
        if (field->id == indicator) ShowIndicator(label, text);
}

void CMainFrame::ShowIndicator(QLabel* label, const QString& text) {
    const bool changed = label->text() != text;
    // An empty field is left out rather than shown as an empty frame.
    label->setText(text);
    label->setVisible(!text.isEmpty());
    if (changed) SayStatusBar();
}

void CMainFrame::SayStatusBar() const {
    // Asked for as the boxes' texts are (QXMSGBOX=show): the message, then the fields in their order
    // on the bar.
    static const bool said = [] {
        const char* mode = std::getenv("QXMSGBOX");
        return mode && plat::IEquals(mode, "show");
    }();
    if (!said) return;
    std::string line = "StatusBar: " + messagePane_->text().toStdString();
    for (const auto& [field, shown] : indicators_)
        if (!shown->text().isEmpty()) line += " | " + shown->text().toStdString();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void CMainFrame::SetStatusText(const QString& text) {
    const bool changed = messagePane_->text() != text;
    messagePane_->setText(text);
    messagePane_->repaint();
    if (changed) SayStatusBar();
}

QString CMainFrame::StatusText() const { return messagePane_->text(); }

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

void CMainFrame::RebuildRecentMenus() {
    auto fill = [this](QMenu* menu, const CQRecentFileList& list, uint32_t first) {
        for (QAction* a : menu->actions()) {
            actions_.erase(a->data().toUInt());
            menu->removeAction(a);
            a->deleteLater();
        }
        bool enabled = true;
        std::vector<std::string> items = list.MenuTexts(CurrentFolder(), &enabled);
        for (size_t i = 0; i < items.size(); ++i) {
            QAction* a = AddCommand(menu, first + static_cast<uint32_t>(i), Q(items[i]));
            a->setEnabled(enabled);
        }
    };
    fill(recentProjectMenu_, session_.Recent().projects, cmd::kRecentProjectFirst);
    fill(recentBackupMenu_, session_.Recent().backups, cmd::kRecentBackupFirst);
}

// ---------------------------------------------------------------- commands

void CMainFrame::OnCommand(uint32_t id) {
    if (const idecore::CommandRange* range = registry_.FindRange(id)) {
        if (range->handler) range->handler(id);
        return;
    }
    if (panesByCommand_.count(id)) {
        TogglePane(id);
        return;
    }
    if (id >= cmd::kEditClear && id <= cmd::kEditRedo && sources_->RouteEditCommand(id)) return;
    if (const idecore::Command* c = registry_.Find(id); c && c->handler) c->handler();
    UpdateCommandUi();
}

void CMainFrame::TogglePane(uint32_t command) {
    QDockWidget* d = Pane(command);
    if (!d) return;
    bool visible = d->isVisible();
    bool activate = command == cmd::kPaneWorkspace || command == cmd::kPaneOutput || !visible;
    d->setVisible(!visible);
    if (!visible && activate) d->raise();
    UpdateCommandUi();
}

void CMainFrame::OnApplicationLook(uint32_t id) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (QStyle* s = CreateLookStyle(id)) QApplication::setStyle(s);
    session_.Stores().profile.WriteInt("", "ApplicationLook", static_cast<int32_t>(id));
    update();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OnWindowClose() {
    if (QMdiSubWindow* w = mdi_->activeSubWindow()) w->close();
}

void CMainFrame::OnWindowCloseAll() {
    // A child that refuses to close ends the command and stays open.
    while (QMdiSubWindow* w = mdi_->activeSubWindow()) {
        if (!w->close()) break;
    }
}

void CMainFrame::OnViewFullScreen() {
    if (state_.fullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void CMainFrame::EnterFullScreen() {
    normalState_ = saveState();
    normalGeometry_ = geometry();
    for (QDockWidget* d : findChildren<QDockWidget*>()) d->hide();
    fullScreenBar_ = new QToolBar(Q(IdeString(IDS_FULL_SCREEN)), this);
    fullScreenBar_->setObjectName("FullScreenBar");
    fullScreenBar_->addAction(Action(cmd::kViewFullScreen));
    addToolBar(fullScreenBar_);
    fullScreenBar_->setFloatable(true);
    showFullScreen();
    if (QMdiSubWindow* w = mdi_->activeSubWindow()) w->showMaximized();
    state_.fullScreen = true;
}

void CMainFrame::LeaveFullScreen() {
    if (fullScreenBar_) {
        removeToolBar(fullScreenBar_);
        delete fullScreenBar_;
        fullScreenBar_ = nullptr;
    }
    showNormal();
    restoreState(normalState_);
    menuBar()->show();
    setGeometry(normalGeometry_);
    state_.fullScreen = false;
}

void CMainFrame::OnMdiTabs() {
    m_bMdiTabFlag = !m_bMdiTabFlag;
    mdi_->setViewMode(m_bMdiTabFlag ? QMdiArea::SubWindowView : QMdiArea::TabbedView);
}





// Every open source, then the project; the first that cannot be saved stops it. The build reports
// why in the output pane, the menu command leaves it to the messages the saves showed.



void CMainFrame::PostWorkerMessage(const std::string& text) {
    QMetaObject::invokeMethod(
        this, [this, text] { IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION); }, Qt::QueuedConnection);
}

void CMainFrame::ReloadUiTexts() {
    CreateDockingWindows(true);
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
    ApplyMenuFontToBars();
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
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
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
    RegisterFrameCommands(r, frame);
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

void RegisterFrameCommands(idecore::CommandRegistry& r, CMainFrame* f) {
    using namespace cmd;
    using idecore::CommandUi;
    using idecore::Enabled;
    using idecore::FrameState;
    int weight = 100;
    for (const char* menu : {"&File", "&Edit", "&View", "&Project", "&Build", "&Options", "&Tools", "&Window", "&Help"}) {
        r.AddMenu({menu, weight});
        weight += 100;
    }
    r.AddToolBar({128, 124, 10});
    r.AddToolBar({270, 270, 40});
    // The keyboard's fields of the status bar, last.
    for (uint32_t id : {kIndCap, kIndNum, kIndScrl}) r.AddIndicator({.id = id, .weight = 400 + static_cast<int>(id - kIndCap)});

    r.Add({.id = kAppExit, .menu = "&File", .weight = 900, .text = "E&xit", .handler = [f] { f->close(); }});

    r.Add({.id = kViewBuildBar, .menu = "&View", .weight = 300, .text = "Bu&ild Toolbar", .checkable = true,
           .handler = [f] { f->ToolBar(166)->setVisible(f->ToolBar(166)->isHidden()); }});
    r.Add({.id = kViewDebugBar, .menu = "&View", .weight = 310, .text = "De&bug Toolbar", .checkable = true,
           .handler = [f] { f->ToolBar(168)->setVisible(f->ToolBar(168)->isHidden()); }});
    r.Add({.id = kViewStatusBar, .menu = "&View", .weight = 320, .text = "&Status Bar", .checkable = true,
           .handler = [f] { f->statusBar()->setVisible(f->statusBar()->isHidden()); }});
    r.Add({.id = kCustomize, .menu = "&View", .weight = 330, .text = IdeString(125), .handler = [f] {
               OnCustomize({.window = f,
                            .current = [f] { return f->menuBar()->font(); },
                            .show = [f](const QFont& font) { f->SetMenuFont(font); },
                            .profile = &f->Session().Stores().profile});
           }});
    r.Add({.id = kViewFullScreen, .menu = "&View", .weight = 400, .text = "Full S&creen", .checkable = true,
           .handler = [f] { f->OnViewFullScreen(); }, .rule = [](const FrameState& s) {
               CommandUi ui;
               ui.checked = s.fullScreen;
               return std::optional(ui);
           }});
    r.AddMenu({"&View/Application Loo&k", 430});
    const char* lookNames[] = {"Windows &2000",         "Office &XP",           "&Windows XP",
                               "Office 200&3",          "&Benchline",           "Office 2007 (Bl&ue Style)",
                               "Office 2007 (B&lack Style)", "Office 2007 (&Silver Style)", "Office 2007 (&Aqua Style)"};
    for (uint32_t id = kAppLookFirst; id <= kAppLookLast; ++id)
        r.Add({.id = id, .menu = "&View/Application Loo&k", .text = lookNames[id - kAppLookFirst], .checkable = true,
               .handler = [f, id] { f->OnApplicationLook(id); }});
    r.AddMenu({"&View/Languag&e", 440});
    r.Add({.id = kLanguageDefault, .menu = "&View/Languag&e", .text = "Default", .handler = [f] {
               if (f->languageCommand) f->languageCommand(0);
           }});
    r.AddRange({kLanguageFirst, kLanguageLast, [f](uint32_t id) {
                    if (f->languageCommand) f->languageCommand(static_cast<int>(id - kLanguageFirst));
                }});

    r.Add({.id = kWindowClose, .menu = "&Window", .weight = 100, .text = "&Close", .handler = [f] { f->OnWindowClose(); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(s.activeMdiChild)); }});
    r.Add({.id = kWindowCloseAll, .menu = "&Window", .weight = 110, .text = "Close &All",
           .handler = [f] { f->OnWindowCloseAll(); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(s.activeMdiChild)); }});
    r.Add({.id = kMdiTabs, .menu = "&Window", .weight = 120, .text = "MDI &Tabs", .checkable = true,
           .handler = [f] { f->OnMdiTabs(); }});
    r.Add({.id = kWindowManager, .menu = "&Window", .weight = 130, .text = IdeString(132),
           .handler = [f] { RunWindowsDialog(f->MdiArea(), f); }});
    r.Add({.id = kRestoreDefaultLayout, .menu = "&Window", .weight = 200, .text = "&Restore Default Layout",
           .handler = [f] { f->OnRestoreDefaultLayout(); }});

}

} // namespace shellapp
