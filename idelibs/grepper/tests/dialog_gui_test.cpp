// The Find in Files dialog under the offscreen platform: what it proposes from the settings file
// and the caller, when Find can be pressed, and what Find writes back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grepper/grepper.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"
#include "toolchan/toolchan.h"

namespace {

// Runs the step on the find dialog once it is shown.
void OnDialog(std::function<void(QDialog*)> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [step, timer] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != "FindInFilesDialog") return;
        timer->stop();
        timer->deleteLater();
        step(d);
    });
    timer->start(10);
}

std::string Key(const std::string& ini, const char* key) { return plat::ini::GetString(ini, "EDIT\\Find", key); }

TEST(FindDialog, ProposalsTheFindButtonAndWhatFindWrites) {
    bltest::TempDir d;
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", d.path().c_str());
    const std::string ini = d / "Benchline.INI";
    for (auto [k, v] : {std::pair{"FindWhat0", "A"}, {"FindWhat1", "B"}, {"FindWhat2", "C"}})
        plat::ini::WriteString(ini, "EDIT\\Find", k, v);
    plat::ini::WriteString(ini, "EDIT\\Find", "FolderList", (d / "src;/elsewhere").c_str());
    plat::ini::WriteString(ini, "EDIT\\Find", "MatchCase", "1");
    d.Write("src/a.asm", "C\n");
    GREPPER_SetSearchString("C");

    OnDialog([&](QDialog* dlg) {
        EXPECT_EQ(bltest::LiteralAmpersands(dlg), QStringList());
        auto* what = dlg->findChild<QComboBox*>("FindWhat");
        auto* types = dlg->findChild<QComboBox*>("FileTypes");
        auto* folder = dlg->findChild<QComboBox*>("Folder");
        auto* find = dlg->findChild<QPushButton*>("FindButton");
        // The proposed text is the history entry it equals; without "FindType" preset 1.
        EXPECT_EQ(what->currentIndex(), 2);
        EXPECT_EQ(types->currentText(), "*.c;*.h;*.asm;*.as;*.inc");
        EXPECT_EQ(folder->currentText().toStdString(), d / "src") << "the listed folder the caller's folder begins";
        EXPECT_TRUE(dlg->findChild<QCheckBox*>("Subfolders")->isChecked());
        EXPECT_TRUE(dlg->findChild<QCheckBox*>("MatchCase")->isChecked());
        EXPECT_FALSE(dlg->findChild<QCheckBox*>("WholeWord")->isChecked());
        EXPECT_TRUE(find->isEnabled());
        what->setEditText("");
        EXPECT_FALSE(find->isEnabled());
        what->setEditText("C");
        types->setEditText("");
        EXPECT_FALSE(find->isEnabled());
        types->setEditText("*.asm ; *.inc");
        EXPECT_TRUE(find->isEnabled());
        dlg->findChild<QPushButton*>("AdvancedButton")->click();
        find->click();
    });
    ASSERT_EQ(GREPPER_Search(0, ini.c_str(), (d / "src").c_str(), ""), 1);
    for (int i = 0; i < 500 && GREPPER_IsSearching(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(Key(ini, "FindWhat0"), "C");
    EXPECT_EQ(Key(ini, "FindWhat1"), "B");
    EXPECT_EQ(Key(ini, "FindWhat2"), "A");
    EXPECT_EQ(Key(ini, "FindType"), "*.asm ; *.inc");
    EXPECT_EQ(Key(ini, "FolderList"), d / "src;/elsewhere");
    EXPECT_EQ(Key(ini, "Advanced"), "1");
    EXPECT_EQ(Key(ini, "LookinSubFolders"), "1");

    // Reopened: the extension open again, the types as written; Cancel starts nothing.
    OnDialog([&](QDialog* dlg) {
        EXPECT_TRUE(dlg->findChild<QWidget*>("FurtherFolders")->isVisible());
        EXPECT_EQ(dlg->findChild<QPushButton*>("AdvancedButton")->text(), "&Advanced <<");
        EXPECT_EQ(dlg->findChild<QComboBox*>("FileTypes")->currentText(), "*.asm ; *.inc");
        dlg->reject();
    });
    EXPECT_EQ(GREPPER_Search(0, ini.c_str(), (d / "src").c_str(), ""), 0);
}

// A folder typed over a longer one of the history is the one searched: Enter takes what was typed,
// never a completion of it.
TEST(FindDialog, EnterSearchesTheTypedFolder) {
    bltest::TempDir d;
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", (d / "run").c_str());
    std::filesystem::create_directories(d / "run");
    chmod((d / "run").c_str(), 0700);
    const std::string ini = d / "Benchline.INI";
    plat::ini::WriteString(ini, "EDIT\\Find", "FolderList", (d / "src/c").c_str());
    d.Write("src/a.asm", "hit\n");
    d.Write("src/c/b.asm", "hit\n");
    std::vector<std::string> lines;
    const plat::Hwnd owner = plat::CreateChannelWindow("GrepOwner", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == plat::WM_COPYDATA && m.dwData() == toolchan::MakeDwData(toolchan::kKindTextW, 0))
            lines.push_back(plat::Utf16ToUtf8(toolchan::TextWOf(m.data)));
        return 1u;
    });
    GREPPER_SetSearchString("hit");

    std::string typed;
    OnDialog([&](QDialog* dlg) {
        auto* folder = dlg->findChild<QComboBox*>("Folder");
        folder->lineEdit()->setFocus();
        folder->lineEdit()->selectAll();
        QTest::keyClicks(folder->lineEdit(), QString::fromStdString(d / "src"));
        typed = folder->currentText().toStdString();
        QTest::keyClick(folder->lineEdit(), Qt::Key_Return);
        if (dlg->isVisible()) dlg->reject();
    });
    ASSERT_EQ(GREPPER_Search(owner, ini.c_str(), (d / "src/c").c_str(), ""), 1);
    for (int i = 0; i < 500 && GREPPER_IsSearching(); ++i) plat::PumpMessages(10);
    plat::PumpMessages(20);
    plat::DestroyChannelWindow(owner);
    EXPECT_EQ(typed, d / "src");
    EXPECT_EQ(lines, (std::vector<std::string>{d / "src/a.asm(1): hit", d / "src/c/b.asm(1): hit"}));
}

} // namespace
