/*
 * Runs the source editor windows inside the MDI area: it opens, finds, saves and closes them, and
 * links them to the frame, the class view, the source engine and the disk. No separate list of
 * views is kept; lookups walk the subwindows and pick out source views by cast. A new view is
 * given its parts, settings and callbacks, loaded, and then handed to an MDI subwindow that
 * deletes it on close. Views report loads and saves back here, which renews the file watch and the
 * parsing. The frame reads the result through FillState, and edit commands come back through
 * RouteEditCommand.
 */
#include <charconv>
#include "editorfeature/sourcewindows.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "builddriver/buildenv.h"
#include "editorfeature/bookmarkpane.h"
#include "editorfeature/classview.h"
#include "editorfeature/completion.h"
#include "editorfeature/documentwindows.h"
#include "editorfeature/editorcommands.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceintelligence.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/tipwindow.h"
#include "controls/hexedit.h"
#include "editorui/splitterwnd.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/windowstate.h"
#include "project/workspace.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/outputpane.h"
#include <QTextBlock>
#include <QTextCursor>
#include "shellapp/session.h"
#include "symbols/funinfo.h"

namespace shellapp {

// Makes nothing yet: the document window host and the disk watcher are each created at first use.
SourceWindows::SourceWindows(QMdiArea* mdi, const idecore::FrameServices& services) : mdi_(mdi), services_(services) {}

SourceWindows::~SourceWindows() = default;

// Built at the first call and kept, so later callers get the same host. This object keeps
// ownership of the returned pointer.
project::WindowHost* SourceWindows::DocumentWindows() {
    if (!documentWindows_) documentWindows_ = MakeDocumentWindows(*this);
    return documentWindows_.get();
}

project::CQXIdeProject* SourceWindows::CurrentProject() const {
    return services_.projects ? services_.projects->CurrentProject() : nullptr;
}

// Null when no subwindow is active, which is also the case while a dialog or another program is in
// front, or when the active one holds something other than a source.
SourceView* SourceWindows::ActiveSourceView() const {
    QMdiSubWindow* w = mdi_ ? mdi_->activeSubWindow() : nullptr;
    return w ? dynamic_cast<SourceView*>(w->widget()) : nullptr;
}

DebugViewCommands* SourceWindows::ActiveDebugView() const {
    QMdiSubWindow* w = mdi_ ? mdi_->activeSubWindow() : nullptr;
    // Sources are ruled out before the interface is asked for, so a source view is not answered
    // for here even if it takes the same commands.
    if (!w || dynamic_cast<SourceView*>(w->widget())) return nullptr;
    // A split window answers with the pane the user last worked in.
    if (auto* splitter = dynamic_cast<editorui::CSplitterWnd*>(w->widget()))
        return dynamic_cast<DebugViewCommands*>(splitter->GetActivePane());
    return dynamic_cast<DebugViewCommands*>(w->widget());
}

// Collected afresh from the MDI area at each call, so nothing has to be kept in step when a window
// closes. Without an area the list is empty.
std::vector<SourceView*> SourceWindows::Views() const {
    std::vector<SourceView*> out;
    if (mdi_)
        for (QMdiSubWindow* w : mdi_->subWindowList())
            if (auto* v = dynamic_cast<SourceView*>(w->widget())) out.push_back(v);
    return out;
}

// The path must match letter for letter, whereas CloseSource ignores case.
bool SourceWindows::IsSourceOpen(const std::string& path) const {
    for (SourceView* v : Views())
        if (v->Path() == path) return true;
    return false;
}

// A new view with the editor's parts that every view has: the value tip, the engine's client and
// completion.
SourceView* SourceWindows::MakeView(const std::string& path) {
    // The view has no parent yet. The caller must either place it in a subwindow or delete it.
    auto* v = new SourceView(path);
    AttachValueTip(v);
    AttachSourceIntelligence(v);
    AttachCompletion(v);
    return v;
}

// What every new view reports to the frame and asks of it.
void SourceWindows::Watch(SourceView* v) {
    // The callbacks capture this object, so it must outlive the views. Each service is tested when
    // the callback runs, not when it is set.
    v->windows = this;
    v->Source().debugColoursShown = [this] { return debugColoursShown && debugColoursShown(); };
    v->onCursorMoved = [this] {
        if (services_.frame) services_.frame->UpdateCommandUi();
    };
    v->onTextFound = [this](const std::u16string& text) {
        if (services_.find) services_.find->AddFindHistory(plat::Utf16ToUtf8(text));
    };
    // A search text reported by the inner source widget goes into the same find history as one
    // reported by the view.
    v->Source().onSearchText = v->onTextFound;
    v->onAddWatchVariable = [this](const std::string& text) {
        if (addWatchVariable) addWatchVariable(text);
    };
}

SourceView* SourceWindows::OpenSourceAt(const std::string& path, int line) {
    SourceView* view = OpenSourceView(path);
    if (view) view->GoToLine(line);
    return view;
}

// Differs from OpenSourceAt in the last step: the view is told to show the line as the execution
// line, not merely to go to it.
SourceView* SourceWindows::ShowExecutionLine(const std::string& path, int line) {
    SourceView* view = OpenSourceView(path);
    if (view) view->ShowExecutionLine(line);
    return view;
}

// Returns the view already open on the path, brought to the front, or loads a new one. Null means
// the load failed and the user has been told. The MDI area must exist.
SourceView* SourceWindows::OpenSourceView(const std::string& path) {
    SourceView* view = nullptr;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (auto* v = dynamic_cast<SourceView*>(w->widget()); v && v->Path() == path) {
            view = v;
            mdi_->setActiveSubWindow(w);
            break;
        }
    }
    if (!view) {
        auto* v = MakeView(path);
        v->windows = this;  // its colours follow the current project's tool chain from the first line
        // Settings and the colour callback go in before Load, so the text is first shown with
        // them. Watch follows after a successful load and sets the same colour callback again
        // along with the rest.
        ApplyEditorSettingsTo(*v);
        v->Source().debugColoursShown = [this] { return debugColoursShown && debugColoursShown(); };
        if (!v->Load()) {
            // No subwindow owns the view yet, so it has to be deleted by hand on this path.
            delete v;
            QWidget* parent = services_.window ? services_.window->Window() : nullptr;
            // A file that is there but cannot be read or decoded is refused, never shown garbled.
            if (plat::FileExists(path))
                IdeMessageBox(parent, "Failed to open document.", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            else
                IdeMessageBoxId(IDS_FILE_NOT_FOUND, parent, plat::MB_OK | plat::MB_ICONINFORMATION, {path});
            return nullptr;
        }
        Watch(v);
        QMdiSubWindow* w = mdi_->addSubWindow(v);
        // Closing the subwindow destroys it together with its view, so a SourceView pointer must
        // not be kept across a close.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        mdi_->setActiveSubWindow(w);
        view = v;
        // Reached for a newly loaded file only; bringing an open one to the front leaves the
        // recent list alone.
        RememberRecentFile(services_, path);
    }
    return view;
}

// Opens a document with an empty path. An empty title asks for the next free number; a given title
// is used as it stands.
SourceView* SourceWindows::OpenUntitledSource(const std::string& title) {
    auto* v = MakeView(std::string());
    v->windows = this;
    ApplyEditorSettingsTo(*v);
    v->Source().debugColoursShown = [this] { return debugColoursShown && debugColoursShown(); };
    v->onCursorMoved = [this] {
        if (services_.frame) services_.frame->UpdateCommandUi();
    };
    // A title given (a restored document's) keeps the next new ones from taking it again, since
    // the title names the document's backup copy.
    if (title.rfind("Untitled", 0) == 0) {
        // The number must fill the rest of the title after the eight letters of "Untitled". With a
        // count of 2, "Untitled7" raises it to 7 and the next new document is "Untitled8";
        // "Untitled7b" or a plain "Untitled" leaves the count as it was.
        int number = 0;
        const char* digits = title.data() + 8;
        auto [end, ec] = std::from_chars(digits, title.data() + title.size(), number);
        if (ec == std::errc() && end == title.data() + title.size() && number > untitledCount_) untitledCount_ = number;
    }
    v->LoadNew(title.empty() ? "Untitled" + std::to_string(++untitledCount_) : title);
    Watch(v);
    // With no path to write to, a save goes through SaveSourceAs. The callback is stored in the
    // view it captures, so the pointer is good whenever the view calls it.
    v->onSaveUntitled = [this, v] { return SaveSourceAs(services_.window ? services_.window->Window() : nullptr, v); };
    QMdiSubWindow* w = mdi_->addSubWindow(v);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    mdi_->setActiveSubWindow(w);
    v->setFocus();
    if (services_.frame) services_.frame->UpdateCommandUi();
    return v;
}

void SourceWindows::ClearSourceMarks() {
    for (SourceView* v : Views()) v->Buffer().ChangeLineFlag(-1, editor::LineMarkError, false, false);
    // The message goes with its mark: the status bar no longer tells an error of a build before.
    if (!jumpMessage_.isEmpty() && services_.statusBar && services_.statusBar->StatusText() == jumpMessage_)
        services_.statusBar->SetStatusText(QString());
    // Forgotten in either case, so a later status text that happens to read the same is not
    // cleared by mistake.
    jumpMessage_.clear();
}

// The pane's line is marked through the callback, which runs only if the text parses as a source
// location. An index outside the pane's lines gives false.
bool SourceWindows::JumpToSource(OutputPane* pane, int lineIndex) {
    QStringList lines = pane->Lines();
    if (lineIndex < 0 || lineIndex >= lines.size()) return false;
    return OpenOutputLocation(lines[lineIndex].toStdString(), [pane, lineIndex] { pane->MarkLine(lineIndex); });
}

bool SourceWindows::OpenOutputLocation(const std::string& line) { return OpenOutputLocation(line, {}); }

std::optional<std::string> SourceWindows::ActiveSourcePath() {
    if (SourceView* view = ActiveSourceView()) return view->Path();
    return std::nullopt;
}

void SourceWindows::SaveActiveSource() {
    if (SourceView* view = ActiveSourceView()) view->Save();
}

// The subwindow list is a copy, so closing windows while walking it is sound.
void SourceWindows::CloseSource(const std::string& path) {
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* v = dynamic_cast<SourceView*>(w->widget()); v && plat::IEquals(v->Path(), path)) w->close();
}

