/*
 * Ties the main window's parts together and passes commands, closing and text changes between
 * them. The constructor builds the parts and links them by pointers and callbacks; Create then
 * lets the features fill the registry and builds the menus, bars and panes. Commands arrive at
 * OnCommand, which tries several owners in turn and then usually refreshes the command states.
 * Closing goes through the registry's questions and steps, which Create extends with the layout
 * and the other windows.
 */
#include "shellapp/mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>

#include "editorfeature/sourcewindows.h"
#include "projectfeature/projectstate.h"
#include "shellapp/commands.h"
#include "shellapp/featureset.h"
#include "shellapp/framechannel.h"
#include "shellapp/framemenus.h"
#include "shellapp/framepanes.h"
#include "shellapp/framescreen.h"
#include "shellapp/framestate.h"
#include "shellapp/framestatusbar.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"
#include "shellapp/session.h"
#include "shellapp/splash.h"
#include "shellapp/toolbarcustom.h"

namespace shellapp {

// The order matters: later parts take references or raw pointers to earlier ones. The callbacks
// may name features_ before it exists, because they look it up only when called.
CMainFrame::CMainFrame(IdeSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
    setObjectName("MainFrame");
    states_ = std::make_unique<FrameStateKeeper>(registry_);
    auto refresh = [this] { states_->UpdateCommandUi(); };
    status_ = std::make_unique<FrameStatusBar>(*this, registry_);
    panes_ = std::make_unique<FramePanes>(*this, registry_, refresh);
    menus_ = std::make_unique<FrameMenus>(*this, registry_, session_, *status_, [this](uint32_t id) { OnCommand(id); },
                                          refresh,
                                          [this] { return features_->Projects().Workspace().Host().ToolsFolder(); });
    // The screen holds a reference to the keeper's full-screen flag, so switching the mode shows
    // in the command states without a copy to keep in step.
    screen_ = std::make_unique<FrameScreen>(*this, *menus_, states_->Settings().fullScreen);
    layout_ = std::make_unique<FrameLayout>(*this, session_);
    parts_ = {.window = this, .session = &session_, .menus = menus_.get(), .screen = screen_.get(),
              .layout = layout_.get()};
    services_ = {.frame = states_.get(), .statusBar = status_.get(), .window = menus_.get(), .tools = states_.get(),
                 .session = &session_};
    ProjectSetup::WindowParts project;
    project.tellLater = [this](const std::string& text) { PostIdeMessageBox(this, text); };
    features_ = std::make_unique<FeatureSet>(this, states_->Settings(), std::move(project), services_, session_);
    channel_ = std::make_unique<FrameChannel>(*this, features_->Receiver(), states_->WaitState(), refresh);
    // Only now can the keeper reach the window's parts; a refresh before this point updates the
    // registry alone.
    states_->Attach({.status = status_.get(), .panes = panes_.get(), .menus = menus_.get(), .screen = screen_.get(),
                     .channel = channel_.get()});
    states_->Settings().ownBrand = OwnBrand();
    // A silent command-line run skips the updates of menus, panes and status bar.
    states_->SetWindowNeverShown(session_.CommandLine().IsCommandLineMode() && session_.CommandLine().m_bSilent);
}

CMainFrame::~CMainFrame() {
    // The panes report their hiding while the window goes; this frame is gone by then.
    panes_->Disconnect();
    channel_->Close();
}

bool CMainFrame::Create(bool deferHiddenPanes) {
    CSplashWnd::ShowSplashScreen(this);
    CSplashWnd::ShowText("initializing...");

    menus_->SetTitle(OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE");

    // A stored 0 counts as no choice, and the look then comes from the brand. A nonzero stored
    // value wins.
    ApplyApplicationLook(*this, session_, static_cast<uint32_t>(session_.Stores().profile.GetInt("", "ApplicationLook", 0) != 0
                                                ? session_.Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn)
                                                : (OwnBrand() ? cmd::kAppLookOwn : Brand().m_nAppLookDefault)));

    features_->Sources().SetMdiArea(screen_->CreateArea());

    // Must come before the status bar and the panes are created, as they loop over what is
    // registered at that moment; a pane added later would get no dock.
    features_->Register(registry_, parts_);
    // Runs inside registry_.Close, after closeEvent has called BeginClose, and so stores the
    // layout or clears it for a restart.
    registry_.AddCloseStep(idecore::closing::kLayout, [this] { layout_->StoreOnClose(); });
    registry_.AddCloseQuestion(idecore::closing::kAskWindows, [this] { return CloseOtherWindows(); });
    menus_->CreateMenus();
    menus_->CreateToolBars();
    if (!status_->Create()) return false;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    if (!panes_->Create(deferHiddenPanes)) return false;
    // The setups run once the menus, bars, status bar and panes exist.
    for (const auto& setup : registry_.Setups()) setup();
    // The user's arrangement of the bars, before the stored layout places them.
    menus_->Customizer().RestoreStored();
    menus_->ApplyStoredMenuFont();
    menus_->FitBarsToMenuFont();
    menus_->RebuildRecentMenus();
    // Under another brand its module may change the menus; they are live, so nothing is rebuilt.
    if (!OwnBrand() && Brand().m_pfnRemoveMenuCustomer) Brand().m_pfnRemoveMenuCustomer(menuBar());
    states_->UpdateCommandUi();
    return true;
}

bool CMainFrame::RegisterChannel(const std::string& className, const std::string& desktop) {
    return channel_->Register(className, menus_->Title(), desktop);
}

// The first owner that takes the command ends the search: a registered range, a pane, the source
// editor for edit commands, then the single command's handler. A range returns without a refresh
// here.
void CMainFrame::OnCommand(uint32_t id) {
    if (const idecore::CommandRange* range = registry_.FindRange(id)) {
        if (range->handler) range->handler(id);
        return;
    }
    if (panes_->Toggle(id)) {
        states_->UpdateCommandUi();
        return;
    }
    // An edit command that the sources do not take falls through to its registered handler.
    if (id >= cmd::kEditClear && id <= cmd::kEditRedo && features_->Sources().RouteEditCommand(id)) return;
    if (const idecore::Command* c = registry_.Find(id); c && c->handler) c->handler();
    states_->UpdateCommandUi();
}

void CMainFrame::ReloadUiTexts() {
    panes_->Retitle();
    // Each pair is a toolbar id and the id of its title string, which differ for most bars. A bar
    // that does not exist is skipped.
    static const std::pair<int, uint32_t> kBars[] = {{128, 124}, {166, 38015}, {168, 38016}, {270, 270}};
    for (auto [bar, title] : kBars)
        if (QToolBar* tb = menus_->ToolBar(bar)) tb->setWindowTitle(QString::fromStdString(IdeString(title)));
    for (const auto& retitle : registry_.TextsChanged()) retitle();
    menus_->FitBarsToMenuFont();
    states_->UpdateCommandUi();
}

bool CMainFrame::CloseOtherWindows() {
    // The session's own windows that stand beside this one (the peripheral manager, a modeless
    // tool window): each closes as its close button closes it, asking what it asks; one that stays
    // keeps the session open. The panes and the splash go with this window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A floating pane is a top-level widget too, so it has to be left out by type.
        if (w == this || !w->isVisible() || qobject_cast<QDockWidget*>(w) || dynamic_cast<CSplashWnd*>(w)) continue;
        // Menus, tooltips and other popups have different window types and are passed over.
        if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) continue;
        // A window that refuses to close but is no longer visible does not hold the session open.
        // The first one that stays ends the loop; those closed before it remain closed.
        if (!w->close() && w->isVisible()) return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Has to come before registry_.Close, whose layout step reads what it sets. It also uses up a
    // pending restart request, so if this close is refused, a later ordinary close does not
    // restart the program.
    layout_->BeginClose();
    if (registry_.Close()) {
        event->accept();
        closed_ = true;
        if (onClosed) onClosed();
    } else {
        // Some question was answered with a refusal, so the window stays open and onClosed is not
        // called.
        event->ignore();
    }
}

QMenu* CMainFrame::createPopupMenu() {
    // The pane menu: the bars and panes shown or hidden, then Customize.
    QMenu* menu = QMainWindow::createPopupMenu();
    // Qt returns null when the window has no bars or panes to list; Customize still needs a menu
    // to stand in.
    if (!menu) menu = new QMenu(this);
    if (QAction* customize = menus_->Action(cmd::kCustomize)) {
        menu->addSeparator();
        menu->addAction(customize);
    }
    return menu;
}

bool CMainFrame::event(QEvent* e) {
    // The callback runs first, and the event still goes on to Qt's own handling.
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
