// A source file shown in an MDI child of the main frame: the file in the editor's source view, its
// path and last-known modification time, its bookmarks' marks, and the line that an output-pane
// message points at.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/sourcebackup.h"
#include "editor/textbuffer.h"
#include "editorui/sourceviewwidget.h"
#include "core/services.h"

class QMdiArea;
class QMenu;

namespace shellapp {
struct EditorSettings;
}

namespace editor {
class CBookMarkList;
}

namespace project {
class CQXIdeProject;
struct SyntaxContext;
}

namespace shellapp {

class CClassView;
class SourceView;
struct SourceBackupState;

// What a source view and the editor's parts (the bookmarks, the class view, completion, the source
// intelligence engine, the source backup, the editor's commands) ask of the source windows: the
// frame's services, the views, the places between them, and what a view hands on to the parts.
// The source windows are the one host; the view and the parts name no more of them.
class SourceViewHost {
public:
    virtual const idecore::FrameServices& Services() const = 0;
    // The editor settings of the session the frame was handed.
    virtual EditorSettings& Settings() const = 0;
    // The project the editor works in (null when none).
    virtual project::CQXIdeProject* CurrentProject() const = 0;
    virtual QMdiArea* MdiArea() const = 0;
    // The active MDI child when it is a source view; every source view, in the MDI area's order.
    virtual SourceView* ActiveSourceView() const = 0;
    virtual std::vector<SourceView*> Views() const = 0;
    // Opened (or brought up) at a line; null when the file cannot be read (said).
    virtual SourceView* OpenSourceAt(const std::string& path, int line) = 0;
    // An empty source without a file, going by `title` (the next "UntitledN" when empty).
    virtual SourceView* OpenUntitledSource(const std::string& title = {}) = 0;
    // The places Back and Forward go between.
    virtual void AddHistoryPosition(const std::string& path, int line, int column) = 0;
    // The class view, once its pane was made.
    virtual CClassView* ClassView() const = 0;

    // The bookmark list the views mark and keep to their lines.
    virtual editor::CBookMarkList& BookmarkList() = 0;
    // A view's file was read: the engine parses it again.
    virtual void SourceLoaded(SourceView* view) = 0;
    // A view's file was written: the workspace is due a save, the file queued for the class view.
    virtual void SourceSaved(const std::string& path) = 0;
    // A view's text was read again, from its file or from a backup copy: the class view and the
    // engine parse it again.
    virtual void SourceReread(SourceView* view) = 0;
    // The backup copy of a view's document is no longer wanted.
    virtual void DiscardBackup(const editor::BackupDocument& document) = 0;
    // The backup of the windows' sources.
    virtual SourceBackupState& Backup() = 0;
    // Where the symbol at a text position of a view (from 0) is declared; false when none is known.
    virtual bool DefinitionAt(SourceView* view, int line, int character, std::string* file, int* declaredLine) = 0;
    // The engine's part in the colouring of a line (from 0) of a file.
    virtual void FillEngineColouring(const std::string& path, int line, project::SyntaxContext& context) = 0;

protected:
    ~SourceViewHost() = default;
};

// The source view's own commands: its context menu's items and the navigation key.
inline constexpr uint32_t kInsertFileIntoProject = 32815;
inline constexpr uint32_t kInsertWatchVariable = 38154;
inline constexpr uint32_t kGotoDefinition = 38196;
inline constexpr uint32_t kInsertChipInclude = 38202;
inline constexpr uint32_t kGotoDefinitionKey = 38353;

class SourceView : public editorui::CSourceViewWidget, public idecore::DebugViewCommands {
public:
    explicit SourceView(const std::string& path, QWidget* parent = nullptr);
    ~SourceView() override;
    const std::string& Path() const { return path_; }
    // Reads the file again; false when it cannot be read or its bytes do not decode.
    bool Load();
    // An empty document without a file (a view made with an empty path), going by `title` until
    // it is saved under a name.
    void LoadNew(const std::string& title);
    // The name the view goes by: its file's name, or the title of a document without a file.
    std::string Name() const;
    // Writes the text back when it was changed, in the file's own encoding, through a temporary
    // file beside it; false when it could not be written (the buffer stays changed). A document
    // without a file is handed to onSaveUntitled, which asks for its name.
    bool Save();
    std::function<bool()> onSaveUntitled;
    // Writes the text, changed or not, under another path, in the encoding kind asked for (-1:
    // the file's own), and goes on as that file; false when it could not be written.
    bool SaveAs(const std::string& path, int kind);
    // The file changed on disk since it was loaded or saved: asks once whether to reload it (at
    // once with autoReload); a file that is gone asks whether to keep the text. False when the
    // view was closed.
    bool CheckOutsideChange(bool autoReload);
    // The marks of this file's bookmarks put on their lines again.
    void RefreshBookmarkMarks();
    // Breakpoints on lines of a source of the current project: the margin's double click (not while
    // the build script runs) and the Insert/Remove Breakpoint command set or remove one in the
    // project's break list; the file's
    // enabled line breaks are marked when it opens and follow the marks when it is saved.
    bool BreakpointsAllowed() const;
    // On a line (from 0): a source of the project, or a line of any other file to which the loaded
    // debug image gives code.
    bool BreakpointsAllowed(int line) const;
    void ToggleBreakpoint(int line);
    void MarkProjectBreakpoints();
    void SyncBreakpointsToProject();
    // The document as the source backup copies it.
    editor::BackupDocument BackupDoc();
    // The text of a backup copy in place of the file's, marked changed; false when it cannot be
    // read.
    bool RestoreFrom(const std::string& copy);
    bool IsModified() const { return buffer_.IsModified(); }
    // A changed text asks "Save changes to <name>?": Yes saves it; false for Cancel and for a
    // save that failed. `discard` is set for No, whose changes DiscardChanges then throws away.
    bool QuerySave(bool* discard);
    // The changes are not kept: the text counts as unchanged and its backup copy goes.
    void DiscardChanges();
    // Puts the cursor at the start of the line (1 the first) and selects it; nothing for a line
    // the file does not have.
    void GoToLine(int line);
    // The debugger's current line (1 the first): marked, scrolled into view, the cursor at its
    // start. Nothing is selected, so a key typed after a stop replaces no text.
    void ShowExecutionLine(int line);
    // The execution point's arrow let go over a line (from 0) in the margin: the debugger's
    // program counter goes to that line's code, or to the first line below it that has code.
    void MoveExecutionPoint(int line);
    int CurrentLine() const { return View().GetCursorPos().y + 1; }
    // The selected text, or the word at the cursor; of a selection over several lines its first.
    std::string WordOrSelection() const;
    std::string SelectedText() const;
    editor::CCrystalTextBuffer& Buffer() { return buffer_; }
    const editor::CCrystalTextBuffer& Buffer() const { return buffer_; }
    // Goes on as the document of `path`, a file that is not there (yet): its text is kept and
    // the first save writes the file.
    void TakeMissingPath(const std::string& path);
    // Read only on (said with "Read only mode") or off.
    void ToggleReadOnly();
    // The text read again as bytes of another code page (0 the system's); the view redrawn.
    void ChangeCodePage(int codePage);
    // The editor settings that views take: tab size, tab mode, auto indent, font.
    void ApplyEditorSettings(int tabSize, bool keepTabs, bool autoIndent, const std::string& face, int points);