// Asks about the sources in turn and stops with false at the first refusal. Views whose changes
// the user gives up are only collected here; DiscardSourceChanges drops those changes later, so a
// refusal at the third window has not yet cost the first two anything.
bool SourceWindows::QuerySaveSources(std::vector<QWidget*>* discarded) {
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        auto* v = dynamic_cast<SourceView*>(w->widget());
        bool discard = false;
        if (v && !v->QuerySave(&discard)) return false;
        // The flag can be set only by a view's QuerySave, so the pointer added here is not null.
        if (discard && discarded) discarded->push_back(v);
    }
    return true;
}

void SourceWindows::DiscardSourceChanges(const std::vector<QWidget*>& discarded) {
    for (QWidget* w : discarded)
        if (auto* v = dynamic_cast<SourceView*>(w)) v->DiscardChanges();
}

// Stops at the first save that fails and returns false; sources after it stay unsaved.
// SaveModifiedSources instead goes on past a failure and reports nothing.
bool SourceWindows::SaveChangedSources() {
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* v = dynamic_cast<SourceView*>(w->widget()); v && v->IsModified() && !v->Save()) return false;
    return true;
}

// The session is used without a test here and in Settings, unlike most other services, so it must
// be present before either is called.
editor::CBookMarkList& SourceWindows::BookmarkList() { return services_.session->Bookmarks(); }

