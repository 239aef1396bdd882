// The project tree of the Work Space pane without its window: every project of the workspace with
// its chip, its standard file groups, the user's folders and its files, each item carrying what it
// needs to find its project, file or folder again; the tree's commands (renaming, folders, removing
// and excluding files, the active project), the enable states of its context menu, and moving
// files and folders by dragging. Every change to a project goes through the project model and
// marks the project modified; saving is the frame's business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace project {

class CQXIdeProject;
class CProjectWorkspace;

enum : int {
    PTI_PROJECT = 1,
    PTI_CHIP = 2,
    PTI_HEADER_GROUP = 3,
    PTI_SOURCE_GROUP = 4,
    PTI_HEADER_FILE = 5,
    PTI_SOURCE_FILE = 6,
    PTI_EXTERNAL_GROUP = 7,
    PTI_FOLDER = 8,
    PTI_OBJECT_GROUP = 9,
    PTI_OBJECT_FILE = 10,
    PTI_STARTUP_GROUP = 11,
    PTI_DEPENDENCY = 12,
};

// The seven item pictures, by index.
enum : int { kImageProject = 0, kImageChip, kImageFolder, kImageText, kImageC, kImageH, kImageObject };

struct PRJTREEITEM {
    int kind = 0;
    std::string text;  // a file's path as the project stores it; a folder's filter
    CQXIdeProject* project = nullptr;  // project items only
    int excluded = 0;
};

struct CProjectTreeItem {
    PRJTREEITEM record;
    std::string label;
    int image = 0;
    bool expanded = false;
    CProjectTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<CProjectTreeItem>> children;

    bool IsFile() const;  // header, source and object files
    int Index() const;    // among its siblings
};

// A file's kind and picture by the upper-cased text after its last '.'.
void ClassifyExtension(std::string_view path, int* kind, int* image);
// The text after the last separator ('/' or '\').
std::string TreeFileName(std::string_view path);
bool IsStartupFileName(std::string_view name);
// The text before the last backslash; empty when there is none.
std::string GetParentDirectory(std::string_view path);

// What the tree asks of the frame around it.
class CProjectTreeHost {
public:
    virtual ~CProjectTreeHost() = default;
    // The project became the current one with everything that follows it: the chip, the marks,
    // the breakpoints, the tool paths.
    virtual void ProjectActivatedFull(CQXIdeProject* /*project*/) {}
    // Opens a file in the editor; false when nothing opened.
    virtual bool OpenDocument(const std::string& /*path*/) { return false; }
    // Closes the editor window of a file when one is open.
    virtual void CloseDocument(const std::string& /*path*/) {}
    // The frame's project-changed flag (the next build checks the sources again).
    virtual void SetProjectChanged() {}
    // The current project's chip once more, after its name changed.
    virtual void ReloadChip() {}
    // Files left the current project: the source intelligence and the class view parse it again.
    virtual void SourcesLeftCurrentProject() {}
};

class CProjectTree {
public:
    using Item = CProjectTreeItem;

    explicit CProjectTree(CProjectWorkspace& workspace, CProjectTreeHost* host = nullptr);
    ~CProjectTree();

    const std::vector<std::unique_ptr<Item>>& TopItems() const { return top_; }
    bool AcceptsDroppedFiles() const { return acceptDrops_; }
    // The item the last click or context-menu request hit; never one that was deleted since.
    Item* ContextItem() const { return context_; }
    void SetContextItem(Item* item) { context_ = item; }

    // --- filling ---
    void Populate();
    void ClearTree();
    void AddProject(CQXIdeProject* project);
    void RefreshStartupFiles(CQXIdeProject* project);

    // --- finding ---
    Item* FindProjectItem(const CQXIdeProject* project) const;
    static Item* GetRootItem(Item* item);
    CQXIdeProject* GetItemProject(Item* item) const;
    bool HasFileItem(const CQXIdeProject* project, const std::string& path) const;
    // The path tip's text.
    std::string GetItemPath(const Item* item) const;
    // The labels from the item up to below its project, joined by backslashes.
    std::string GetFolderPath(const Item* item) const;
    Item* FindFolderItem(Item* projectItem, const std::string& path) const;
    // The first item (depth first, in order) with that label; null when none.
    Item* FindByLabel(std::string_view label) const;

    // --- the active project ---
    // Makes the project of the item's top-level ancestor the current one; false when it was.
    bool ActivateProject(Item* item, bool full);
    bool ActivateProjectOf(CQXIdeProject* project, bool full);

