#include "shellapp/mainframe.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QToolBar>

#include <chrono>
#include <span>

#include "channel_qt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "build/buildenv.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "shellapp/application.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/logfont.h"
#include "shellapp/oem.h"
#include "shellapp/sourceview.h"
#include "shellapp/splash.h"
#include "shellapp/visualmanager.h"

namespace shellapp {

uint32_t BringToFrontMessage() {
    static const uint32_t id = plat::RegisterWindowMessage("Benchline_BringToFront");
    return id;
}

// ---------------------------------------------------------------- OutputPane

OutputPane::OutputPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFont("Monospace"));
}

void OutputPane::AppendLine(const QString& text) {
    appendPlainText(text);
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void OutputPane::ReplaceLastLine(const QString& text) {
    if (document()->isEmpty()) {
        AppendLine(text);
        return;
    }
    QTextCursor c(document()->lastBlock());
    c.select(QTextCursor::BlockUnderCursor);
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(text);
    moveCursor(QTextCursor::End);
}

QStringList OutputPane::Lines() const {
    if (document()->isEmpty()) return {};
    return toPlainText().split('\n');
}

void OutputPane::Clear() { clear(); }

void OutputPane::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (onLineDoubleClicked) onLineDoubleClicked(cursorForPosition(event->pos()).blockNumber());
}

// ---------------------------------------------------------------- panes

const std::vector<PaneInfo>& PaneTable() {
    using namespace cmd;
    static const std::vector<PaneInfo> kPanes = {
        {kPaneClassView, 156, false, 134, Qt::LeftDockWidgetArea, kPaneWorkspace, "ClassView"},
        {kPaneWorkspace, 155, false, 133, Qt::LeftDockWidgetArea, 0, "WorkSpace"},
        {kPaneDocuments, 13, false, 13, Qt::LeftDockWidgetArea, kPaneWorkspace, "Documents"},
        {kPaneOutput, 157, false, 157, Qt::BottomDockWidgetArea, 0, "Output"},
        {kPaneFindInFiles, 8651, false, 8651, Qt::BottomDockWidgetArea, kPaneOutput, "FindInFiles"},
        {kPaneProgram, 136, false, 136, Qt::RightDockWidgetArea, 0, "Program"},
        {kPaneRegister, 127, false, 127, Qt::RightDockWidgetArea, kPaneProgram, "Register"},
        {kPaneStack, 149, false, 159, Qt::RightDockWidgetArea, kPaneProgram, "Stack"},
        {kPaneDisassembly, 150, false, 150, Qt::RightDockWidgetArea, kPaneProgram, "Disassembly"},
        {kPaneRam, 151, false, 151, Qt::RightDockWidgetArea, 0, "RAM"},
        {kPaneRom, 153, false, 153, Qt::RightDockWidgetArea, kPaneRam, "ROM"},
        {kPaneWatchFirst, IDS_WATCH, false, 8642, Qt::BottomDockWidgetArea, kPaneOutput, "Watch1"},
        {kPaneWatchFirst + 1, IDS_WATCH, false, 8643, Qt::BottomDockWidgetArea, kPaneOutput, "Watch2"},
        {kPaneWatchFirst + 2, IDS_WATCH, false, 8644, Qt::BottomDockWidgetArea, kPaneOutput, "Watch3"},
        {kPaneWatchFirst + 3, IDS_WATCH, false, 8645, Qt::BottomDockWidgetArea, kPaneOutput, "Watch4"},
        {kPaneAuto, 143, true, 143, Qt::RightDockWidgetArea, kPaneOutput, "Auto"},
        {kPaneLocal, 144, true, 144, Qt::RightDockWidgetArea, kPaneOutput, "Local"},
        {kPaneBookmark, 109, false, 109, Qt::RightDockWidgetArea, kPaneOutput, "Bookmarks"},
        {kPaneTrace, 141, true, 141, Qt::RightDockWidgetArea, kPaneProgram, "Trace"},
    };
    return kPanes;
}

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString PaneTitle(const PaneInfo& p) {
    std::string t = IdeString(p.titleId);
    if (p.secondField) t = SecondField(t);
    if (p.titleId == IDS_WATCH) t += std::to_string(p.controlId - 8642 + 1);
    return Q(BrandText(t));
}