EditorSettings& SourceWindows::Settings() const { return services_.session->Editor(); }

void SourceWindows::RefreshBookmarkMarks() {
    for (SourceView* v : Views()) v->RefreshBookmarkMarks();
}

// False means nothing was collected: there is no class view, or it is still parsing and the caller
// has to try again later.
bool SourceWindows::CollectClassViewSources() {
    if (!classView_ || classView_->IsParsing()) return false;
    classView_->CollectSourceFiles();
    return true;
}

// False means that no lookup context was found for the path, which is not the same as a context
// that names no files.
bool SourceWindows::ProjectFilesIncludedBy(const std::string& path, std::vector<std::string>* out) {
    symbols::CFunInfo* c = classView_ ? classView_->ContextForLookup(path) : nullptr;
    if (!c) return false;
    c->GatherProjectFileNames(out);
    return true;
}

bool SourceWindows::ClassViewParsing() const { return classView_ && classView_->IsParsing(); }

// Stricter than having a class view: it must also be enabled in the settings and not be in the
// middle of a parse.
bool SourceWindows::ClassViewAnswers() {
    return classView_ && !Settings().disableClassView && !classView_->IsParsing();
}

bool SourceWindows::ClassViewIncludes(const std::string& path) {
    if (!classView_) return false;
    std::vector<std::string> names;
    for (const symbols::CFunInfo* c : classView_->Contexts()) {
        // Emptied for each context, so names already compared are not gone through again.
        names.clear();
        c->GatherProjectFileNames(&names);
        for (const std::string& n : names)
            if (plat::IEquals(n, path)) return true;
    }
    return false;
}

