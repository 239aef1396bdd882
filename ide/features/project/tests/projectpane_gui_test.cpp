// The Work Space pane in the real main window: an example project fills the tree, a double click
// opens a source (coloured in its language), Rename Project, new folders, a file moved into a
// folder, files removed and dropped from the file manager are saved in the project file, and an
// untouched project is written back byte for byte.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QDialog>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "shellapp/application.h"
#include "shellapp/commands.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projectpane.h"
#include "projectfeature/sourcelistdialog.h"
#include "platform/process.h"
#include "editorfeature/sourceview.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "testing/env.h"
#include "testing/toolrun.h"
#include "editorfeature/sourcewindows.h"
#include "shellapp/outputpane.h"

namespace {

using namespace shellapp;

using shelltest::Shown;

// Walks the whole tree depth first and returns the first item whose first column equals the label
// exactly, so marks and trailing spaces belong to the label: "Project: demo (*)" matches only the
// active project. A miss is recorded as a failure here, so callers need no message of their own.
QTreeWidgetItem* Find(QTreeWidget* tree, const char* label) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == label) return *it;
    ADD_FAILURE() << "no item " << label;
    return nullptr;
}

// A file manager on a private session bus: it records the items whose properties it is asked for.
class FakeFileManager : public QDBusVirtualObject {
public:
    // Grows with each request and is not cleared, so comparing it with a one-element list also
    // proves that exactly one request came.
    QStringList asked;
    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves the message unhandled, and Qt then sends the caller a D-Bus error.
    // Only ShowItemProperties with at least one argument is taken, and the first argument is read
    // as the list of item URLs.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "ShowItemProperties" || message.arguments().isEmpty()) return false;
        asked += message.arguments().front().toStringList();
        // The empty reply tells the caller that somebody answered; the pane's fallback message
        // depends on whether such an answer comes.
        connection.send(message.createReply());
        return true;
    }
};

// Gives each test a shown main window and its project tree. The application object and the
// temporary folder `dir_` come from ShellTest; projects are copied below `dir_`, so saving,
// renaming and deleting do not touch the examples.
class ProjectPaneTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        // The class view's reports (include files, "External Files") come from its workers at
        // their own pace; these tests look at the tree without them.
        saved_ = ide_.Editor();
        // Set before the window is made, so the window comes up with the class view already off.
        ide_.Editor().disableClassView = 1;
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        pane_ = frame_->ProjectPane();
        ASSERT_NE(pane_, nullptr);
        // The pane the tests drive has to be the very widget the Work Space dock shows; otherwise
        // they would exercise something the user can't see.
        ASSERT_EQ(frame_->Pane(cmd::kPaneWorkspace)->widget(), pane_);
    }
    // The window goes first, while the changed editor settings still hold, and the saved settings
    // are put back only after it is gone.
    void TearDown() override {
        frame_.reset();
        ide_.Editor() = saved_;
    }

    // A copy of an example folder; the project file's path.
    std::string CopyExample(const std::string& folder, std::initializer_list<const char*> files) {
        std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + folder + "/";
        // A name the folder doesn't have is skipped without a failure. The byte-for-byte test
        // relies on this: it passes one list of names for three examples that hold different
        // files.
        for (const char* f : files)
            if (auto bytes = plat::ReadFileBytes(from + f)) dir_.Write("p/" + std::string(f), *bytes);
        // The path is fixed, whatever was copied, so the list of files has to contain demo.pjtx
        // for the project to open.
        return dir_ / "p/demo.pjtx";
    }

    // visualItemRect gives viewport coordinates, so the item is scrolled into view first; a click
    // aimed at an item outside the visible part would miss it.
    void DoubleClick(QTreeWidgetItem* item) {
        pane_->scrollToItem(item);
        QTest::mouseDClick(pane_->viewport(), Qt::LeftButton, {}, pane_->visualItemRect(item).center());
        // Ends the double click so the button does not count as held down. The rectangle is asked
        // for again because opening a source may have moved the item.
        QTest::mouseRelease(pane_->viewport(), Qt::LeftButton, {}, pane_->visualItemRect(item).center());
    }

    // Runs a context-menu command on an item as the menu would.
    void MenuCommand(QTreeWidgetItem* item, uint32_t id) {
        // The menu is built for the model item behind the tree item, so which commands appear and
        // which are enabled is decided by the pane as for a real right click.
        QMenu* menu = pane_->BuildContextMenu(pane_->ModelItem(item));
        pane_->setCurrentItem(item);
        // Commands are found by the id kept in the action's data, not by their text. An action
        // without data gives 0, which matches none of the ids used here.
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == id) {
                // A greyed-out command can't be chosen by a user, so it fails here instead of
                // being triggered. The assertion leaves only this helper; the calling test goes
                // on.
                ASSERT_TRUE(a->isEnabled()) << id;
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no command " << id;
    }

    // The editor settings as they were before SetUp turned the class view off.
    EditorSettings saved_;
    std::unique_ptr<shelltest::MainWindow> frame_;
    // Belongs to the window in `frame_` and is valid only as long as that window lives.
    CProjectPane* pane_ = nullptr;
    // Collects the texts of message boxes, which tests print when an opening fails or count to see
    // what the user was told.
    plat::MessageRecorder messages_;
};

