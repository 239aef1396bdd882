// voicebench's windows on the bundled voice body: the command line the IDE writes, the start-up,
// the source list's rows, the free-space text and the sentence window's buttons.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "benchwindow.h"
#include "controls/titlefit.h"
#include "folderdlg.h"
#include "toolbarimages.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/qtwait.h"
#include "testing/tempdir.h"
#include "voice/commandline.h"
#include "voice/playback.h"
#include "wavbytes.h"

namespace {


TEST(VoicebenchCommandLine, TheWordsOfTheLine) {
    struct Case {
        const char* text;
        bool given;
        const char* body;
        uint32_t hz;
        const char* project;
        bool noProject;
        uint16_t connection;
    } cases[] = {
        {"", false, "", 0, "", false, 0},
        {"   ", false, "", 0, "", false, 0},
        {"/cAB12=1 4000 \"C:\\p\\x.vtp\" 0", true, "ab12", 4000000, "C:\\p\\x.vtp", false, 0},
        {"/cQX48R30=65536 8000 \"/tmp/My Voice/x.vtp\" /np 3", true, "qx48r30", 8000000, "/tmp/My Voice/x.vtp", true, 3},
        {"/cQX48R30=1 4000 \"/p/x\" 0x10", true, "qx48r30", 4000000, "/p/x", false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const voice::BenchCommandLine l = voice::ParseBenchCommandLine(c.text);
        EXPECT_EQ(l.given, c.given);
        EXPECT_EQ(l.body, c.body);
        EXPECT_EQ(l.frequency, c.hz);
        EXPECT_EQ(l.project, c.project);
        EXPECT_EQ(l.noProject, c.noProject);
        EXPECT_EQ(l.connection, c.connection);
    }
    EXPECT_EQ(voice::BenchShellText({"/cQX48R30=1", "4000", "/p/x.vtp", "0"}), "/cQX48R30=1 4000 \"/p/x.vtp\" 0");
    EXPECT_EQ(voice::ProjectFileOf("/p/x.vtp"), "/p/x.VTP");
    EXPECT_EQ(voice::ProjectFileOf("/p/x"), "/p/x.VTP");
}


// A click or double click where the user would make it: the middle of the cell.
void ClickCell(QTableWidget* g, int row, int column, bool twice = false) {
    const QPoint at = g->visualRect(g->model()->index(row, column)).center();
    if (twice) QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    else QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
}

TEST(EditableGrid, EditorsByColumnAndRowKindAndWhatACommitTells) {
    using G = voicebench::CMyListControl;
    QWidget top;
    auto* g = new G(&top);
    g->resize(420, 200);
    g->InsertColumn(0, "No.", 40, 0);
    g->InsertColumn(1, "Type", 80, G::kDropDown);
    g->InsertColumn(2, "Data", 80, 0);
    g->InsertColumn(3, "Name", 80, G::kEdit | G::kDoubleClick);
    g->SetRowKinds(1, {"Source", "Param", "Command"}, {{G::kDropDown}, {0}, {G::kEdit}});
    g->setRowCount(3);
    const char* types[] = {"Source", "Param", "command"};
    for (int r = 0; r < 3; ++r) {
        g->SetCellText(r, 0, std::to_string(r));
        g->SetCellText(r, 1, types[r]);
        g->SetCellText(r, 2, "x");
        g->SetCellText(r, 3, "n" + std::to_string(r));
    }
    int changes = 0;
    g->onChange = [&] { ++changes; };
    std::vector<std::pair<int, int>> clicks;
    g->onClick = [&](int r, int c) { clicks.emplace_back(r, c); };
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));

    // A double-click column: a click opens nothing, a double click the edit box.
    ClickCell(g, 1, 3);
    EXPECT_FALSE(g->Edit()->isVisible());
    ClickCell(g, 1, 3, true);
    ASSERT_TRUE(g->Edit()->isVisible());
    EXPECT_EQ(g->Edit()->text(), "n1");
    // Leaving it unchanged tells nothing; a changed text is stored and told once.
    g->setFocus();
    EXPECT_FALSE(g->Edit()->isVisible());
    EXPECT_EQ(changes, 0);
    ClickCell(g, 1, 3, true);
    QTest::keyClicks(g->Edit(), "ew");
    QTest::keyClick(g->Edit(), Qt::Key_Return);
    EXPECT_EQ(g->GetCellText(1, 3), "ew");
    EXPECT_EQ(changes, 1);