    // --- the context menu ---
    struct MenuEntry {
        uint32_t id = 0;  // 0: a separator
        std::string text;
        bool enabled = false;
        bool grayed = true;  // disabled and drawn gray (a disabled entry may be drawn normally)
    };
    // The menu for a request that hit the item (null: empty space); the item becomes the context
    // item and the states are kept for the command states.
    std::vector<MenuEntry> ContextMenu(Item* hit);
    // Whether a command of the menu is enabled in the last one loaded (none loaded: false).
    bool IsCommandEnabled(uint32_t id) const;

    // --- the tree's own commands ---
    // A file item and its subtree removed, the file out of the project's sources.
    bool RemoveFileFromProject(std::string path, CQXIdeProject* project);
    bool ToggleExclusion(Item* item);
    // A folder below a project or folder item, labelled "NewFolder<n>" with the first free n; the
    // new item, selected by the view and opened for renaming.
    Item* NewFolder(Item* selected);
    // Asks first; false when the answer is No or the item is no folder.
    bool DeleteFolder(Item* item);
    // The end of a rename edit: a project or folder item takes the name.
    bool CommitRename(Item* item, const std::string& text);
    bool RenameProject(const std::string& name, CQXIdeProject* project);
    bool RenameFolder(const std::string& name, Item* item);
    // A file the frame added to the active project, shown in its group; null for another kind.
    Item* AddDroppedFile(const std::string& path);
    bool OpenFileItem(Item* item);

    // --- what the class view found the sources use ---
    // "External Files": the files the sources use that the project does not hold, as the last
    // child of the project's item. Build replaces the group with those of the list; Add appends
    // the new ones (creating the group when there is none); Reset leaves it empty.
    void BuildExternalFiles(Item* projectItem, const std::vector<std::string>& includeList);
    void AddExternalFiles(CQXIdeProject* project, const std::vector<std::string>& paths);
    void ResetExternalFiles(CQXIdeProject* project);
    // The include files of each C or assembly source as dependency items below its file item.
    // `includes` gives a file's include list; false when the class view has not parsed it.
    static bool IsDependencySource(std::string_view path);
    void ShowProjectDependencies(CQXIdeProject* project,
                                 const std::function<bool(const std::string& path, std::vector<std::string>* out)>& includes);
    // The file's dependency items replaced by the list; the file item, or null when the project
    // shows no such file or the file is no dependency source.
    Item* UpdateFileDependencies(const std::string& path, const std::vector<std::string>& includes, CQXIdeProject* project);
    void HideProjectDependencies(CQXIdeProject* project);

    // --- dragging inside the tree ---
    bool CanDrag(const Item* item) const;
    bool CanDropOn(const Item* dragged, const Item* target) const;
    // Moves a file between groups and folders (the folders' filters change, never the source
    // list) or a folder with everything in it; false when nothing moved.
    bool MoveItem(Item* source, Item* target);
    // A file dropped from the file manager: shown in the active project's group; null for files of
    // other kinds. The caller adds it to the project's sources.
    Item* DropShellFile(const std::string& path);

private:
    Item* Append(Item* parent, PRJTREEITEM record, std::string label, int image);
    Item* Insert(Item* parent, size_t at, std::unique_ptr<Item> item);
    void Delete(Item* item);
    Item* FindChildOfKind(Item* parent, int kind) const;
    Item* ChildLabelled(Item* parent, const std::string& label) const;
    Item* FindKind(Item* under, int kind) const;
    Item* InsertFolderPath(Item* projectItem, const std::string& path, const std::string& filter);
    Item* InsertFileItem(Item* parent, const std::string& path, int excluded);
    void InsertDependencyItems(const std::vector<std::string>& paths, Item* fileItem);
    Item* ExternalGroup(Item* projectItem, bool create);
    Item* FindFileItem(Item* under, const std::string& path) const;
    Item* FindFilterFolder(Item* projectItem, const std::string& name) const;
    Item* FindStandardGroup(Item* projectItem, const std::string& path) const;
    void PlaceSourceFiles(Item* projectItem);
    std::string ProjectLabel(const CQXIdeProject* project) const;
    void RelabelProjects();
    void ExpandAll(Item* item);
    void SortChildren(Item* item);
    bool IsInSubtree(const Item* item, const Item* root) const;
    bool MoveInto(Item* source, Item* destination, bool expand);
    void CollectFiles(Item* item, std::vector<std::string>* paths);

    CProjectWorkspace& workspace_;
    CProjectTreeHost* host_;
    CProjectTreeHost defaultHost_;
    std::vector<std::unique_ptr<Item>> top_;
    Item* context_ = nullptr;
    bool acceptDrops_ = false;
    std::vector<MenuEntry> menu_;
};

} // namespace project