// One long session in which each step starts from the state the step before left: rename, new
// folder, move, exclude, delete, drop, save, reopen. A step inserted in the middle changes the
// trees expected further down.
TEST_F(ProjectPaneTest, ExampleProjectInTheTreeAndItsCommands) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string project = CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    EXPECT_EQ(Shown(pane_), "");
    // OpenProject returns 1 on success; on a failure the recorded message texts are printed, as
    // they usually hold the reason.
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    // Each level of the tree is indented by two spaces. Groups without files, such as Startup
    // Code, are shown too, and "(*)" marks the active project.
    EXPECT_EQ(Shown(pane_), "Project: demo (*)\n"
                            "  MCU: QX48R30\n"
                            "  Source Files\n"
                            "    thermo.c\n"
                            "  Startup Code\n"
                            "  OBJ Files\n"
                            "  Header Files\n"
                            "    board.h\n");
    // Icons have no comparison of their own, so their cache keys are compared: different keys mean
    // that a C source and a header do not share one icon.
    EXPECT_EQ(Find(pane_, "thermo.c")->icon(0).cacheKey() == Find(pane_, "board.h")->icon(0).cacheKey(), false);

    // A double click opens the source in the editor, coloured as C.
    DoubleClick(Find(pane_, "thermo.c"));
    SourceView* view = frame_->Sources().ActiveSourceView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Path(), dir_ / "p/thermo.c");
    // Stays -1 when no line starts with the declaration, which the assertion after the loop
    // catches before the value is used as an index.
    int line = -1;
    for (int i = 0; i < view->Buffer().GetLineCount() && line < 0; ++i)
        if (view->View().GetLineChars(i).starts_with(u"unsigned int ticks;")) line = i;
    ASSERT_GE(line, 0);
    std::vector<editor::CCrystalTextView::TextBlock> runs;
    // The colouring of a line depends on what the lines above leave open, such as a block comment,
    // so the parse state at the end of the previous line is handed in.
    view->View().ParseLineColors(view->View().GetLineParseState(line - 1), line, &runs);
    // Two runs are the least that lets the first be the keyword and the last be the trailing
    // comment; with fewer, both checks below would look at the same run.
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].colorIndex, 6);  // unsigned
    EXPECT_EQ(runs.back().colorIndex, 7);  // the comment at the end

    // Rename Project through the menu: the edit holds the name; Enter commits it.
    MenuCommand(Find(pane_, "Project: demo (*)"), cmd::kRenameProject);
    // RenameEdit gives the open in-place edit, or null when no rename is going on; the check after
    // Enter uses the null to see that the edit has closed.
    QLineEdit* edit = pane_->RenameEdit();
    ASSERT_NE(edit, nullptr);
    // The edit holds the bare name without "Project: " and "(*)", all of it selected, so that
    // typing replaces it.
    EXPECT_EQ(edit->text().toStdString(), "demo");
    EXPECT_EQ(edit->selectedText().toStdString(), "demo");
    edit->setText("oven");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(pane_->RenameEdit(), nullptr);
    ASSERT_NE(Find(pane_, "Project: oven (*)"), nullptr);
    // The rename reaches the disk at once: both files exist under the new name although no save
    // was asked for yet.
    EXPECT_TRUE(plat::FileExists(dir_ / "p/oven.opt"));
    EXPECT_TRUE(plat::FileExists(dir_ / "p/oven.pjtx"));
    // The newest entry of the recent list follows the rename too; with the old name it would point
    // at a path that is no longer the project's.
    EXPECT_EQ(ide_.Recent().projects[0], dir_ / "p/oven.pjtx");

    // A new folder under the project, renamed with F2, and the C file moved into it.
    MenuCommand(Find(pane_, "Project: oven (*)"), 38270);
    // A new folder opens its rename edit by itself, with a generated name already in it.
    ASSERT_NE(pane_->RenameEdit(), nullptr);
    EXPECT_EQ(pane_->RenameEdit()->text().toStdString(), "NewFolder1");
    QTest::keyClick(pane_->RenameEdit(), Qt::Key_Escape);  // keeps the text
    pane_->setCurrentItem(Find(pane_, "NewFolder1"));
    // The key goes to the tree, not to an item, so it acts on the item made current in the line
    // above.
    QTest::keyClick(pane_, Qt::Key_F2);
    ASSERT_NE(pane_->RenameEdit(), nullptr);
    pane_->RenameEdit()->setText("Control");
    QTest::keyClick(pane_->RenameEdit(), Qt::Key_Return);
    auto& tree = pane_->Tree();
    // The move is made in the model behind the tree and not by dragging. The pane doesn't take
    // part in it, so Refresh has to be called before the tree shows thermo.c below Control.
    ASSERT_TRUE(tree.MoveItem(pane_->ModelItem(Find(pane_, "thermo.c")), pane_->ModelItem(Find(pane_, "Control"))));
    pane_->Refresh();

    // Excluded and included again through the menu.
    MenuCommand(Find(pane_, "thermo.c"), 38208);
    // One command switches both ways. The first call sets Attribute to 1 and adds " (X)" to the
    // label, the second sets it back to 0; the label passed to Find has to change along with it.
    ASSERT_NE(Find(pane_, "thermo.c (X)"), nullptr);
    EXPECT_EQ(frame_->GetCurrentProject()->m_listOfSources.front().Attribute, 1);
    MenuCommand(Find(pane_, "thermo.c (X)"), 38208);
    EXPECT_EQ(frame_->GetCurrentProject()->m_listOfSources.front().Attribute, 0);

    // The header removed with the Delete key; a file dropped from the file manager joins.
    pane_->setCurrentItem(Find(pane_, "board.h"));
    QTest::keyClick(pane_, Qt::Key_Delete);
    // notes.txt, also in the drop below, is deliberately not written. Of the four files dropped,
    // extra.asm and one.cd join the project, and notes.txt and two.cd do not.
    dir_.Write("p/extra.asm", "; more\n");
    dir_.Write("p/one.cd", "");
    dir_.Write("p/two.cd", "");
    QMimeData mime;
    // A project takes one .cd source: the second one dropped is not shown as if it were its.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/extra.asm")),
                  QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/notes.txt")),
                  QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/one.cd")),
                  QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/two.cd"))});
    // The drop lands on the Source Files group, in viewport coordinates like the mouse events
    // above.
    QPoint at = pane_->visualItemRect(Find(pane_, "Source Files")).center();
    // The enter event comes before the drop, as in a real drag. Both go to the viewport, since a
    // scroll area's drag events arrive there and are passed on to the tree.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(pane_->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(pane_->viewport(), &drop);
    // Lets queued work run before the tree is read, so the check does not depend on whether the
    // drop is handled at once or from the event loop.
    QTest::qWait(0);
    EXPECT_EQ(Shown(pane_), "Project: oven (*)\n"
                            "  MCU: QX48R30\n"
                            "  Source Files\n"
                            "    extra.asm\n"
                            "    one.cd\n"
                            "  Startup Code\n"
                            "  OBJ Files\n"
                            "  Header Files\n"
                            "  Control\n"
                            "    thermo.c\n");

    // Saved, the project file holds all of it; opened again, the tree looks the same.
    frame_->Action(cmd::kSaveProject)->trigger();
    std::string saved = dir_.Read("p/oven.pjtx");
    EXPECT_NE(saved.find("m_sProjectName=\"oven\""), std::string::npos);
    // A folder is stored with the names of its files in one filter text, each name closed by a
    // semicolon.
    EXPECT_NE(saved.find("Path=\"Control\" Filter=\"thermo.c;\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("board.h"), std::string::npos);
    // The dropped file was given by its full path and is stored relative to the project's folder.
    EXPECT_NE(saved.find("./extra.asm"), std::string::npos);
    // Taken before the project is closed, because closing empties the tree; the reopened project
    // is compared with this text.
    std::string shown = Shown(pane_);
    ASSERT_TRUE(frame_->Project().CloseProject());
    EXPECT_EQ(Shown(pane_), "");
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/oven.pjtx"), 1u);
    EXPECT_EQ(Shown(pane_), shown);
}

// Guards against needless differences in a user's project file: loading and saving have to agree
// on the order, the defaults and the formatting of everything stored.
TEST_F(ProjectPaneTest, AnUntouchedProjectIsWrittenBackByteForByte) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    for (const char* folder : {"QX66X50", "QX48R30/thermo", "QX48C10/c"}) {
        SCOPED_TRACE(folder);
        // The first open brings an example up to date (absolute folder, compiler, libraries); from
        // then on, opening it, showing it in the tree and saving it changes no byte.
        std::string project = CopyExample(folder, {"demo.pjtx", "demo.opt", "demo.asm", "demo.c", "thermo.c", "board.h"});
        ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
        frame_->Action(cmd::kSaveProject)->trigger();
        ASSERT_TRUE(frame_->Project().CloseProject());
        // The bytes to compare with are read only after the project was closed, so anything that
        // saving or closing writes is already in them.
        std::string first = dir_.Read("p/demo.pjtx");
        ASSERT_EQ(frame_->OpenProject(project), 1u);
        EXPECT_NE(Shown(pane_), "");
        // Neither opening the project nor filling the tree may mark it as changed, or the user
        // would be asked to save a project they only looked at.
        EXPECT_EQ(frame_->GetCurrentProject()->m_bModified, 0);
        frame_->Action(cmd::kSaveProject)->trigger();
        EXPECT_EQ(dir_.Read("p/demo.pjtx"), first);
        ASSERT_TRUE(frame_->Project().CloseProject());
        // The examples are copied to the same folder in turn; without this, files of one example
        // would still lie beside the next.
        std::filesystem::remove_all(dir_ / "p");
    }
}

