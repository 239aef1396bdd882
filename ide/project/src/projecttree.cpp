/*
 * Keeps a tree of the workspace's projects, groups, folders and files, and carries out the user's
 * commands on it. Populate rebuilds it from the projects: AddProject makes the groups and folders,
 * then PlaceSourceFiles hangs each source below one of them. Commands such as excluding, renaming
 * and dragging change both the items and the project behind them. Each item is owned by its
 * parent's child list, so a raw Item pointer is good until that item is deleted. context_ is such
 * a pointer, kept between calls, and has to be cleared or redirected when its item goes.
 */
#include "project/projecttree.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/workspace.h"
#include "projectstrings.h"

namespace project {

namespace {

// IsStartupFileName compares a whole name with these, while ContextMenu looks for them anywhere in
// the path.
const char* const kStartupNames[] = {"startup0_l.asm", "startup1_l.asm", "startup1.asm", "startup0.asm"};
// FileLabel appends this and NameOfLabel cuts it off again; the leading space belongs to the mark.
constexpr std::string_view kExcludedMark = " (X)";

// The result has no dot and is empty when there is none. Callers pass a bare file name, so a dot
// in a folder name does not count.
std::string UpperExtensionOf(std::string_view path) {
    size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string() : plat::ToUpperAscii(path.substr(dot + 1));
}

std::string FileLabel(const std::string& path, int excluded) {
    return TreeFileName(path) + (excluded == 1 ? std::string(kExcludedMark) : std::string());
}

// A label without the excluded mark: the file's name.
std::string NameOfLabel(const std::string& label) {
    // "main.c (X)" has ten characters and the mark four, so the first six are kept. The size test
    // comes first because the subtraction would wrap around for a shorter label.
    if (label.size() >= kExcludedMark.size() && label.compare(label.size() - kExcludedMark.size(), std::string::npos,
                                                              kExcludedMark) == 0)
        return label.substr(0, label.size() - kExcludedMark.size());
    return label;
}

// The kind a dragged item stands for: a folder, or a file by its name's extension.
int DragKind(const CProjectTreeItem& item) {
    if (item.record.kind == PTI_FOLDER) return PTI_FOLDER;
    int kind = 0, image = 0;
    ClassifyExtension(NameOfLabel(item.label), &kind, &image);
    return kind;
}

// The renames of one project rename: a file that is not there is left out, and when one rename
// fails the ones made before it are undone, so that the project's files stay as they were.
class FileMoves {
public:
    // Returns true when there was nothing to rename. After a real failure it returns false and
    // keeps a message for the caller to show.
    bool Move(const std::string& from, const std::string& to) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // present and is renamed.
        if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) return true;
        std::filesystem::rename(from, to, ec);
        if (ec) {
            failure_ = kProjectStrings.Format(IDS_TREE_RENAME_FAILED, {from, to, ec.message()});
            return false;
        }
        // Recorded after the rename has worked, so Undo touches nothing that was not done.
        done_.emplace_back(from, to);
        return true;
    }
    void Undo() {
        // The order has to be reversed. If "new.MEM" went to "new.MEM.bak" and then "old.MEM" to
        // "new.MEM", the name "new.MEM" must be vacated before the backup can return to it.
        for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
            std::error_code ignored;  // the folder let the file go there a moment ago
            std::filesystem::rename(it->second, it->first, ignored);
        }
        done_.clear();
    }
    const std::string& failure() const { return failure_; }

private:
    std::vector<std::pair<std::string, std::string>> done_;
    std::string failure_;
};

} // namespace

// Dependency items do not count as files although they carry a path, so file searches and file
// collection pass over them.
bool CProjectTreeItem::IsFile() const {
    return record.kind == PTI_HEADER_FILE || record.kind == PTI_SOURCE_FILE || record.kind == PTI_OBJECT_FILE;
}

// A top-level item has no parent and gives -1, the same as an item its parent does not list.
int CProjectTreeItem::Index() const {
    if (!parent) return -1;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int>(i);
    return -1;
}

// Both outputs are set in all cases. An unknown or absent extension counts as a source file with
// the text image.
void ClassifyExtension(std::string_view path, int* kind, int* image) {
    std::string ext = UpperExtensionOf(TreeFileName(path));
    if (ext == "C") {
        *kind = PTI_SOURCE_FILE;
        *image = kImageC;
    } else if (ext == "OBJ") {
        *kind = PTI_OBJECT_FILE;
        *image = kImageObject;
    } else if (ext == "H") {
        *kind = PTI_HEADER_FILE;
        *image = kImageH;
    } else if (ext == "INC") {
        *kind = PTI_HEADER_FILE;
        *image = kImageText;
    } else {
        *kind = PTI_SOURCE_FILE;
        *image = kImageText;
    }
}

// Accepts either kind of slash; a path that ends in one gives an empty name.
std::string TreeFileName(std::string_view path) {
    size_t sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool IsStartupFileName(std::string_view name) {
    for (const char* s : kStartupNames)
        if (plat::IEquals(name, s)) return true;
    return false;
}

// Splits at the backslash alone, the separator of the tree's folder paths: "A\B\C" gives "A\B",
// and "A" gives an empty string.
std::string GetParentDirectory(std::string_view path) {
    size_t p = path.rfind('\\');
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p));
}

// ---------------------------------------------------------------- CProjectTree

CProjectTree::CProjectTree(CProjectWorkspace& workspace, CProjectTreeHost* host)
    : workspace_(workspace), host_(host ? host : &defaultHost_) {}

CProjectTree::~CProjectTree() = default;