// An output line that the output pane shows red, and that so counts as an error for the exit code
// of a command-line run: it begins with "Error(" or "error:" (any case) or holds a compiler's
// error marker. A summary such as "0 Error(s), 0 Warning(s)" is no error.
bool IsErrorLine(const std::string& line) {
    std::string_view v(line);
    constexpr auto npos = std::string_view::npos;
    return plat::IStartsWith(v, "Error(") || plat::IStartsWith(v, "error:") || v.find(": fatal error: ") != npos ||
           v.find(": internal compiler error:") != npos || v.find(": error:") != npos;
}

} // namespace

// ---------------------------------------------------------------- CMainFrame

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainFrame");
    state_.ownBrand = OwnBrand();
    buildHost_ = MakeFrameBuildHost(this);
    previousHost_ = build::SetHost(buildHost_.get());
}

CMainFrame::~CMainFrame() {
    // The panes report their hiding while the window goes; this frame is gone by then.
    for (auto& [command, dock] : panesByCommand_) QObject::disconnect(dock, nullptr, this, nullptr);
    if (hwnd_) plat::DestroyChannelWindow(hwnd_);
    DeleteBuilder();
    build::SetHost(previousHost_);
}

bool CMainFrame::Create() {
    CSplashWnd::ShowSplashScreen(this);
    CSplashWnd::ShowText("initializing...");

    title_ = OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE";
    setWindowTitle(Q(title_));

    OnApplicationLook(static_cast<uint32_t>(Stores().profile.GetInt("", "ApplicationLook", 0) != 0
                                                ? Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn)
                                                : (OwnBrand() ? cmd::kAppLookOwn : Brand().m_nAppLookDefault)));

    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setDocumentMode(true);
    mdi_->setTabsClosable(true);
    mdi_->setTabPosition(QTabWidget::North);
    setCentralWidget(mdi_);

    CreateMenus();
    CreateToolBars();
    if (!CreateStatusBar()) return false;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    if (!CreateDockingWindows(false)) return false;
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
    return 0;
}

uint32_t CMainFrame::TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

project::CQXIdeProject* CMainFrame::GetCurrentProject() { return workspace_.Current(); }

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

