// The "Class View" pane: the symbols of the active project's sources as a tree (one node per
// parsed file, under it its functions, variables, structures, typedefs, macros, enumerations and
// labels), with a search bar, a type filter, declaration tips and the jump to a definition.
//
// The symbols come from the IDE's own symbol parser (ide/symbols). Loading, parsing and the walks
// over the symbol tables run on worker threads of five kinds (release, full parse, single-file
// update, rebuild, item deletion); they touch the tree only through a blocking call onto the user
// interface thread (one per tree item) and end with a call posted to it. One process-wide stop
// flag is raised only while the user interface thread waits for them, processing events meanwhile.
#pragma once

#include <QWidget>
#include <QTreeWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editorfeature/completion.h"
#include "core/services.h"
#include "symbols/funinfo.h"

class QComboBox;
class QIcon;
class QLineEdit;
class QPushButton;

namespace project {
class CQXIdeProject;
}

namespace shellapp {

class SourceViewHost;

// Paths already handled in one cascade of updates (lower-cased keys), shared by every update that
// one save started.
using VisitedSet = std::unordered_map<std::string, int>;
using VisitedSetRef = std::shared_ptr<VisitedSet>;

// The record attached to every tree item.
struct TREEINFO {
    std::u16string key;  // a file's full path, or the symbol's name
    symbols::SYMBOL* symbol = nullptr;
    std::unique_ptr<std::unordered_map<std::u16string, QTreeWidgetItem*>> children;
    QTreeWidgetItem* fileItem = nullptr;
};

struct InsertRequest {
    QString text;
    std::u16string key;
    symbols::SYMBOL* symbol = nullptr;
    int image = 0;
    QTreeWidgetItem* parent = nullptr;  // null: the top level
    QTreeWidgetItem* fileItem = nullptr;
};

struct CUpdateFile {
    std::string path;
    VisitedSetRef visited;
    int owner = 0;
};

// The eight kind switches, in order: structures, functions, variables, enumerations, macros, a
// sixth, labels, an eighth.
using KindSwitches = std::array<int, 8>;
KindSwitches KindSwitchPreset(int typeFilter);

class CClassView : public QTreeWidget {
public:
    CClassView(SourceViewHost* sources, QWidget* parent = nullptr);
    ~CClassView() override;

    // --- the tree ---
    QTreeWidgetItem* InsertTreeItem(const InsertRequest& request);
    void ApplyTypeFilter(int index, bool rebuild);
    int TypeFilter() const { return typeFilter_; }
    const KindSwitches& Switches() const { return switches_; }
    void LoadSettings();
    void SaveSettings();
    // The display settings dialog's thirteen options: the eight kind switches, then
    // SortAlphabetically, GroupByType, GroupByFile, ShowLineNumbers and ShowFileIcons.
    using DisplayOptions = std::array<int, 13>;
    DisplayOptions GetDisplayOptions() const;
    // Takes them, stores them and builds the tree again when the switches changed.
    void SetDisplayOptions(const DisplayOptions& options);
    void Search(const QString& text);
    void FindNext();
    void FindPrevious();
    void ClearSearch();
    void GoToSymbol();
    QTreeWidgetItem* CurrentResult() const;
    int ResultCount() const { return resultCount_; }
    // The tip text the mouse position gives (empty off an item's icon and label).
    QString TipTextAt(const QPoint& viewportPos) const;
    QString TipText() const { return tipText_; }
    static TREEINFO* InfoOf(const QTreeWidgetItem* item);
    static const QIcon& Image(int index) { return SymbolImage(index); }

    // --- parsing ---
    void Reparse();
    void RefreshForActiveProject();
    void Rebuild();
    int QueueFileUpdate(const std::string& path, int owner, VisitedSetRef visited);
    void ProcessNextUpdate();
    void CollectSourceFiles();
    void WaitParseThreads();
    void WaitAllThreads();
    bool IsParsing() const { return fullParse_ || update_; }
    // No thread runs and no update waits.
    bool IsIdle() const;
    // The context of a parsed file (paths compared without case).
    symbols::CFunInfo* FindFileEntry(const std::string& path) const;
    // The same for a reader of symbols on the user interface thread: none while a worker parses it.
    symbols::CFunInfo* ContextForLookup(const std::string& path) const;
    // The file's context and the others, leaving out every context a worker is parsing.
    LookupContexts LookupContextsFor(const std::string& path) const;
    const std::vector<symbols::CFunInfo*>& Contexts() const { return contexts_; }
    project::CQXIdeProject* CurrentProject() const { return Live(currentProject_) ? currentProject_ : nullptr; }
    // Off while the project tree is being rebuilt: nothing is parsed then.
    int refreshSwitch = 1;
    // A worker parsed a file: the files it reached (itself and its includes) go to the project pane.
    void IncludesReported(const std::string& path, const std::vector<std::string>& paths);