// A null parent means the top level. The position is cut to the list's length, so SIZE_MAX
// appends. The lists hold unique_ptrs, so pointers to other items stay good when a list grows.
CProjectTree::Item* CProjectTree::Insert(Item* parent, size_t at, std::unique_ptr<Item> item) {
    auto& list = parent ? parent->children : top_;
    item->parent = parent;
    at = std::min(at, list.size());
    Item* raw = item.get();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return raw;
}

CProjectTree::Item* CProjectTree::Append(Item* parent, PRJTREEITEM record, std::string label, int image) {
    auto item = std::make_unique<Item>();
    item->record = std::move(record);
    item->label = std::move(label);
    item->image = image;
    return Insert(parent, SIZE_MAX, std::move(item));
}

// Walks up from the item, and an item counts as inside its own subtree. Delete and the drag checks
// depend on that.
bool CProjectTree::IsInSubtree(const Item* item, const Item* root) const {
    for (const Item* i = item; i; i = i->parent)
        if (i == root) return true;
    return false;
}

// Destroys the item with everything below it. Null is accepted, so the result of a search can be
// passed straight in.
void CProjectTree::Delete(Item* item) {
    if (!item) return;
    // Done before the erase, because the walk up from context_ needs the items still alive.
    if (context_ && IsInSubtree(context_, item)) context_ = nullptr;
    auto& list = item->parent ? item->parent->children : top_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == item) {
            // The erase ends the iterator's life, so the loop must be left at once.
            list.erase(it);
            return;
        }
}

// context_ would point at a destroyed item otherwise. Drops are refused until AddProject puts a
// project in the tree.
void CProjectTree::ClearTree() {
    top_.clear();
    context_ = nullptr;
    acceptDrops_ = false;
}

void CProjectTree::Populate() {
    ClearTree();
    for (const auto& p : workspace_.m_listProjects) AddProject(p.get());
}

// The mark for the current project is part of the label text, so labels are out of date once
// another project becomes current, until RelabelProjects runs.
std::string CProjectTree::ProjectLabel(const CQXIdeProject* project) const {
    bool current = workspace_.Current() == project;
    return kProjectStrings.Format(IDS_TREE_PROJECT, {project->m_sProjectName, current ? "(*)" : ""});
}

void CProjectTree::RelabelProjects() {
    for (const auto& item : top_)
        if (item->record.kind == PTI_PROJECT && item->record.project) item->label = ProjectLabel(item->record.project);
}

// The child shown under this label, or none; folder paths are walked label by label.
CProjectTree::Item* CProjectTree::ChildLabelled(Item* parent, const std::string& label) const {
    for (const auto& c : parent->children)
        if (c->label == label) return c.get();
    return nullptr;
}

// Looks at direct children alone, while FindKind searches the whole depth below the item.
CProjectTree::Item* CProjectTree::FindChildOfKind(Item* parent, int kind) const {
    for (const auto& c : parent->children)
        if (c->record.kind == kind) return c.get();
    return nullptr;
}

CProjectTree::Item* CProjectTree::FindKind(Item* under, int kind) const {
    for (const auto& c : under->children) {
        if (c->record.kind == kind) return c.get();
        if (Item* found = FindKind(c.get(), kind)) return found;
    }
    return nullptr;
}

void CProjectTree::AddProject(CQXIdeProject* project) {
    // A default project has no file of its own yet and is not shown.
    if (!project || project->m_bDefault) return;
    acceptDrops_ = true;
    PRJTREEITEM record;
    record.kind = PTI_PROJECT;
    record.project = project;
    Item* item = Append(nullptr, record, ProjectLabel(project), kImageProject);
    std::string chipLabel = "MCU: " + project->m_sTargetChip;
    if (Item* chip = FindChildOfKind(item, PTI_CHIP))
        chip->label = chipLabel;
    else
        Append(item, {PTI_CHIP, {}, nullptr, 0}, chipLabel, kImageChip);
    // The order here is the order in which the groups appear below the chip item.
    static const std::pair<int, uint32_t> kGroups[] = {{PTI_SOURCE_GROUP, IDS_TREE_SOURCE_FILES},
                                                       {PTI_STARTUP_GROUP, IDS_TREE_STARTUP_CODE},
                                                       {PTI_OBJECT_GROUP, IDS_TREE_OBJ_FILES},
                                                       {PTI_HEADER_GROUP, IDS_TREE_HEADER_FILES}};
    for (auto [kind, text] : kGroups) {
        if (Item* group = FindKind(item, kind))
            group->children.clear();
        else
            Append(item, {kind, {}, nullptr, 0}, kProjectStrings.Load(text), kImageFolder);
    }
    // The folders must exist before the sources are placed, because a source goes to a folder
    // whose filter matches its name.
    for (const PRJFOLDER& f : project->m_PrjFolder) InsertFolderPath(item, f.Path, f.Filter);
    PlaceSourceFiles(item);
    ExpandAll(item);
}

void CProjectTree::ExpandAll(Item* item) {
    if (!item->children.empty()) item->expanded = true;
    for (const auto& c : item->children) ExpandAll(c.get());
}

// Makes the missing folders along the path and reuses those already there. Just the last folder
// gets the filter; folders made on the way have none.
CProjectTree::Item* CProjectTree::InsertFolderPath(Item* projectItem, const std::string& path, const std::string& filter) {
    Item* at = projectItem;
    size_t from = 0;
    // For "A\B" the parts start at 0 and 2; after the last one from is 4, past the length of 3,
    // and the loop ends.
    while (from <= path.size()) {
        size_t end = path.find('\\', from);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(from, end - from);
        Item* next = ChildLabelled(at, part);
        if (!next) next = Append(at, {PTI_FOLDER, {}, nullptr, 0}, part, kImageFolder);
        at = next;
        from = end + 1;
    }
    // A folder's record.text holds its filter, not a path. MoveInto edits the same text when files
    // come and go.
    at->record.text = filter;
    return at;
}