void CMainFrame::CreateMenus() {
    using namespace cmd;
    QMenuBar* bar = menuBar();
    bar->setObjectName("MenuBar");

    QMenu* file = bar->addMenu("&File");
    AddCommand(file, kFileNew, "&New", QKeySequence::New);
    AddCommand(file, kFileOpen, "&Open...", QKeySequence::Open);
    AddCommand(file, kFileSave, "&Save", QKeySequence::Save);
    AddCommand(file, kSaveAll, "Save A&ll");
    file->addSeparator();
    recentProjectMenu_ = file->addMenu("Recent Project");
    recentBackupMenu_ = file->addMenu("Recent Backup Files");
    file->addSeparator();
    AddCommand(file, kFilePrint, "&Print...", QKeySequence::Print);
    AddCommand(file, kPrintSetup, "P&rint Setup...");
    file->addSeparator();
    AddCommand(file, kAppExit, "E&xit");

    QMenu* edit = bar->addMenu("&Edit");
    AddCommand(edit, kEditUndo, "&Undo", QKeySequence::Undo);
    AddCommand(edit, kEditRedo, "&Redo", QKeySequence::Redo);
    edit->addSeparator();
    AddCommand(edit, kEditCut, "Cu&t", QKeySequence::Cut);
    AddCommand(edit, kEditCopy, "&Copy", QKeySequence::Copy);
    AddCommand(edit, kEditPaste, "&Paste", QKeySequence::Paste);
    AddCommand(edit, kEditSelectAll, "Select &All", QKeySequence::SelectAll);
    edit->addSeparator();
    AddCommand(edit, kEditFind, "&Find...", QKeySequence::Find);
    AddCommand(edit, kEditRepeat, "Find &Next", QKeySequence::FindNext);
    AddCommand(edit, kEditReplace, "R&eplace...", QKeySequence::Replace);
    AddCommand(edit, kFindInFiles, "Fin&d in Files...", QKeySequence("Ctrl+Shift+F"));

    QMenu* view = bar->addMenu("&View");
    AddCommand(view, kPaneWorkspace, "Workspac&e", QKeySequence("Ctrl+Shift+E"));
    AddCommand(view, kPaneClassView, "C&lass View", QKeySequence("Ctrl+Shift+C"));
    AddCommand(view, kPaneDocuments, "&Documents");
    AddCommand(view, kPaneOutput, "O&utput", QKeySequence("Ctrl+Shift+U"));
    AddCommand(view, kPaneFindInFiles, "&Find In Files");
    view->addSeparator();
    AddCommand(view, kPaneRam, "R&AM", QKeySequence("Ctrl+Shift+A"));
    AddCommand(view, kPaneRom, "R&OM", QKeySequence("Ctrl+Shift+O"));
    AddCommand(view, kPaneTrace, "&Trace List", QKeySequence("Ctrl+Shift+T"));
    AddCommand(view, kPaneRegister, "&Register", QKeySequence("Ctrl+Shift+R"));
    QMenu* variable = view->addMenu("&Variable");
    AddCommand(variable, kPaneAuto, "&Auto");
    AddCommand(variable, kPaneLocal, "&Local");
    watchMenu_ = view->addMenu("&Watch");
    watchMenu_->menuAction()->setData(kWatchMenu);
    UpdateWatchMenu(watchMenu_);
    AddCommand(view, kPaneStack, "&Stack", QKeySequence("Ctrl+Shift+S"));
    AddCommand(view, kPaneProgram, "&Program", QKeySequence("Ctrl+Shift+P"));
    AddCommand(view, kPaneDisassembly, "Disassembly", QKeySequence("Ctrl+Shift+D"));
    AddCommand(view, kPaneBookmark, "Bookmark(&M)");
    view->addSeparator();
    AddCommand(view, kViewBuildBar, "&Build Toolbar");
    AddCommand(view, kViewDebugBar, "&Debug Toolbar");
    AddCommand(view, kViewStatusBar, "Status &Bar");
    view->addSeparator();
    AddCommand(view, kViewFullScreen, "F&ull Screen");
    AddCommand(view, kViewLineNumbers, "Display &Line Numbers");
    AddCommand(view, kViewCycleCount, "&Cycle Count");
    QMenu* look = view->addMenu("Application &Look");
    auto* looks = new QActionGroup(this);
    const char* lookNames[] = {"Windows &2000",         "Office &XP",           "&Windows XP",
                               "Office 200&3",          "&Benchline",           "Office 2007 (&Blue Style)",
                               "Office 2007 (B&lack Style)", "Office 2007 (&Silver Style)", "Office 2007 (&Aqua Style)"};
    for (uint32_t id = kAppLookFirst; id <= kAppLookLast; ++id) looks->addAction(AddCommand(look, id, lookNames[id - kAppLookFirst]));
    languageMenu_ = view->addMenu("L&anguage");
    AddCommand(languageMenu_, kLanguageDefault, "Default");
    connect(languageMenu_, &QMenu::aboutToShow, this, [this] { UpdateLanguageMenu(); });

    QMenu* proj = bar->addMenu("&Project");
    AddCommand(proj, kNewProject, "&New Project...");
    AddCommand(proj, kOpenProject, "&Open Project...");
    AddCommand(proj, kSaveProject, "&Save Project");
    AddCommand(proj, kCloseProject, "&Close Project");
    AddCommand(proj, kEditProject, "&Add Files to Project...");
    AddCommand(proj, kCloneProject, "Clo&ne Project");
    AddCommand(proj, kDeleteProject, "&Delete Project");
    proj->addSeparator();
    AddCommand(proj, kConfigurationOptions, "Configuration &Options...");
    AddCommand(proj, kImportConfigurationOptions, "&Import Configuration Options...");
    AddCommand(proj, kOptionTableViewer, "Option &Table Viewer");
    proj->addSeparator();
    AddCommand(proj, kBackup, "&Backup...");
    AddCommand(proj, kRestore, "&Restore...");
    AddCommand(proj, kSaveToV6Project, IdeString(IDS_SAVE_V6_PLAIN).c_str());

    QMenu* build = bar->addMenu("&Build");
    AddCommand(build, kCompile, "&Assembler/Compiler", QKeySequence("Ctrl+F7"));
    AddCommand(build, kBuild, "&Build", QKeySequence("F7"));
    AddCommand(build, kRebuildAll, "&Rebuild All", QKeySequence("Ctrl+Alt+F7"));
    AddCommand(build, kClean, "&Clear");

    QMenu* options = bar->addMenu("&Options");
    AddCommand(options, kProjectSettings, "&Project Settings...");

    QMenu* tools = bar->addMenu("&Tools");
    AddCommand(tools, kUpdateFirmware, "&Update Firmware...");
    AddCommand(tools, kLaunchPinforge, "&Pinforge...");
    tools->addSeparator();
    AddCommand(tools, kRegisterFileType, "&Register Project File Type");

    QMenu* window = bar->addMenu("&Window");
    AddCommand(window, kWindowClose, "&Close");
    AddCommand(window, kWindowCloseAll, "Close &All");
    AddCommand(window, kMdiTabs, "MDI &Tabs");
    AddCommand(window, kWindowManager, Q(IdeString(132)));

    QMenu* help = bar->addMenu("&Help");
    AddCommand(help, kAppAbout, Q("&About " + ProfileName(Brand()) + "..."));

    // Accelerator-only commands.
    for (auto [id, key] : {std::pair{kNavigateBack, "Alt+Left"}, {kNavigateForward, "Alt+Right"},
                           {kHideDebugInfo, "Ctrl+Alt+Shift+F8"}}) {
        QAction* a = AddCommand(nullptr, id, {}, QKeySequence(key));
        addAction(a);
    }
    for (uint32_t id : {kViewFullScreen, kViewLineNumbers, kViewCycleCount, kViewBuildBar, kViewDebugBar, kViewStatusBar,
                        kMdiTabs, kPaneWorkspace, kPaneClassView, kPaneDocuments, kPaneOutput, kPaneFindInFiles, kPaneRam,
                        kPaneRom, kPaneTrace, kPaneRegister, kPaneAuto, kPaneLocal, kPaneStack, kPaneProgram,
                        kPaneDisassembly, kPaneBookmark})
        Action(id)->setCheckable(true);
    for (uint32_t id = kAppLookFirst; id <= kAppLookLast; ++id) Action(id)->setCheckable(true);

    for (QMenu* m : bar->findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateCommandUi(); });
}

