/*
 * Builds the main window and connects its menu, tool bar, status panes and message channel to one
 * document and one view. Commands run as lambdas registered through AddCommand, change the
 * document, then call the view's DocumentChanged so that it picks up the new state. Callbacks from
 * the view and the document lead back here to refresh the panes and the enabled commands. Create
 * has to follow the constructor: it reads the start-up data and opens the channel on which other
 * processes stop a run, close or raise the window. The document outlives the view, which holds
 * only a raw pointer to it.
 */
#include "mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <filesystem>

#include "app.h"
#include "controls/frameparts.h"
#include "dialogwindows.h"
#include "files.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "state.h"

namespace panelsim {

namespace {

// Each value is the key of one command in actions_, so no two commands may share one: the later
// AddCommand would replace the earlier entry.
constexpr uint32_t kNew = 57600, kOpen = 57601, kClose = 57602, kSave = 57603, kSaveAs = 57604, kExit = 57665,
                   kAbout = 57664, kCut = 57635, kCopy = 57634, kPaste = 57637, kStart = 32782, kProjectInfo = 32780,
                   kImportMatrix = 32817, kAddBatch = 32819, kExportBatch = 32828, kPanelEditor = 32822,
                   kPanelColor = 32816, kSimMode = 32826, kManual = 32823, kSpeed = 32830, kVfdColor = 32831;

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// The view comes first because the command lambdas and callbacks below use it. The channel window
// is not opened here but in Create, so no message can arrive while the menus are still being
// built.
CMainFrame::CMainFrame() : doc_(std::make_unique<CPANELSIMDoc>()) {
    view_ = new CPANELSIMView(this);
    view_->frame = this;
    setCentralWidget(view_);

    QMenu* file = menuBar()->addMenu("&File");
    QMenu* edit = menuBar()->addMenu("&Edit");
    QMenu* configure = menuBar()->addMenu("&Configure");
    QMenu* help = menuBar()->addMenu("&Help");
    AddCommand(file, kNew, "&New", [this] { NewDocument(); }, QKeySequence::New);
    AddCommand(file, kOpen, "&Open...", [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Open", QString(), "panelsim Files (*.lcd)");
        // The save question comes after the file choice, so backing out of the file dialog neither
        // asks about nor touches the current panel.
        if (!path.isEmpty() && SaveModified()) OpenDocument(path.toStdString());
    }, QKeySequence::Open);
    AddCommand(file, kClose, "&Close", [this] {
        doc_->DeleteContents();
        doc_->SetModifiedFlag(false);
        path_.clear();
        view_->DocumentChanged();
        UpdateTitle();
    });
    AddCommand(file, kSave, "&Save", [this] { Save(); }, QKeySequence::Save);
    AddCommand(file, kSaveAs, "Save &As...", [this] { SaveAs(); });
    file->addSeparator();
    AddCommand(file, kImportMatrix, "Import user matrix...", [this] { ImportMatrix(); });
    file->addSeparator();
    QAction* recentEnd = file->addSeparator();
    AddCommand(file, kExit, "E&xit", [this] { close(); });
    // The callback tells three results apart: kNotNow when the save question was cancelled and the
    // file was never tried, kFailed when loading it failed, kYes when it is open.
    recent_ = new controls::RecentFileMenu(file, recentEnd, plat::AppProfile("VARNEL", "panelsim"), 4,
                                           [this](const QString& path) {
                                               if (!SaveModified()) return controls::Opened::kNotNow;
                                               return OpenDocument(path.toStdString()) ? controls::Opened::kYes
                                                                                       : controls::Opened::kFailed;
                                           });

    QAction* cut = AddCommand(edit, kCut, "Cu&t", [this] { view_->Cut(); });
    // AddCommand takes a single key, so Cut gets its three here; setShortcuts replaces the whole
    // list. Delete therefore runs Cut as well, there being no separate delete command.
    cut->setShortcuts({QKeySequence::Cut, QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    AddCommand(edit, kCopy, "&Copy", [this] { view_->Copy(); }, QKeySequence::Copy);
    AddCommand(edit, kPaste, "&Paste", [this] { view_->Paste(); }, QKeySequence::Paste);
    edit->addSeparator();
    AddCommand(edit, kAddBatch, "Add pattern(s) from Batch file (.BTH)...", [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Select Add item Batch file name.", "additem.bth",
                                                          "Batch(*.bth)");
        // The tests run left to right: without a panel the batch file is not read, and the view is
        // refreshed only when the read reports success.
        if (!path.isEmpty() && doc_->Panel() && doc_->ReadBatchFile(path.toStdString())) view_->DocumentChanged();
    });
    AddCommand(edit, kExportBatch, "Export pattern(s) to Batch file(.BTH)...", [this] {
        const QString path = QFileDialog::getSaveFileName(this, "Enter the file name to export as.", "additem.bth",
                                                          "Batch(*.bth)");
        // The document says itself when the file cannot be written.
        if (!path.isEmpty() && doc_->Panel()) doc_->WriteBatchFile(path.toStdString());
    });
    AddCommand(edit, kPanelEditor, "Panel Editor", [this] { view_->RunPanelEditor(); });

    AddCommand(configure, kPanelColor, "Set Panel Color...", [this] {
        CPanelPalette dlg(this, Shared().g_bEcbMode != 0);
        // The mode changes only on OK, but the panel is rendered again after either answer.
        if (dlg.exec() == QDialog::Accepted) Shared().g_bEcbMode = dlg.ecb->isChecked() ? 1 : 0;
        if (doc_->Panel()) doc_->Panel()->Render();
        update();
    });
    AddCommand(configure, kSpeed, "Set Simulation Speed...", [this] {
        CSetSpeed dlg(this, view_->periodMs);
        // Taken before the dialog runs and passed through the position scale and back, so Cancel
        // stores the period belonging to that position. This equals the old period only if the old
        // one was itself the period of a position.
        const int before = PeriodOfPosition(PositionOfPeriod(view_->periodMs));
        view_->periodMs = dlg.exec() == QDialog::Accepted ? dlg.Period() : before;
    }, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    AddCommand(configure, kVfdColor, "Set VFD pattern Color...", [this] {
        CVFDColor dlg(this, path_, doc_->m_nComCount, doc_->m_nSegCount);
        if (dlg.exec() == QDialog::Accepted && doc_->Panel()) doc_->Panel()->Render();
    });
    // With a null menu the action is added to the window itself: it has no menu entry, but its
    // shortcut still works.
    AddCommand(nullptr, kSimMode, "Simulation Mode", [this] {
        SimulationMode dlg(this, simulationMode_, areaRead_);
        if (dlg.exec() != QDialog::Accepted) return;
        simulationMode_ = dlg.mode();
        areaRead_ = dlg.areaRead();
        view_->simulationMode = simulationMode_;
    }, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_K));
    // Start and Project information are in no menu; the tool bar below is where they can be
    // clicked.
    AddCommand(nullptr, kStart, "Start simulate", [this] { view_->StartSimulate(); });
    AddCommand(nullptr, kProjectInfo, "Project information", [this] { Reconfigure(); });

    AddCommand(help, kManual, "&Manual", [] {
        const std::string path = ManualPath(plat::SelfExeDir(), 65001);
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
    });
    AddCommand(help, kAbout, "&About panelsim...", [this] {
        QMessageBox about(this);
        about.setWindowTitle("About panelsim");
        about.setText("panelsim Version 2.2.20150210");
        about.setIconPixmap(windowIcon().pixmap(32, 32));
        about.exec();
    });

    QToolBar* tools = addToolBar("Tool bar");
    tools->setObjectName("toolbar");
    // The tool bar shows the same QAction objects as the menus, so enabling or disabling one in
    // UpdateCommands acts on both. The ids must already be registered, as action() gives nullptr
    // for an unknown one.
    for (uint32_t id : {kNew, kOpen, kSave}) tools->addAction(action(id));
    tools->addSeparator();
    for (uint32_t id : {kCut, kCopy, kPaste}) tools->addAction(action(id));
    tools->addSeparator();
    for (uint32_t id : {kProjectInfo, kStart, kAbout}) tools->addAction(action(id));

    comSeg_ = new QLabel("  00,00 ");
    size_ = new QLabel(" 0000x0000 ");
    position_ = new QLabel(" 0000,0000 ");
    // Panes start greyed with placeholder text and are enabled once the view reports a value.
    for (QLabel* pane : {position_, size_, comSeg_}) {
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
    }
    view_->onCell = [this](int com, int seg) {
        comSeg_->setEnabled(true);
        comSeg_->setText(QString::asprintf(" %2d,%2d ", com, seg));
    };
    // A negative width or x greys its pane and leaves the last text standing. The numbers are
    // padded away from the "x" so that it stays in place: 32 by 16 is shown as "  32x16  " between
    // the outer blanks.
    view_->onPattern = [this](int x, int y, int w, int h) {
        size_->setEnabled(w >= 0);
        position_->setEnabled(x >= 0);
        if (w >= 0) size_->setText(QString::asprintf(" %4dx%-4d ", w, h));
        if (x >= 0) position_->setText(QString::asprintf(" %4d,%4d ", x, y));
    };
    view_->onPosition = [this](int x, int y) {
        position_->setEnabled(x >= 0);
        if (x >= 0) position_->setText(QString::asprintf(" %4d,%4d ", x, y));
    };
    // UpdateCommands looks up actions and reads both view and document, so these two callbacks are
    // set only after every command is registered.
    view_->onStateChanged = [this] { UpdateCommands(); };
    doc_->onModifiedChanged = [this] { UpdateCommands(); };
    view_->openPattern = [this](int com, int seg) { ShowPatternDialog(com, seg); };
    // The view gets a plain pointer; doc_ keeps ownership.
    view_->AttachDocument(doc_.get());
    // A load asks through this window for pattern folders and for patterns it cannot find.
    Shared().askMissing = [this](const std::string& oldPath) { return AskMissingPattern(this, oldPath); };
    Shared().askPatternDir = [this](const std::string& offered) { return AskPatternDirectory(this, offered); };
    resize(800, 600);
}

// Order matters here. The view is a child widget that Qt would delete only after the members, doc_
// among them, are gone, so it is deleted by hand; that also takes it off the parent's child list,
// and it is not deleted twice.
CMainFrame::~CMainFrame() {
    // A frame that ends without closing (its panel file could not be opened at start) still
    // gives the IDE its LCD share of the RAM monitor back.
    if (hwnd_) TellIdeClosed();
    // Cleared first: a change of the modified flag during teardown would otherwise call
    // UpdateCommands on a view that is going away.
    doc_->onModifiedChanged = nullptr;
    // The channel's handler captures this frame, as do the two shared hooks cleared next; none of
    // them may outlive it.
    if (hwnd_) plat::DestroyChannelWindow(hwnd_);
    Shared().askMissing = nullptr;
    Shared().askPatternDir = nullptr;
    // The view goes before the document it shows.
    delete view_;
    // The next start without a fresh map file takes the chip from its command line.
    const std::string map = JoinPath(Shared().m_szAppDataPath, "panelsim.MAP");
    // The error_code form of remove does not throw on a file system error, which would end the
    // program if it left a destructor.
    std::error_code ignored;
    if (IsFile(map)) std::filesystem::remove(map, ignored);
}

// Makes an action owned by the frame, binds its key if one is given and files it under its id. The
// returned pointer lets the caller add more, as Cut does with its shortcuts.
QAction* CMainFrame::AddCommand(QMenu* menu, uint32_t id, const QString& text, std::function<void()> run,
                                const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setData(id);
    if (!key.isEmpty()) a->setShortcut(key);
    // The wrapper drops the checked flag that triggered carries. With the frame as context object,
    // the connection ends when the frame does.
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    if (menu) menu->addAction(a);
    else addAction(a);
    actions_[id] = a;
    return a;
}

// Gives nullptr for an id that was never registered. UpdateCommands uses the result unchecked, so
// an id listed there must have its AddCommand in the constructor.
QAction* CMainFrame::action(uint32_t id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

bool CMainFrame::Create(const std::string& commandLineChip) {
    PrepareSubstitute(plat::SelfExeDir());
    // Read before the window is registered and before UpdateCommands: the view's mapPresent
    // decides whether Start is enabled, and the area length is later passed to PrepareConfig.
    startUp_ = ReadStartUp(JoinPath(Shared().m_szAppDataPath, "panelsim.MAP"), commandLineChip);
    view_->mapPresent = startUp_.mapPresent;
    view_->lcdArea = startUp_.area;
    // Registered before the channel window exists, so that the very first raise message can
    // already be recognised.
    raiseMessage_ = plat::RegisterWindowMessage(kRaiseMessage);
    hwnd_ = plat::CreateChannelWindow(kFrameClass, WindowTitle(),
                                      [this](plat::Hwnd, const plat::WindowMessage& m) { return OnChannelMessage(m); });
    UpdateTitle();
    UpdateCommands();
    return hwnd_ != 0;
}

// Answers 1 for the stop, start mode and raise messages and 0 for everything else, including
// minimise and close, which are only queued here.
uint32_t CMainFrame::OnChannelMessage(const plat::WindowMessage& m) {
    if (m.message == kMsgStopRefresh || m.message == kMsgExecMode) {
        // A new start mode also stops the current run, and the stop comes first, so the mode is
        // stored after the request to end the old run.
        view_->StopRequest();
        if (m.message == kMsgExecMode) view_->startMode = static_cast<int>(m.wParam);
        return 1;
    }
    if (m.message == plat::WM_SYSCOMMAND && m.wParam == plat::SC_MINIMIZE) {
        // Queued, so the handler returns to the sender before the window changes state. The
        // attribute keeps the minimising from taking the focus and is reset afterwards so that
        // later shows activate normally.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setAttribute(Qt::WA_ShowWithoutActivating, true);
                showMinimized();
                setAttribute(Qt::WA_ShowWithoutActivating, false);
            },
            Qt::QueuedConnection);
        return 0;
    }
    if (m.message == plat::WM_CLOSE) {
        // Queued because close() can open the save question, and the sender would otherwise wait
        // until the user answers it.
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        return 0;
    }
    // The second test covers a registration that gave 0: without it, a message numbered 0 would
    // raise the window.
    if (m.message == raiseMessage_ && raiseMessage_) {
        // A frame hidden during a run stays hidden; it is shown again only when nothing is
        // running.
        if (isHidden() && !view_->Running()) show();
        raise();
        activateWindow();
        return 1;
    }
    return 0;
}

void CMainFrame::UpdateTitle() {
    const std::string name = path_.empty() ? "Untitled" : BaseName(path_);
    setWindowTitle(Q(name + " - " + WindowTitle()));
}

// Recomputes every state from scratch, so it may be called at any time and in any order once the
// constructor has registered the commands. Commands that alter the panel need one that is ready
// and no run under way.
void CMainFrame::UpdateCommands() {
    const bool ready = view_->PanelReady();
    const bool idle = !view_->Running();
    for (uint32_t id : {kCut, kCopy, kProjectInfo, kAddBatch, kExportBatch, kPanelEditor})
        action(id)->setEnabled(ready && idle);
    action(kVfdColor)->setEnabled(Shared().LcdType == kLcdTypeVfd);
    // The editor is tested before its clipboard is asked, as the view may have none.
    action(kPaste)->setEnabled(ready && idle && view_->editor() && view_->editor()->ClipboardFilled());
    action(kStart)->setEnabled(ready && idle && view_->mapPresent);
    // Save As saves what the LCD window shows: not while a stop request has hidden it.
    action(kSaveAs)->setEnabled(ready && !view_->lcd()->isHidden());
    action(kSave)->setEnabled(doc_->IsModified());
}

// Ends in one of three ways: opened, with the new path; failed with the old document left in
// place, so path and title stay; or failed after emptying it, when the path is dropped and New may
// follow. The result is false for both failures, even if New then made a panel.
bool CMainFrame::OpenDocument(const std::string& path, bool newAfterFailure) {
    if (!doc_->OnOpenDocument(path)) {
        // A load that failed on the way emptied the document and left it changed: New follows
        // (without the Panel Configuration dialog after a Cancel in the missing-pattern dialog).
        if (!doc_->Panel() && doc_->IsModified()) {
            path_.clear();
            if (newAfterFailure) {
                // The emptied panel leaves the window before New asks for the next one.
                view_->DocumentChanged();
                UpdateTitle();
                RunNew();
                return false;
            }
            // RunNew normally uses up this flag. As it is not called on this path, the flag is
            // reset here, or the next New would skip its dialog.
            doc_->m_bSkipConfigure = 0;
            doc_->SetModifiedFlag(false);
            UpdateTitle();
        }
        view_->DocumentChanged();
        return false;
    }
    path_ = path;
    view_->DocumentChanged();
    UpdateTitle();
    // Only a file that really opened enters the recent list.
    recent_->Add(Q(path));
    return true;
}

bool CMainFrame::SaveModified() {
    if (!doc_->IsModified()) return true;
    const std::string name = path_.empty() ? "Untitled" : path_;
    const int answer = plat::MessageBox(plat::FormatMessageText("Save changes to %1?", {name}), "panelsim",
                                        plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
    if (answer == plat::IDCANCEL) return false;
    if (answer == plat::IDNO) return true;
    Save();
    // Judged by the modified flag and not by Save's result: a cancelled Save As or a failed write
    // leaves the flag set, and the caller then stops.
    return !doc_->IsModified();
}

bool CMainFrame::Save() { return path_.empty() ? SaveAs() : SaveDocument(path_); }

bool CMainFrame::SaveAs() {
    const QString path = QFileDialog::getSaveFileName(this, "Save As", Q(path_), "panelsim Files (*.lcd)");
    return !path.isEmpty() && SaveDocument(path.toStdString());
}

void CMainFrame::NewDocument() {
    if (!SaveModified()) return;
    RunNew();
}

void CMainFrame::RunNew() {
    // Without a path the next Save asks for a name, so the new panel cannot overwrite the file of
    // the previous one.
    path_.clear();
    if (doc_->m_bSkipConfigure) {
        doc_->m_bSkipConfigure = 0;
        doc_->DeleteContents();
        doc_->SetModifiedFlag(false);
    } else {
        // The settings are gathered while the old document still has its contents. It is emptied
        // before the dialog opens, so Cancel leaves an empty, unmodified document.
        ProjectConfig config = doc_->PrepareConfig(startUp_.area.length != 0);
        CDlgProject dlg(this, config);
        doc_->DeleteContents();
        doc_->SetModifiedFlag(false);
        if (dlg.exec() == QDialog::Accepted) doc_->NewFromConfig(config);
    }
    view_->DocumentChanged();
    UpdateTitle();
}

void CMainFrame::Reconfigure() {
    if (!doc_->Panel()) return;
    // Starts from the general defaults, then puts the current panel's values over them so that the
    // dialog opens with what is in use. The document is changed only after OK.
    ProjectConfig config = doc_->PrepareConfig(startUp_.area.length != 0);
    config.m_nCom = doc_->m_nComCount;
    config.m_nSeg = doc_->m_nSegCount;
    config.m_nWidth = doc_->m_nPanelWidth;
    config.m_nHeight = doc_->m_nPanelHeight;
    config.m_strPatternDir = Shared().g_strPatternDir;
    config.m_nChipFamily = doc_->m_nChipFamily;
    config.m_bDefaultMatrix = Shared().g_bDefaultMatrix;
    config.m_nMatrixChoice = doc_->m_bUserMatrix;
    config.m_bReconfigure = 1;
    CDlgProject dlg(this, config);
    if (dlg.exec() != QDialog::Accepted) return;
    doc_->Reconfigure(config, view_);
    view_->DocumentChanged();
}

void CMainFrame::ImportMatrix() {
    const QString path = QFileDialog::getOpenFileName(this, "Select Matrix definition file name.", "matrix.def",
                                                      "DEF(*.def)");
    if (path.isEmpty()) return;
    // The import starts a new panel: a changed one is offered for saving first, as New does.
    if (!SaveModified()) return;
    // Unlike Reconfigure, the dialog opens with PrepareConfig's values, not with the present
    // panel's size and counts.
    ProjectConfig config = doc_->PrepareConfig(startUp_.area.length != 0);
    CDlgProject dlg(this, config);
    if (dlg.exec() != QDialog::Accepted) {
        doc_->DeleteContents();
        doc_->SetModifiedFlag(false);
        view_->DocumentChanged();
        return;
    }
    // The panel is made from the dialog's settings first and the definition file is applied to it
    // second; all patterns are then switched on and rendered.
    doc_->ImportFromConfig(config);
    path_.clear();
    doc_->ApplyMatrixDefinition(path.toStdString());
    if (doc_->Panel()) {
        doc_->Panel()->SetAllOn();
        doc_->Panel()->Render();
    }
    // An imported panel has no file yet: the flag enables Save, which goes to Save As because the
    // path is empty, and makes closing ask.
    doc_->SetModifiedFlag();
    view_->DocumentChanged();
    UpdateTitle();
}

// The path changes only after the write succeeded, so a failed Save As leaves the window on its
// former file.
bool CMainFrame::SaveDocument(const std::string& path) {
    if (!doc_->Panel() || !doc_->OnSaveDocument(path)) return false;
    path_ = path;
    UpdateTitle();
    recent_->Add(Q(path));
    return true;
}

void CMainFrame::ShowPatternDialog(int com, int seg) {
    CPanel* panel = doc_->Panel();
    if (!panel) return;
    // FindItem takes the segment first, the reverse of this method's own parameters. A null result
    // is a cell without a pattern: the dialog then opens with PatternSetup's initial values and an
    // empty name, and can place a first one.
    CItem* item = panel->FindItem(seg, com);
    PatternSetup setup;
    setup.m_nPanelCx = setup.m_nDocWidth = panel->Width();
    setup.m_nPanelCy = setup.m_nDocHeight = panel->Height();
    if (item) {
        setup.m_nX = item->m_nX;
        setup.m_nY = item->m_nY;
        setup.m_rcArea = {item->m_area[0], item->m_area[1], item->m_area[2], item->m_area[3]};
        if (item->m_pBitmap) {
            setup.m_nPatternWidth = item->m_pBitmap->Width();
            setup.m_nPatternHeight = item->m_pBitmap->Height();
        }
    }
    CDlgSetup dlg(this, setup);
    dlg.m_strComText = plat::StrPrintf(Shared().LcdType == kLcdTypeVfd ? "Grid:%d" : "Com:%d", com);
    dlg.m_strSegText = plat::StrPrintf("Segment:%d", seg);
    dlg.m_strSizeText = plat::StrPrintf("Size:%dx%d", setup.m_nPatternWidth, setup.m_nPatternHeight);
    // A panel file that names no pattern directory keeps its patterns beside it.
    const std::string dir = Shared().g_strPatternDir.empty() ? Shared().g_szDocFolder : Shared().g_strPatternDir;
    // When Fill reports false the dialog is not shown at all and the cell stays as it was.
    if (!dlg.Fill(dir, item ? item->m_strName : std::string())) return;
    if (dlg.exec() != QDialog::Accepted || dlg.m_strPatternFile.empty()) return;
    const IRect& a = setup.m_rcArea;
    view_->editor()->PlacePattern(com, seg, dlg.m_strPatternFile, {a.left, a.top, a.right, a.bottom}, setup.m_nX,
                                  setup.m_nY);
    // Selected after placing, so that the selection refers to the pattern just put in the cell.
    view_->editor()->Select(com, seg);
}

// The save question comes before anything else: Cancel, or a save that did not succeed, keeps the
// window open with the run untouched and no notice sent.
void CMainFrame::closeEvent(QCloseEvent* e) {
    if (!SaveModified()) {
        e->ignore();
        return;
    }
    view_->StopRequest();
    Placement p;
    p.flags = 0;
    // These numbers are read back at the next start, where 3 maximises and 2 minimises the frame.
    p.showCmd = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    // The size before maximising or minimising is what gets stored, so that restoring the window
    // later gives its ordinary size.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.normalLeft = normal.left();
    p.normalTop = normal.top();
    // QRect::right() is the last column inside, so one is added to store an exclusive edge. With
    // left 100 and width 800 it gives 899; 900 is stored, and the next start gets 900 - 100 = 800
    // back.
    p.normalRight = normal.right() + 1;
    p.normalBottom = normal.bottom() + 1;
    WritePlacement(SettingsPath(), p);
    TellIdeClosed();
    e->accept();
}

// Called from closeEvent and again from the destructor. The flag is set before the IDE is looked
// up, so there is one attempt only, even when no IDE window is found.
void CMainFrame::TellIdeClosed() {
    if (told_) return;
    told_ = true;
    if (plat::Hwnd ide = plat::FindChannelWindow(kIdeClass, ""))
        plat::SendCopyData(ide, 0, kCloseNotice, {}, nullptr, 5000);
}

} // namespace panelsim