    // Column 0 has no editor; column 2's comes from the row's type (any case), none for Param.
    struct Case {
        int row, column;
        bool edit, list;
    } cases[] = {{0, 0, false, false}, {0, 2, false, true}, {1, 2, false, false}, {2, 2, true, false}, {0, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        ClickCell(g, c.row, c.column);
        EXPECT_EQ(g->Edit()->isVisible(), c.edit);
        EXPECT_EQ(g->Combo()->isVisible(), c.list);
        EXPECT_EQ(clicks.back(), std::make_pair(c.row, c.column)) << "the owner hears of the click";
        g->setFocus();
    }

    // The owner fills the list on the click; the cell's text picks its entry.
    changes = 0;
    ClickCell(g, 0, 1);
    g->FillCombo({"Source", "Command"});
    EXPECT_EQ(g->Combo()->currentText(), "Source");
    // The arrow keys move in the list without ending the edit; Enter ends it.
    QTest::keyClick(g->Combo(), Qt::Key_Down);
    EXPECT_TRUE(g->Combo()->isVisible());
    EXPECT_EQ(changes, 0);
    QTest::keyClick(g->Combo(), Qt::Key_Return);
    EXPECT_FALSE(g->Combo()->isVisible());
    EXPECT_EQ(g->GetCellText(0, 1), "Command");
    EXPECT_EQ(changes, 1);
    // A list left without a selection tells the owner as well.
    ClickCell(g, 0, 1);
    g->setFocus();
    EXPECT_EQ(changes, 2);

    // A row inserted above the current one keeps it on the same row.
    ClickCell(g, 2, 0);
    g->insertRow(1);
    EXPECT_EQ(g->GetCurRow(), 3);
    g->insertRow(4);
    EXPECT_EQ(g->GetCurRow(), 3);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(10, g->viewport()->height() - 3));
    EXPECT_EQ(g->GetCurRow(), -1);
    EXPECT_EQ(clicks.back(), std::make_pair(-1, -1));
}

class BenchWindow : public ::testing::Test {
protected:
    // iceport stays mapped for the whole process and keeps the folder it was first loaded from:
    // loaded first from the suite's tool folder, a test's own tool folder (links into it) finds
    // the same module whatever the order the tests run in.
    static void SetUpTestSuite() {
        static plat::Module iceport;
        plat::LoadOptions options;
        options.ownDir = bltest::BinDir();
        options.keepMapped = true;
        if (!iceport.loaded()) iceport.Load("ICEPORT.DLL", options);
    }
    std::unique_ptr<voicebench::CVoicebenchDlg> Start(const std::string& line) {
        auto w = std::make_unique<voicebench::CVoicebenchDlg>(bltest::BinDir(), voice::ParseBenchCommandLine(line));
        w->askSettings = false;
        return w;
    }
    bltest::TempDir dir_;
    plat::MessageRecorder messages_;
};