void SourceWindows::RequestFullParse() { SourceIntelligenceRequestFullParse(this); }

void SourceWindows::ProjectActivated() { SourceIntelligenceProjectActivated(this); }

void SourceWindows::RefreshClassView() {
    if (classView_) classView_->RefreshForActiveProject();
}

// The watch begins once the file has been read. An untitled source has an empty path, which
// WatchFile passes over.
void SourceWindows::SourceLoaded(SourceView* view) {
    WatchFile(view->Path());
    SourceIntelligenceDocumentLoaded(view);
}

void SourceWindows::SourceSaved(const std::string& path) {
    // Every saved source leaves the workspace due a save; one whose file holds what it would write
    // asks and writes nothing.
    if (services_.projects) services_.projects->Workspace().m_bModified = 1;
    // A save that replaced the file ended the watch of the old one.
    WatchFile(path);
    QueueClassViewUpdate(path);
}

// No watch is set here, as FileChangedOnDisk renews it after its check.
void SourceWindows::SourceReread(SourceView* view) {
    QueueClassViewUpdate(view->Path());
    SourceIntelligenceDocumentLoaded(view);
}

// Can be called again for the same file: a path already watched is not added twice. Qt drops a
// path from the watcher when its file is removed or replaced, which is why saves and disk checks
// call this anew.
void SourceWindows::WatchFile(const std::string& path) {
    if (path.empty() || !mdi_) return;
    if (!diskWatch_) {
        // The MDI area is the parent, so the watcher is destroyed with it and is not deleted here.
        diskWatch_ = new QFileSystemWatcher(mdi_);
        QObject::connect(diskWatch_, &QFileSystemWatcher::fileChanged, mdi_,
                         [this](const QString& changed) { FileChangedOnDisk(changed.toStdString()); });
    }
    if (!diskWatch_->files().contains(QString::fromStdString(path))) diskWatch_->addPath(QString::fromStdString(path));
}

// The first signal for a path starts a 200 ms wait and further ones during it are dropped. Three
// signals at 0, 50 and 120 ms thus lead to one check at about 200 ms.
void SourceWindows::FileChangedOnDisk(const std::string& path) {
    // A writer that truncates, then writes, is one change: looked at once it has settled.
    if (!diskChecksDue_.insert(path).second) return;
    QTimer::singleShot(200, mdi_, [this, path] {
        // Taken out before the check, so a change that arrives while the check is running starts a
        // new wait and is not lost.
        diskChecksDue_.erase(path);
        SourceView* view = nullptr;
        for (SourceView* v : Views())
            if (v->Path() == path) view = v;
        if (!view) {
            // No view shows this file any more, so its watch ends here. Closing a view does not
            // end it directly.
            diskWatch_->removePath(QString::fromStdString(path));
            return;
        }
        // While another program is in front the check is skipped, but the watch below is still
        // renewed.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive &&
            !view->CheckOutsideChange(Settings().autoReload != 0))
            return;  // the view was closed
        WatchFile(path);
    });
}