void CMainFrame::UpdateWatchMenu(QMenu* menu) {
    menu->clear();
    for (int i = 1; i <= 4; ++i) {
        uint32_t id = cmd::kPaneWatchFirst + static_cast<uint32_t>(i) - 1;
        QString text = Q(IdeString(IDS_WATCH) + "&" + std::to_string(i));
        if (QAction* old = Action(id)) {
            menu->addAction(old);
            old->setText(text);
        } else {
            AddCommand(menu, id, text)->setCheckable(true);
        }
    }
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
    using namespace cmd;
    struct Bar {
        int id;
        uint32_t title;
        std::vector<uint32_t> commands;
    } bars[] = {
        {128, 124, {kFileNew, kFileOpen, kFileSave, kSaveAll, 0, kEditCut, kEditCopy, kEditPaste, 0, kNavigateBack, kNavigateForward}},
        {166, 38015, {kCompile, kBuild, kRebuildAll, kClean}},
        {168, 38016, {}},
        {270, 270, {}},
    };
    for (auto& b : bars) {
        QToolBar* tb = addToolBar(Q(IdeString(b.title)));
        tb->setObjectName(QString("ToolBar%1").arg(b.id));
        for (uint32_t c : b.commands) {
            if (c == 0)
                tb->addSeparator();
            else if (QAction* a = Action(c))
                tb->addAction(a);
        }
        toolBars_[b.id] = tb;
    }
    // The find box of the Standard toolbar: the find history, newest first.
    m_pFindCombo = new QComboBox(toolBars_[128]);
    m_pFindCombo->setObjectName("FindCombo");
    m_pFindCombo->setEditable(true);
    m_pFindCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pFindCombo->setMinimumContentsLength(16);
    toolBars_[128]->addWidget(m_pFindCombo);
    LoadFindHistory();
    if (!OwnBrand() && !Brand().m_bNeedIcpButton) {
        // The development button of in-circuit programming is not offered under this brand.
        if (QAction* a = Action(kIcpDevelopment)) toolBars_[166]->removeAction(a);
    }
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
    for (size_t i = 1; i < std::size(cmd::kIndicators); ++i) {
        auto* l = new QLabel(sb);
        l->setObjectName(QString("Indicator%1").arg(cmd::kIndicators[i]));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
        sb->addPermanentWidget(l);
        indicators_.push_back(l);
    }
    return true;
}

