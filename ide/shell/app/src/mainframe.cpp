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
#include "shellapp/featureset.h"
#include "shellapp/features.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/lcdsimulator.h"
#include "shellapp/logfont.h"
#include "shellapp/oem.h"
#include "projectfeature/projectpane.h"
#include "debuggerfeature/valuetip.h"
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
                                          [this] { UpdateCommandUi(); },
                                          [this] { return features_->Projects().Workspace().Host().ToolsFolder(); });
    screen_ = std::make_unique<FrameScreen>(*this, *menus_, state_.fullScreen);
    parts_ = {.window = this, .session = &session_, .menus = menus_.get(), .screen = screen_.get(),
              .language = &languageCommand, .restoreDefaultLayout = [this] { OnRestoreDefaultLayout(); }};
    services_ = {.output = this, .frame = this, .statusBar = status_.get(), .window = menus_.get(), .tools = this,
                 .session = &session_};
    ProjectSetup::WindowParts project;
    project.tellLater = [this](const std::string& text) { PostWorkerMessage(text); };
    features_ = std::make_unique<FeatureSet>(this, state_, std::move(project), services_, session_);
    channel_ = std::make_unique<FrameChannel>(*this, features_->Receiver(), wait_, [this] { UpdateCommandUi(); });
    state_.ownBrand = OwnBrand();
}

CMainFrame::~CMainFrame() {
    // The panes report their hiding while the window goes; this frame is gone by then.
    panes_->Disconnect();
    channel_->Close();
}

bool CMainFrame::Create() {
    CSplashWnd::ShowSplashScreen(this);
    CSplashWnd::ShowText("initializing...");

    menus_->SetTitle(OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE");

    ApplyApplicationLook(*this, session_, static_cast<uint32_t>(session_.Stores().profile.GetInt("", "ApplicationLook", 0) != 0
                                                ? session_.Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn)
                                                : (OwnBrand() ? cmd::kAppLookOwn : Brand().m_nAppLookDefault)));

    features_->Sources().SetMdiArea(screen_->CreateArea());

    features_->Register(registry_, parts_);
    registry_.AddCloseStep(idecore::closing::kLayout, [this] { StoreLayoutOnClose(); });
    menus_->CreateMenus();
    menus_->CreateToolBars();
    if (!status_->Create()) return false;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    if (!panes_->Create()) return false;
    for (const auto& setup : registry_.Setups()) setup();
    menus_->ApplyStoredMenuFont();
    menus_->FitBarsToMenuFont();
    menus_->RebuildRecentMenus();
    // Under another brand its module may change the menus; they are live, so nothing is rebuilt.
    if (!OwnBrand() && Brand().m_pfnRemoveMenuCustomer) Brand().m_pfnRemoveMenuCustomer(menuBar());
    UpdateCommandUi();
    return true;
}

bool CMainFrame::RegisterChannel(const std::string& className) { return channel_->Register(className, menus_->Title()); }

uint32_t CMainFrame::ChannelWindow() const { return static_cast<uint32_t>(channel_->Handle()); }


QDockWidget* CMainFrame::Pane(uint32_t command) const { return panes_->Pane(command); }

// ---------------------------------------------------------------- state and enable rules

FrameState CMainFrame::State() const {
    FrameState s = state_;
    s.m_bWaitAssembler = wait_.m_bWaitAssembler;
    s.m_bWaitCompiler = wait_.m_bWaitCompiler;
    s.m_bWaitBuildScript = wait_.m_bWaitBuildScript;
    s.ownBrand = OwnBrand();
    registry_.FillState(s);
    return s;
}

int32_t CMainFrame::IceBoardType() const { return features_->Debugger().m_nIceBoardType; }

void CMainFrame::SetIceBoardType(int32_t type) { features_->Debugger().m_nIceBoardType = type; }

void CMainFrame::UpdateCommandUi() {
    FrameState s = State();
    registry_.Refresh(s);
    menus_->ApplyRules(s);
    // Pane commands: checked while the pane is visible; enabled unless a rule of theirs says.
    panes_->CheckCommands([this](uint32_t id) { return menus_->Action(id); });
    menus_->CheckWindowCommands(screen_->TabFlag());
    status_->ShowIndicators(s);
}


bool CMainFrame::IsSearching() { return features_->Find().IsSearching(); }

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
    OutputPane* view = searching ? features_->Find().FindOutput() : features_->Build().Output();
    if (searching) Pane(cmd::kPaneFindInFiles)->show();
    view->AppendLine(Q(line));
}

void CMainFrame::ReplaceLastOutputLine(const std::string& text) {
    QDockWidget* out = Pane(cmd::kPaneOutput);
    if (out && out->isHidden()) out->show();
    features_->Build().Output()->ReplaceLastLine(Q(BrandText(text)));
}

void CMainFrame::AppendOutputError(const std::string& text) { AppendOutputText("Error: " + text); }
void CMainFrame::ClearOutput() {
    if (OutputPane* pane = features_->Build().Output()) pane->Clear();
}
void CMainFrame::AppendOutputErrorId(uint32_t id) { AppendOutputError(IdeString(id)); }
void CMainFrame::AppendOutputString(uint32_t id) { AppendOutputText(IdeString(id)); }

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
    if (id >= cmd::kEditClear && id <= cmd::kEditRedo && features_->Sources().RouteEditCommand(id)) return;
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
        if (QToolBar* tb = menus_->ToolBar(bar)) tb->setWindowTitle(Q(IdeString(title)));
    for (const auto& retitle : registry_.TextsChanged()) retitle();
    menus_->FitBarsToMenuFont();
    UpdateCommandUi();
}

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
    closingToRestart_ = m_bRestartOnClose != 0;
    m_bRestartOnClose = 0;
    if (registry_.Close())
        event->accept();
    else
        event->ignore();
}

void CMainFrame::StoreLayoutOnClose() {
    if (closingToRestart_) {
        // The next start lays the panes out as they come.
        session_.Stores().profile.WriteString("Workspace", "State", nullptr);
        session_.restartPending = true;
    } else if (!session_.CommandLine().IsCommandLineMode() || !session_.CommandLine().m_bSilent) {
        QByteArray layout = saveState();
        session_.Stores().profile.WriteBinary("Workspace", "State",
                                     std::span(reinterpret_cast<const uint8_t*>(layout.constData()),
                                               static_cast<size_t>(layout.size())));
    }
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