void SourceWindows::DiscardBackup(const editor::BackupDocument& document) { backup_.copies.DiscardBackup(document); }

bool SourceWindows::DefinitionAt(SourceView* view, int line, int character, std::string* file, int* declaredLine) {
    return shellapp::DefinitionAt(view, line, character, file, declaredLine);
}

void SourceWindows::FillEngineColouring(const std::string& path, int line, project::SyntaxContext& context) {
    shellapp::FillEngineColouring(path, line, context);
}

// Closes the other MDI windows too, not just sources. Unsaved text is given up without a question,
// so the user must have been asked before, as QuerySaveSources does.
void SourceWindows::CloseAllSources() {
    SourceBackupProjectClosed(this);
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        // Marked unmodified first, so that the close finds no changes to ask about.
        if (auto* v = dynamic_cast<SourceView*>(w->widget())) v->Buffer().SetModified(false);
        w->close();
    }
}

// Being the active window is not enough: the view must hold the keyboard focus, otherwise the
// result is empty.
std::string SourceWindows::FocusedSourceWord() {
    if (SourceView* view = ActiveSourceView(); view && view->hasFocus()) return view->WordOrSelection();
    return {};
}

void SourceWindows::SaveModifiedSources() {
    for (SourceView* v : Views())
        if (v->IsModified()) v->Save();
}

// Returns whether the text names a source location, not whether the file could be opened: a
// missing file still gives true. The marked callback runs before the source is opened.
bool SourceWindows::OpenOutputLocation(const std::string& text, const std::function<void()>& marked) {
    project::CQXIdeProject* p = CurrentProject();
    // Relative file names are resolved against the project's directory, or the current folder when
    // there is no project or just the default one.
    std::string base = p && !p->m_bDefault ? p->m_sProjectDirectory : CurrentFolder();
    OutputLocation where;
    if (!ParseOutputLineIn(text, base, &where)) {
        // The build's note that the unbonded-pin set-up is never called offers the wizard.
        size_t at = text.find("Init_Unbonded_Pins");
        // The name must stand after the start of the line, with "Warning:" somewhere in the same
        // text. The result is still false, since no source is opened.
        if (at != std::string::npos && at > 0 && text.find("Warning:") != std::string::npos) {
            project::UnbondedWizardResult ignored;
            project::ProjectHost& host = services_.projects ? services_.projects->Workspace().Host() : project::DefaultHost();
            host.RunUnbondedPinWizard("", "", p ? p->m_nCrossToolVendor : 0, &ignored);
        }
        return false;
    }
    if (marked) marked();
    std::string file;
    build::GetActualFileName(where.file, &file);
    if (SourceView* view = OpenSourceAt(file, where.line); view && where.line <= view->Buffer().GetLineCount())
        view->Buffer().ChangeLineFlag(where.line - 1, editor::LineMarkError, true, true);
    if (services_.statusBar) {
        // Kept so that ClearSourceMarks can tell whether the status bar still shows this message
        // or something newer.
        jumpMessage_ = QString::fromStdString(where.message);
        services_.statusBar->SetStatusText(jumpMessage_);
    }
    return true;
}