TEST_F(BenchWindow, TheIdesLineMakesTheProjectAndAnUnknownBodyEnds) {
    auto w = Start("/cQX48R30=65536 4000 \"" + (dir_ / "voice/demo.vtp") + "\" 0");
    ASSERT_TRUE(w->Started()) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(dir_.Read("voice/demo.VTP").size(), 258u);
    // The project's folders come with it.
    for (const char* sub : {"Source", "Code", "Temp"}) EXPECT_TRUE(plat::DirectoryExists(dir_ / (std::string("voice/") + sub))) << sub;
    EXPECT_FALSE(w->bodyBox->isEnabled());
    EXPECT_TRUE(w->saveAction->isEnabled());
    EXPECT_TRUE(w->downloadAction->isEnabled());
    EXPECT_TRUE(w->downloadButton->isEnabled()) << "the bundled body allows a voice download";
    EXPECT_EQ(w->windowTitle(), "voicebench  -  [demo.VTP]");
    EXPECT_EQ(w->freqBox->currentText(), "4000KHz");
    EXPECT_EQ(w->flashBox->currentText(), "64K Bytes");
    EXPECT_TRUE(messages_.texts().empty());

    auto unknown = Start("/cQX99Z99=1 4000 \"" + (dir_ / "other/x.vtp") + "\" 0");
    EXPECT_FALSE(unknown->Started());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Not supported MCU"});
    EXPECT_FALSE(plat::FileExists(dir_ / "other/x.VTP"));

    // Without a line: no chip, no project, only the body list and New and Open work.
    messages_.Clear();
    auto bare = Start("");
    ASSERT_TRUE(bare->Started());
    EXPECT_TRUE(bare->bodyBox->isEnabled());
    EXPECT_FALSE(bare->saveAction->isEnabled());
    EXPECT_FALSE(bare->sourceButtons[0]->isEnabled());
    EXPECT_EQ(bare->freeText->text(), "Please new or open a project firstly");
    // The chip lists show the first body's, greyed until a body is chosen.
    EXPECT_EQ(bare->bodyBox->currentText(), "QX48R30");
    for (QComboBox* box : {bare->flashBox, bare->freqBox, bare->encodeBox}) EXPECT_FALSE(box->isEnabled());
    ASSERT_EQ(bare->flashBox->count(), 3);
    EXPECT_EQ(bare->flashBox->currentText(), "64K Bytes");
    EXPECT_EQ(bare->flashBox->itemText(2), "256K Bytes");
    ASSERT_EQ(bare->freqBox->count(), 2);
    EXPECT_EQ(bare->freqBox->currentText(), "4000KHz");
    EXPECT_EQ(bare->encodeBox->currentText(), "PCM");
    bare->SelectBody(bare->bodyBox->itemText(0));
    for (QComboBox* box : {bare->flashBox, bare->freqBox, bare->encodeBox}) EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(bare->flashBox->currentText(), "64K Bytes");
    EXPECT_EQ(bare->Project().flashSize, 65536u);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(BenchWindow, AToolFolderWithoutTheProgrammerModuleEnds) {
    // The chip descriptions and the emulator's module are there; the programmer's is not, nor on QXBIN.
    bltest::TempDir tools;
    tools.Write("VMCUInfo.INI", *plat::ReadFileBytes(bltest::BinDir() + "/VMCUInfo.INI"));
    std::filesystem::create_directory_symlink(bltest::BinDir() + "/HEDFile", tools / "HEDFile");
    std::filesystem::create_symlink(bltest::BinDir() + "/iceport.so", tools / "iceport.so");
    bltest::TempDir empty;
    bltest::ScopedEnv bin{"QXBIN", empty.path().c_str()};
    voicebench::CVoicebenchDlg w(tools.path(), voice::ParseBenchCommandLine(""));
    EXPECT_FALSE(w.Started());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Find or load ICEPORT.DLL / burnseq.DLL failed !"});
}

// A body without a voice download: the tool bar's Download is greyed, the Build menu's is offered
// while a project is open.
TEST_F(BenchWindow, TheToolBarsDownloadFollowsTheBodyTheMenusOnlyTheProject) {
    bltest::TempDir tools;
    std::string ini = *plat::ReadFileBytes(bltest::BinDir() + "/VMCUInfo.INI");
    const size_t body = ini.find("body1=QX48R30, 1,");
    ASSERT_NE(body, std::string::npos);
    ini.replace(body, 18, "body1=QX48R30, 0,");
    tools.Write("VMCUInfo.INI", ini);
    for (const char* entry : {"HEDFile", "Encode", "iceport.so", "burnseq.so", "QXCommon.so"})
        std::filesystem::create_symlink(bltest::BinDir() + "/" + entry, tools / entry);
    voicebench::CVoicebenchDlg w(tools.path(), voice::ParseBenchCommandLine("/cQX48R30=1 4000 \"" + (dir_ / "v/x.vtp") + "\" 0"));
    ASSERT_TRUE(w.Started()) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(w.downloadAction->isEnabled());
    EXPECT_FALSE(w.downloadButton->isEnabled());
    EXPECT_TRUE(w.buildAction->isEnabled());
}

TEST_F(BenchWindow, InsertedSourcesAreNumberedAndTheFreeSpaceFollows) {
    auto w = Start("");
    w->SelectBody(w->bodyBox->itemText(0));
    ASSERT_TRUE(w->NewProject(dir_ / "song"));
    EXPECT_EQ(dir_.Read("song/song.VTP").size(), 258u);
    std::vector<std::string> files;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"})
        files.push_back(dir_.Write(std::string("in/") + name, std::string(16, 'x')));
    ASSERT_EQ(w->AddSources({files[0], files[1]}, false), 2);
    w->ClickSource(0);
    ASSERT_EQ(w->AddSources({files[2], files[3], files[4]}, true), 3);
    QTableWidget* g = w->sourceGrid;
    ASSERT_EQ(g->rowCount(), 5);
    const char* names[] = {"A.BIN", "C.BIN", "D.BIN", "E.BIN", "B.BIN"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(g->item(r, 0)->text(), QString::number(r));
        EXPECT_EQ(g->item(r, 1)->text(), names[r]);
        EXPECT_EQ(g->item(r, 2)->text(), "Binary");
    }
    w->ClickSource(1);
    ASSERT_TRUE(w->DeleteSource());
    EXPECT_EQ(g->rowCount(), 4);
    EXPECT_EQ(g->item(1, 1)->text(), "D.BIN");

    voice::RomLayout layout;
    ASSERT_TRUE(w->Project().Layout(layout));
    w->Project().flashSize = layout.lastUsed + 17;
    w->RefreshFreeSpace();
    EXPECT_EQ(w->freeText->text(), "0.000% free : 0 (0h) bytes");
}

// The Source Setting dialog is wide enough for a window manager to show its title whole.
TEST_F(BenchWindow, TheSourceSettingDialogShowsItsTitleWhole) {
    auto w = Start("");
    w->SelectBody(w->bodyBox->itemText(0));
    ASSERT_TRUE(w->NewProject(dir_ / "song"));
    w->askSettings = true;
    QString title;
    int width = 0;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            width = d->width();
            d->reject();
        }
    });
    EXPECT_EQ(w->AddSources({dir_.Write("in/a.bin", std::string(16, 'x'))}, false), 0) << "the dialog was cancelled";
    EXPECT_EQ(title, "Source Setting");
    EXPECT_GE(width, controls::TitleBarWidth(title));
}