TEST_F(ProjectPaneTest, AddFilesToProjectEditsTheSourceList) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string project = CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    dir_.Write("p/extra.asm", "; more\n");
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    // Opened so that removing board.h from the list has a window to close, which is checked near
    // the end.
    ASSERT_NE(frame_->Sources().OpenSourceAt(dir_ / "p/board.h", 1), nullptr);
    // RebuildNeeded returns a reference to the flag. It is cleared after the opening, so that a 1
    // found later can only come from the edited list.
    frame_->RebuildNeeded() = 0;
    // Shows that the dialog was really worked on. If it never came up, or the first assertion in
    // the callback failed, the flag stays false and the test stops after the command.
    bool seen = false;
    // Has to be queued before the command is triggered: the dialog is modal, so trigger() returns
    // only when it closes, and the callback runs from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CEditProjectDialog*>(frame_->Window().findChild<QDialog*>("EditProjectDialog"));
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->List()->count(), 2);
        // Only extra.asm is added, so 2 + 1 = 3 rows: notes.txt is not taken, and THERMO.C does
        // not join beside thermo.c, which differs only in case.
        dialog->AddFiles({dir_ / "p/extra.asm", dir_ / "p/notes.txt", dir_ / "p/THERMO.C"});
        ASSERT_EQ(dialog->List()->count(), 3);
        dialog->List()->setCurrentRow(1);  // board.h
        // Deleting row 1 leaves thermo.c and extra.asm with extra.asm selected in its place, so
        // Move Up puts extra.asm first without another selection.
        QTest::mouseClick(dialog->findChild<QPushButton*>("DeleteButton"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("MoveUpButton"), Qt::LeftButton);
        EXPECT_EQ(dialog->List()->item(0)->text().toStdString(), dir_ / "p/extra.asm");
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
    frame_->Action(cmd::kEditProject)->trigger();
    ASSERT_TRUE(seen);
    // What OK stored is read from the project itself: both the removal and the new order have to
    // arrive there, not just in the dialog's list.
    project::CQXIdeProject* p = frame_->GetCurrentProject();
    std::vector<std::string> sources;
    for (const auto& s : p->m_listOfSources) sources.push_back(s.path);
    EXPECT_EQ(sources, (std::vector<std::string>{dir_ / "p/extra.asm", dir_ / "p/thermo.c"}));
    EXPECT_EQ(frame_->Sources().ActiveSourceView(), nullptr);  // board.h's window closed
    EXPECT_EQ(Shown(pane_), "Project: demo (*)\n"
                            "  MCU: QX48R30\n"
                            "  Source Files\n"
                            "    extra.asm\n"
                            "    thermo.c\n"
                            "  Startup Code\n"
                            "  OBJ Files\n"
                            "  Header Files\n");
    EXPECT_EQ(frame_->RebuildNeeded(), 1) << "the list changed";
    // OK on a list left as it was asks for no full build.
    frame_->RebuildNeeded() = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = frame_->Window().findChild<QDialog*>("EditProjectDialog");
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
    frame_->Action(cmd::kEditProject)->trigger();
    EXPECT_EQ(frame_->RebuildNeeded(), 0);
}