CProjectTree::Item* CProjectTree::FindFolderItem(Item* projectItem, const std::string& path) const {
    Item* at = projectItem;
    size_t from = 0;
    // Stops with null at the first part that has no item. Labels are compared exactly, and the
    // kind of the item is not looked at.
    while (at && from <= path.size()) {
        size_t end = path.find('\\', from);
        if (end == std::string::npos) end = path.size();
        at = ChildLabelled(at, path.substr(from, end - from));
        from = end + 1;
    }
    return at;
}

// Searches depth first and returns the first file with this path, wherever below the given item it
// sits.
CProjectTree::Item* CProjectTree::FindFileItem(Item* under, const std::string& path) const {
    for (const auto& c : under->children) {
        if (c->IsFile() && plat::IEquals(c->record.text, path)) return c.get();
        if (Item* found = FindFileItem(c.get(), path)) return found;
    }
    return nullptr;
}

CProjectTree::Item* CProjectTree::InsertFileItem(Item* parent, const std::string& path, int excluded) {
    // A path already below this parent is not added twice. The existing item is returned as it is,
    // and its excluded state is not updated.
    if (Item* found = FindFileItem(parent, path)) return found;
    PRJTREEITEM record;
    int image = 0;
    ClassifyExtension(path, &record.kind, &image);
    record.text = path;
    record.excluded = excluded;
    return Append(parent, std::move(record), FileLabel(path, excluded), image);
}

// The first folder in the project's own order whose filter matches the name wins. Folders with an
// empty filter take no files by themselves, and a match without an item in the tree is passed
// over.
CProjectTree::Item* CProjectTree::FindFilterFolder(Item* projectItem, const std::string& name) const {
    for (const PRJFOLDER& f : projectItem->record.project->m_PrjFolder) {
        if (f.Filter.empty() || !plat::MatchSpec(name, f.Filter)) continue;
        if (Item* folder = FindFolderItem(projectItem, f.Path)) return folder;
    }
    return nullptr;
}

// Startup files get their own group just when m_nCrossToolVendor is 3; with another value
// "startup0.asm" goes to the source group. The result is null when the project item lacks the
// group.
CProjectTree::Item* CProjectTree::FindStandardGroup(Item* projectItem, const std::string& path) const {
    std::string ext = UpperExtensionOf(TreeFileName(path));
    int kind = PTI_SOURCE_GROUP;
    if (ext == "OBJ")
        kind = PTI_OBJECT_GROUP;
    else if (ext == "H" || ext == "INC")
        kind = PTI_HEADER_GROUP;
    else if (projectItem->record.project->m_nCrossToolVendor == 3 && IsStartupFileName(TreeFileName(path)))
        kind = PTI_STARTUP_GROUP;
    return FindChildOfKind(projectItem, kind);
}

// A matching folder comes first, then the standard group for the extension, then the project item
// itself, so each source finds a place.
void CProjectTree::PlaceSourceFiles(Item* projectItem) {
    for (const PRJSOURCEFILE& s : projectItem->record.project->m_listOfSources) {
        Item* parent = FindFilterFolder(projectItem, TreeFileName(s.path));
        if (!parent) parent = FindStandardGroup(projectItem, s.path);
        if (!parent) parent = projectItem;
        InsertFileItem(parent, s.path, s.Attribute);
    }
}

// Takes the startup files out of the tree and puts them back from the project's source list, all
// below one parent: that of the first item removed, or else the startup group.
void CProjectTree::RefreshStartupFiles(CQXIdeProject* project) {
    Item* projectItem = FindProjectItem(project);
    if (!projectItem) return;
    Item* parent = nullptr;
    // A deletion breaks the child list being walked, so the search starts again from the project
    // item after each one. It ends with a pass that finds nothing.
    for (bool found = true; found;) {
        found = false;
        std::vector<Item*> stack{projectItem};
        while (!stack.empty() && !found) {
            Item* at = stack.back();
            stack.pop_back();
            for (const auto& c : at->children) {
                if (c->IsFile() && IsStartupFileName(TreeFileName(c->record.text))) {
                    // Read before Delete, since the item is gone afterwards.
                    if (!parent) parent = c->parent;
                    Delete(c.get());
                    found = true;
                    break;
                }
                stack.push_back(c.get());
            }
        }
    }
    if (!parent) parent = FindChildOfKind(projectItem, PTI_STARTUP_GROUP);
    if (!parent)
        parent = Append(projectItem, {PTI_STARTUP_GROUP, {}, nullptr, 0}, kProjectStrings.Load(IDS_TREE_STARTUP_CODE),
                        kImageFolder);
    for (const PRJSOURCEFILE& s : project->m_listOfSources)
        if (IsStartupFileName(TreeFileName(s.path))) InsertFileItem(parent, s.path, s.Attribute);
    // An empty group is left closed.
    parent->expanded = !parent->children.empty();
}

CProjectTree::Item* CProjectTree::FindProjectItem(const CQXIdeProject* project) const {
    if (!project) return nullptr;
    for (const auto& item : top_)
        if (item->record.kind == PTI_PROJECT && item->record.project == project) return item.get();
    return nullptr;
}

CProjectTree::Item* CProjectTree::GetRootItem(Item* item) {
    while (item && item->parent) item = item->parent;
    return item;
}

// The items made here carry a project pointer at the top level alone, so the question is answered
// by the root.
CQXIdeProject* CProjectTree::GetItemProject(Item* item) const {
    Item* root = GetRootItem(item);
    return root ? root->record.project : nullptr;
}

