// The project tree without its window: the layout of a project's items, the folders and their
// filters, the context menu states, the rename, folder and file commands, and dragging.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "project/projecttree.h"
#include "project/workspace.h"
#include "testing/faults.h"
#include "testing/tempdir.h"

namespace {

using namespace project;
using Item = CProjectTreeItem;

// One line an item: its depth, label, kind and picture; a folder's filter after '='.
void RenderItem(const Item& item, int depth, std::string* out) {
    *out += std::string(static_cast<size_t>(depth) * 2, ' ') + item.label + " [" + std::to_string(item.record.kind) +
            "/" + std::to_string(item.image) + "]";
    // A filter is printed only for a folder that has one, so a folder with an empty filter renders
    // as a bare label, such as "Empty [8/2]".
    if (item.record.kind == PTI_FOLDER && !item.record.text.empty()) *out += " =" + item.record.text;
    *out += "\n";
    // The depth grows by one per level and each level indents by two spaces, so a file inside a
    // group under a project starts with four spaces. The substring searches in the tests rely on
    // that indent.
    for (const auto& c : item.children) RenderItem(*c, depth + 1, out);
}

// Flattens the whole tree into one string, in child order, so a single comparison checks labels,
// nesting, order, kinds and pictures together. An empty tree gives an empty string.
std::string Render(const CProjectTree& tree) {
    std::string out;
    for (const auto& item : tree.TopItems()) RenderItem(*item, 0, &out);
    return out;
}

// Stands in for the frame around the tree. Each callback appends one line to a shared list, so a
// test can check which calls the tree made, in what order, and that it made no others.
struct RecordingHost : CProjectTreeHost {
    // Nothing empties this list between steps. A test that wants the calls of one command alone
    // has to clear it first.
    std::vector<std::string> calls;
    void ProjectActivatedFull(CQXIdeProject* p) override { calls.push_back("activated " + p->m_sProjectName); }
    bool OpenDocument(const std::string& path) override {
        calls.push_back("open " + path);
        return true;
    }
    void CloseDocument(const std::string& path) override { calls.push_back("close " + path); }
    void SetProjectChanged() override { calls.push_back("changed"); }
    void ReloadChip() override { calls.push_back("chip"); }
    void SourcesLeftCurrentProject() override { calls.push_back("reparse"); }
};

// Gives each test a temporary folder, an empty workspace, a recording host and a tree over them.
// Tests add projects, call Populate to build the items, and then drive the tree through its
// commands.
class ProjectTreeTest : public ::testing::Test {
protected:
    // Starts from a workspace with no projects and no current one, whatever its constructor put
    // there. AddProject does not set the current project either, and the tests find the mark "(*)"
    // on the first project added.
    ProjectTreeTest() {
        workspace_.m_listProjects.clear();
        workspace_.m_posCurrent = nullptr;
    }

    // Builds a project in memory with its sources in the given order; none of these files is
    // written to disk here. The workspace owns the project, and the returned pointer is valid only
    // until the project list is cleared. The tree shows nothing of it until Populate runs.
    CQXIdeProject* AddProject(const std::string& name, std::vector<std::string> sources, int vendor = 2) {
        auto p = std::make_unique<CQXIdeProject>();
        p->m_bDefault = 0;
        p->m_sProjectName = name;
        p->m_sProjectDirectory = dir_.path();
        p->m_sTargetChip = "QX66X50";
        p->m_nCrossToolVendor = vendor;
        p->m_pWorkspace = &workspace_;
        for (const std::string& s : sources) {
            PRJSOURCEFILE f;
            f.path = dir_ / s;
            p->m_listOfSources.push_back(f);
        }
        workspace_.m_listProjects.push_back(std::move(p));
        return workspace_.m_listProjects.back().get();
    }

    // Looks an item up by its full label, including marks such as " (X)" or " (*)". A miss is
    // reported with the label but does not stop the test, so a caller that dereferences the result
    // depends on the item being there.
    Item* ByLabel(const std::string& label) {
        Item* item = tree_.FindByLabel(label);
        EXPECT_NE(item, nullptr) << label;
        return item;
    }

