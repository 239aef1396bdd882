// The Work Space pane in the real main window: an example project fills the tree, a double click
// opens a source (coloured in its language), Rename Project, new folders, a file moved into a
// folder, files removed and dropped from the file manager are saved in the project file, and an
// untouched project is written back byte for byte.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDockWidget>
#include <QLineEdit>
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

namespace {

using namespace shellapp;

using shelltest::Shown;

QTreeWidgetItem* Find(QTreeWidget* tree, const char* label) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == label) return *it;
    ADD_FAILURE() << "no item " << label;
    return nullptr;
}

// A file manager on a private session bus: it records the items whose properties it is asked for.
class FakeFileManager : public QDBusVirtualObject {
public:
    QStringList asked;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "ShowItemProperties" || message.arguments().isEmpty()) return false;
        asked += message.arguments().front().toStringList();
        connection.send(message.createReply());
        return true;
    }
};

class ProjectPaneTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        // The class view's reports (include files, "External Files") come from its workers at
        // their own pace; these tests look at the tree without them.
        saved_ = ide_.Editor();
        ide_.Editor().disableClassView = 1;
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        pane_ = frame_->ProjectPane();
        ASSERT_NE(pane_, nullptr);
        ASSERT_EQ(frame_->Pane(cmd::kPaneWorkspace)->widget(), pane_);
    }
    void TearDown() override {
        frame_.reset();
        ide_.Editor() = saved_;
    }

    // A copy of an example folder; the project file's path.
    std::string CopyExample(const std::string& folder, std::initializer_list<const char*> files) {
        std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + folder + "/";
        for (const char* f : files)
            if (auto bytes = plat::ReadFileBytes(from + f)) dir_.Write("p/" + std::string(f), *bytes);
        return dir_ / "p/demo.pjtx";
    }

    void DoubleClick(QTreeWidgetItem* item) {
        pane_->scrollToItem(item);
        QTest::mouseDClick(pane_->viewport(), Qt::LeftButton, {}, pane_->visualItemRect(item).center());
        QTest::mouseRelease(pane_->viewport(), Qt::LeftButton, {}, pane_->visualItemRect(item).center());
    }

    // Runs a context-menu command on an item as the menu would.
    void MenuCommand(QTreeWidgetItem* item, uint32_t id) {
        QMenu* menu = pane_->BuildContextMenu(pane_->ModelItem(item));
        pane_->setCurrentItem(item);
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == id) {
                ASSERT_TRUE(a->isEnabled()) << id;
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no command " << id;
    }

    EditorSettings saved_;
    std::unique_ptr<shelltest::MainWindow> frame_;
    CProjectPane* pane_ = nullptr;
    plat::MessageRecorder messages_;
};

TEST_F(ProjectPaneTest, ExampleProjectInTheTreeAndItsCommands) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string project = CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    EXPECT_EQ(Shown(pane_), "");
    ASSERT_EQ(frame_->OpenProject(project), 1u) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(Shown(pane_), "Project: demo (*)\n"
                            "  MCU: QX48R30\n"
                            "  Source Files\n"
                            "    thermo.c\n"
                            "  Startup Code\n"
                            "  OBJ Files\n"
                            "  Header Files\n"
                            "    board.h\n");
    EXPECT_EQ(Find(pane_, "thermo.c")->icon(0).cacheKey() == Find(pane_, "board.h")->icon(0).cacheKey(), false);

    // A double click opens the source in the editor, coloured as C.
    DoubleClick(Find(pane_, "thermo.c"));
    SourceView* view = frame_->Sources().ActiveSourceView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Path(), dir_ / "p/thermo.c");
    int line = -1;
    for (int i = 0; i < view->Buffer().GetLineCount() && line < 0; ++i)
        if (view->View().GetLineChars(i).starts_with(u"unsigned int ticks;")) line = i;
    ASSERT_GE(line, 0);
    std::vector<editor::CCrystalTextView::TextBlock> runs;
    view->View().ParseLineColors(view->View().GetLineParseState(line - 1), line, &runs);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].colorIndex, 6);  // unsigned
    EXPECT_EQ(runs.back().colorIndex, 7);  // the comment at the end

    // Rename Project through the menu: the edit holds the name; Enter commits it.
    MenuCommand(Find(pane_, "Project: demo (*)"), cmd::kRenameProject);
    QLineEdit* edit = pane_->RenameEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "demo");
    EXPECT_EQ(edit->selectedText().toStdString(), "demo");
    edit->setText("oven");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(pane_->RenameEdit(), nullptr);
    ASSERT_NE(Find(pane_, "Project: oven (*)"), nullptr);
    EXPECT_TRUE(plat::FileExists(dir_ / "p/oven.opt"));
    EXPECT_TRUE(plat::FileExists(dir_ / "p/oven.pjtx"));
    EXPECT_EQ(ide_.Recent().projects[0], dir_ / "p/oven.pjtx");

    // A new folder under the project, renamed with F2, and the C file moved into it.
    MenuCommand(Find(pane_, "Project: oven (*)"), 38270);
    ASSERT_NE(pane_->RenameEdit(), nullptr);
    EXPECT_EQ(pane_->RenameEdit()->text().toStdString(), "NewFolder1");
    QTest::keyClick(pane_->RenameEdit(), Qt::Key_Escape);  // keeps the text
    pane_->setCurrentItem(Find(pane_, "NewFolder1"));
    QTest::keyClick(pane_, Qt::Key_F2);
    ASSERT_NE(pane_->RenameEdit(), nullptr);
    pane_->RenameEdit()->setText("Control");
    QTest::keyClick(pane_->RenameEdit(), Qt::Key_Return);
    auto& tree = pane_->Tree();
    ASSERT_TRUE(tree.MoveItem(pane_->ModelItem(Find(pane_, "thermo.c")), pane_->ModelItem(Find(pane_, "Control"))));
    pane_->Refresh();

    // Excluded and included again through the menu.
    MenuCommand(Find(pane_, "thermo.c"), 38208);
    ASSERT_NE(Find(pane_, "thermo.c (X)"), nullptr);
    EXPECT_EQ(frame_->GetCurrentProject()->m_listOfSources.front().Attribute, 1);
    MenuCommand(Find(pane_, "thermo.c (X)"), 38208);
    EXPECT_EQ(frame_->GetCurrentProject()->m_listOfSources.front().Attribute, 0);

    // The header removed with the Delete key; a file dropped from the file manager joins.
    pane_->setCurrentItem(Find(pane_, "board.h"));
    QTest::keyClick(pane_, Qt::Key_Delete);
    dir_.Write("p/extra.asm", "; more\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/extra.asm")),
                  QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/notes.txt"))});
    QPoint at = pane_->visualItemRect(Find(pane_, "Source Files")).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(pane_->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(pane_->viewport(), &drop);
    QTest::qWait(0);
    EXPECT_EQ(Shown(pane_), "Project: oven (*)\n"
                            "  MCU: QX48R30\n"
                            "  Source Files\n"
                            "    extra.asm\n"
                            "  Startup Code\n"
                            "  OBJ Files\n"
                            "  Header Files\n"
                            "  Control\n"
                            "    thermo.c\n");

    // Saved, the project file holds all of it; opened again, the tree looks the same.
    frame_->Action(cmd::kSaveProject)->trigger();
    std::string saved = dir_.Read("p/oven.pjtx");
    EXPECT_NE(saved.find("m_sProjectName=\"oven\""), std::string::npos);
    EXPECT_NE(saved.find("Path=\"Control\" Filter=\"thermo.c;\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("board.h"), std::string::npos);
    EXPECT_NE(saved.find("./extra.asm"), std::string::npos);
    std::string shown = Shown(pane_);
    ASSERT_TRUE(frame_->Project().CloseProject());
    EXPECT_EQ(Shown(pane_), "");
    ASSERT_EQ(frame_->OpenProject(dir_ / "p/oven.pjtx"), 1u);
    EXPECT_EQ(Shown(pane_), shown);
}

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
        std::string first = dir_.Read("p/demo.pjtx");
        ASSERT_EQ(frame_->OpenProject(project), 1u);
        EXPECT_NE(Shown(pane_), "");
        EXPECT_EQ(frame_->GetCurrentProject()->m_bModified, 0);
        frame_->Action(cmd::kSaveProject)->trigger();
        EXPECT_EQ(dir_.Read("p/demo.pjtx"), first);
        ASSERT_TRUE(frame_->Project().CloseProject());
        std::filesystem::remove_all(dir_ / "p");
    }
}

