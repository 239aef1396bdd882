// The Work Space pane: the project tree in a tree control, its context menu, the double click that
// opens a file or a project's settings, the rename edit, the Delete and F2 keys, the path tip, and
// moving items by dragging them inside the tree or dropping files from the file manager.
#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "core/services.h"
#include "project/projecttree.h"

class QLineEdit;

namespace shellapp {

class CProjectPane : public QTreeWidget, public project::CProjectTreeHost, public idecore::ProjectTreeService {
public:
    CProjectPane(const idecore::FrameServices* services, QWidget* parent = nullptr);
    ~CProjectPane() override;

    project::CProjectTree& Tree() { return tree_; }
    // Rebuilds the tree from the workspace.
    void Populate();
    // Shows the model's items again, the given one selected.
    void Refresh(project::CProjectTreeItem* select = nullptr);

    // The widget item of a model item and back.
    QTreeWidgetItem* WidgetItem(const project::CProjectTreeItem* item) const;
    project::CProjectTreeItem* ModelItem(const QTreeWidgetItem* item) const;

    // A command of the context menu on the context item.
    void RunCommand(uint32_t id);
    // The project of the selected item; null when no item is selected.
    project::CQXIdeProject* SelectedProject() const;
    // The rename edit over an item with its name selected; the open edit, if any.
    QLineEdit* BeginRename(project::CProjectTreeItem* item);
    void EndRename();
    QLineEdit* RenameEdit() const { return renameEdit_; }
    // The menu the last request built (for the window tests).
    QMenu* BuildContextMenu(project::CProjectTreeItem* hit);

    // What the class view found the project's sources use: a full parse starts (the "External
    // Files" group empties), a parsed file reached these files (itself and its includes), and the
    // files all parses reached.
    void ResetExternalFiles(project::CQXIdeProject* project) override;
    void FileIncludes(project::CQXIdeProject* project, const std::string& path,
                      const std::vector<std::string>& paths) override;
    void BuildExternalFiles(project::CQXIdeProject* project, const std::vector<std::string>& files) override;
    // The include files below each C and assembly source of the active project, while the setting
    // is on; switched off (and stored) when the class view is disabled.
    void ShowActiveProjectDependencies();
    void DisableIncludeDependencies() override;

    // CProjectTreeHost
    void ProjectActivatedFull(project::CQXIdeProject* project) override;
    void SourcesLeftCurrentProject() override;
    bool OpenDocument(const std::string& path) override;
    void CloseDocument(const std::string& path) override;
    void SetProjectChanged() override;
    void ReloadChip() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddWidgetItems(QTreeWidgetItem* parent, project::CProjectTreeItem* item);
    bool AcceptsDrop(QDropEvent* event, project::CProjectTreeItem** target) const;
    void OnDoubleClick(project::CProjectTreeItem* item);
    void SwitchedCommand(uint32_t id);
    void ImportProject();
    void ExportProject();
    void AfterChange();
    void ToggleIncludeDependencies();
    void StoreIncludeDependencies();
    // Shows the model again unless a rename edit is open (it would lose its item).
    void RefreshUnlessRenaming();

    const idecore::FrameServices* services_;
    project::CProjectTree tree_;
    project::CProjectTreeItem* dragged_ = nullptr;
    QLineEdit* renameEdit_ = nullptr;
    project::CProjectTreeItem* renameItem_ = nullptr;
    QMenu* menu_ = nullptr;
    bool refreshing_ = false;
};

} // namespace shellapp