    // The live view, for the source documents that queue their saved files.
    static CClassView* Instance();

    // Workers: the process-wide stop flag.
    static std::atomic<int> stopFlag;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> ended{false};
        uint64_t id = 0;
    };
    using Slot = std::unique_ptr<Worker>;

    template <class Body>
    Slot Start(Body body);
    static void Close(Slot& slot);
    void WaitFor(Slot& slot, int stepMs);
    void EmptyTree();
    void EmptySearch();
    void SelectResult(QTreeWidgetItem* item);
    void FreeUpdateLists();
    // Posts a worker's completion to the interface thread: it runs only while `slot` still holds
    // that worker or nothing, so a late completion never waits for the worker that followed it.
    void PostCompletion(Slot CClassView::*slot, void (CClassView::*done)());
    void ReleaseDone();
    void FullParseDone();
    void RebuildDone();
    void UpdateDone(CUpdateFile* update, std::vector<std::string> dependants);
    // Takes the updates the worker finished; they wait in finished_ so that a view destroyed before
    // the queued call arrives still frees them.
    void TakeFinishedUpdates();
    std::mutex finishedLock_;
    std::vector<std::pair<CUpdateFile*, std::vector<std::string>>> finished_;
    // The status bar's message; an empty one takes down only the view's own message.
    void SetStatus(const QString& text);
    bool ClassViewDisabled() const;
    void HidePopups();
    bool Live(const project::CQXIdeProject* p) const;
    void MarkBusy(symbols::CFunInfo* c, bool busy) const;

    // The Work Space pane's tree, when the frame has one.
    idecore::ProjectTreeService* ProjectTree() const;
    SourceViewHost* sources_;
    std::unordered_map<std::u16string, QTreeWidgetItem*> rootNames_;
    std::unordered_set<TREEINFO*> registry_;
    std::vector<symbols::CFunInfo*> contexts_;
    int typeFilter_ = 0;
    KindSwitches switches_{};
    int sortAlphabetically_ = 1, groupByType_ = 0, groupByFile_ = 1, showLineNumbers_ = 0, showFileIcons_ = 1;
    int showToolTips_ = 1;
    int fontSize_ = 90;
    bool destroying_ = false;
    std::vector<QTreeWidgetItem*> results_;
    std::vector<QTreeWidgetItem*> expandedBySearch_;
    int current_ = -1;
    int resultCount_ = 0;
    QString tipText_;

    Slot fullParse_, release_, update_, rebuild_;
    project::CQXIdeProject* currentProject_ = nullptr;
    project::CQXIdeProject* pendingProject_ = nullptr;
    std::vector<CUpdateFile*> queue_;
    std::vector<CUpdateFile*> processed_;
    bool releasing_ = false;
    QString status_;  // the message the view put on the status bar last
    bool rebuildStarting_ = false;
    bool fullParseRunning_ = false;
    bool rebuildWanted_ = false;
    bool refreshing_ = false;
    mutable std::mutex busyLock_;
    mutable std::unordered_set<const symbols::CFunInfo*> busy_;
};

class CClassWnd : public QWidget {
public:
    CClassWnd(SourceViewHost* sources, QWidget* parent = nullptr);
    ~CClassWnd() override;

    void AdjustLayout();
    void ReloadCaptions();
    CClassView* View() const { return view_; }
    QLineEdit* SearchEdit() const { return edit_; }
    QPushButton* SearchButton() const { return search_; }
    QPushButton* ClearButton() const { return clear_; }
    QComboBox* TypeCombo() const { return combo_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTypeChanged(int index);

    CClassView* view_;
    QLineEdit* edit_;
    QPushButton* search_;
    QPushButton* clear_;
    QComboBox* combo_;
};

// The source documents' notice that a file was saved or reloaded: queued for the class view.
void QueueClassViewUpdate(const std::string& path);

} // namespace shellapp