TEST_F(ProjectPaneTest, AddFilesToProjectEditsTheSourceList) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    std::string project = CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    dir_.Write("p/extra.asm", "; more\n");
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    ASSERT_NE(frame_->Sources().OpenSourceAt(dir_ / "p/board.h", 1), nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CEditProjectDialog*>(frame_->Window().findChild<QDialog*>("EditProjectDialog"));
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->List()->count(), 2);
        dialog->AddFiles({dir_ / "p/extra.asm", dir_ / "p/notes.txt", dir_ / "p/THERMO.C"});
        ASSERT_EQ(dialog->List()->count(), 3);
        dialog->List()->setCurrentRow(1);  // board.h
        QTest::mouseClick(dialog->findChild<QPushButton*>("DeleteButton"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("MoveUpButton"), Qt::LeftButton);
        EXPECT_EQ(dialog->List()->item(0)->text().toStdString(), dir_ / "p/extra.asm");
        QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
    frame_->Action(cmd::kEditProject)->trigger();
    ASSERT_TRUE(seen);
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
}

TEST_F(ProjectPaneTest, FilePropertiesAsksTheFileManagerOrSaysThatNoneAnswered) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    plat::Process bus;
    ASSERT_TRUE(bus.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}));
    std::string address;
    while (address.find('\n') == std::string::npos) {
        plat::ReadResult r = bus.ReadSome(256, 10000);
        ASSERT_EQ(r.status, plat::ReadStatus::Data) << "the session bus did not start";
        address += r.data;
    }
    address.resize(address.find('\n'));
    bltest::ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    std::string project = CopyExample("QX48R30/thermo", {"demo.pjtx", "demo.opt", "thermo.c", "board.h"});
    ASSERT_EQ(frame_->OpenProject(project), 1u);
    messages_.Clear();

    // Nobody answers on the bus: the user is told.
    MenuCommand(Find(pane_, "thermo.c"), 32851);
    ASSERT_EQ(messages_.texts().size(), 1u);
    EXPECT_NE(messages_.texts()[0].find("thermo.c"), std::string::npos) << messages_.texts()[0];

    QDBusConnection manager = QDBusConnection::connectToBus(QString::fromStdString(address), "filemanager");
    FakeFileManager fake;
    ASSERT_TRUE(manager.registerVirtualObject("/org/freedesktop/FileManager1", &fake));
    ASSERT_TRUE(manager.registerService("org.freedesktop.FileManager1"));
    MenuCommand(Find(pane_, "board.h"), 32851);
    EXPECT_EQ(messages_.texts().size(), 1u) << "no message when the file manager answers";
    EXPECT_EQ(fake.asked, QStringList{QUrl::fromLocalFile(QString::fromStdString(dir_ / "p/board.h")).toString()});
    QDBusConnection::disconnectFromBus("filemanager");
    bus.Kill();
}

} // namespace