void CMainFrame::ApplyStoredMenuFont() {
    // The stored font when it is a whole record, else the default GUI font.
    QFont font = QApplication::font("QMenuBar");
    auto stored = Stores().profile.GetBinary("EDIT\\FONT", "FontMenu");
    std::optional<LogFont> lf;
    if (stored) lf = ParseLogFont(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    if (lf && !lf->face.empty()) {
        font.setFamily(Q(lf->face));
        if (lf->height < 0) font.setPixelSize(-lf->height);
        else if (lf->height > 0) font.setPixelSize(lf->height);
        font.setWeight(lf->weight >= 700 ? QFont::Bold : QFont::Normal);
        font.setItalic(lf->italic != 0);
    }
    menuBar()->setFont(font);
}

void CMainFrame::ApplyMenuFontToBars() {
    QFontMetrics fm(menuBar()->font());
    std::string previous;
    for (size_t i = 1; i < std::size(cmd::kIndicators); ++i) {
        std::string text = IdeString(cmd::kIndicators[i]);
        if (text.empty()) text = previous;
        previous = text;
        indicators_[i - 1]->setMinimumWidth(fm.horizontalAdvance(Q(text)) + 5);
    }
}

bool CMainFrame::CreateDockingWindows(bool retitleOnly) {
    for (const PaneInfo& p : PaneTable()) {
        if (retitleOnly) {
            if (QDockWidget* d = PaneByControlId(p.controlId)) d->setWindowTitle(PaneTitle(p));
            continue;
        }
        auto* dock = new QDockWidget(PaneTitle(p), this);
        dock->setObjectName(p.name);
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        QWidget* content = nullptr;
        if (p.command == cmd::kPaneOutput) {
            content = buildOutput_ = new OutputPane(dock);
            buildOutput_->onLineDoubleClicked = [this](int line) { JumpToSource(buildOutput_, line); };
        } else if (p.command == cmd::kPaneFindInFiles) {
            content = findOutput_ = new OutputPane(dock);
            findOutput_->onLineDoubleClicked = [this](int line) { JumpToSource(findOutput_, line); };
        } else {
            content = new QWidget(dock);
        }
        content->setObjectName(QString(p.name) + "View");
        dock->setWidget(content);
        if (p.tabOf && Pane(p.tabOf))
            tabifyDockWidget(Pane(p.tabOf), dock);
        else
            addDockWidget(p.side, dock);
        panesByCommand_[p.command] = dock;
        panesById_[p.controlId] = dock;
        connect(dock, &QDockWidget::visibilityChanged, this, [this] { UpdateCommandUi(); });
    }
    if (retitleOnly) return true;
    // The active tabs of their groups.
    for (uint32_t c : {cmd::kPaneWorkspace, cmd::kPaneOutput, cmd::kPaneRam, cmd::kPaneProgram}) Pane(c)->raise();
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
    if (project::CQXIdeProject* p = self->workspace_.Current()) {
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
    QMdiSubWindow* active = mdi_ ? mdi_->activeSubWindow() : nullptr;
    s.activeMdiChild = active != nullptr;
    s.historySize = static_cast<int>(history_.size());
    s.historyPos = historyPos_;
    s.ownBrand = OwnBrand();
    return s;
}

void CMainFrame::UpdateCommandUi() {
    FrameState s = State();
    for (auto& [id, action] : actions_) {
        if (auto ui = FrameCommandUi(id, s)) {
            action->setEnabled(ui->enabled);
            if (ui->checked) {
                action->setCheckable(true);
                action->setChecked(*ui->checked);
            }
            if (ui->text) action->setText(Q(*ui->text));
        }
    }
    // Pane commands: checked while the pane is visible; the trace list only with a connection
    // kind of 3 or below.
    for (auto& [command, dock] : panesByCommand_) {
        if (QAction* a = Action(command)) {
            a->setChecked(dock->isVisible() || (isHidden() && !dock->isHidden()));
            a->setEnabled(command != cmd::kPaneTrace || s.m_nConnectKind <= 3);
        }
    }
    if (QAction* a = Action(cmd::kViewBuildBar)) a->setChecked(ToolBar(166) && !ToolBar(166)->isHidden());
    if (QAction* a = Action(cmd::kViewDebugBar)) a->setChecked(ToolBar(168) && !ToolBar(168)->isHidden());
    if (QAction* a = Action(cmd::kViewStatusBar)) a->setChecked(!statusBar()->isHidden());
    if (QAction* a = Action(cmd::kMdiTabs)) a->setChecked(m_bMdiTabFlag != 0);
    uint32_t look = static_cast<uint32_t>(Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn));
    for (uint32_t id = cmd::kAppLookFirst; id <= cmd::kAppLookLast; ++id) Action(id)->setChecked(id == look);
    for (size_t i = 1; i < std::size(cmd::kIndicators); ++i) {
        if (auto text = IndicatorText(cmd::kIndicators[i], s)) indicators_[i - 1]->setText(Q(*text));
    }
    // The recent projects wait while the target is connected and runs or is being debugged.
    const bool targetInUse = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bDebugMode);
    bool listed = !Recent().projects.m_arrNames.empty() && !Recent().projects[0].empty();
    for (uint32_t id = cmd::kRecentProjectFirst; id <= cmd::kRecentProjectLast; ++id)
        if (QAction* a = Action(id)) a->setEnabled(listed && !targetInUse);
}