// The Source Setting dialog's OK keeps it open on a nickname that is missing, too long or taken,
// each with its own box.
TEST_F(BenchWindow, TheSourceSettingDialogRefusesABadNickname) {
    auto w = Start("");
    w->SelectBody(w->bodyBox->itemText(0));
    ASSERT_TRUE(w->NewProject(dir_ / "song"));
    ASSERT_EQ(w->AddSources({dir_.Write("in/a.bin", std::string(16, 'x'))}, false), 1);
    const std::string taken = w->Project().sources.NicknameAt(0);
    w->askSettings = true;
    std::vector<std::pair<std::string, std::string>> seen;  // text, caption
    bool open = true;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        auto* nick = d->findChildren<QLineEdit*>().back();
        auto* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        for (const std::string& n : {std::string(), std::string(31, 'n'), taken}) {
            nick->setText(QString::fromStdString(n));
            QTest::mouseClick(ok, Qt::LeftButton);
            open = open && d->isVisible();
        }
        for (const auto& m : messages_.messages()) seen.emplace_back(m.text, m.caption);
        nick->setText("b");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(w->AddSources({dir_.Write("in/b.bin", std::string(16, 'x'))}, false), 1);
    EXPECT_TRUE(open);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"No Nickname is specified !", "Warning"},
                        {"The nickname is too long: at most 30 characters !", "Warning"},
                        {"Specified Nickname is existed !", "Waring"}}));
    EXPECT_EQ(w->Project().sources.NicknameAt(1), "b");
}

TEST_F(BenchWindow, TheSentenceButtons) {
    auto w = Start("/cQX48R30=1 4000 \"" + (dir_ / "s/s.vtp") + "\" 0");
    ASSERT_TRUE(w->Started());
    voicebench::CSentenceDlg* s = w->Sentences();
    const QString before = w->freeText->text();
    QTest::mouseClick(s->buttons[0], Qt::LeftButton);
    EXPECT_NE(w->freeText->text(), before) << "the free space follows the sentences";
    for (int i = 1; i < 256; ++i) s->buttons[0]->click();
    ASSERT_EQ(s->sentenceGrid->rowCount(), 256);
    EXPECT_EQ(s->sentenceGrid->item(255, 1)->text(), "Sentence_255");
    messages_.Clear();
    s->buttons[0]->click();
    s->buttons[2]->click();
    EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Maximum Sentences !", "Maximum Sentences !"}));
    EXPECT_EQ(s->sentenceGrid->rowCount(), 256);

    // Items: a silence by default, then removed; the group names the sentence.
    s->ClickSentence(1);
    EXPECT_EQ(s->itemGroup->title(), "Sentence - Sentence_1");
    s->buttons[4]->click();
    ASSERT_EQ(s->itemGrid->rowCount(), 1);
    EXPECT_EQ(s->itemGrid->item(0, 1)->text(), "Command");
    EXPECT_EQ(s->itemGrid->item(0, 3)->text(), "1000");
    messages_.Clear();
    s->buttons[5]->click();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"No Item has been seleteced !"});
    s->ClickItem(0);
    s->buttons[5]->click();
    EXPECT_EQ(s->itemGrid->rowCount(), 0);

    // A click on the sentence shows its items with none of them chosen, as "-" then says.
    s->buttons[4]->click();
    ClickCell(s->itemGrid, 0, 0);
    ASSERT_EQ(s->CurrentItem(), 0);
    ASSERT_FALSE(s->itemGrid->selectedItems().isEmpty());
    ClickCell(s->sentenceGrid, 1, 0);
    EXPECT_EQ(s->CurrentItem(), -1);
    EXPECT_TRUE(s->itemGrid->selectedItems().isEmpty());
}