    // The order of these members matters: the tree is built last because it takes the workspace
    // and the host, and so it is also destroyed first.
    bltest::TempDir dir_;
    CProjectWorkspace workspace_;
    RecordingHost host_;
    CProjectTree tree_{workspace_, &host_};
};

// The same seven sources are laid out for two vendor numbers. Extensions are matched without
// regard to case, files keep their project order inside a group, and only STARTUP0_L.ASM changes
// its group between the two cases.
TEST_F(ProjectTreeTest, LayoutOfAProjectByKindAndExtension) {
    struct Case {
        int vendor;
        const char* tree;
    } cases[] = {
        {2, "Project: demo (*) [1/0]\n"
            "  MCU: QX66X50 [2/1]\n"
            "  Source Files [4/2]\n"
            "    Main.C [6/4]\n"
            "    data.cd [6/3]\n"
            "    boot.ASM [6/3]\n"
            "    STARTUP0_L.ASM [6/3]\n"
            "  Startup Code [11/2]\n"
            "  OBJ Files [9/2]\n"
            "    LIB.OBJ [10/6]\n"
            "  Header Files [3/2]\n"
            "    io.inc [5/3]\n"
            "    defs.h [5/5]\n"},
        // the other vendor's compiler keeps its start-up file apart
        {3, "Project: demo (*) [1/0]\n"
            "  MCU: QX66X50 [2/1]\n"
            "  Source Files [4/2]\n"
            "    Main.C [6/4]\n"
            "    data.cd [6/3]\n"
            "    boot.ASM [6/3]\n"
            "  Startup Code [11/2]\n"
            "    STARTUP0_L.ASM [6/3]\n"
            "  OBJ Files [9/2]\n"
            "    LIB.OBJ [10/6]\n"
            "  Header Files [3/2]\n"
            "    io.inc [5/3]\n"
            "    defs.h [5/5]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        // Clearing the list destroys the project of the previous case, so the current position is
        // reset with it. The tree still shows the old items until Populate rebuilds them.
        workspace_.m_listProjects.clear();
        workspace_.m_posCurrent = nullptr;
        AddProject("demo", {"Main.C", "LIB.OBJ", "io.inc", "data.cd", "boot.ASM", "defs.h", "STARTUP0_L.ASM"}, c.vendor);
        tree_.Populate();
        EXPECT_EQ(Render(tree_), c.tree);
        EXPECT_TRUE(tree_.AcceptsDroppedFiles());
        EXPECT_TRUE(ByLabel("Source Files")->expanded);
        // A group opens only when it holds something: with vendor 2 the start-up file sits in
        // Source Files and Startup Code is empty and closed, with vendor 3 it holds one file and
        // is open.
        EXPECT_EQ(ByLabel("Startup Code")->expanded, c.vendor == 3);
    }
    // A default project is not shown and takes no dropped files.
    workspace_.m_listProjects.front()->m_bDefault = 1;
    // The flag is read while the items are built, so the tree has to be populated again before the
    // project disappears.
    tree_.Populate();
    EXPECT_EQ(Render(tree_), "");
    EXPECT_FALSE(tree_.AcceptsDroppedFiles());
}

// What the class view reports: the files the sources use that the project does not hold go to
// "External Files" (the project's last child, its list kept in the project), and each C or
// assembly source shows its include files below it while the display is on.
TEST_F(ProjectTreeTest, ExternalFilesAndIncludeDependencies) {
    CQXIdeProject* p = AddProject("demo", {"main.c", "defs.h", "start.asm", "notes.txt"});
    tree_.Populate();
    Item* item = tree_.FindProjectItem(p);
    ASSERT_NE(item, nullptr);
    const std::string main = dir_ / "main.c", defs = dir_ / "defs.h", ext = dir_ / "inc/ext.h", io = dir_ / "io.inc";

    // Three paths go in and one item comes out: main.c is already a project source, and the second
    // ext.h repeats the first.
    tree_.AddExternalFiles(p, {main, ext, ext});
    EXPECT_EQ(item->children.back()->label, "External Files");
    EXPECT_TRUE(item->children.back()->expanded);
    // A later call adds to the group instead of replacing it, so ext.h stays and io.inc follows
    // it, both in the tree and in the project's list.
    tree_.AddExternalFiles(p, {io});
    std::string shown = Render(tree_);
    EXPECT_NE(shown.find("  External Files [7/2]\n    ext.h [5/5]\n    io.inc [5/3]\n"), std::string::npos) << shown;
    EXPECT_EQ(p->m_listExternalFiles.size(), 2u);

    // A build from the whole list replaces the group and the project's list.
    tree_.BuildExternalFiles(item, {main, defs, io});
    shown = Render(tree_);
    // Taking the rest of the text from the group onwards also proves that nothing follows it. Of
    // the three paths only io.inc is outside the project, and the ext.h added earlier is gone.
    EXPECT_EQ(shown.substr(shown.find("  External Files")), "  External Files [7/2]\n    io.inc [5/3]\n");
    EXPECT_TRUE(ByLabel("External Files")->expanded) << "the group opens on the files it lists";
    ASSERT_EQ(p->m_listExternalFiles.size(), 1u);
    EXPECT_EQ(p->m_listExternalFiles.front().path, io);
    // A reset empties the group and the project's list but keeps the group item itself in the
    // tree.
    tree_.ResetExternalFiles(p);
    EXPECT_EQ(Render(tree_).substr(Render(tree_).find("  External Files")), "  External Files [7/2]\n");
    EXPECT_TRUE(p->m_listExternalFiles.empty());

    // Dependencies: only below .c and .asm sources, the file itself left out, sorted by name.
    std::map<std::string, std::vector<std::string>> parsed{
        {main, {main, ext, defs}}, {dir_ / "start.asm", {io}}, {defs, {ext}}};
    // Plays the parser: it returns false for a path it has no includes for. It does have an entry
    // for defs.h, so the header showing no children below is the tree's decision and not a lack of
    // data.
    auto includes = [&](const std::string& path, std::vector<std::string>* out) {
        auto it = parsed.find(path);
        if (it == parsed.end()) return false;
        *out = it->second;
        return true;
    };
    tree_.ShowProjectDependencies(p, includes);
    shown = Render(tree_);
    // The parser reports main.c, ext.h, defs.h in that order. The source itself is dropped and the
    // other two are sorted, which puts defs.h first.
    EXPECT_NE(shown.find("    main.c [6/4]\n      defs.h [12/5]\n      ext.h [12/5]\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("    start.asm [6/3]\n      io.inc [12/3]\n"), std::string::npos) << shown;
    Item* headers = ByLabel("Header Files");
    ASSERT_EQ(headers->children.size(), 1u);
    EXPECT_TRUE(headers->children[0]->children.empty()) << "a header shows none\n" << shown;
    // External Files was emptied above, so the only item with this label is the dependency below
    // main.c. Its label is the bare name, while its record keeps the full path.
    Item* dep = ByLabel("ext.h");
    EXPECT_EQ(dep->record.text, ext);
    EXPECT_FALSE(tree_.CanDrag(dep));

    // One file parsed again: its items replaced; a header or a file the tree lacks changes nothing.
    tree_.SetContextItem(dep);
    // The item in dep is one of the children this call replaces, so the pointer must not be used
    // afterwards. The context item pointed at it too and has to be cleared for the same reason.
    EXPECT_NE(tree_.UpdateFileDependencies(main, {main, io}, p), nullptr);
    EXPECT_EQ(tree_.ContextItem(), nullptr) << "the context item went with its parent's children";
    shown = Render(tree_);
    EXPECT_NE(shown.find("    main.c [6/4]\n      io.inc [12/3]\n    "), std::string::npos) << shown;
    EXPECT_EQ(tree_.UpdateFileDependencies(defs, {ext}, p), nullptr);
    EXPECT_EQ(tree_.UpdateFileDependencies(dir_ / "other.c", {ext}, p), nullptr);

    tree_.HideProjectDependencies(p);
    shown = Render(tree_);
    EXPECT_EQ(shown.find("[12/"), std::string::npos) << shown;
}

TEST_F(ProjectTreeTest, FoldersTakeTheFilesTheirFiltersMatchFirst) {
    CQXIdeProject* p = AddProject("demo", {"a.c", "b.c", "lcd.asm", "x.h", "y.asm"});
    // The folders are tried in list order and the first match wins: lcd.asm fits both Drivers and
    // the *.asm of Late, and goes to Drivers. "A\\B" has no entry for A, so A is created on the
    // way with an empty filter.
    p->m_PrjFolder = {{"Empty", ""}, {"Drivers", "lcd.asm;x.h;"}, {"A\\B", "*.c;"}, {"Late", "*.c;*.asm;"}};
    // Marks a.c as excluded. Its label becomes "a.c (X)", yet it still matches *.c in folder B, so
    // the mark plays no part in the filter match.
    p->m_listOfSources.front().Attribute = 1;
    tree_.Populate();
    EXPECT_EQ(Render(tree_), "Project: demo (*) [1/0]\n"
                             "  MCU: QX66X50 [2/1]\n"
                             "  Source Files [4/2]\n"
                             "  Startup Code [11/2]\n"
                             "  OBJ Files [9/2]\n"
                             "  Header Files [3/2]\n"
                             "  Empty [8/2]\n"
                             "  Drivers [8/2] =lcd.asm;x.h;\n"
                             "    lcd.asm [6/3]\n"
                             "    x.h [5/5]\n"
                             "  A [8/2]\n"
                             "    B [8/2] =*.c;\n"
                             "      a.c (X) [6/4]\n"
                             "      b.c [6/4]\n"
                             "  Late [8/2] =*.c;*.asm;\n"
                             "    y.asm [6/3]\n");
    // The path tip: a folder shows its filter, a group its label, a file its path.
    EXPECT_EQ(tree_.GetItemPath(ByLabel("B")), "*.c;");
    EXPECT_EQ(tree_.GetItemPath(ByLabel("A")), "");
    EXPECT_EQ(tree_.GetItemPath(ByLabel("Header Files")), "Header Files");
    EXPECT_EQ(tree_.GetItemPath(ByLabel("b.c")), dir_ / "b.c");
    // The project's file path was not set in this test, so the tip is put together from the
    // project's directory, its name and ".pjtx".
    EXPECT_EQ(tree_.GetItemPath(tree_.TopItems()[0].get()), dir_ / "demo.pjtx");
    EXPECT_EQ(tree_.GetFolderPath(ByLabel("B")), "A\\B");
    // The source was added as b.c, so the lookup ignores case. An empty path matches nothing.
    EXPECT_TRUE(tree_.HasFileItem(p, dir_ / "B.C"));
    EXPECT_FALSE(tree_.HasFileItem(p, ""));
}

TEST_F(ProjectTreeTest, ContextMenuStatesByItemKind) {
    CQXIdeProject* p = AddProject("demo", {"a.c", "x.h", "LIB.OBJ", "startup0.asm"});
    p->m_listOfSources.front().Attribute = 1;
    tree_.Populate();
    // Joins the ids of the enabled entries in menu order, each followed by a space, so one string
    // compare covers both which entries are enabled and their order.
    auto enabled = [this](Item* hit) {
        std::string ids;
        for (const auto& e : tree_.ContextMenu(hit))
            if (e.enabled) ids += std::to_string(e.id) + " ";
        return ids;
    };
    // The states depend on the item's group as well as its kind: a.c and startup0.asm are both
    // sources, but 38310 is enabled only for a.c. Empty space leaves just two entries enabled.
    struct Case {
        const char* label;  // null: empty space
        const char* enabled;
    } cases[] = {
        {nullptr, "38222 38386 "},
        {"Project: demo (*)", "32828 32777 32778 32779 38209 38210 38222 38224 38270 38386 "},
        {"MCU: QX66X50", "38209 38210 38222 38224 32818 38386 "},
        {"Source Files", "32778 38209 38210 38222 38224 38386 "},
        {"a.c (X)", "38209 38210 38222 38224 38310 57601 32847 32851 38208 38386 "},
        {"startup0.asm", "38209 38210 38222 38224 57601 32847 32851 38208 38386 "},
        {"x.h", "38209 38210 38222 38224 57601 32847 32851 38208 38386 "},
        {"LIB.OBJ", "38209 38210 38222 38224 38310 38386 "},
        {"Startup Code", "38209 38210 38222 38224 38386 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label ? c.label : "(none)");
        EXPECT_EQ(enabled(c.label ? ByLabel(c.label) : nullptr), c.enabled);
    }
    // The exclusion entry names what it would do; the command states follow the last menu.
    auto text = [this](uint32_t id) {
        // Building a menu also sets the context item, so passing the current one back in reads the
        // texts without moving to another item.
        for (const auto& e : tree_.ContextMenu(tree_.ContextItem()))
            if (e.id == id) return e.text;
        return std::string();
    };
    // a.c was marked excluded before the tree was built, so its entry offers to include it; x.h is
    // not excluded and gets the opposite text.
    tree_.ContextMenu(ByLabel("a.c (X)"));
    EXPECT_EQ(text(38208), "Include To Target");
    tree_.ContextMenu(ByLabel("x.h"));
    EXPECT_EQ(text(38208), "Exclude From Target");
    // The last menu was built for x.h, where 32847 is enabled. 38211 is not, as it needs a second
    // project.
    EXPECT_TRUE(tree_.IsCommandEnabled(32847));
    EXPECT_FALSE(tree_.IsCommandEnabled(38211));

    // With a second project: Delete Project, and Set as Active on the other one.
    AddProject("two", {"b.c"});
    tree_.Populate();
    // A project that is not current keeps the space before the missing mark, so its label is
    // "Project: two " with a trailing space. Compared with the single project above, 38211 and
    // 38220 are new.
    EXPECT_EQ(enabled(ByLabel("Project: two ")), "32828 32777 32778 32779 38209 38210 38211 38220 38222 38224 38270 38386 ");
}

TEST_F(ProjectTreeTest, ActivatingAProjectMovesTheMark) {
    AddProject("one", {});
    CQXIdeProject* two = AddProject("two", {});
    tree_.Populate();
    // Cleared here so that the two checks below show only what activation does to the flag.
    workspace_.m_bModified = 0;
    // The first project is already active, so the call returns false, leaves the workspace
    // unmodified and, as the call list at the end shows, does not tell the host.
    EXPECT_FALSE(tree_.ActivateProject(ByLabel("Project: one (*)"), true));
    EXPECT_EQ(workspace_.m_bModified, 0);
    EXPECT_TRUE(tree_.ActivateProjectOf(two, true));
    EXPECT_EQ(workspace_.Current(), two);
    EXPECT_EQ(workspace_.m_bModified, 1);
    EXPECT_NE(tree_.FindByLabel("Project: one "), nullptr);
    EXPECT_NE(tree_.FindByLabel("Project: two (*)"), nullptr);
    EXPECT_EQ(host_.calls, std::vector<std::string>{"activated two"});
}

TEST_F(ProjectTreeTest, ExclusionRemovalAndOpening) {
    CQXIdeProject* p = AddProject("demo", {"a.c", "b.asm"});
    tree_.Populate();
    Item* a = ByLabel("a.c");
    // One toggle changes three things that must stay in step: the label's mark, the source's
    // Attribute in the project and the excluded field of the item's record.
    EXPECT_TRUE(tree_.ToggleExclusion(a));
    EXPECT_EQ(a->label, "a.c (X)");
    EXPECT_EQ(p->m_listOfSources.front().Attribute, 1);
    EXPECT_TRUE(tree_.ToggleExclusion(a));
    EXPECT_EQ(a->label, "a.c");
    EXPECT_EQ(a->record.excluded, 0);
    EXPECT_FALSE(tree_.ToggleExclusion(ByLabel("Source Files")));

    EXPECT_TRUE(tree_.OpenFileItem(a));
    // The item about to be removed is made the context item, to check that removal does not leave
    // a pointer to a deleted item behind.
    tree_.SetContextItem(ByLabel("b.asm"));
    // The exclusion changes come before this reset, so the 1 found later can only come from the
    // removal.
    p->m_bModified = 0;
    EXPECT_TRUE(tree_.RemoveFileFromProject(dir_ / "b.asm", p));
    EXPECT_EQ(tree_.FindByLabel("b.asm"), nullptr);
    EXPECT_EQ(tree_.ContextItem(), nullptr);
    EXPECT_EQ(p->m_listOfSources.size(), 1u);
    EXPECT_EQ(p->m_bModified, 1);
    // The list was never cleared, so it also shows that toggling the exclusion called no host
    // method. The removal makes its calls in this order: reparse, changed, close.
    EXPECT_EQ(host_.calls,
              (std::vector<std::string>{"open " + (dir_ / "a.c"), "reparse", "changed", "close " + (dir_ / "b.asm")}));
}

TEST_F(ProjectTreeTest, NewRenameAndDeleteFolders) {
    CQXIdeProject* p = AddProject("demo", {"a.c", "b.c"});
    tree_.Populate();
    Item* project = tree_.TopItems()[0].get();
    Item* f1 = tree_.NewFolder(project);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->label, "NewFolder1");
    // Under a project a new folder goes before the last child.
    EXPECT_EQ(f1->Index(), static_cast<int>(project->children.size()) - 2);
    EXPECT_EQ(tree_.NewFolder(project)->label, "NewFolder2");
    // Numbering starts again inside each parent, so the first folder within NewFolder1 is called
    // NewFolder1 as well.
    Item* inner = tree_.NewFolder(f1);
    EXPECT_EQ(inner->label, "NewFolder1");
    // The fixed groups take no folders: the call returns null and adds no entry, as the list below
    // confirms.
    EXPECT_EQ(tree_.NewFolder(ByLabel("Source Files")), nullptr);
    // Entries stand in the order they were made, not in tree order, and a nested folder is stored
    // by its whole path with backslashes.
    EXPECT_EQ(p->m_PrjFolder, (std::list<PRJFOLDER>{{"NewFolder1", ""}, {"NewFolder2", ""}, {"NewFolder1\\NewFolder1", ""}}));

    // Renaming changes the folder's own entry; those inside keep their paths.
    EXPECT_TRUE(tree_.CommitRename(f1, "Drivers"));
    EXPECT_EQ(f1->label, "Drivers");
    EXPECT_EQ(p->m_PrjFolder.front().Path, "Drivers");
    // The inner folder now shows the path Drivers\NewFolder1, but its entry still reads
    // NewFolder1\NewFolder1. The next rename looks for the shown path, finds no entry and is
    // refused.
    EXPECT_EQ(p->m_PrjFolder.back().Path, "NewFolder1\\NewFolder1");
    EXPECT_FALSE(tree_.RenameFolder("Lcd", inner));  // no entry has the path it shows now

    // A file dragged in, then the folder deleted: No keeps it, Yes removes the folder and its files.
    ASSERT_TRUE(tree_.MoveItem(ByLabel("a.c"), f1));
    {
        // Answers the question with No. The block ends this recorder before the one that answers
        // Yes is set up.
        plat::MessageRecorder no({plat::IDNO});
        EXPECT_FALSE(tree_.DeleteFolder(f1));
        EXPECT_EQ(no.texts(), std::vector<std::string>{"Are you sure to delete Drivers?"});
    }
    plat::MessageRecorder yes({plat::IDYES});
    // Drops the calls made by the earlier steps, so the list below belongs to the deletion alone.
    host_.calls.clear();
    EXPECT_TRUE(tree_.DeleteFolder(ByLabel("Drivers")));
    // The file that went with the folder leaves the parse of the current project too.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"close " + (dir_ / "a.c"), "reparse", "changed"}));
    EXPECT_EQ(tree_.FindByLabel("Drivers"), nullptr);
    EXPECT_EQ(tree_.FindByLabel("a.c"), nullptr);
    // The nested entry survives the deletion because its path never followed the rename and so
    // does not lie under Drivers.
    EXPECT_EQ(p->m_PrjFolder, (std::list<PRJFOLDER>{{"NewFolder2", ""}, {"NewFolder1\\NewFolder1", ""}}));
    ASSERT_EQ(p->m_listOfSources.size(), 1u);
    EXPECT_EQ(p->m_listOfSources.front().path, dir_ / "b.c");
}

TEST_F(ProjectTreeTest, RenamingAProjectMovesItsFiles) {
    CQXIdeProject* p = AddProject("demo", {"a.c"});
    AddProject("other", {});
    p->m_sProjectFilePath = dir_ / "demo.pjtx";
    // The workspace path is the project's own file here, so a rename has to change both paths
    // together.
    workspace_.m_sPath = p->m_sProjectFilePath;
    // Each file contains its own old name, so reading a renamed file shows which one it came from.
    for (const char* f : {"demo.opt", "demo.MEM", "demo.pjt", "demo.pjtx"}) dir_.Write(f, f);
    // A file already has the new name. It must not be lost: it is expected to end up as
    // renamed.MEM.bak when demo.MEM takes its place.
    dir_.Write("renamed.MEM", "stale");
    tree_.Populate();
    Item* item = tree_.TopItems()[0].get();

    EXPECT_FALSE(tree_.CommitRename(item, "demo"));
    {
        plat::MessageRecorder messages;
        // The other project is called "other", so the check for a name in use ignores case.
        EXPECT_FALSE(tree_.CommitRename(item, "OTHER"));
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Failed to rename project,name already exist!"});
    }
    EXPECT_EQ(p->m_bModified, 0);

    EXPECT_TRUE(tree_.CommitRename(item, "renamed"));
    EXPECT_EQ(p->m_sProjectName, "renamed");
    EXPECT_EQ(item->label, "Project: renamed (*)");
    EXPECT_EQ(p->m_bModified, 1);
    EXPECT_EQ(dir_.Read("renamed.opt"), "demo.opt");
    EXPECT_EQ(dir_.Read("renamed.MEM"), "demo.MEM");
    EXPECT_EQ(dir_.Read("renamed.MEM.bak"), "stale");
    EXPECT_EQ(dir_.Read("renamed.pjt"), "demo.pjt");
    EXPECT_EQ(dir_.Read("renamed.pjtx"), "demo.pjtx");
    EXPECT_FALSE(plat::FileExists(dir_ / "demo.pjtx"));
    EXPECT_EQ(p->GetFilePath(), dir_ / "renamed.pjtx");
    EXPECT_EQ(workspace_.m_sPath, dir_ / "renamed.pjtx");
    // A successful rename tells the host once, through ReloadChip; neither the refused attempts
    // nor the rename itself report anything else.
    EXPECT_EQ(host_.calls, std::vector<std::string>{"chip"});
}

// A rename that fails leaves every file and the project as they were, and says which file stopped it.
TEST_F(ProjectTreeTest, ARenameThatFailsUndoesTheOthers) {
    CQXIdeProject* p = AddProject("demo", {"a.c"});
    p->m_sProjectFilePath = dir_ / "demo.pjtx";
    workspace_.m_sPath = p->m_sProjectFilePath;
    // renamed.MEM belongs to the list because the rename may move it aside to a .bak file, and a
    // failure has to bring it back.
    const std::vector<std::string> files = {"demo.opt", "demo.MEM", "demo.pjt", "demo.pjtx", "renamed.MEM"};
    for (const std::string& f : files) dir_.Write(f, f);
    tree_.Populate();
    Item* item = tree_.TopItems()[0].get();
    struct Case {
        const char* what;
        bool readOnly;
        const char* blocked;  // a folder in the way of this file
        std::string message;
    };
    // In a read-only folder the first file tried, demo.opt, already fails and there is nothing to
    // undo. In the second case demo.opt has been renamed by the time demo.pjt fails, so it has to
    // be moved back.
    const Case cases[] = {
        {"read-only folder", true, nullptr,
         "Failed to rename project, " + dir_ / "demo.opt" + " cannot be renamed to " + dir_ / "renamed.opt" +
             ": Permission denied"},
        {"the binary project file's rename fails", false, "renamed.pjt",
         "Failed to rename project, " + dir_ / "demo.pjt" + " cannot be renamed to " + dir_ / "renamed.pjt" +
             ": Is a directory"},
    };
    // Both cases use the same files and project, so the second one starts from whatever the first
    // failure left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing a file below renamed.pjt makes that name a folder that is not empty, and a plain
        // file cannot be renamed over a folder.
        if (c.blocked) dir_.Write(std::string(c.blocked) + "/inside", "x");
        plat::MessageRecorder messages;
        {
            // The optional creates the guard only for the case that needs it, and the block
            // releases it before the files are checked and before the next case writes into the
            // folder.
            std::optional<bltest::ReadOnlyFolder> ro;
            if (c.readOnly) ro.emplace(dir_.path());
            EXPECT_FALSE(tree_.CommitRename(item, "renamed"));
        }
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
        for (const std::string& f : files) EXPECT_EQ(dir_.Read(f), f);
        EXPECT_FALSE(plat::FileExists(dir_ / "renamed.opt"));
        EXPECT_FALSE(plat::FileExists(dir_ / "renamed.MEM.bak"));
        EXPECT_EQ(p->m_sProjectName, "demo");
        EXPECT_EQ(p->GetFilePath(), dir_ / "demo.pjtx");
        EXPECT_EQ(workspace_.m_sPath, dir_ / "demo.pjtx");
        EXPECT_EQ(p->m_bModified, 0);
        // The list is not cleared between the cases, so no failed rename may have called the host,
        // not even to reload the chip.
        EXPECT_TRUE(host_.calls.empty());
    }
}

TEST_F(ProjectTreeTest, DraggingFilesAndFolders) {
    CQXIdeProject* p = AddProject("demo", {"a.c", "x.h", "startup0.asm", "LIB.OBJ"});
    AddProject("other", {"o.c"});
    // Lcd lies inside Drivers, which gives the cases a folder that cannot take its own parent, and
    // later a subtree to move.
    p->m_PrjFolder = {{"Drivers", ""}, {"Drivers\\Lcd", ""}, {"Misc", ""}};
    p->m_listOfSources.front().Attribute = 1;
    tree_.Populate();
    struct Case {
        const char* dragged;
        const char* target;
        bool accepted;
    } cases[] = {
        {"x.h", "Source Files", false},    {"x.h", "Header Files", true},  {"x.h", "Drivers", true},
        {"startup0.asm", "Source Files", false}, {"startup0.asm", "Startup Code", true},
        {"a.c (X)", "Source Files", true}, {"a.c (X)", "OBJ Files", false}, {"LIB.OBJ", "OBJ Files", true},
        {"a.c (X)", "x.h", false},  // stands for the Header Files group
        {"a.c (X)", "o.c", false},  // another project
        {"Drivers", "Project: demo (*)", true}, {"Drivers", "Lcd", false}, {"Lcd", "Misc", true},
        {"Drivers", "MCU: QX66X50", false},
    };
    // CanDropOn only answers the question and moves nothing, so the cases do not affect each
    // other. A file goes back to its own group or into a folder, while the group of another kind
    // refuses it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
        EXPECT_EQ(tree_.CanDropOn(ByLabel(c.dragged), ByLabel(c.target)), c.accepted);
    }
    EXPECT_TRUE(tree_.CanDrag(ByLabel("x.h")));
    EXPECT_FALSE(tree_.CanDrag(ByLabel("Source Files")));

    // A file into a folder adds its name once, without the excluded mark; the sources stay.
    Item* drivers = ByLabel("Drivers");
    ASSERT_TRUE(tree_.MoveItem(ByLabel("a.c (X)"), drivers));
    EXPECT_EQ(drivers->record.text, "a.c;");
    EXPECT_EQ(p->FindFolder("Drivers")->Filter, "a.c;");
    EXPECT_EQ(ByLabel("a.c (X)")->parent, drivers);
    EXPECT_FALSE(tree_.MoveItem(ByLabel("a.c (X)"), drivers));  // already its parent
    // This puts x.h into the filter of Lcd. The next move takes it out again and adds it to
    // Drivers, so "a.c;" becomes "a.c;x.h;" and the filter of Lcd ends up empty.
    ASSERT_TRUE(tree_.MoveItem(ByLabel("x.h"), ByLabel("Lcd")));
    ASSERT_TRUE(tree_.MoveItem(ByLabel("x.h"), ByLabel("a.c (X)")));  // onto a file: into its folder
    EXPECT_EQ(drivers->record.text, "a.c;x.h;");
    EXPECT_EQ(p->FindFolder("Drivers\\Lcd")->Filter, "");
    EXPECT_EQ(p->m_listOfSources.size(), 4u);

    // A folder moved with what it holds: its entries follow, and the files land in the new place
    // once the project is shown again.
    ASSERT_TRUE(tree_.MoveItem(drivers, ByLabel("Misc")));
    EXPECT_EQ(tree_.FindByLabel("Drivers")->parent, ByLabel("Misc"));
    // Both entries get the new prefix: Drivers becomes Misc\Drivers and Drivers\Lcd becomes
    // Misc\Drivers\Lcd. They now stand after Misc, and the filters move with them.
    EXPECT_EQ(p->m_PrjFolder, (std::list<PRJFOLDER>{{"Misc", ""}, {"Misc\\Drivers", "a.c;x.h;"}, {"Misc\\Drivers\\Lcd", ""}}));
    // Rebuilding from the project shows that the stored folders are enough to restore the layout.
    // The items are looked up by label afterwards, since older pointers may not outlive the
    // rebuild.
    tree_.Populate();
    EXPECT_EQ(ByLabel("x.h")->parent, ByLabel("Drivers"));
    EXPECT_EQ(ByLabel("Drivers")->parent, ByLabel("Misc"));
    EXPECT_EQ(p->m_bModified, 1);
}

TEST_F(ProjectTreeTest, FilesFromTheFileManagerAndTheFrame) {
    AddProject("demo", {"b.c"});
    tree_.Populate();
    // A file with an extension the tree has no place for is refused with null.
    EXPECT_EQ(tree_.DropShellFile(dir_ / "notes.txt"), nullptr);
    Item* as = tree_.DropShellFile(dir_ / "a.AS");
    ASSERT_NE(as, nullptr);
    EXPECT_EQ(as->parent, ByLabel("Source Files"));
    // "a.AS" comes before the existing "b.c". A dropped file is put in its sorted place, unlike
    // the sources of a project, which Populate shows in project order.
    EXPECT_EQ(as->Index(), 0);  // sorted by label
    EXPECT_EQ(tree_.DropShellFile(dir_ / "io.INC")->parent, ByLabel("Header Files"));
    // This entry point takes no object files, although the tree has a group for those already in a
    // project.
    EXPECT_EQ(tree_.AddDroppedFile(dir_ / "x.obj"), nullptr);
    Item* h = tree_.AddDroppedFile(dir_ / "z.h");
    ASSERT_NE(h, nullptr);
    // The path differs only in case, so the existing item is returned and no second one is added.
    EXPECT_EQ(tree_.AddDroppedFile(dir_ / "Z.H"), h);  // already shown
    EXPECT_EQ(h->parent, ByLabel("Header Files"));
}

} // namespace