QString CMainFrame::IndicatorPaneText(uint32_t indicator) const {
    for (size_t i = 1; i < std::size(cmd::kIndicators); ++i)
        if (cmd::kIndicators[i] == indicator) return indicators_[i - 1]->text();
    return {};
}

void CMainFrame::SetStatusText(const QString& text) {
    messagePane_->setText(text);
    messagePane_->repaint();
}

QString CMainFrame::StatusText() const { return messagePane_->text(); }

// ---------------------------------------------------------------- output

void CMainFrame::AppendOutputText(const std::string& text) {
    std::string line = BrandText(text);
    if (IsCommandLineMode()) {
        CommandLine().WriteConsoleLine(line);
        if (IsErrorLine(line)) CommandLine().SetExitCode(kExitBuildError);
    }
    QDockWidget* out = Pane(cmd::kPaneOutput);
    if (out && out->isHidden()) out->show();
    const bool searching = IsSearching();
    OutputPane* view = searching ? findOutput_ : buildOutput_;
    if (searching) Pane(cmd::kPaneFindInFiles)->show();
    view->AppendLine(Q(line));
}

void CMainFrame::ReplaceLastOutputLine(const std::string& text) {
    QDockWidget* out = Pane(cmd::kPaneOutput);
    if (out && out->isHidden()) out->show();
    buildOutput_->ReplaceLastLine(Q(BrandText(text)));
}

void CMainFrame::AppendOutputError(const std::string& text) { AppendOutputText("Error: " + text); }
void CMainFrame::AppendOutputErrorId(uint32_t id) { AppendOutputError(IdeString(id)); }
void CMainFrame::AppendOutputString(uint32_t id) { AppendOutputText(IdeString(id)); }

// ---------------------------------------------------------------- projects

void CMainFrame::ImportCodeConfigResults(const ProjectRequest&) {}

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
    fill(recentProjectMenu_, Recent().projects, cmd::kRecentProjectFirst);
    fill(recentBackupMenu_, Recent().backups, cmd::kRecentBackupFirst);
}

// ---------------------------------------------------------------- commands