// Runs a D-Bus daemon of its own, so the result does not depend on which file manager the desktop
// has or whether one is running.
TEST_F(ProjectPaneTest, FilePropertiesAsksTheFileManagerOrSaysThatNoneAnswered) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    plat::Process bus;
    // Without forking, the daemon stays a child of this process that Kill can end; it prints the
    // address it listens on to its standard output.
    ASSERT_TRUE(bus.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}));
    std::string address;
    // The address may arrive in pieces, so reading goes on until the line is complete. Any result
    // other than data, such as a daemon that ended, stops the test instead of looping on.
    while (address.find('\n') == std::string::npos) {
        plat::ReadResult r = bus.ReadSome(256, 10000);
        ASSERT_EQ(r.status, plat::ReadStatus::Data) << "the session bus did not start";
        address += r.data;
    }
    address.resize(address.find('\n'));
    // In force before the first File Properties command, so that the request goes to this daemon.
    bltest::ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    std::string project = CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    // Drops whatever opening the project said, so the counts below are those of the File
    // Properties command alone.
    messages_.Clear();

    // Nobody answers on the bus: the user is told.
    MenuCommand(Find(pane_, "thermo.c"), 32851);
    ASSERT_EQ(messages_.texts().size(), 1u);
    EXPECT_NE(messages_.texts()[0].find("thermo.c"), std::string::npos) << messages_.texts()[0];

    // A second, named connection to the same daemon, so the request really travels over the bus to
    // the name's owner.
    QDBusConnection manager = QDBusConnection::connectToBus(QString::fromStdString(address), "filemanager");
    FakeFileManager fake;
    // The object is registered before the name is claimed: once the name has an owner, a request
    // for it already finds its object.
    ASSERT_TRUE(manager.registerVirtualObject("/org/freedesktop/FileManager1", &fake));
    ASSERT_TRUE(manager.registerService("org.freedesktop.FileManager1"));
    MenuCommand(Find(pane_, "board.h"), 32851);
    // Still the one message from the unanswered request above; the answered one adds none.
    EXPECT_EQ(messages_.texts().size(), 1u) << "no message when the file manager answers";
    EXPECT_EQ(fake.asked, QStringList{QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/board.h")).toString()});
    // The connection is dropped while the daemon still runs, and only then is the daemon ended.
    QDBusConnection::disconnectFromBus("filemanager");
    bus.Kill();
}

} // namespace