bool CProjectTree::HasFileItem(const CQXIdeProject* project, const std::string& path) const {
    if (path.empty()) return false;
    Item* item = FindProjectItem(project);
    return item && FindFileItem(item, path);
}

std::string CProjectTree::GetItemPath(const Item* item) const {
    if (!item) return {};
    if (!item->record.text.empty()) return item->record.text;
    if (item->record.kind == PTI_PROJECT) return item->record.project ? item->record.project->GetFilePath() : "";
    if (item->IsFile() || item->record.kind == PTI_FOLDER) return {};
    return item->label;
}

// The walk stops before the top-level item, so the project's label is not in the path. Folder "B"
// in folder "A" gives "A\B", the form kept in m_PrjFolder. The item must still be attached to its
// parents.
std::string CProjectTree::GetFolderPath(const Item* item) const {
    std::string path;
    for (const Item* i = item; i && i->parent; i = i->parent) path = path.empty() ? i->label : i->label + "\\" + path;
    return path;
}

// Searches in the order shown on screen, parents before children. Children are pushed in reverse
// so that the first of them is taken off the stack first.
CProjectTree::Item* CProjectTree::FindByLabel(std::string_view label) const {
    std::vector<Item*> stack;
    for (auto it = top_.rbegin(); it != top_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        Item* at = stack.back();
        stack.pop_back();
        if (at->label == label) return at;
        for (auto it = at->children.rbegin(); it != at->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

// ---------------------------------------------------------------- the active project

bool CProjectTree::ActivateProject(Item* item, bool full) {
    CQXIdeProject* project = GetItemProject(item);
    // False also means that the project was already the current one, so nothing is relabelled or
    // marked.
    if (!project || workspace_.Current() == project) return false;
    workspace_.SetCurrentProject(project);
    // Has to follow the change of project: the mark leaves the old label and appears on the new
    // one.
    RelabelProjects();
    if (full) host_->ProjectActivatedFull(project);
    // Which project is current belongs to the workspace, so the workspace is marked and not the
    // project.
    workspace_.m_bModified = 1;
    return true;
}

bool CProjectTree::ActivateProjectOf(CQXIdeProject* project, bool full) {
    Item* item = FindProjectItem(project);
    return item && ActivateProject(item, full);
}

// ---------------------------------------------------------------- the context menu

std::vector<CProjectTree::MenuEntry> CProjectTree::ContextMenu(Item* hit) {
    // The item is remembered for later commands, and a click on empty space stores null.
    context_ = hit;
    // An id of 0 is a separator. The texts are fixed except that of 38208, which is loaded because
    // it depends on the item.
    static const std::pair<uint32_t, const char*> kEntries[] = {
        {32828, "&Project settings"}, {32777, "&Open Project"}, {32778, "&Add Files to Project"},
        {32779, "C&lose Project"}, {38209, "Clone Project"}, {38210, "Rena&me Project      (F2)"},
        {38211, "Delete Project"}, {38220, "Set as Active Project"}, {0, ""}, {38222, "&Import Project"},
        {38224, "&Export Project"}, {0, ""}, {32818, "&Configuration Option"}, {38310, "Program Location Settings"},
        {0, ""}, {57601, "Ope&n"}, {32847, "&Remove From Target"}, {0, ""}, {32851, "&File Properties"},
        {38208, ""}, {0, ""}, {38270, "New Folder"}, {38273, "Rename Folder"}, {38274, "Delete Folder"}, {0, ""},
        {38386, "Show Include File Dependencies"}};
    menu_.clear();
    for (auto [id, text] : kEntries) {
        MenuEntry e;
        e.id = id;
        e.text = id == 38208 ? kProjectStrings.Load(IDS_TREE_EXCLUDE) : text;
        // These two are available even with no item hit; all others start grayed and are switched
        // on below. Separators are neither enabled nor grayed.
        e.enabled = id == 38222 || id == 38386;
        e.grayed = id != 0 && !e.enabled;
        menu_.push_back(e);
    }
    auto entry = [this](uint32_t id) -> MenuEntry& {
        // The result is used without a check, so an id passed here must be in kEntries.
        return *std::find_if(menu_.begin(), menu_.end(), [id](const MenuEntry& e) { return e.id == id; });
    };
    auto enable = [&](std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) {
            entry(id).enabled = true;
            entry(id).grayed = false;
        }
    };
    if (!hit) return menu_;
    enable({38209, 38210, 38224});
    // Deleting is offered while the workspace holds more than one project.
    if (workspace_.m_listProjects.size() > 1) enable({38211});
    if (GetItemProject(hit) != workspace_.Current()) enable({38220});
    auto fileEntries = [&] {
        enable({57601, 32847, 32851, 38208});
        if (hit->record.excluded == 1) entry(38208).text = kProjectStrings.Load(IDS_TREE_INCLUDE);
        // External files are not in the project's source list, so excluding and removing do not
        // apply to them.
        if (hit->parent && hit->parent->record.kind == PTI_EXTERNAL_GROUP)
            for (uint32_t id : {38208u, 32847u}) entry(id).enabled = false;
    };
    switch (hit->record.kind) {
    case PTI_PROJECT: enable({32828, 32777, 32778, 32779, 38270}); break;
    case PTI_CHIP: enable({32818}); break;
    case PTI_HEADER_GROUP:
    case PTI_SOURCE_GROUP:
    case PTI_FOLDER:
    case PTI_OBJECT_GROUP:
        enable({32778});
        if (hit->record.kind == PTI_FOLDER) enable({38270, 38273, 38274});
        break;
    case PTI_SOURCE_FILE: {
        // Startup files are not offered the location settings entry, but they get the same file
        // entries as other sources.
        bool startup = false;
        for (const char* s : kStartupNames) startup = startup || hit->record.text.find(s) != std::string::npos;
        if (!startup) enable({38310});
        fileEntries();
        break;
    }
    case PTI_HEADER_FILE: fileEntries(); break;
    case PTI_OBJECT_FILE: enable({38310}); break;
    case PTI_DEPENDENCY: enable({57601, 32851}); break;
    default: break;
    }
    return menu_;
}

// Answers from the menu built last. Before the first ContextMenu call, or for an id that is not in
// it, the answer is false.
bool CProjectTree::IsCommandEnabled(uint32_t id) const {
    for (const MenuEntry& e : menu_)
        if (e.id == id) return e.enabled;
    return false;
}

// ---------------------------------------------------------------- commands

void CProjectTree::CollectFiles(Item* item, std::vector<std::string>* paths) {
    // The item itself counts too, so a file gives its own path and a folder gives the files at any
    // depth below it.
    if (item->IsFile()) paths->push_back(item->record.text);
    for (const auto& c : item->children) CollectFiles(c.get(), paths);
}

bool CProjectTree::RemoveFileFromProject(std::string path, CQXIdeProject* project) {
    // The path is taken by value: callers pass the text of the item that goes.
    Item* projectItem = FindProjectItem(project);
    if (!projectItem) return false;
    if (Item* file = FindFileItem(projectItem, path)) {
        std::vector<std::string> files;
        CollectFiles(file, &files);
        for (const std::string& f : files) project->RemoveSourceFile(f);
        Delete(file);
    }
    // Runs even when no item was found, so a source that the tree does not show still leaves the
    // project.
    project->RemoveSourceFile(path);
    project->m_bModified = 1;
    // The host hears of lost sources for the current project alone, while the document is closed
    // whichever project it belonged to.
    if (project == workspace_.Current()) {
        host_->SourcesLeftCurrentProject();
        host_->SetProjectChanged();
    }
    host_->CloseDocument(path);
    return true;
}

bool CProjectTree::ToggleExclusion(Item* item) {
    if (!item || (item->record.kind != PTI_HEADER_FILE && item->record.kind != PTI_SOURCE_FILE)) return false;
    CQXIdeProject* project = GetItemProject(item);
    SourceList::iterator pos;
    if (!project || !project->FindSourceFile(item->record.text, &pos, false)) return false;
    // Only 0 and 1 change places; another value stays as it is.
    if (pos->Attribute == 1)
        pos->Attribute = 0;
    else if (pos->Attribute == 0)
        pos->Attribute = 1;
    // The project's list holds the state, and the item's copy and label are refreshed from it.
    item->record.excluded = pos->Attribute;
    item->label = FileLabel(item->record.text, pos->Attribute);
    project->m_bModified = 1;
    return true;
}

CProjectTree::Item* CProjectTree::NewFolder(Item* selected) {
    if (!selected || (selected->record.kind != PTI_PROJECT && selected->record.kind != PTI_FOLDER)) return nullptr;
    CQXIdeProject* project = GetItemProject(selected);
    if (!project) return nullptr;
    std::string label;
    // Takes the lowest free number among the direct children: with "NewFolder1" and "NewFolder3"
    // present the next is "NewFolder2".
    for (unsigned n = 1;; ++n) {
        label = "NewFolder" + std::to_string(n);
        bool taken = std::any_of(selected->children.begin(), selected->children.end(),
                                 [&](const auto& c) { return c->label == label; });
        if (!taken) break;
    }
    auto item = std::make_unique<Item>();
    item->record.kind = PTI_FOLDER;
    item->label = label;
    item->image = kImageFolder;
    size_t at = SIZE_MAX;
    // Below a project the folder goes just before the last child. With the chip item and four
    // groups that is position 4 of 5, ahead of the header group. Inside another folder it goes to
    // the end.
    if (selected->record.kind == PTI_PROJECT && selected->children.size() >= 2) at = selected->children.size() - 1;
    Item* folder = Insert(selected, at, std::move(item));
    selected->expanded = true;
    // The folder must already be in the tree here, because its path is read from its parents. The
    // filter starts empty.
    project->m_PrjFolder.push_back({GetFolderPath(folder), ""});
    project->m_bModified = 1;
    return folder;
}

bool CProjectTree::DeleteFolder(Item* item) {
    if (!item || item->record.kind != PTI_FOLDER) return false;
    CQXIdeProject* project = GetItemProject(item);
    if (!project) return false;
    if (IdeMessageBox(kProjectStrings.Format(IDS_TREE_DELETE_FOLDER, {item->label}),
                      plat::MB_YESNO | plat::MB_ICONINFORMATION) != plat::IDYES)
        return false;
    // The path and the list of files have to be read before Delete destroys the folder and its
    // items.
    project->RemoveFolderTree(GetFolderPath(item));
    std::vector<std::string> files;
    CollectFiles(item, &files);
    for (const std::string& f : files) project->RemoveSourceFile(f);
    Delete(item);
    project->m_bModified = 1;
    for (const std::string& f : files) host_->CloseDocument(f);
    if (!files.empty() && project == workspace_.Current()) {
        host_->SourcesLeftCurrentProject();
        host_->SetProjectChanged();
    }
    return true;
}

// Projects and folders can be renamed, other items cannot. On false the label is unchanged.
bool CProjectTree::CommitRename(Item* item, const std::string& text) {
    if (!item) return false;
    if (item->record.kind == PTI_PROJECT) return RenameProject(text, item->record.project);
    if (item->record.kind == PTI_FOLDER) return RenameFolder(text, item);
    return false;
}

// Renames the files on disk first and changes the names in memory only after all of that has
// worked. On failure the renames are undone and the project keeps its name.
bool CProjectTree::RenameProject(const std::string& name, CQXIdeProject* project) {
    if (!project || name == project->m_sProjectName) return false;
    // Finding the project itself under the new name is not a clash.
    if (CQXIdeProject* other = FindProjectByName(workspace_, name); other && other != project) {
        IdeMessageBox(kProjectStrings.Load(IDS_TREE_NAME_EXISTS), plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    const std::string old = project->m_sProjectName;
    auto file = [&](const std::string& stem, std::string_view ext) {
        return JoinProjectPath(project->m_sProjectDirectory, stem, ext);
    };
    // The first project's file belongs to the workspace too, so project files are renamed for it
    // alone. Other projects have just their "opt" and "MEM" files moved.
    const bool first = workspace_.First() == project;
    const std::string ext = workspace_.Host().ProjectFileExtension();
    const std::string oldPath = project->GetFilePath();
    // The project file moves if its path is the one built from folder and old name. A project
    // saved under some other file name keeps that file.
    const bool movesPath = first && plat::IEquals(oldPath, file(old, ext));
    // Each step runs only if those before it worked. From "app" to "demo": "app.opt" becomes
    // "demo.opt", an existing "demo.MEM" becomes "demo.MEM.bak", and then "app.MEM" becomes
    // "demo.MEM".
    FileMoves moves;
    // A memory file of the new name is kept aside as its backup.
    bool moved = moves.Move(file(old, "opt"), file(name, "opt")) &&
                 moves.Move(file(name, "MEM"), file(name, "MEM") + ".bak") &&
                 moves.Move(file(old, "MEM"), file(name, "MEM"));
    // The workspace's own project file goes with the name, in its XML and its binary form.
    if (moved && first) moved = moves.Move(file(old, "pjt"), file(name, "pjt"));
    if (moved && movesPath) moved = moves.Move(oldPath, file(name, ext));
    if (!moved) {
        moves.Undo();
        IdeMessageBox(moves.failure(), plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    if (movesPath) {
        project->m_sProjectFilePath = file(name, ext);
        // The workspace follows if it was opened under the file that has just moved.
        if (workspace_.m_sPath == oldPath) workspace_.m_sPath = project->m_sProjectFilePath;
    }
    project->m_sProjectName = name;
    if (Item* item = FindProjectItem(project)) item->label = ProjectLabel(project);
    if (project == workspace_.Current()) host_->ReloadChip();
    project->m_bModified = 1;
    return true;
}

bool CProjectTree::RenameFolder(const std::string& name, Item* item) {
    if (!item || item->record.kind != PTI_FOLDER) return false;
    CQXIdeProject* project = GetItemProject(item);
    // The old path comes from the labels, so it is read before the label changes. If the project
    // refuses the name, the item keeps its own.
    if (!project || !project->RenameFolder(GetFolderPath(item), name, nullptr)) return false;
    item->label = name;
    project->m_bModified = 1;
    return true;
}

// Puts a file below the current project's header or source group and makes those groups if they
// are missing. Other extensions give null. The project's source list is not changed here.
CProjectTree::Item* CProjectTree::AddDroppedFile(const std::string& path) {
    Item* projectItem = FindProjectItem(workspace_.Current());
    if (!projectItem) return nullptr;
    context_ = projectItem;
    auto group = [&](int kind, uint32_t text) {
        Item* g = FindChildOfKind(projectItem, kind);
        return g ? g : Append(projectItem, {kind, {}, nullptr, 0}, kProjectStrings.Load(text), kImageFolder);
    };
    Item* headers = group(PTI_HEADER_GROUP, IDS_TREE_HEADER_FILES);
    Item* sources = group(PTI_SOURCE_GROUP, IDS_TREE_SOURCE_FILES);
    std::string ext = UpperExtensionOf(TreeFileName(path));
    Item* target = ext == "H" || ext == "INC" ? headers : ext == "C" || ext == "ASM" || ext == "CD" ? sources : nullptr;
    if (!target) return nullptr;
    Item* item = InsertFileItem(target, path, 0);
    target->expanded = true;
    host_->SetProjectChanged();
    return item;
}

bool CProjectTree::OpenFileItem(Item* item) {
    // Object files are not opened as documents, but a dependency is.
    if (!item || (item->record.kind != PTI_HEADER_FILE && item->record.kind != PTI_SOURCE_FILE &&
                  item->record.kind != PTI_DEPENDENCY))
        return false;
    std::string path = item->record.text;
    // The stored path may differ in letter case from the name on disk. If nothing is found, the
    // stored path goes to the host as it is.
    if (auto actual = plat::ResolveNoCase(path)) path = *actual;
    return host_->OpenDocument(path);
}

// ---------------------------------------------------------------- dragging

bool CProjectTree::CanDrag(const Item* item) const {
    if (!item) return false;
    if (item->record.kind == PTI_FOLDER) return true;
    // Files listed directly below the external group stay where they are. Projects, groups, the
    // chip item and dependencies cannot be dragged.
    return item->IsFile() && !(item->parent && item->parent->record.kind == PTI_EXTERNAL_GROUP);
}

bool CProjectTree::CanDropOn(const Item* dragged, const Item* target) const {
    if (!dragged || !target) return false;
    const Item* t = target;
    // Dropping on a file means dropping into the item that holds it.
    if (t->IsFile()) {
        t = t->parent;
        if (!t || t->IsFile()) return false;
    }
    Item* draggedRoot = GetRootItem(const_cast<Item*>(dragged));
    // Items move within one project, not between two.
    if (draggedRoot != GetRootItem(const_cast<Item*>(t))) return false;
    // A folder never goes inside itself.
    if (dragged->record.kind == PTI_FOLDER && IsInSubtree(t, dragged)) return false;
    const int kind = DragKind(*dragged);
    const bool startup = dragged->record.kind != PTI_FOLDER && IsStartupFileName(NameOfLabel(dragged->label));
    // A folder takes files of all kinds, but a project takes just folders. "startup0.asm" counts
    // as a source by its extension, yet the source group refuses it and the startup group accepts
    // it.
    switch (t->record.kind) {
    case PTI_PROJECT: return kind == PTI_FOLDER;
    case PTI_HEADER_GROUP: return kind == PTI_HEADER_FILE;
    case PTI_SOURCE_GROUP: return kind == PTI_SOURCE_FILE && !startup;
    case PTI_FOLDER: return true;
    case PTI_OBJECT_GROUP: return kind == PTI_OBJECT_FILE;
    case PTI_STARTUP_GROUP: return startup;
    default: return false;
    }
}

bool CProjectTree::MoveItem(Item* source, Item* target) {
    // Items below a file are its dependencies and do not move on their own.
    if (!source || !target || (source->parent && source->parent->IsFile())) return false;
    Item* destination = target;
    if (target->IsFile()) {
        destination = target->parent;
        if (!destination || destination->IsFile()) return false;
    }
    // A move to the present parent would change nothing. A move into the item's own subtree has to
    // be refused, because MoveInto deletes the source with all that is below it. The rules on
    // kinds are in CanDropOn and are not repeated here.
    if (source == target || destination == source->parent || IsInSubtree(destination, source)) return false;
    return MoveInto(source, destination, true);
}

// Inserts a copy at the destination, carries the folder records and children over, then deletes
// the original. Both stay in the tree in between, so the old and the new path can each be read
// from their parents.
bool CProjectTree::MoveInto(Item* source, Item* destination, bool expand) {
    CQXIdeProject* project = GetItemProject(destination);
    if (!project) return false;
    auto copy = std::make_unique<Item>();
    copy->record = source->record;
    copy->label = source->label;
    copy->image = source->image;
    // The same place that NewFolder uses: below a project, just ahead of the last child.
    size_t at = SIZE_MAX;
    if (destination->record.kind == PTI_PROJECT && destination->children.size() >= 2)
        at = destination->children.size() - 1;
    Item* moved = Insert(destination, at, std::move(copy));
    const std::string name = NameOfLabel(source->label);
    if (source->record.kind == PTI_FOLDER) {
        std::string oldPath = GetFolderPath(source);
        project->m_PrjFolder.push_back({GetFolderPath(moved), source->record.text});
        project->RemoveFolderTree(oldPath);
        // Each recursive call deletes its child from source->children, so the loop runs over a
        // copy of the pointers.
        std::vector<Item*> children;
        for (const auto& c : source->children) children.push_back(c.get());
        for (Item* c : children) MoveInto(c, moved, c->expanded);
    } else {
        if (destination->record.kind == PTI_FOLDER) {
            // The name is added to the folder's filter in the item and in the project's record, so
            // that PlaceSourceFiles finds the same folder when the tree is built again.
            std::string pattern = name + ";";
            if (destination->record.text.find(pattern) == std::string::npos) destination->record.text += pattern;
            project->AddFolderFilter(GetFolderPath(destination), name);
        }
        if (source->parent && source->parent->record.kind == PTI_FOLDER) {
            std::string pattern = name + ";";
            std::string& filter = source->parent->record.text;
            // Removes each occurrence: "a.c;b.c;" less "a.c;" leaves "b.c;". Otherwise the old
            // folder would claim the file again at the next rebuild.
            for (size_t p; (p = filter.find(pattern)) != std::string::npos;) filter.erase(p, pattern.size());
            project->RemoveFolderFilter(GetFolderPath(source->parent), name);
        }
        // The parent pointers are set while the children can still be reached through the source;
        // the next line empties that list.
        for (auto& c : source->children) c->parent = moved;
        moved->children = std::move(source->children);
        moved->expanded = source->expanded;
    }
    // Has to come before Delete, which would set context_ to null.
    if (context_ == source) context_ = moved;
    Delete(source);
    // This can open the destination but does not close one that is already open.
    destination->expanded = expand || destination->expanded;
    project->m_bModified = 1;
    return true;
}

// Unlike AddDroppedFile it also takes "AS" files, makes no missing group and sorts the group
// afterwards. It tells the host nothing and leaves the project's source list alone.
CProjectTree::Item* CProjectTree::DropShellFile(const std::string& path) {
    if (!acceptDrops_) return nullptr;
    Item* projectItem = FindProjectItem(workspace_.Current());
    if (!projectItem) return nullptr;
    std::string ext = UpperExtensionOf(TreeFileName(path));
    int kind = 0;
    if (ext == "C" || ext == "ASM" || ext == "AS" || ext == "CD")
        kind = PTI_SOURCE_GROUP;
    else if (ext == "H" || ext == "INC")
        kind = PTI_HEADER_GROUP;
    Item* group = kind ? FindChildOfKind(projectItem, kind) : nullptr;
    if (!group) return nullptr;
    Item* item = InsertFileItem(group, path, 0);
    // Sorting moves the owning pointers, not the items, so the pointer returned stays good.
    SortChildren(group);
    group->expanded = true;
    return item;
}

// ---------------------------------------------------------------- external files and dependencies

CProjectTree::Item* CProjectTree::ExternalGroup(Item* projectItem, bool create) {
    // Without create the result may be null; with it the group is made on demand.
    if (Item* group = FindChildOfKind(projectItem, PTI_EXTERNAL_GROUP)) return group;
    if (!create) return nullptr;
    return Append(projectItem, {PTI_EXTERNAL_GROUP, {}, nullptr, 0}, kProjectStrings.Load(IDS_TREE_EXTERNAL_FILES),
                  kImageFolder);
}

// Starts afresh: the old group goes, and both the tree and the project's list are filled from the
// includes that are not sources of the project.
void CProjectTree::BuildExternalFiles(Item* projectItem, const std::vector<std::string>& includeList) {
    if (!projectItem || !projectItem->record.project) return;
    CQXIdeProject* project = projectItem->record.project;
    Delete(FindChildOfKind(projectItem, PTI_EXTERNAL_GROUP));
    Item* group = ExternalGroup(projectItem, true);
    SourceList external;
    for (const std::string& path : includeList) {
        if (project->FindSourceFile(path, nullptr, false)) continue;
        PRJSOURCEFILE entry;
        entry.path = path;
        external.push_back(entry);
    }
    project->ReplaceExternalFiles(external);
    for (const PRJSOURCEFILE& e : external) InsertFileItem(group, e.path, 0);
    // The group opens on what it lists, as every group filled at once does.
    group->expanded = true;
}

void CProjectTree::AddExternalFiles(CQXIdeProject* project, const std::vector<std::string>& paths) {
    Item* projectItem = FindProjectItem(project);
    if (!projectItem) return;
    Item* group = ExternalGroup(projectItem, true);
    // The group is opened only when it goes from empty to filled, so one that the user has closed
    // stays closed when more files arrive.
    const bool hadChildren = !group->children.empty();
    for (const std::string& path : paths) {
        if (project->FindSourceFile(path, nullptr, false) || !project->AddExternalFile(path)) continue;
        InsertFileItem(group, path, 0);
    }
    if (!hadChildren && !group->children.empty()) group->expanded = true;
}

// Leaves an empty group in the tree instead of none, and empties the project's list with it.
void CProjectTree::ResetExternalFiles(CQXIdeProject* project) {
    Item* projectItem = FindProjectItem(project);
    if (!projectItem) return;
    Delete(FindChildOfKind(projectItem, PTI_EXTERNAL_GROUP));
    ExternalGroup(projectItem, true);
    project->m_listExternalFiles.clear();
}

// Includes are looked up for these two kinds alone, so headers get no dependency items.
bool CProjectTree::IsDependencySource(std::string_view path) {
    std::string ext = UpperExtensionOf(TreeFileName(path));
    return ext == "C" || ext == "ASM";
}

void CProjectTree::InsertDependencyItems(const std::vector<std::string>& paths, Item* fileItem) {
    for (const std::string& path : paths) {
        if (plat::IEquals(path, fileItem->record.text)) continue;  // the file itself is no dependency
        int kind = 0, image = 0;
        // Only the image is taken from this. The item's kind is PTI_DEPENDENCY, which keeps it out
        // of the file searches.
        ClassifyExtension(path, &kind, &image);
        Append(fileItem, {PTI_DEPENDENCY, path, nullptr, 0}, TreeFileName(path), image);
    }
    SortChildren(fileItem);
}

// Asks the callback for the includes of each C or ASM file that shows none yet. A file that
// already has children is not asked about again, and a false answer adds nothing.
void CProjectTree::ShowProjectDependencies(
    CQXIdeProject* project, const std::function<bool(const std::string& path, std::vector<std::string>* out)>& includes) {
    Item* projectItem = FindProjectItem(project);
    if (!projectItem) return;
    std::vector<Item*> stack{projectItem};
    while (!stack.empty()) {
        Item* at = stack.back();
        stack.pop_back();
        for (const auto& c : at->children) {
            if (!c->IsFile()) {
                stack.push_back(c.get());
                continue;
            }
            std::vector<std::string> list;
            if (IsDependencySource(c->record.text) && c->children.empty() && includes(c->record.text, &list))
                InsertDependencyItems(list, c.get());
        }
    }
}

// Replaces the dependency items of one file and returns its item, or null if the path is of
// another kind or not in the tree.
CProjectTree::Item* CProjectTree::UpdateFileDependencies(const std::string& path, const std::vector<std::string>& includes,
                                                          CQXIdeProject* project) {
    if (!IsDependencySource(path)) return nullptr;
    Item* projectItem = FindProjectItem(project);
    if (!projectItem) return nullptr;
    Item* file = FindFileItem(projectItem, path);
    if (!file) return nullptr;
    // The children are cleared without going through Delete, so a context item below the file has
    // to be dropped here. The file itself survives and may stay the context.
    if (context_ && context_ != file && IsInSubtree(context_, file)) context_ = nullptr;
    file->children.clear();
    InsertDependencyItems(includes, file);
    return file;
}

void CProjectTree::HideProjectDependencies(CQXIdeProject* project) {
    Item* projectItem = FindProjectItem(project);
    if (!projectItem) return;
    // The items are collected first and deleted afterwards, so the walk never runs over a list
    // that is changing. The walk does not go below a dependency, so no collected item lies inside
    // another.
    std::vector<Item*> stack{projectItem}, dependencies;
    while (!stack.empty()) {
        Item* at = stack.back();
        stack.pop_back();
        for (const auto& c : at->children)
            (c->record.kind == PTI_DEPENDENCY ? dependencies : stack).push_back(c.get());
    }
    for (Item* d : dependencies) Delete(d);
}

// Sorts one level by label without regard to case. Labels that then compare equal keep their
// order, and the excluded mark is compared as part of the label.
void CProjectTree::SortChildren(Item* item) {
    std::stable_sort(item->children.begin(), item->children.end(), [](const auto& a, const auto& b) {
        return plat::ToLowerAscii(a->label) < plat::ToLowerAscii(b->label);
    });
}

} // namespace project