void CMainFrame::OnCommand(uint32_t id) {
    using namespace cmd;
    if (id >= kLanguageFirst && id <= kLanguageLast) {
        if (languageCommand) languageCommand(static_cast<int>(id - kLanguageFirst));
        return;
    }
    if (id == kLanguageDefault) {
        if (languageCommand) languageCommand(0);
        return;
    }
    if (id >= kAppLookFirst && id <= kAppLookLast) {
        OnApplicationLook(id);
        return;
    }
    if (id >= kRecentProjectFirst && id <= kRecentProjectLast) {
        int index = static_cast<int>(id - kRecentProjectFirst);
        std::string path = Recent().projects[index];
        if (plat::FileExists(path)) {
            OpenProject(path);
        } else {
            IdeMessageBoxId(IDS_FILE_NOT_FOUND, this, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
            Recent().projects.Remove(index);
            RebuildRecentMenus();
        }
        return;
    }
    if (id >= kRecentBackupFirst && id <= kRecentBackupLast) {
        int index = static_cast<int>(id - kRecentBackupFirst);
        std::string path = Recent().backups[index];
        if (!plat::FileExists(path)) {
            IdeMessageBoxId(IDS_FILE_NOT_FOUND, this, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
            Recent().backups.Remove(index);
            RebuildRecentMenus();
            return;
        }
        RestoreFromRecentBackup(index);
        return;
    }
    if (panesByCommand_.count(id)) {
        TogglePane(id);
        return;
    }
    if (id >= kEditClear && id <= kEditRedo && RouteEditCommand(id)) return;
    switch (id) {
    case kBuild: OnBuildBuild(); break;
    case kRebuildAll: OnBuildRebuildAll(); break;
    case kCompile: OnBuildCompile(); break;
    case kClean: OnBuildClear(); break;
    case kFindInFiles: OnFindInFiles(); break;
    case kConfigurationOptions: OnConfigurationOptions(); break;
    case kImportConfigurationOptions: OnImportConfigurationOptions(); break;
    case kOptionTableViewer: OnOptionTableViewer(); break;
    case kCloneProject: OnCloneProject(GetCurrentProject()); break;
    case kNewProject: NewProjectWithWizard(); break;
    case kCloseProject: CloseProject(); break;
    case kOpenProject: OnOpenProject(); break;
    case kEditProject: OnEditProject(); break;
    case kSaveToV6Project: OnSaveV6Project(); break;
    case kProjectSettings: EditProjectSettings(0); break;
    case kDeleteProject: OnDeleteProject(GetCurrentProject()); break;
    case kSaveProject:
        if (project::CQXIdeProject* p = GetCurrentProject(); p && !p->m_bDefault) p->SaveAs(nullptr);
        break;
    case kBackup: OnBackupProject(); break;
    case kRestore: OnRestoreProject(); break;
    case kSaveAll: OnSaveAll(false); break;
    case kWindowClose: OnWindowClose(); break;
    case kWindowCloseAll: OnWindowCloseAll(); break;
    case kViewFullScreen: OnViewFullScreen(); break;
    case kViewLineNumbers: OnViewLineNumbers(); break;
    case kViewBuildBar: ToolBar(166)->setVisible(ToolBar(166)->isHidden()); break;
    case kViewDebugBar: ToolBar(168)->setVisible(ToolBar(168)->isHidden()); break;
    case kViewStatusBar: statusBar()->setVisible(statusBar()->isHidden()); break;
    case kNavigateBack: OnNavigateBack(); break;
    case kNavigateForward: OnNavigateForward(); break;
    case kMdiTabs:
        m_bMdiTabFlag = !m_bMdiTabFlag;
        mdi_->setViewMode(m_bMdiTabFlag ? QMdiArea::SubWindowView : QMdiArea::TabbedView);
        break;
    case kAppExit: close(); break;
    case kLaunchPinforge: OnLaunchPinforge(); break;
    case kRegisterFileType: {
        std::string ext = Brand().m_strPrjSuffix.empty() ? "pjtx" : Brand().m_strPrjSuffix;
        if (RegisterProjectFileType(plat::SelfExePath(), ext, UserDataHome()))
            IdeMessageBoxId(IDS_FILE_TYPE_REGISTERED, this, plat::MB_OK | plat::MB_ICONINFORMATION, {ext, ProgramStem()});
        break;
    }
    default:
        break;
    }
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
    Stores().profile.WriteInt("", "ApplicationLook", static_cast<int32_t>(id));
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

void CMainFrame::OnViewLineNumbers() {
    Editor().showLineNumbers = !Editor().showLineNumbers;
    state_.lineNumbers = Editor().showLineNumbers != 0;
    Stores().profile.WriteInt("EDIT\\EDITOR", "DisplayLineNumbers", Editor().showLineNumbers);
}

void CMainFrame::AddHistoryPosition(const std::string& path, int line, int column) {
    if (historyPos_ >= 0 && historyPos_ + 1 < static_cast<int>(history_.size()))
        history_.resize(static_cast<size_t>(historyPos_) + 1);
    history_.push_back({path, line, column});
    historyPos_ = static_cast<int>(history_.size()) - 1;
    UpdateCommandUi();
}

void CMainFrame::OnNavigateBack() {
    if (!history_.empty() && historyPos_ > 0) --historyPos_;
    UpdateCommandUi();
}

void CMainFrame::OnNavigateForward() {
    if (!history_.empty() && historyPos_ >= 0 && historyPos_ + 1 < static_cast<int>(history_.size())) ++historyPos_;
    UpdateCommandUi();
}

void CMainFrame::OnSaveAll(bool reportErrors) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return;
    if (!p->SaveAs(nullptr) && reportErrors) {
        buildOutput_->Clear();
        AppendOutputErrorId(IDS_BUILD_PROJECT_NOT_SAVED);
    }
}

bool CMainFrame::RouteEditCommand(uint32_t id) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (auto* view = dynamic_cast<DebugViewCommands*>(focus)) {
        view->OnEditCommand(id);
        return true;
    }
    // Any other window takes the editing request the way it knows (copy, cut, paste, undo).
    const char* slot = nullptr;
    switch (id) {
    case cmd::kEditCopy: slot = "copy"; break;
    case cmd::kEditCut: slot = "cut"; break;
    case cmd::kEditPaste: slot = "paste"; break;
    case cmd::kEditUndo: slot = "undo"; break;
    case cmd::kEditRedo: slot = "redo"; break;
    case cmd::kEditSelectAll: slot = "selectAll"; break;
    default: return false;
    }
    QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return false;
    return QMetaObject::invokeMethod(focus, slot);
}

void CMainFrame::PostWorkerMessage(const std::string& text) {
    QMetaObject::invokeMethod(
        this, [this, text] { IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION); }, Qt::QueuedConnection);
}