// The suite's installation folder as a test's own folder: its INCLUDE_V3 holds the start-up masters.
class InstallFolderHost : public project::ProjectHost {
public:
    // The folder reported as the tools folder. The start-up masters lie beside it: with suite/bin
    // here, they are looked for in suite/INCLUDE_V3.
    std::string tools;
    std::string ToolsFolder() override { return tools; }
};

TEST_F(ProjectPaneTest, OpeningAProjectOffersTheNewerStartupFileAndKeepsTheOldOne) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    std::string xml = dir_.Read("p/demo.pjtx");
    // The count and the added entry are replaced together, so that the list says 3 and holds three
    // entries. The file is edited as text because the example has no start-up source.
    const std::string list = "<m_listOfSources Count=\"2\">";
    ASSERT_NE(xml.find(list), std::string::npos);
    xml.replace(xml.find(list), list.size(),
                "<m_listOfSources Count=\"3\"><_2 Value=\"./startup1.asm\" Attribute=\"0\" StartAddr=\"-1\" EndAddr=\"-1\" />");
    // Two copies of the project, each with its own older start-up source.
    for (const char* folder : {"p/", "q/"}) {
        // For "p/" this writes each file over itself; only "q/" gets new copies. The project file
        // is different: both folders receive the changed text.
        for (const char* f : {"demo.opt", "thermo.c", "board.h"}) dir_.Write(folder + std::string(f), dir_.Read("p/" + std::string(f)));
        dir_.Write(folder + std::string("demo.pjtx"), xml);
        dir_.Write(folder + std::string("startup1.asm"), "; Version: 1.2\n; mine\n");
    }
    // 1.10 against 1.2 shows how versions are compared: by parts, 10 is newer than 2, while read
    // as a decimal number 1.10 would be older and nothing would be offered.
    dir_.Write("suite/INCLUDE_V3/startup1.asm", "; Version: 1.10\n; the suite's\n");

    project::CProjectWorkspace& workspace = frame_->Workspace();
    // The window's own host is remembered and put back at the end, because the workspace would
    // otherwise go on using a host that is local to this test.
    project::ProjectHost& shellHost = workspace.Host();
    InstallFolderHost host;
    host.tools = dir_ / "suite/bin";
    workspace.SetHost(host);
    // Counts the exact question for the start-up file of one folder, so an offer for the other
    // project or a changed wording is not counted.
    auto asked = [](const plat::MessageRecorder& r, const std::string& folder) {
        std::vector<std::string> t = r.texts();
        return std::count(t.begin(), t.end(), folder + "/startup1.asm\nhas new version,do you want to update now?");
    };
    {
        // A recorder for this block only, with its answer given in advance; it takes the question
        // that opening the project raises.
        plat::MessageRecorder answers({plat::IDNO});
        EXPECT_EQ(frame_->OpenProject(dir_ / "p/demo.pjtx"), 1u);
        EXPECT_EQ(asked(answers, dir_ / "p"), 1) << ::testing::PrintToString(answers.texts());
        EXPECT_EQ(dir_.Read("p/startup1.asm"), "; Version: 1.2\n; mine\n") << "No keeps the project's copy";
        EXPECT_FALSE(plat::FileExists(dir_ / "p/startup1.asm.bak"));
    }
    {
        // Yes puts the suite's file in place and keeps the project's old one beside it with .bak
        // added, so the user's changes are not lost.
        plat::MessageRecorder answers({plat::IDYES});
        EXPECT_EQ(frame_->OpenProject(dir_ / "q/demo.pjtx"), 1u);
        EXPECT_EQ(asked(answers, dir_ / "q"), 1) << ::testing::PrintToString(answers.texts());
        EXPECT_EQ(dir_.Read("q/startup1.asm"), "; Version: 1.10\n; the suite's\n");
        EXPECT_EQ(dir_.Read("q/startup1.asm.bak"), "; Version: 1.2\n; mine\n");
    }
    workspace.SetHost(shellHost);
}