// Saves the sources, then the project if it needs it, and stops at the first failure. The saved
// list then still holds the sources written before the failure.
bool SourceWindows::SaveAll(bool reportErrors, std::vector<std::string>* saved) {
    auto report = [this](const std::string& text) {
        if (!services_.output) return;
        // Earlier output is cleared, so the error stands alone in the pane.
        services_.output->ClearOutput();
        services_.output->AppendOutputText(text);
    };
    for (SourceView* v : Views()) {
        // Read before Save, which is called for unchanged views too; only those that had changes
        // go into the saved list.
        const bool changed = v->IsModified();
        if (!v->Save()) {
            if (reportErrors) report("Error:" + plat::FormatMessageText(IdeString(IDS_BUILD_NOT_SAVED), {v->Path()}));
            return false;
        }
        // A document without a path is listed by its name.
        if (changed && saved) saved->push_back(v->Path().empty() ? v->Name() : v->Path());
    }
    project::CQXIdeProject* p = CurrentProject();
    // With no project, or only the default one, the sources were all there was to save.
    if (!p || p->m_bDefault) return true;
    // An unchanged project file stays as it is: a build adds nothing to a project kept in version
    // control.
    if (!p->m_bModified && !(p->m_pWorkspace && p->m_pWorkspace->NeedsSave())) return true;
    if (!p->SaveAs(nullptr)) {
        // Said as an error line, so that a command-line build ends with its error status.
        if (reportErrors) report("Error: " + IdeString(IDS_BUILD_PROJECT_NOT_SAVED));
        return false;
    }
    return true;
}

void SourceWindows::ToggleLineNumbers() {
    EditorSettings& e = Settings();
    e.showLineNumbers = !e.showLineNumbers;
    // FillState reports this copy to the frame, so it has to change together with the setting.
    lineNumbers_ = e.showLineNumbers != 0;
    services_.session->Stores().profile.WriteInt("EDIT\\EDITOR", "DisplayLineNumbers", e.showLineNumbers);
    for (SourceView* v : Views()) {
        v->Source().SetLineNumbersShown(lineNumbers_);
        v->viewport()->update();
    }
}

// Adding after going back cuts off the positions ahead. With five entries and the index at 2,
// entries 3 and 4 go, the new one becomes entry 3 and the index moves to it.
void SourceWindows::AddHistoryPosition(const std::string& path, int line, int column) {
    if (historyPos_ >= 0 && historyPos_ + 1 < static_cast<int>(history_.size()))
        history_.resize(static_cast<size_t>(historyPos_) + 1);
    history_.push_back({path, line, column});
    historyPos_ = static_cast<int>(history_.size()) - 1;
    if (services_.frame) services_.frame->UpdateCommandUi();
}

// Moves the index and refreshes the command state; no source is opened here. At the oldest entry
// the index stays put.
void SourceWindows::NavigateBack() {
    if (!history_.empty() && historyPos_ > 0) --historyPos_;
    if (services_.frame) services_.frame->UpdateCommandUi();
}

void SourceWindows::NavigateForward() {
    if (!history_.empty() && historyPos_ >= 0 && historyPos_ + 1 < static_cast<int>(history_.size())) ++historyPos_;
    if (services_.frame) services_.frame->UpdateCommandUi();
}

// Sends an edit command to the widget with the focus, trying the most specific kind first. False
// means it was not handled here and the caller may try elsewhere.
bool SourceWindows::RouteEditCommand(uint32_t id) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (auto* view = dynamic_cast<DebugViewCommands*>(focus)) {
        view->OnEditCommand(id);
        return true;
    }
    // A hex view (the ROM pane, the EV options) takes its four clipboard commands.
    if (auto* hex = qobject_cast<controls::CHexEdit*>(focus)) {
        switch (id) {
        case cmd::kEditCopy: hex->Copy(); return true;
        case cmd::kEditCut: hex->Cut(); return true;
        case cmd::kEditPaste: hex->Paste(); return true;
        case cmd::kEditSelectAll: hex->SelectAll(); return true;
        // Undo, redo and the rest end here for a hex view and do not go on to the lookup by name
        // below.
        default: return false;
        }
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
    // The lookup needs the full signature, such as "copy()", while the call below takes the bare
    // name. A widget without such a method gives false.
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return false;
    return QMetaObject::invokeMethod(focus, slot);
}