// A removed source: the current sentence's items are shown afresh, its items on that source
// silences and the later ones renumbered, and no item is current any more.
TEST_F(BenchWindow, ARemovedSourceShowsTheCurrentSentencesItemsAfresh) {
    auto w = Start("/cQX48R30=1 4000 \"" + (dir_ / "r/r.vtp") + "\" 0");
    ASSERT_TRUE(w->Started());
    std::vector<std::string> files;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) files.push_back(dir_.Write(std::string("in/") + name, std::string(16, 'x')));
    ASSERT_EQ(w->AddSources(files, false), 3);
    voicebench::CSentenceDlg* s = w->Sentences();
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    s->buttons[0]->click();
    for (uint16_t source = 0; source < 3; ++source)
        w->Project().sentences.AddItem(0, voice::SentenceItem{voice::kItemSource, source, {}});
    ClickCell(s->sentenceGrid, 0, 0);
    ASSERT_EQ(s->itemGrid->rowCount(), 3);
    ClickCell(s->itemGrid, 2, 0);
    ASSERT_EQ(s->CurrentItem(), 2);

    w->ClickSource(1);
    ASSERT_TRUE(w->DeleteSource());
    const std::string nicknames[] = {w->Project().sources.NicknameAt(0), "Mute", w->Project().sources.NicknameAt(1)};
    const char* types[] = {"Source", "Command", "Source"};
    ASSERT_EQ(s->itemGrid->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(s->itemGrid->GetCellText(r, 1), types[r]) << r;
        EXPECT_EQ(s->itemGrid->GetCellText(r, 2), nicknames[r]) << r;
    }
    EXPECT_EQ(s->CurrentItem(), -1);
    EXPECT_TRUE(s->itemGrid->selectedItems().isEmpty());
    messages_.Clear();
    s->buttons[5]->click();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"No Item has been seleteced !"});
    EXPECT_EQ(w->Project().sentences.ItemCount(0), 3);
}

TEST_F(BenchWindow, TheSentenceWindowFollowsTheMainWindowWhileDocked) {
    auto w = Start("/cQX48R30=1 4000 \"" + (dir_ / "m/m.vtp") + "\" 0");
    ASSERT_TRUE(w->Started());
    w->show();
    w->RefreshState();
    QWidget* s = w->Sentences();
    // Small enough for the test screen side by side, and kept so when their layouts run again.
    for (QWidget* x : {s, static_cast<QWidget*>(w.get())}) {
        x->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        x->setMinimumSize(0, 0);
    }
    s->resize(150, 200);
    w->resize(200, 200);
    w->PlaceWindows();
    ASSERT_TRUE(s->isVisible());
    EXPECT_EQ(s->frameGeometry().right() + 1, w->frameGeometry().left());
    EXPECT_EQ(s->frameGeometry().top(), w->frameGeometry().top());
    const QPoint start = s->pos();
    w->move(w->pos() + QPoint(-30, 12));
    BL_ASSERT_WAIT_EQ(s->pos(), start + QPoint(-30, 12), 5000);
    // Moved away, it stays where the user put it.
    s->move(s->pos() + QPoint(-100, 0));
    QTest::qWait(20);
    const QPoint apart = s->pos();
    w->move(w->pos() + QPoint(20, 20));
    QTest::qWait(20);
    EXPECT_EQ(s->pos(), apart);
}

TEST_F(BenchWindow, TheSentenceWindowOpensWhollyOnTheScreen) {
    auto w = Start("/cQX48R30=1 4000 \"" + (dir_ / "m/m.vtp") + "\" 0");
    ASSERT_TRUE(w->Started());
    w->show();
    w->RefreshState();
    w->PlaceWindows();
    QWidget* s = w->Sentences();
    ASSERT_TRUE(s->isVisible());
    // At their own sizes the pair is wider than half the test screen.
    const QRect area = w->screen()->availableGeometry();
    ASSERT_GT(s->frameGeometry().width(), area.width() / 2);
    EXPECT_TRUE(area.contains(s->frameGeometry())) << s->frameGeometry().x() << "," << s->frameGeometry().y();
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y();
    EXPECT_EQ(s->frameGeometry().top(), w->frameGeometry().top());
}

std::vector<std::string> ChildTexts(const QTreeWidgetItem* item) {
    std::vector<std::string> out;
    for (int i = 0; i < item->childCount(); ++i) out.push_back(item->child(i)->text(0).toStdString());
    return out;
}

TEST(FolderBrowser, FoldersSortedReadWhenOpenedAndSelectedByPath) {
    bltest::TempDir d;
    for (const char* f : {"Def/inner", "abc", ".hidden", "empty"}) plat::MakeDirectories(d / f, 0755);
    d.Write("file.txt", "x");
    voicebench::CFolderBrowser tree;
    ASSERT_TRUE(tree.Init(d.path()));  // a root folder of its own
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    // Without regard to case, no files and no hidden folders; only a folder with folders can open.
    EXPECT_EQ(ChildTexts(top), (std::vector<std::string>{"abc", "Def", "empty"}));
    EXPECT_EQ(top->child(0)->childCount(), 0);
    EXPECT_EQ(top->child(1)->childCount(), 1) << "a placeholder until it is opened";
    EXPECT_EQ(tree.GetItemPath(top->child(1)), d / "Def");

    // Opening again reads the disk again.
    top->child(1)->setExpanded(true);
    EXPECT_EQ(ChildTexts(top->child(1)), std::vector<std::string>{"inner"});
    plat::MakeDirectories(d / "Def/added", 0755);
    top->child(1)->setExpanded(false);
    top->child(1)->setExpanded(true);
    EXPECT_EQ(ChildTexts(top->child(1)), (std::vector<std::string>{"added", "inner"}));

    // From the file system's root down to a folder, in any case; a missing one changes nothing.
    ASSERT_TRUE(tree.Init());
    EXPECT_EQ(tree.GetItemPath(tree.topLevelItem(0)), "/");
    ASSERT_TRUE(tree.SelectPath(d / "Def/inner"));
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), d / "Def/inner");
    ASSERT_TRUE(tree.SelectPath(d / "DEF"));
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), d / "Def");
    EXPECT_FALSE(tree.SelectPath(d / "missing"));
    EXPECT_EQ(tree.GetItemPath(tree.currentItem()), d / "Def");
}