TEST_F(ProjectPaneTest, AWindowThatCannotBeReopenedMarksTheProjectChanged) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    // A second project with the same files. Opening it is how the test leaves p, so that the next
    // opening of p has to restore its windows from the saved state.
    for (const char* f : {"demo.pjtx", "demo.opt", "thermo.c", "board.h"}) dir_.Write("q/" + std::string(f), dir_.Read("p/" + std::string(f)));
    // The window state of p names thermo.c and notes.inc, a file that is no source of the project.
    dir_.Write("p/notes.inc", "; notes\n");
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/demo.pjtx"), 1u);
    // Opened before thermo.c, so thermo.c is the active window when the state is saved.
    ASSERT_NE(frame_->Sources().OpenSourceAt(dir_ / "p/notes.inc", 1), nullptr);
    ASSERT_NE(frame_->Sources().OpenSourceAt(dir_ / "p/thermo.c", 1), nullptr);
    // The windows are stored in demo.pjw beside the project, not in the project file itself.
    frame_->Workspace().SaveState();
    ASSERT_TRUE(plat::FileExists(dir_ / "p/demo.pjw"));

    ASSERT_EQ(frame_->OpenProject(dir_ / "q/demo.pjtx"), 1u);
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/demo.pjtx"), 1u);
    // The comparison case: with both files present nothing is lost, so opening must not mark the
    // project as changed.
    EXPECT_EQ(frame_->GetCurrentProject()->m_bModified, 0) << "every window came back";
    ASSERT_NE(frame_->Sources().ActiveSourceView(), nullptr);

    ASSERT_EQ(frame_->OpenProject(dir_ / "q/demo.pjtx"), 1u);
    std::filesystem::remove(dir_ / "p/notes.inc");
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/demo.pjtx"), 1u);
    // The window that can't be reopened makes the project differ from its stored state, but does
    // not stop the others: thermo.c still comes back below.
    EXPECT_EQ(frame_->GetCurrentProject()->m_bModified, 1) << "notes.inc's window is gone from the state";
    ASSERT_NE(frame_->Sources().ActiveSourceView(), nullptr);
    EXPECT_EQ(frame_->Sources().ActiveSourceView()->Path(), dir_ / "p/thermo.c");
}