void CMainFrame::ReloadUiTexts() {
    CreateDockingWindows(true);
    static const std::pair<int, uint32_t> kBars[] = {{128, 124}, {166, 38015}, {168, 38016}, {270, 270}};
    for (auto [bar, title] : kBars)
        if (QToolBar* tb = ToolBar(bar)) tb->setWindowTitle(Q(IdeString(title)));
    UpdateWatchMenu(watchMenu_);
    ApplyMenuFontToBars();
    UpdateCommandUi();
}

void CMainFrame::OnLaunchPinforge() {
    std::string program;
    if (!build::GetPinforgeExePath(&program)) {
        IdeMessageBoxId(IDS_INSTALL_PINFORGE, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p) return;
    std::string ccf = p->GetProjectFilePath("CCF");
    bool exists = plat::FileExists(ccf);
    if (exists) {
        std::string guid = plat::ini::GetString(ccf, "Config", "GUID");
        if (guid.empty()) {
            IdeMessageBoxId(IDS_PINFORGE_NO_GUID, this, plat::MB_OK | plat::MB_ICONINFORMATION);
            return;
        }
        if (guid != p->m_strGUID) {
            IdeMessageBoxId(IDS_NOT_COMPATIBLE_PINFORGE, this, plat::MB_OK | plat::MB_ICONINFORMATION);
            return;
        }
    } else if (IdeMessageBoxId(IDS_RECREATE_CCF, this, plat::MB_YESNO | plat::MB_ICONERROR, {ccf}) != plat::IDYES) {
        return;
    }
    std::string args = plat::StrPrintf("-chip=%s -prjpath=\"%s\" -prjname=\"%s\" ", p->m_sTargetChip.c_str(),
                                       p->m_sProjectDirectory.c_str(), p->m_sProjectName.c_str());
    if (exists) args += "-ccf=\"" + ccf + "\"";
    if (plat::Hwnd running = plat::FindChannelWindow("Varnel Pinforge", "")) {
        std::u16string wide = plat::Utf8ToUtf16(args);
        std::string bytes;
        for (char16_t u : wide) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        bytes.append(2, '\0');
        plat::SendCopyData(running, 0, 0x10001, bytes);
        return;
    }
    std::vector<std::string> argv = plat::CommandTextArgv(program, args);
    if (!plat::StartDetached(argv)) IdeMessageBoxId(IDS_UNABLE_TO_EXECUTE, this, plat::MB_OK | plat::MB_ICONINFORMATION, {"Pinforge.exe"});
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    FrameState s = State();
    if (IsTargetBusy(s)) {
        if (IdeMessageBoxId(IDS_EMULATION_RUNNING, this, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDNO) {
            event->ignore();
            return;
        }
    }
    project::CQXIdeProject* p = GetCurrentProject();
    if (p && !p->m_bDefault && p->m_bModified) {
        int answer = IdeMessageBox(this, plat::FormatMessageText(IdeString(IDS_SAVE_CHANGES), {p->m_sProjectName}),
                                   plat::MB_YESNOCANCEL | plat::MB_ICONINFORMATION);
        if (answer == plat::IDCANCEL) {
            event->ignore();
            return;
        }
        if (answer == plat::IDYES && !p->SaveAs(nullptr) &&
            IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED, this, plat::MB_YESNO) == plat::IDNO) {
            event->ignore();
            return;
        }
    }
    std::string startProject = p && !p->m_bDefault && plat::FileExists(p->GetFilePath()) ? p->GetFilePath() : "";
    plat::ini::WriteString(Stores().iniPath, "project", "path", startProject.c_str(), plat::IniEncoding::Utf16Le);
    if (!IsCommandLineMode() || !CommandLine().m_bSilent) {
        QByteArray layout = saveState();
        Stores().profile.WriteBinary("Workspace", "State",
                                     std::span(reinterpret_cast<const uint8_t*>(layout.constData()),
                                               static_cast<size_t>(layout.size())));
    }
    if (plat::Hwnd console = plat::FindChannelWindow("dbgconsole", "")) plat::PostChannelMessage(console, plat::WM_CLOSE, 0, 0);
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

} // namespace shellapp