// Only the change is noted, and the views are repainted. The colours themselves come from the
// debugColoursShown callback, which the views ask, so its answer must be up to date before this
// call.
void SourceWindows::SetDebugColoursShown(bool shown) {
    if (!mdi_ || shown == debugColoursShownLast_) return;
    debugColoursShownLast_ = shown;
    for (SourceView* v : Views()) v->viewport()->update();
}

// Fills the state in layers, and later blocks overwrite earlier ones: first the active source,
// then other text windows, then the focused pane or hex view. Changing the order changes which of
// them decides whether a command is enabled.
void SourceWindows::FillState(idecore::FrameState& s) const {
    QMdiSubWindow* active = mdi_ ? mdi_->activeSubWindow() : nullptr;
    s.activeMdiChild = active != nullptr;
    s.historySize = static_cast<int>(history_.size());
    s.historyPos = historyPos_;
    s.lineNumbers = lineNumbers_;
    FillSourceViewState(ActiveSourceView(), !Views().empty(), s);
    // A focused debugger pane answers for the edit commands that reach it.
    QWidget* focus = QApplication::focusWidget();
    // The focused output pane shows its own cursor in the status bar.
    if (auto* output = dynamic_cast<OutputPane*>(focus)) {
        const QTextCursor c = output->textCursor();
        s.outputFocused = true;
        s.cursorLine = c.blockNumber() + 1;
        s.cursorColumn = c.positionInBlock() + 1;
    }
    // Behind a dialog or another program no window of the area is active, yet the source in
    // front of it is still the one the status bar tells of.
    if (!s.activeSourcePath && !s.outputFocused && mdi_)
        if (QMdiSubWindow* current = mdi_->currentSubWindow())
            if (const auto* v = dynamic_cast<const SourceView*>(current->widget())) {
                const editor::CPoint at = v->View().GetCursorPos();
                // The offset in the line is turned into a display column before the 1 is added, so
                // the two can differ.
                s.cursorLine = at.y + 1;
                s.cursorColumn = v->View().ColumnFromOffset(at.y, at.x) + 1;
            }
    // Text field state is asked for only without an active source, so it cannot replace what the
    // source view has filled in.
    if (!ActiveSourceView()) FillTextFieldState(focus, s);
    // Another text window in the MDI area takes the edit commands it can do.
    if (DebugViewCommands* view = ActiveDebugView())
        for (uint32_t id = cmd::kEditClear; id <= cmd::kEditRedo; ++id) s.viewCommands[id].enabled = view->IsEditCommandEnabled(id);
    // Runs after the active window's answers, so the pane with the focus has the last word. The
    // loop relies on the edit command ids being consecutive from kEditClear to kEditRedo.
    if (auto* pane = dynamic_cast<DebugViewCommands*>(focus); pane && !dynamic_cast<SourceView*>(focus))
        for (uint32_t id = cmd::kEditClear; id <= cmd::kEditRedo; ++id) s.viewCommands[id].enabled = pane->IsEditCommandEnabled(id);
    // A focused hex view offers Copy while cells are selected, and Cut, Paste and Select All.
    if (const auto* hex = qobject_cast<const controls::CHexEdit*>(focus); hex && !dynamic_cast<const DebugViewCommands*>(focus)) {
        // The whole range is switched off first, so that no answer from an active text window
        // remains. What is switched on again matches the four commands RouteEditCommand passes to
        // a hex view.
        for (uint32_t id = cmd::kEditClear; id <= cmd::kEditRedo; ++id) s.viewCommands[id].enabled = false;
        s.viewCommands[cmd::kEditCopy].enabled = hex->HasSelection();
        for (uint32_t id : {cmd::kEditCut, cmd::kEditPaste, cmd::kEditSelectAll}) s.viewCommands[id].enabled = true;
    }
    // Another text window in the MDI area prints as a source view does.
    if (DebugViewCommands* view = ActiveDebugView())
        for (uint32_t id : {cmd::kFilePrint, cmd::kFilePrintDirect, cmd::kFilePrintPreview, cmd::kFilePageSetup})
            s.viewCommands[id].enabled = view->IsEditCommandEnabled(id);
}

} // namespace shellapp