TEST_F(ProjectPaneTest, SourceWindowsComeBackWhereTheyStood) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    for (const char* f : {"demo.pjtx", "demo.opt", "thermo.c", "board.h"}) dir_.Write("q/" + std::string(f), dir_.Read("p/" + std::string(f)));
    // The command switches from tabs to free windows; positions and sizes can only be told apart
    // in that view, so the mode is asserted first.
    frame_->Action(cmd::kMdiTabs)->trigger();  // free-standing windows
    QMdiArea* area = frame_->Sources().MdiArea();
    ASSERT_EQ(area->viewMode(), QMdiArea::SubWindowView);
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/demo.pjtx"), 1u);
    // The MDI area wraps each view in a sub-window that is its parent, and the geometry belongs to
    // that frame, not to the view.
    auto frameOf = [](SourceView* v) { return qobject_cast<QMdiSubWindow*>(v->parentWidget()); };
    SourceView* board = frame_->Sources().OpenSourceAt(dir_ / "p/board.h", 1);
    SourceView* thermo = frame_->Sources().OpenSourceAt(dir_ / "p/thermo.c", 1);
    ASSERT_TRUE(board && thermo && frameOf(board) && frameOf(thermo));
    // Made normal before the geometry is set, so the rectangle is the window's normal one. The
    // other window is maximised, which gives the saved state one of each kind.
    frameOf(board)->showNormal();
    frameOf(board)->setGeometry(20, 30, 300, 200);
    frameOf(thermo)->showMaximized();
    frame_->Workspace().SaveState();

    ASSERT_EQ(frame_->OpenProject(dir_ / "q/demo.pjtx"), 1u);
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/demo.pjtx"), 1u);
    QMdiSubWindow* boardFrame = nullptr;
    QMdiSubWindow* thermoFrame = nullptr;
    // The earlier frames are gone after the change of project, so the new ones are found by the
    // path of their view. Any source other than board.h is taken as thermo.c, since only those two
    // were open.
    for (QMdiSubWindow* w : area->subWindowList())
        if (auto* v = dynamic_cast<SourceView*>(w->widget())) (v->Path() == dir_ / "p/board.h" ? boardFrame : thermoFrame) = w;
    ASSERT_TRUE(boardFrame && thermoFrame);
    EXPECT_EQ(boardFrame->geometry(), QRect(20, 30, 300, 200));
    EXPECT_FALSE(boardFrame->isMaximized());
    EXPECT_TRUE(thermoFrame->isMaximized());
}

// The main window's state as the project stores it: minimised (going back to the normal or the
// maximised state) or maximised, each returning to the stored rectangle; what is saved next is
// that state again.
TEST_F(ProjectPaneTest, TheMainWindowTakesTheStateTheProjectStores) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    // One stored placement and what it has to lead to. showCmd and flags are written into the
    // project file as text; `saved` is how the element has to begin in the state saved afterwards.
    struct Case {
        const char* showCmd;
        const char* flags;
        bool minimised, maximised;
        const char* saved;
    };
    // showCmd 2 means minimised and 3 maximised. Flags 2 on a minimised window adds the maximised
    // state it returns to, so there both of Qt's state flags are expected at once.
    const Case cases[] = {
        {"2", "0", true, false, "flags=\"0\" length=\"44\" ptMaxPositionX=\"-1\""},
        {"2", "2", true, true, "flags=\"2\" length=\"44\" ptMaxPositionX=\"-1\""},
        {"3", "0", false, true, "flags=\"0\" length=\"44\" ptMaxPositionX=\"-1\""},
    };
    // The same rectangle as in the XML below: right is 40 + 640 = 680 and bottom is 30 + 480 =
    // 510.
    const QRect stored(40, 30, 640, 480);
    QMainWindow& window = frame_->Window();
    // The example as it comes stores no placement.
    const std::string example = CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.showCmd) + " " + c.flags);
        // A folder for each case, such as "show 2 flags 0/", so the demo.pjw one case saves is not
        // found by the next.
        const std::string folder = std::string("show ") + c.showCmd + " flags " + c.flags + "/";
        for (const char* f : {"demo.opt", "thermo.c", "board.h"}) dir_.Write(folder + f, dir_.Read("p/" + std::string(f)));
        std::string xml = dir_.Read("p/demo.pjtx");
        const size_t at = xml.find("<m_wndplMainFrame ");
        ASSERT_NE(at, std::string::npos);
        // Replaces the whole element, from its start through the closing "/>"; the 2 added is the
        // length of that ending.
        xml.replace(at, xml.find("/>", at) + 2 - at,
                    std::string("<m_wndplMainFrame flags=\"") + c.flags +
                        "\" length=\"44\" rcNormalPositionLeft=\"40\" rcNormalPositionTop=\"30\" "
                        "rcNormalPositionRight=\"680\" rcNormalPositionBottom=\"510\" showCmd=\"" +
                        c.showCmd + "\" />");
        dir_.Write(folder + "demo.pjtx", xml);
        ASSERT_EQ(frame_->OpenProject(dir_ / (folder + "demo.pjtx")), 1u);
        // A window not yet back on the screen takes its state once it is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMinimized() == c.minimised && window.isMaximized() == c.maximised; }, 5000))
            << "minimised " << window.isMinimized() << ", maximised " << window.isMaximized();
        frame_->Workspace().SaveState();
        const std::string state = dir_.Read(folder + "demo.pjw");
        EXPECT_NE(state.find(std::string("<m_wndplMainFrame ") + c.saved), std::string::npos) << state;
        EXPECT_NE(state.find("rcNormalPositionLeft=\"40\" rcNormalPositionTop=\"30\" rcNormalPositionRight=\"680\" "
                             "rcNormalPositionBottom=\"510\" showCmd=\"" + std::string(c.showCmd) + "\""),
                  std::string::npos)
            << state;
        // Going over to the example closes the case's project, so that the next opening has to
        // take the placement from the saved state.
        ASSERT_EQ(frame_->OpenProject(example), 1u);
        ASSERT_EQ(frame_->OpenProject(dir_ / (folder + "demo.pjtx")), 1u) << "opened again from the state it saved";
        // A window not yet back on the screen takes its state once it is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMinimized() == c.minimised && window.isMaximized() == c.maximised; }, 5000))
            << "minimised " << window.isMinimized() << ", maximised " << window.isMaximized();
        // Shows that the rectangle survived underneath the minimised or maximised state, through
        // saving and opening again.
        window.showNormal();
        EXPECT_EQ(window.geometry(), stored) << "back to the stored rectangle";
    }
}