TEST_F(BenchWindow, TheNewAndOpenProjectDialogs) {
    plat::MakeDirectories(dir_ / "work/old", 0755);
    plat::MakeDirectories(dir_ / "work/other", 0755);
    dir_.Write("work/other/else.VTP", "x");
    voicebench::CNewProjectDlg n(dir_ / "work", nullptr);
    EXPECT_EQ(n.nameEdit->text(), "Untitled");
    EXPECT_EQ(n.folderEdit->text().toStdString(), dir_ / "work/Untitled");
    // Renaming keeps the folder and replaces the last name.
    n.nameEdit->setText("song");
    EXPECT_EQ(n.folderEdit->text().toStdString(), dir_ / "work/song");
    ASSERT_TRUE(n.tree->SelectPath(dir_ / "work/old"));
    EXPECT_EQ(n.folderEdit->text().toStdString(), dir_ / "work/old/song");
    n.nameEdit->setText("");
    n.accept();
    EXPECT_EQ(n.result(), QDialog::Rejected);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Project Name is not specified yet !"});
    // An existing folder is asked about; No keeps the dialog.
    messages_.Clear();
    n.tree->SelectPath(dir_ / "work");
    n.nameEdit->setText("old");
    messages_.QueueAnswer(plat::IDNO);
    n.accept();
    EXPECT_EQ(n.result(), QDialog::Rejected);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Project Folder is existed ! Do you wish to overwrite it ?"});
    n.nameEdit->setText("fresh");
    n.accept();
    EXPECT_EQ(n.result(), QDialog::Accepted);
    EXPECT_EQ(n.ProjectPath(), dir_ / "work/fresh");

    // The editor makes the project there, with the folder's name.
    auto w = Start("");
    w->SelectBody(w->bodyBox->itemText(0));
    ASSERT_TRUE(w->NewProject(n.ProjectPath()));
    ASSERT_TRUE(plat::FileExists(dir_ / "work/fresh/fresh.VTP"));

    // Open: only a folder P holding P.VTP offers OK.
    voicebench::COpenProjectDlg o(dir_ / "work/fresh/fresh.VTP", nullptr);
    EXPECT_TRUE(o.okButton->isEnabled());
    EXPECT_EQ(o.nameEdit->text(), "fresh");
    EXPECT_EQ(o.ProjectPath(), dir_ / "work/fresh/fresh.VTP");
    ASSERT_TRUE(o.tree->SelectPath(dir_ / "work/other"));
    EXPECT_FALSE(o.okButton->isEnabled());
    EXPECT_EQ(o.nameEdit->text(), "");
    EXPECT_EQ(o.ProjectPath(), "");

    // Through the menu: Open runs the dialog and opens what it chose.
    w->runProjectDialog = [&](QDialog& d) {
        auto& open = dynamic_cast<voicebench::COpenProjectDlg&>(d);
        ASSERT_TRUE(open.tree->SelectPath(dir_ / "work/fresh"));
        open.accept();
    };
    auto bare = Start("");
    bare->runProjectDialog = w->runProjectDialog;
    for (QAction* a : bare->findChildren<QAction*>())
        if (a->text() == "Open") a->trigger();
    EXPECT_EQ(bare->Project().path, dir_ / "work/fresh/fresh.VTP");
}

