#include "editorfeature/sourceview.h"

#include <algorithm>
#include <array>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>

#include <sys/stat.h>

#include "debugger/projectdebug.h"
#include "debugger/runcontrol.h"
#include "machine/icerecords.h"
#include "editor/bookmarks.h"
#include "editor/completion.h"
#include "editor/sourcenav.h"
#include "editor/textview.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/syntaxcolour.h"
#include "shellapp/session.h"
#include "shellapp/commands.h"
#include "shellapp/ideprofile.h"

namespace shellapp {

namespace {

// The current project of the source windows a view is one of (none for a view of its own).
project::CQXIdeProject* CurrentProjectOf(const SourceViewHost* windows) {
    idecore::ProjectService* projects = windows ? windows->Services().projects : nullptr;
    return projects ? projects->CurrentProject() : nullptr;
}

// The edit view of a source: its lines coloured in the language of the file's extension, the C
// dialect of the current project's tool chain.
class SourceEditView : public editor::CSourceView {
public:
    explicit SourceEditView(const std::string& path) : language_(project::LanguageOfPath(path)), path_(path) {}

    // The widget it is the view of, once that is made.
    const SourceView* owner = nullptr;

    int ParseLineColors(int state, int line, std::vector<TextBlock>* runs) override {
        // The document's path decides, as it stands now: a text saved under a new name is coloured
        // in that name's language.
        if (DocumentPath() != path_) {
            path_ = DocumentPath();
            language_ = project::LanguageOfPath(path_);
        }
        project::SyntaxContext context;
        SourceViewHost* windows = owner ? owner->windows : nullptr;
        if (project::CQXIdeProject* p = CurrentProjectOf(windows)) context.vendor = p->m_nCrossToolVendor;
        if (runs && language_ == project::SourceLanguage::C && windows) windows->FillEngineColouring(path_, line, context);
        std::vector<project::ColourBlock> blocks;
        int next = project::ParseSourceLine(language_, state, GetLineChars(line), line, context, runs ? &blocks : nullptr);
        if (runs)
            for (const project::ColourBlock& b : blocks) runs->push_back({b.pos, b.category});
        return next;
    }

private:
    project::SourceLanguage language_;
    std::string path_;
};

timespec FileTimeOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    return st.st_mtim;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

} // namespace

SourceView::SourceView(const std::string& path, QWidget* parent)
    : editorui::CSourceViewWidget(std::make_unique<SourceEditView>(path), parent), path_(path) {
    static_cast<SourceEditView&>(Source()).owner = this;
    View().editorColors = true;
    // The bookmarks keep to their lines while lines come and go.
    Source().onLinesInserted = [this](int after, int count) {
        if (windows) windows->BookmarkList().ShiftOnInsert(path_, after, count);
        RefreshBookmarkMarks();
    };
    // The window's title (and so its tab) marks the changed text with " *".
    Source().onTextChanged = [this] {
        backupPending_ = true;
        UpdateTitle();
    };
    Source().onLinesDeleted = [this](int first, int last) {
        if (windows) windows->BookmarkList().ShiftOnDelete(path_, first, last);
        RefreshBookmarkMarks();
    };
    buffer_.onModifiedChanged = [this] { UpdateTitle(); };
    UpdateTitle();
}

SourceView::~SourceView() {
    // The frame may be going too: it hears nothing more from this view.
    onCursorMoved = nullptr;
    onTextFound = nullptr;
    buffer_.onModifiedChanged = nullptr;
    SetBuffer(nullptr);
}

std::string SourceView::Name() const { return path_.empty() ? untitled_ : path_.substr(path_.rfind('/') + 1); }

void SourceView::UpdateTitle() { setWindowTitle(QString::fromStdString(Name() + (buffer_.IsModified() ? " *" : ""))); }

void SourceView::NoteFileTime() { fileTime_ = FileTimeOf(path_); }

const EditorSettings& SourceView::Settings() const {
    static const EditorSettings defaults;
    return windows ? windows->Settings() : defaults;
}

void SourceView::RefreshBookmarkMarks() {
    if (!View().Buffer() || !windows) return;
    for (int i = 0; i < buffer_.GetLineCount(); ++i) Source().SetExclusiveLineMark(i, 0, false);
    const editor::CBookMarkList& list = windows->BookmarkList();
    for (int id : list.FileIndex(path_)) {
        const auto* b = list.Find(id);
        if (b->line >= 1 && b->line <= buffer_.GetLineCount())
            Source().SetExclusiveLineMark(b->line - 1, b->enabled ? editor::LineMarkBookmark : editor::LineMarkBookmarkOff,
                                          true);
    }
    viewport()->update();
}

namespace {

// The first line whose identity is the given one; -1 for none.
int FindLineByIdentity(const editor::CCrystalTextBuffer& buffer, const std::array<uint8_t, 16>& identity) {
    for (int i = 0; i < buffer.GetLineCount(); ++i)
        if (buffer.GetLineInfo(i).identity == identity) return i;
    return -1;
}

// The project whose break list holds the breakpoints of the views' files (none for the default one).
project::CQXIdeProject* BreakProject(const SourceViewHost* windows) {
    project::CQXIdeProject* p = CurrentProjectOf(windows);
    return p && !p->m_bDefault ? p : nullptr;
}

} // namespace

bool SourceView::BreakpointsAllowed() const { return BreakpointsAllowed(CurrentLine() - 1); }

bool SourceView::BreakpointsAllowed(int line) const {
    project::CQXIdeProject* p = BreakProject(windows);
    if (!p) return false;
    if (p->FindSourceFile(path_, nullptr, false) == 0) {
        // Another file only where the loaded debug image has code.
        idecore::TargetService* target = windows ? windows->Services().target : nullptr;
        if (path_.empty() || !target || !target->HasDebugSession() || !target->Run().LineHasCode(path_, line)) return false;
    }
    // Not while the program runs on a USB ICE in emulation.
    const idecore::FrameStateService* frame = windows ? windows->Services().frame : nullptr;
    if (!frame) return true;
    const idecore::FrameState s = frame->State();
    return !(s.m_nConnectKind == hw::kKindUsbIce && s.m_nExecMode == 1 && s.monitor.m_bRunning);
}

void SourceView::ToggleBreakpoint(int line) {
    project::CQXIdeProject* p = BreakProject(windows);
    if (!p || line < 0 || line >= buffer_.GetLineCount() || !BreakpointsAllowed(line)) return;
    bool set = buffer_.GetLineFlags(line) & editor::LineMarkBreakpoint;
    // The project's breaks first follow the lines that moved through editing.
    std::list<int32_t> lines;
    for (int i = 0; i < buffer_.GetLineCount(); ++i)
        if (buffer_.GetLineFlags(i) & editor::LineMarkBreakpoint) lines.push_back(i + 1);
    debugger::RemapLineBreaks(*p, path_, lines);
    int r = debugger::ToggleLineBreak(*p, path_, line, !set);
    if (r == 0 || r == 1) {
        // With a debug image on a connected target, the target takes the change at once; a break
        // it cannot take was asked about, and its line shows what the list now says. While the
        // target runs, the next run command sends the list.
        idecore::TargetService* target = windows ? windows->Services().target : nullptr;
        if (target && target->HasDebugSession()) {
            debugger::CRunControl& run = target->Run();
            if (run.m_bDebugReady && run.monitor.connected && !run.monitor.running &&
                !run.ApplyBreakpoints(debugger::RecordsOf(*p).m_Breakpoint, true)) {
                viewport()->update();
                return;
            }
        }
        buffer_.ChangeLineFlag(line, editor::LineMarkBreakpoint, r == 0, false);
        buffer_.LineInfo(line).breakpointOrigin = {};
    }
    viewport()->update();
}

void SourceView::MarkProjectBreakpoints() {
    project::CQXIdeProject* p = CurrentProjectOf(windows);
    if (!p || p->m_bDefault) return;
    for (const auto& b : debugger::RecordsOf(*p).m_Breakpoint.m_list) {
        if (!b->m_bEnable || b->m_location.m_type != 1 || !plat::IEquals(b->m_location.m_sString1, path_)) continue;
        int line = std::max(0, b->m_location.m_wValue - 1);
        // A break over a range of lines keeps the line it reaches as the mark's origin.
        int origin = b->m_location.m_wValue2 > 0 ? b->m_location.m_wValue2 - 1 : -1;
        if (origin >= buffer_.GetLineCount()) origin = -1;
        if (line < buffer_.GetLineCount()) Source().MoveLineFlag(origin, line, editor::LineMarkBreakpoint, true, false, false);
    }
}

void SourceView::SyncBreakpointsToProject() {
    project::CQXIdeProject* p = BreakProject(windows);
    if (!p || path_.empty()) return;
    auto& list = debugger::RecordsOf(*p).m_Breakpoint.m_list;
    // The file's enabled line breaks, before and after: an unchanged list leaves the project unchanged.
    auto lines = [&] {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& b : list)
            if (b->m_bEnable && b->m_location.m_type == 1 && plat::IEquals(b->m_location.m_sString1, path_))
                out.emplace_back(b->m_location.m_wValue, b->m_location.m_wValue2);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = lines();
    list.remove_if([&](const std::unique_ptr<debugger::CSymbolicBreak>& b) {
        return b->m_bEnable && b->m_location.m_type == 1 && plat::IEquals(b->m_location.m_sString1, path_);
    });
    for (int i = 0; i < buffer_.GetLineCount(); ++i) {
        if (!(buffer_.GetLineFlags(i) & editor::LineMarkBreakpoint)) continue;
        // A mark with an origin is a break over the lines from it to the origin's line; one whose
        // origin line is gone makes none.
        const auto& origin = buffer_.GetLineInfo(i).breakpointOrigin;
        int originLine = -1;
        if (origin != std::array<uint8_t, 16>{}) {
            originLine = FindLineByIdentity(buffer_, origin);
            if (originLine < 0) continue;
        }
        debugger::ToggleLineBreak(*p, path_, i, true, originLine);
    }
    if (lines() != before) p->m_bModified = 1;
}

editor::BackupDocument SourceView::BackupDoc() { return {path_, Name(), &buffer_, &backupPending_}; }

void SourceView::DiscardBackup() {
    if (windows) windows->DiscardBackup(BackupDoc());
}

bool SourceView::RestoreFrom(const std::string& copy) {
    if (!buffer_.LoadFromFile(copy)) return false;
    if (buffer_.CarriageReturnOnlySeen()) buffer_.SetCRLFMode(editor::CRLF_STYLE_DOS);
    buffer_.ClearOddLineEnd();
    Source().ComputeOutline();
    RefreshBookmarkMarks();
    MarkProjectBreakpoints();
    buffer_.SetModified(true);
    backupPending_ = false;
    UpdateTitle();
    ScrollBarsChanged();
    viewport()->update();
    if (windows) windows->SourceReread(this);
    return true;
}

bool SourceView::CheckOutsideChange(bool autoReload) {
    static bool checking = false;  // the question's own event loop may bring further checks
    if (checking) return true;
    checking = true;
    struct Guard {
        ~Guard() { checking = false; }
    } guard;
    if (path_.empty()) return true;  // no file to change
    if (!plat::FileExists(path_)) {
        if (fileTime_.tv_sec == 0 && fileTime_.tv_nsec == 0) return true;
        fileTime_ = {};
        std::string q = plat::FormatMessageText("The file \"%1!s!\" doesn't exist anymore.\nKeep this file in editor?", {path_});
        if (project::IdeMessageBox(q, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
            buffer_.SetModified(true);
            UpdateTitle();
            return true;
        }
        buffer_.SetModified(false);
        if (auto* w = qobject_cast<QMdiSubWindow*>(parentWidget())) w->close();
        return false;
    }
    timespec now = FileTimeOf(path_);
    if (SameTime(now, fileTime_)) return true;
    fileTime_ = now;
    if (!autoReload) {
        std::string q = plat::FormatMessageText(
            "%1!s!%n%nThis file has been modified outside of the source editor. Do you want to reload it?", {path_});
        if (project::IdeMessageBox(q, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) {
            buffer_.SetModified(true);
            UpdateTitle();
            return true;
        }
    }
    editor::CPoint at = View().GetCursorPos();
    if (buffer_.LoadFromFile(path_)) {
        Source().ComputeOutline();
        RefreshBookmarkMarks();
        View().SetCursorPosition({0, std::min(at.y, buffer_.GetLineCount() - 1)});
        ScrollBarsChanged();
        if (windows) windows->SourceReread(this);
        TakeLoneCarriageReturns();
    }
    UpdateTitle();
    viewport()->update();
    return true;
}

bool SourceView::Load() {
    if (!buffer_.LoadFromFile(path_)) return false;
    NoteFileTime();
    SetSourceBuffer(&buffer_, path_);
    RefreshBookmarkMarks();
    MarkProjectBreakpoints();
    StartEditing();
    if (windows) windows->SourceLoaded(this);
    TakeLoneCarriageReturns();
    return true;
}

// Lines that a carriage return alone ended are told of: the text counts as changed and is saved
// with a carriage return and a line feed after each line.
void SourceView::TakeLoneCarriageReturns() {
    const bool lone = buffer_.CarriageReturnOnlySeen();
    buffer_.ClearOddLineEnd();
    if (!lone) return;
    buffer_.SetCRLFMode(editor::CRLF_STYLE_DOS);
    buffer_.SetModified(true);
    UpdateTitle();
    project::IdeMessageBox("Lines ending with only a carriage return have been detected. These will be modified to "
                           "include a line feed.",
                           plat::MB_OK);
}

void SourceView::LoadNew(const std::string& title) {
    untitled_ = title;
    buffer_.InitNew();
    SetSourceBuffer(&buffer_, path_);
    StartEditing();
}

void SourceView::StartEditing() {
    onMarginDoubleClick = [this](int line) {
        const idecore::FrameStateService* frame = windows ? windows->Services().frame : nullptr;
        if (frame && frame->State().m_bWaitBuildScript) return;  // not while the build script runs
        ToggleBreakpoint(line);
    };
    onExecutionPointDropped = [this](int line) { MoveExecutionPoint(line); };
    auto moved = onCursorMoved;
    onCursorMoved = [this, moved] {
        UpdateTitle();
        if (moved) moved();
    };
    UpdateTitle();
}

// A failed save the buffer did not explain itself (a folder or file that may not be written) is
// said here, so that no save fails without a word.
void SourceView::ReportSaveFailure(const std::string& path) {
    if (!buffer_.SaveFailureShown())
        project::IdeMessageBox("Failed to save document.\n" + path, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

bool SourceView::Save() {
    if (path_.empty()) return onSaveUntitled && onSaveUntitled();
    if (!buffer_.IsModified()) return true;
    // A file marked read-only is not written over: said, then saved under the name asked for.
    if (plat::FileExists(path_) && plat::IsReadOnlyFile(path_)) {
        project::IdeMessageBox("Read only mode", plat::MB_OK | plat::MB_ICONINFORMATION);
        return onSaveUntitled && onSaveUntitled();
    }
    bool ok = buffer_.SaveToFile(path_);
    if (!ok) ReportSaveFailure(path_);
    if (ok) {
        NoteFileTime();
        SyncBreakpointsToProject();
        DiscardBackup();
        if (windows) windows->SourceSaved(path_);
    }
    UpdateTitle();
    viewport()->update();
    return ok;
}

bool SourceView::SaveAs(const std::string& path, int kind) {
    bool wasModified = buffer_.IsModified();
    buffer_.SetSaveKindOverride(kind);
    bool ok = buffer_.SaveToFile(path);
    buffer_.SetSaveKindOverride(-1);
    if (!ok) {
        if (wasModified) buffer_.SetModified(true);
        ReportSaveFailure(path);
        return false;
    }
    DiscardBackup();
    path_ = path;
    Source().SetDocumentPath(path);
    Source().ComputeOutline();
    NoteFileTime();
    SyncBreakpointsToProject();
    RefreshBookmarkMarks();
    UpdateTitle();
    viewport()->update();
    // The class view and the engine take the file under its new name, as after any save.
    if (windows) {
        windows->SourceSaved(path_);
        windows->SourceLoaded(this);
    }
    return true;
}

void SourceView::GoToLine(int line) {
    if (line < 1 || line > buffer_.GetLineCount()) return;
    View().ShowLine(line - 1, true);
    View().SelectFoundText({0, line - 1}, buffer_.GetLineLength(line - 1));
    View().SetAnchor({0, line - 1});
    // The line is read from its start: a narrow window does not scroll sideways to its end.
    View().ScrollIntoView({0, line - 1});
    setFocus();
    viewport()->update();
    if (onCursorMoved) onCursorMoved();
}

void SourceView::ShowExecutionLine(int line) {
    if (line < 1 || line > buffer_.GetLineCount()) return;
    View().ShowLine(line - 1, true);
    View().ScrollIntoView({0, line - 1});
    setFocus();
    viewport()->update();
    if (onCursorMoved) onCursorMoved();
    SetLineMark(editor::LineMarkCurrent, line);
}

void SourceView::TakeMissingPath(const std::string& path) {
    path_ = path;
    Source().SetDocumentPath(path);
    Source().ComputeOutline();
    fileTime_ = {};  // no file yet: no question about a file that went
    RefreshBookmarkMarks();
    MarkProjectBreakpoints();
    UpdateTitle();
    viewport()->update();
}

void SourceView::ToggleReadOnly() {
    if (buffer_.GetReadOnly()) {
        buffer_.SetReadOnly(false);
        return;
    }
    buffer_.SetReadOnly(true);
    project::IdeMessageBox("Read only mode", plat::MB_OK | plat::MB_ICONINFORMATION);
}

void SourceView::ChangeCodePage(int codePage) {
    buffer_.ChangeCodePage(codePage);
    UpdateTitle();
    viewport()->update();
    if (onCursorMoved) onCursorMoved();
}

void SourceView::MoveExecutionPoint(int line) {
    idecore::TargetService* target = windows ? windows->Services().target : nullptr;
    if (!target || !target->HasDebugSession()) return;
    target->Run().MoveExecutionPoint(path_, line + 1, buffer_.GetLineCount());
}

void SourceView::SetLineMark(uint32_t mark, int line) {
    Source().ClearLineFlagAll(mark);
    if (line >= 1 && line <= buffer_.GetLineCount()) Source().MoveLineFlag(-1, line - 1, mark, true, false, false);
    viewport()->update();
}

void SourceView::AddLineMark(uint32_t mark, int line) {
    if (line < 1 || line > buffer_.GetLineCount()) return;
    buffer_.ChangeLineFlag(line - 1, mark, true, false);
    viewport()->update();
}

void SourceView::RemoveLineMark(uint32_t mark, int line) {
    if (line < 1 || line > buffer_.GetLineCount()) return;
    buffer_.ChangeLineFlag(line - 1, mark, false, false);
    viewport()->update();
}

void SourceView::ClearLineMarks(uint32_t mark) {
    Source().ClearLineFlagAll(mark);
    viewport()->update();
}

int SourceView::LineWithMark(uint32_t mark) const {
    for (int i = 0; i < buffer_.GetLineCount(); ++i)
        if (buffer_.GetLineFlags(i) & mark) return i + 1;
    return 0;
}

std::string SourceView::SelectedText() const {
    editor::CPoint s, e;
    View().GetSelection(s, e);
    if (s == e) return {};
    return plat::Utf16ToUtf8(View().GetText(s, e));
}

std::string SourceView::WordOrSelection() const {
    editor::CPoint s, e;
    View().GetSelection(s, e);
    if (s == e) {
        editor::CPoint at = View().GetCursorPos();
        s = View().WordStartFrom(at);
        e = View().WordEndFrom(at);
    } else if (e.y > s.y) {
        // A selection over several lines proposes its first line.
        e = {View().GetLineLength(s.y), s.y};
    }
    std::string text = plat::Utf16ToUtf8(View().GetText(s, e));
    return std::string(plat::TrimView(text));
}

void SourceView::ApplyEditorSettings(int tabSize, bool keepTabs, bool autoIndent, const std::string& face, int points) {
    View().SetTabWidth(tabSize);
    View().SetKeepTabs(keepTabs);
    View().SetAutoIndent(autoIndent);
    SetViewFont(QString::fromStdString(face), points);
}

namespace {

std::string CurrentChip(const SourceViewHost* windows) {
    project::CQXIdeProject* p = CurrentProjectOf(windows);
    return p && !p->m_bDefault ? p->m_sTargetChip : std::string();
}

} // namespace

QMenu* SourceView::ContextMenu(const QPoint& at) {
    menu_ = std::make_unique<QMenu>(this);
    QMenu* m = menu_.get();
    editor::CCrystalEditView& v = View();
    auto add = [&](uint32_t id, const std::string& text, bool enabled, std::function<void()> run) {
        QAction* a = m->addAction(QString::fromStdString(text));
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    auto command = [this](uint32_t id) { return [this, id] { RunCommand(id); }; };
    add(cmd::kEditUndo, v.UndoMenuText(), buffer_.CanUndo(), command(cmd::kEditUndo));
    add(cmd::kEditRedo, v.RedoMenuText(), buffer_.CanRedo(), command(cmd::kEditRedo));
    m->addSeparator();
    add(cmd::kEditCut, "Cu&t\tCtrl+X", v.HasSelection(), command(cmd::kEditCut));
    add(cmd::kEditCopy, "&Copy\tCtrl+C", v.HasSelection(), command(cmd::kEditCopy));
    add(cmd::kEditPaste, "&Paste\tCtrl+V", v.ClipboardHasText(), command(cmd::kEditPaste));
    m->addSeparator();
    add(cmd::kToggleBreakpoint, "Insert/Remove &Breakpoint\tF9", BreakpointsAllowed(),
        [this] { ToggleBreakpoint(CurrentLine() - 1); });
    editor::CPoint caret = v.GetCursorPos();
    std::string word = plat::Utf16ToUtf8(v.GetText(v.WordStartFrom(caret), v.WordEndFrom(caret)));
    if (v.HasSelection()) {
        editor::CPoint s, e;
        v.GetSelection(s, e);
        word = s.y == e.y ? plat::Utf16ToUtf8(v.GetText(s, e)) : std::string();
    }
    add(kInsertWatchVariable, "Insert a variable to watch window", !word.empty() && onAddWatchVariable,
        [this, word] { onAddWatchVariable(word); });
    m->addSeparator();
    project::CQXIdeProject* p = CurrentProjectOf(windows);
    bool outside = p && !p->m_bDefault && p->FindSourceFile(path_, nullptr, false) == 0;
    add(kInsertFileIntoProject, "Insert File into project", !path_.empty() && outside, [this] {
        if (windows && windows->Services().projects) windows->Services().projects->AddFileToProject(path_);
    });
    // C and assembly sources only; grayed while no chip is named.
    std::string include = editor::ChipIncludeLine(path_, CurrentChip(windows));
    if (!include.empty())
        add(kInsertChipInclude, plat::FormatMessageText("Insert '%1!s!'", {include}), !CurrentChip(windows).empty(),
            [this] { InsertChipInclude(); });
    m->addSeparator();
    // The navigation item by the line under the mouse.
    if (Settings().disableClassView) {
        add(kGotoDefinition, "&Goto Definition\tCtrl+D", false, [] {});
    } else {
        editor::CPoint under = v.ClientToText(at.x(), at.y());
        std::string name;
        if (editor::IncludeNameOfLine(buffer_.GetLineChars(under.y), &name)) {
            navigationMode_ = 1;
            navigationTarget_ = name;
            add(kGotoDefinition, plat::FormatMessageText("&Open document \"%1!s!\"", {name}), true, [this] { Navigate(); });
        } else {
            // The expression under the mouse, or the text selected on one line.
            std::string expression = plat::Utf16ToUtf8(LookupTextAt(under.y, under.x));
            navigationMode_ = 2;
            navigationTarget_ = expression;
            // Grayed when no word is under the mouse.
            add(kGotoDefinition,
                plat::FormatMessageText("Goto definition of \"%1!s!\"", {expression}) + "              Ctrl + D",
                !expression.empty(), [this] { Navigate(); });
        }
    }
    return m;
}

std::u16string SourceView::LookupTextAt(int line, int character) {
    editor::CCrystalTextView& v = View();
    if (v.HasSelection()) {
        editor::CPoint s, e;
        v.GetSelection(s, e);
        return s.y == e.y ? v.GetText(s, e) : std::u16string();
    }
    if (line < 0 || line >= buffer_.GetLineCount()) return {};
    return editor::ExpressionAt(buffer_.GetLineChars(line), character);
}

// The declaration of the symbol at the cursor, as the tips find it; nothing when none is known.
void SourceView::GoToDefinition() {
    SourceViewHost* sources = windows;
    if (!sources) return;
    editor::CPoint at = View().GetCursorPos();
    std::string file;
    int line = 0;
    if (!sources->DefinitionAt(this, at.y, at.x, &file, &line)) return;
    const std::string from = path_;
    sources->AddHistoryPosition(from, at.y, at.x);
    sources->OpenSourceAt(file, line + 1);
    sources->AddHistoryPosition(file, line, 0);
}

void SourceView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* m = ContextMenu(viewport()->mapFromGlobal(event->globalPos()));
    m->exec(event->globalPos());
}

void SourceView::Navigate() {
    if (Settings().disableClassView) return;
    if (navigationMode_ == 2) {
        GoToDefinition();
        return;
    }
    if (navigationMode_ != 1) return;
    std::string folder = plat::DirOf(path_);
    std::string path = editor::ResolveIncludePath(navigationTarget_, folder);
    if (path.empty()) {
        project::IdeMessageBox("File not found!", plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    SourceViewHost* sources = windows;
    if (!sources) return;
    editor::CPoint at = View().GetCursorPos();
    std::string from = path_;
    sources->AddHistoryPosition(from, at.y, at.x);
    sources->OpenSourceAt(path, 0);
    sources->AddHistoryPosition(from, at.y, at.x);
}

void SourceView::InsertChipInclude() {
    std::string line = editor::ChipIncludeLine(path_, CurrentChip(windows));
    if (line.empty() || CurrentChip(windows).empty() || !View().QueryEditable()) return;
    editor::CPoint caret = View().GetCursorPos();
    editor::CPoint end;
    buffer_.InsertTextWithUndo(&View(), 0, 0, plat::Utf8ToUtf16(line + "\r\n"), &end, editor::CE_ACTION_TYPING);
    caret.y += 1;
    View().SetCursorPosition(caret);
    View().SetAnchor(caret);
    View().ChangeSelection(caret, caret);
    Source().ComputeOutline();
    viewport()->update();
}

bool SourceView::QuerySave(bool* discard) {
    *discard = false;
    if (!buffer_.IsModified()) return true;
    // The file by its path; a text without a file by its title.
    const std::string name = !path_.empty() ? path_ : !untitled_.empty() ? untitled_ : std::string("Untitled");
    int answer = project::IdeMessageBox("Save changes to " + name + "?", plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
    if (answer == plat::IDCANCEL || (answer == plat::IDYES && !Save())) return false;
    *discard = answer == plat::IDNO;
    return true;
}

void SourceView::DiscardChanges() {
    // The changes are thrown away, and their copy with them.
    DiscardBackup();
    buffer_.SetModified(false);
}

void SourceView::closeEvent(QCloseEvent* event) {
    bool discard = false;
    if (!QuerySave(&discard)) {
        event->ignore();
        return;
    }
    if (discard) DiscardChanges();
    event->accept();
}

} // namespace shellapp
