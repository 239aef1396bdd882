// The watch panes ("Watch1" to "Watch4", their texts stored with the project) and the variable
// panes ("Auto": every variable in scope, "Local": those of the enclosing function) in the frame,
// and the tree list they show their rows in.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "controls/treelist.h"
#include "core/commandregistry.h"
#include "debugger/watchrows.h"

namespace shellapp {

struct DebugWindow;
class WatchPane;

// The tree list of a watch or variable pane: the rows' logic answers the list's questions.
class WatchListWidget : public controls::CTreeList {
public:
    WatchListWidget(const DebugWindow* frame, bool variables, bool localOnly, QWidget* parent);
    // A list of other rows (the RAM monitor's).
    using RowsMaker = std::function<std::unique_ptr<debugger::CWatchCtrlList>(
        controls::TreeListModel&, debugger::WatchContext&, debugger::WatchListHost&)>;
    WatchListWidget(const DebugWindow* frame, const RowsMaker& make, QWidget* parent);
    ~WatchListWidget() override;

    // Applied to the context each time it is taken over (the RAM monitor serves the reads).
    std::function<void(debugger::WatchContext&)> adjustContext;

    debugger::CWatchCtrlList& Rows() { return *rows_; }
    // The session's stopped position, memory images and project settings taken over.
    void BindContext();

protected:
    bool OnItemExpanding(controls::TreeNode* node, bool expand) override;
    bool OnEndEdit(controls::TreeNode* node, int column, QString& text) override;
    bool CanEditCell(controls::TreeNode* node, int column) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Watch and variable lists show the editor font, and follow it when the settings change.
    void FollowEditorFont();
    const DebugWindow* frame_;
    std::unique_ptr<debugger::WatchListHost> host_;
    debugger::WatchContext context_;
    std::unique_ptr<debugger::CWatchCtrlList> rows_;
};

// A pane that holds one list; watch panes keep their texts in the project under their name.
class WatchPane : public QWidget {
public:
    // name: "Watch1" to "Watch4", "Auto" or "Local".
    WatchPane(const DebugWindow* frame, std::string name, QWidget* parent);

    const std::string& Name() const { return name_; }
    WatchListWidget* List() const { return list_; }
    bool IsVariablePane() const { return variables_; }
    // After a stop (or on request); a hidden pane is refreshed when it shows again.
    void Refresh();
    // A watch text appended: stored with the project and evaluated.
    bool AddWatchText(const std::string& text);
    // The rows of the project's stored texts, names only.
    void RebuildList();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void DoRefresh();
    const DebugWindow* frame_;
    std::string name_;
    bool variables_ = false;
    bool refreshWhenShown_ = true;
    WatchListWidget* list_ = nullptr;
};

// The watch or variable pane a dock window holds; null for any other.
WatchPane* WatchPaneOf(QWidget* dock);

// The four watch panes and the Auto and Local panes with their View commands' panes.
void RegisterWatchPanes(idecore::CommandRegistry& r, const DebugWindow* f);

// A text added to the first shown watch pane of the window, or to Watch1, which is shown.
bool AddWatchVariable(const QObject* window, const std::string& text);

} // namespace shellapp