TEST(TrueColorToolBar, ButtonImagesFromStripsWithTheFirstPixelTransparent) {
    QToolBar bar;
    for (const char* t : {"New", "Open", "Save"}) bar.addAction(t);
    bar.addSeparator();
    for (const char* t : {"Build", "Download"}) bar.addAction(t);
    bar.addSeparator();
    bar.addAction("Quit");
    ASSERT_TRUE(voicebench::LoadTrueColorImages(&bar, 48, 135, 135, 134));
    EXPECT_EQ(bar.iconSize(), QSize(48, 48));
    std::vector<QAction*> buttons;
    for (QAction* a : bar.actions())
        if (!a->isSeparator()) buttons.push_back(a);
    ASSERT_EQ(buttons.size(), 6u);
    const QImage strip = voicebench::ToolbarBitmap(135);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(buttons[i]->text().toStdString());
        const QImage normal = buttons[i]->icon().pixmap(48, 48, QIcon::Normal).toImage();
        ASSERT_EQ(normal.size(), QSize(48, 48));
        EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0) << "the strip's first colour stays transparent";
        // Somewhere the button shows its own strip's picture.
        bool drawn = false;
        for (int y = 0; y < 48 && !drawn; ++y)
            for (int x = 0; x < 48 && !drawn; ++x)
                drawn = qAlpha(normal.pixel(x, y)) == 255 && normal.pixel(x, y) == strip.pixel(int(i) * 48 + x, y);
        EXPECT_TRUE(drawn);
        EXPECT_FALSE(buttons[i]->isIconVisibleInMenu());
    }
    // Each picture keeps to its cell: the first column of every cell is the transparent colour.
    for (int id : {135, 134}) {
        const QImage s = voicebench::ToolbarBitmap(id);
        for (int cell = 0; cell < 6; ++cell)
            for (int y = 0; y < 48; ++y)
                ASSERT_EQ(s.pixel(cell * 48, y), s.pixel(0, 0)) << id << " cell " << cell << " y " << y;
    }
    const QImage disabled = buttons[0]->icon().pixmap(48, 48, QIcon::Disabled).toImage();
    const QImage grey = voicebench::ToolbarBitmap(134);
    EXPECT_EQ(disabled.pixel(24, 24), grey.pixel(24, 24)) << "the disabled strip's own picture";

    // Without a disabled strip only the normal and hot images are loaded; an unknown strip fails.
    QToolBar two;
    two.addAction("New");
    ASSERT_TRUE(voicebench::LoadTrueColorImages(&two, 48, 135, 135, 0));
    EXPECT_NE(two.actions()[0]->icon().pixmap(48, 48, QIcon::Disabled).toImage().pixel(24, 24), grey.pixel(24, 24));
    EXPECT_FALSE(voicebench::LoadTrueColorImages(&two, 48, 135, 135, 99));
}

// Writes a WAV source of 16-bit mono samples at 8000 Hz.
std::string WavFile(const bltest::TempDir& dir, const std::string& name, size_t samples) {
    return dir.Write("in/" + name, voicetest::Wav(samples, 0x1010));
}