    // The debugger's marks on the lines (from 1): one line carries the mark alone, a line gets or
    // loses it, every line loses it; the first line that carries it (0 none).
    void SetLineMark(uint32_t mark, int line);
    void AddLineMark(uint32_t mark, int line);
    void RemoveLineMark(uint32_t mark, int line);
    void ClearLineMarks(uint32_t mark);
    int LineWithMark(uint32_t mark) const;

    // The context menu for a point of the viewport, built as the view stands; its navigation
    // item (an include line's file, else the definition of the expression there) is what Ctrl+D
    // runs again.
    QMenu* ContextMenu(const QPoint& at);
    void Navigate();
    // What a look-up at a text position (line and character from 0) reads: selected text on one
    // line as it stands, nothing for a selection over lines, else the name there with the names
    // before it joined by "." or "->".
    std::u16string LookupTextAt(int line, int character);
    // Opens the declaration of the symbol at the cursor, keeping both places in the history.
    void GoToDefinition();
    // The chip's include line inserted as the first line; the cursor stays on its text.
    void InsertChipInclude();
    // Told with the word at the caret by "Insert a variable to watch window"; the item is grayed
    // while nobody listens.
    std::function<void(const std::string&)> onAddWatchVariable;
    // The source windows it is one of (null for a view of its own): Insert File into Project, the
    // navigation and its history, the bookmarks and what the editor's parts hear of the view go
    // through them.
    SourceViewHost* windows = nullptr;
    // The editor settings of its windows' session; the defaults for a view of its own.
    const EditorSettings& Settings() const;

    // The frame's Edit commands while the view has the focus.
    bool IsEditCommandEnabled(uint32_t id) override { return IsCommandEnabled(id); }
    void OnEditCommand(uint32_t id) override { RunCommand(id); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ReportSaveFailure(const std::string& path);
    void TakeLoneCarriageReturns();
    // The document's backup copy goes (its changes were saved or thrown away).
    void DiscardBackup();
    // The margin's breakpoints and the title that follows the changes, once the text is in.
    void StartEditing();
    void UpdateTitle();
    void NoteFileTime();
    std::string path_;
    std::string untitled_;  // the title of a document without a file
    timespec fileTime_{};
    bool backupPending_ = false;
    // The buffer says when its changed mark comes or goes. The views hear of an edit before the
    // mark is set, and an undo back to the saved text clears it after them: the title follows
    // the mark itself.
    class MarkedBuffer : public editor::CCrystalTextBuffer {
    public:
        std::function<void()> onModifiedChanged;
        void SetModified(bool modified) override {
            bool was = IsModified();
            CCrystalTextBuffer::SetModified(modified);
            if (was != modified && onModifiedChanged) onModifiedChanged();
        }
    };
    MarkedBuffer buffer_;
    // What the context menu's navigation item does: 1 open the include file, 2 go to the
    // definition of the word; kept for Ctrl+D.
    int navigationMode_ = 2;
    std::string navigationTarget_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace shellapp
