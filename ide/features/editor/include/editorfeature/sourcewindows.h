// The source windows of the MDI area: opened at a line or as an untitled document, the active one,
// saved together, marked from the output pane, the navigation history between places, the line
// numbers' switch, and the edit commands routed to a focused view that is not a source view. The
// frame hands it its MDI area and its services; the editor's commands and panes work through it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/framestate.h"
#include "core/services.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceview.h"

class QMdiArea;

class QFileSystemWatcher;

namespace shellapp {

class CClassView;
struct EditorSettings;
class OutputPane;
using DebugViewCommands = idecore::DebugViewCommands;

class SourceWindows : public idecore::DocumentService, public SourceViewHost {
public:
    SourceWindows(QMdiArea* mdi, const idecore::FrameServices& services);
    ~SourceWindows() override;

    QMdiArea* MdiArea() const override { return mdi_; }
    // The frame makes its MDI area when it creates its window.
    void SetMdiArea(QMdiArea* mdi) { mdi_ = mdi; }
    const idecore::FrameServices& Services() const override { return services_; }
    // The editor settings of the session the frame was handed.
    EditorSettings& Settings() const override;
    // The project the editor works in (null when none).
    project::CQXIdeProject* CurrentProject() const override;

    // The active MDI child when it is a source view, and when it is another text window.
    SourceView* ActiveSourceView() const override;
    DebugViewCommands* ActiveDebugView() const;
    // Every source view, in the MDI area's order.
    std::vector<SourceView*> Views() const override;
    bool IsSourceOpen(const std::string& path) const;
    // Opened (or brought up) at a line; null when the file cannot be read (said).
    SourceView* OpenSourceAt(const std::string& path, int line) override;
    // Opened (or brought up) with the debugger's current line marked and shown, nothing selected.
    SourceView* ShowExecutionLine(const std::string& path, int line);
    // File > New: an empty source without a file ("Untitled1", "Untitled2" ...; `title` when
    // given), saved under the name Save As asks for.
    SourceView* OpenUntitledSource(const std::string& title = {}) override;
    // The build's error marks taken off every view.
    void ClearSourceMarks() override;
    // The output line's file and line opened in a source window; false when the line names none.
    bool JumpToSource(OutputPane* pane, int lineIndex);
    // Every source and the current project saved; false (said in the output pane with
    // reportErrors) at the first that could not be.
    bool SaveAll(bool reportErrors, std::vector<std::string>* saved = nullptr) override;
    // View > Display Line Numbers.
    void ToggleLineNumbers();
    void SetLineNumbersShown(bool on) { lineNumbers_ = on; }
    // The places Back and Forward go between.
    void AddHistoryPosition(const std::string& path, int line, int column) override;
    void NavigateBack();
    void NavigateForward();
    // A project closed or made: the places are forgotten.
    void ClearHistory() {
        history_.clear();
        historyPos_ = -1;
    }
    // Edit commands go to the focused window when it is not a source view.
    bool RouteEditCommand(uint32_t id);
    // The views repainted when the debugger's line colours come or go.
    void SetDebugColoursShown(bool shown);
    // The part of the frame's state that the source windows give: the active view, the history,
    // the edit commands of a focused text window.
    void FillState(idecore::FrameState& s) const;

    // DocumentService
    std::string FocusedSourceWord() override;
    void SaveModifiedSources() override;
    bool OpenOutputLocation(const std::string& line) override;
    bool OpenOutputLocation(const std::string& line, const std::function<void()>& marked) override;
    std::optional<std::string> ActiveSourcePath() override;
    void SaveActiveSource() override;
    void CloseSource(const std::string& path) override;
    bool OpenSource(const std::string& path, int line) override { return OpenSourceAt(path, line) != nullptr; }
    bool QuerySaveSources(std::vector<QWidget*>* discarded) override;
    void DiscardSourceChanges(const std::vector<QWidget*>& discarded) override;
    bool SaveChangedSources() override;
    void CloseAllSources() override;
    void ForgetPlaces() override { ClearHistory(); }
    editor::CBookMarkList& BookmarkList() override;
    void RefreshBookmarkMarks() override;
    bool HasClassView() override { return classView_ != nullptr; }
    bool CollectClassViewSources() override;
    bool ProjectFilesIncludedBy(const std::string& path, std::vector<std::string>* out) override;
    bool ClassViewAnswers() override;
    // The class view collects the project's files (their list is not final meanwhile).
    bool ClassViewParsing() const;
    bool ClassViewIncludes(const std::string& path) override;
    void RequestFullParse() override;
    void ProjectActivated() override;
    void RefreshClassView() override;
    project::WindowHost* DocumentWindows() override;

    // SourceViewHost: what the views hand on to the editor's parts.
    void SourceLoaded(SourceView* view) override;
    void SourceSaved(const std::string& path) override;
    void SourceReread(SourceView* view) override;
    void DiscardBackup(const editor::BackupDocument& document) override;
    SourceBackupState& Backup() override { return backup_; }
    bool DefinitionAt(SourceView* view, int line, int character, std::string* file, int* declaredLine) override;
    void FillEngineColouring(const std::string& path, int line, project::SyntaxContext& context) override;

    // The class view, once its pane was made.
    CClassView* ClassView() const override { return classView_; }
    void AttachClassView(CClassView* view) { classView_ = view; }

    // Whether the views colour the debugger's line marks (the frame knows the debug state).
    std::function<bool()> debugColoursShown;
    // "Insert a variable to watch window" of a view's context menu.
    std::function<void(const std::string&)> addWatchVariable;
    // The editor settings were applied to the source views; the other panes follow (bit 0 of the
    // hint: the font changed).
    std::function<void(uint32_t hint)> editorSettingsApplied;

private:
    // The file's window brought up, or opened; null when the file cannot be read (said).
    SourceView* OpenSourceView(const std::string& path);
    SourceView* MakeView(const std::string& path);
    void Watch(SourceView* view);
    // The file of an open source watched on disk: a change made outside is asked about while the
    // IDE is at the front (when it is not, its coming back asks). The IDE's own saves note the
    // file's new time first, so they bring no question.
    void WatchFile(const std::string& path);
    void FileChangedOnDisk(const std::string& path);
    QFileSystemWatcher* diskWatch_ = nullptr;
    std::set<std::string> diskChecksDue_;
    QMdiArea* mdi_;
    const idecore::FrameServices& services_;
    std::unique_ptr<project::WindowHost> documentWindows_;
    CClassView* classView_ = nullptr;
    bool lineNumbers_ = true;
    int untitledCount_ = 0;
    bool debugColoursShownLast_ = false;
    // The message of the output line jumped to last, which the status bar shows with its mark.
    QString jumpMessage_;
    struct HistoryPosition {
        std::string path;
        int line = 0;
        int column = 0;
    };
    std::vector<HistoryPosition> history_;
    int historyPos_ = -1;
    SourceBackupState backup_;
};

} // namespace shellapp
