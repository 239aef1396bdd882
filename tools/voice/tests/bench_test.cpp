// voicebench's windows on the bundled voice body: the command line the IDE writes, the start-up,
// the source list's rows, the free-space text and the sentence window's buttons.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "benchwindow.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"
#include "voice/commandline.h"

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

class BenchWindow : public ::testing::Test {
protected:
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
    for (const char* sub : {"Source", "Code", "Temp"}) EXPECT_TRUE(plat::DirectoryExists(dir_ / (std::string("voice/") + sub)));
    EXPECT_FALSE(w->bodyBox->isEnabled());
    EXPECT_TRUE(w->saveAction->isEnabled());
    EXPECT_FALSE(w->downloadAction->isEnabled());
    EXPECT_EQ(w->windowTitle(), "voicebench  -  [demo.VTP]");
    EXPECT_EQ(w->freqBox->currentText(), "4000KHz");
    EXPECT_EQ(w->flashBox->currentText(), "64K Bytes");
    EXPECT_TRUE(messages_.texts().empty());

    auto unknown = Start("/cQX99Z99=1 4000 \"" + (dir_ / "other/x.vtp") + "\" 0");
    EXPECT_FALSE(unknown->Started());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Not supported MCU"});
    EXPECT_FALSE(plat::FileExists(dir_ / "other/x.VTP"));

    // Without a line: no chip, no project, only the body list and New and Open work.
    auto bare = Start("");
    ASSERT_TRUE(bare->Started());
    EXPECT_TRUE(bare->bodyBox->isEnabled());
    EXPECT_FALSE(bare->saveAction->isEnabled());
    EXPECT_FALSE(bare->sourceButtons[0]->isEnabled());
    EXPECT_EQ(bare->freeText->text(), "Please new or open a project firstly");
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
}

} // namespace