TEST_F(ProjectPaneTest, SetAsActiveProjectTurnsTheIdeToTheOtherProject) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    for (const char* f : {"demo.opt", "thermo.c", "board.h"}) dir_.Write("q/" + std::string(f), dir_.Read("p/" + std::string(f)));
    std::string xml = dir_.Read("p/demo.pjtx");
    const std::string name = "m_sProjectName=\"demo\"";
    ASSERT_NE(xml.find(name), std::string::npos);
    xml.replace(xml.find(name), name.size(), "m_sProjectName=\"other\"");
    // Both the file name and the name stored in it are changed, so the two projects can be told
    // apart in the tree.
    dir_.Write("q/other.pjtx", xml);
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/demo.pjtx"), 1u);
    // Adds the project to the workspace without making it the active one; the tree does not follow
    // by itself here and is refreshed in the next step.
    project::CQXIdeProject* other = frame_->Workspace().AddProject(dir_ / "q/other.pjtx");
    ASSERT_NE(other, nullptr);
    frame_->RefreshProjectTree();
    int told = 0;
    frame_->Services().projects->OnProjectsChanged([&] { ++told; });
    // An error mark of the first project's build in its source.
    SourceView* thermo = frame_->Sources().OpenSourceAt(dir_ / "p/thermo.c", 3);
    ASSERT_NE(thermo, nullptr);
    thermo->Buffer().ChangeLineFlag(2, editor::LineMarkError, true, true);
    // And the output line it was jumped to from.
    shellapp::OutputPane* output = frame_->BuildOutput();
    output->AppendLine("thermo.c(3): error: x");
    output->MarkLine(0);
    ASSERT_EQ(output->MarkedLine(), 0);

    // An inactive project's label ends with a space where the active one has "(*)", so the
    // trailing space is part of the label looked up.
    MenuCommand(Find(pane_, "Project: other "), 38220);
    EXPECT_EQ(frame_->GetCurrentProject(), other);
    EXPECT_NE(Find(pane_, "Project: other (*)"), nullptr);
    EXPECT_NE(Find(pane_, "Project: demo "), nullptr);
    EXPECT_GE(told, 1) << "the class view and the watch panes are told";
    EXPECT_FALSE(thermo->Buffer().GetLineFlags(2) & editor::LineMarkError) << "the other project's error mark is gone";
    // -1 means that no line is marked. Output and source marks have to go together, as both belong
    // to the build of the project that is no longer active.
    EXPECT_EQ(output->MarkedLine(), -1) << "and the output line's mark";
    for (QAction* a : pane_->BuildContextMenu(pane_->ModelItem(Find(pane_, "Project: other (*)")))->actions())
        if (a->data().toUInt() == 38220) {
            EXPECT_FALSE(a->isEnabled()) << "the active project is not set again";
        }
}