TEST_F(BenchWindow, ItemCellsAreEditedInPlace) {
    auto w = Start("/cQX48R30=1 4000 \"" + (dir_ / "e/e.vtp") + "\" 0");
    ASSERT_TRUE(w->Started());
    ASSERT_EQ(w->AddSources({dir_.Write("in/t.bin", std::string(16, 'x')), WavFile(dir_, "hi.wav", 100)}, false), 2);
    voicebench::CSentenceDlg* s = w->Sentences();
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    s->buttons[0]->click();
    ClickCell(s->sentenceGrid, 0, 1);
    s->buttons[4]->click();
    voicebench::CMyListControl* g = s->itemGrid;
    ASSERT_EQ(g->rowCount(), 1);
    const voice::SentenceItem* item = w->Project().sentences.ItemAt(0, 0);

    // The silence typed in the Param cell: the number rule, cut to 16 bits.
    for (const auto& [typed, stored] : {std::pair{"0x20", 32}, std::pair{"70000", 4464}, std::pair{"12ms", 12}}) {
        ClickCell(g, 0, 3);
        ASSERT_TRUE(g->Edit()->isVisible()) << typed;
        g->Edit()->setText(typed);
        QTest::keyClick(g->Edit(), Qt::Key_Return);
        EXPECT_EQ(item->Silence(), stored) << typed;
    }
    // The type changed to Source: the first source's nickname, which the Data list then changes.
    ClickCell(g, 0, 1);
    ASSERT_TRUE(g->Combo()->isVisible());
    ASSERT_EQ(g->Combo()->count(), 2);
    g->Combo()->setCurrentIndex(g->Combo()->findText("Source"));
    g->setFocus();
    const std::string first = w->Project().sources.NicknameAt(0), second = w->Project().sources.NicknameAt(1);
    EXPECT_EQ(g->GetCellText(0, 2), first);
    EXPECT_EQ(g->GetCellText(0, 3), "");
    EXPECT_EQ(item->kind, voice::kItemSource);
    EXPECT_EQ(item->value, 0);
    ClickCell(g, 0, 2);
    ASSERT_EQ(g->Combo()->count(), 2);
    EXPECT_EQ(g->Combo()->currentText().toStdString(), first);
    g->Combo()->setCurrentIndex(1);
    g->setFocus();
    EXPECT_EQ(item->value, 1);
    EXPECT_EQ(g->GetCellText(0, 2), second);
    // Double-clicking a sentence's name renames it.
    ClickCell(s->sentenceGrid, 0, 1, true);
    ASSERT_TRUE(s->sentenceGrid->Edit()->isVisible());
    s->sentenceGrid->Edit()->setText("greeting");
    QTest::keyClick(s->sentenceGrid->Edit(), Qt::Key_Return);
    EXPECT_EQ(w->Project().sentences.At(0)->name, "greeting");
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// A sound output that holds each sound until the test lets it go.
class HeldOutput : public voice::SoundOutput {
public:
    bool Play(const std::string& path) override {
        std::unique_lock<std::mutex> lock(m);
        log.push_back("play " + voice::FileNamePart(path));
        cv.wait(lock, [&] { return released; });
        return true;
    }
    void Wait(uint32_t ms) override {
        std::lock_guard<std::mutex> lock(m);
        log.push_back("wait " + std::to_string(ms));
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(m);
        return log;
    }
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::vector<std::string> log;
};

TEST_F(BenchWindow, ThePlayBoxPlaysTheSentenceAndStaysOpenMeanwhile) {
    auto w = Start("/cQX48R30=1 4000 \"" + (dir_ / "p/p.vtp") + "\" 0");
    ASSERT_TRUE(w->Started());
    ASSERT_EQ(w->AddSources({WavFile(dir_, "one.wav", 80), WavFile(dir_, "two.wav", 80)}, false), 2);
    voicebench::CSentenceDlg* s = w->Sentences();
    s->OpenPlayBox();
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"No Sentence has been seleteced !"});
    messages_.Clear();
    s->buttons[0]->click();
    s->ClickSentence(0);
    voice::SentenceItem source;
    source.kind = voice::kItemSource;
    voice::SentenceList& list = w->Project().sentences;
    list.AddItem(0, source);
    list.AddItem(0, voice::SilenceItem(500));
    source.value = 1;
    list.AddItem(0, source);
    source.value = 9;  // a source that is gone
    list.AddItem(0, source);
    s->ShowItems();

    auto held = std::make_shared<HeldOutput>();
    bool ran = false;
    s->runPlayBox = [&](voicebench::CPlayBoxDlg& box) {
        ran = true;
        box.output = [held] {
            struct Shared : voice::SoundOutput {
                std::shared_ptr<HeldOutput> h;
                bool Play(const std::string& p) override { return h->Play(p); }
                void Wait(uint32_t ms) override { h->Wait(ms); }
            };
            auto out = std::make_unique<Shared>();
            out->h = held;
            return out;
        };
        EXPECT_EQ(box.nameText->text(), "Sentence_0");
        ASSERT_EQ(box.listing->count(), 4);
        EXPECT_EQ(box.listing->item(1)->text().toStdString(), voice::PlayListingLine(1, "Command", "Mute", "500"));
        EXPECT_EQ(box.listing->item(3)->text().toStdString(), voice::PlayListingLine(3, "Source", "", ""));
        EXPECT_TRUE(box.simulation->isChecked());
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        QTest::mouseClick(box.playButton, Qt::LeftButton);
        EXPECT_TRUE(box.Playing());
        for (QWidget* c : std::initializer_list<QWidget*>{box.playButton, box.quitButton, box.simulation, box.emulation})
            EXPECT_FALSE(c->isEnabled());
        // Neither Escape, Enter nor the close box closes it while it plays.
        QTest::keyClick(&box, Qt::Key_Escape);
        QTest::keyClick(&box, Qt::Key_Return);
        box.close();
        EXPECT_TRUE(box.isVisible());
        held->Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box.Playing(); }, 5000));
        EXPECT_EQ(held->Log(), (std::vector<std::string>{"play ONE.WAV", "wait 500", "play TWO.WAV"}));
        EXPECT_TRUE(box.playButton->isEnabled());
        // The emulator mode plays nothing.
        box.emulation->setChecked(true);
        QTest::mouseClick(box.playButton, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box.Playing(); }, 5000));
        EXPECT_EQ(held->Log().size(), 3u);
        EXPECT_TRUE(box.quitButton->isEnabled());
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_FALSE(box.isVisible());
    };
    s->playButton->click();
    EXPECT_TRUE(ran);
}

TEST_F(BenchWindow, TheDefaultSoundOutputPlaysWavAndPassesOverBinary) {
    // With a device or the silent output without one: a WAV source takes its length, a binary
    // source plays nothing and says nothing.
    const auto out = voicebench::MakeSoundOutput();
    EXPECT_TRUE(out->Play(WavFile(dir_, "short.wav", 80)));
    EXPECT_FALSE(out->Play(dir_.Write("in/data.bin", std::string(64, '\x11'))));
    EXPECT_FALSE(out->Play(dir_ / "missing.wav"));
    EXPECT_TRUE(messages_.texts().empty());
}

} // namespace
