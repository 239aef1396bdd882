// Project > New on the real main window with the wizard of the tool folder: a bundled chip, a
// language and a folder give a project that opens, builds and runs in the simulator, in assembly
// and in C; Cancel leaves nothing behind; the chip page's checks show their texts in the balloon.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "debugger/runcontrol.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "shellapp/commands.h"
#include "shelllib/mcushowlist.h"
#include "startwiz/wizardinfo.h"
#include "debugwindow.h"
#include "testing/qtapp.h"

namespace {

using namespace shellapp;

constexpr uint32_t kGo = 32799, kStop = 32804;

class NewProjectTest : public shelltest::DebugWindowTest {
protected:
    NewProjectTest()
        : bin_("QXBIN", bltest::BinDir().c_str()), cfg_("QXCFG", bltest::ChipsDir().c_str()),
          lib_("QXLIB", bltest::BinDir().c_str()) {}
    void SetUp() override {
        OpenWindow({"startwiz.so", "chiproster.so", "fusecfg.so", "iceport.so", "mnemox", "kcc2", "binder",
                    "simulator.so"});
        if (!frame_) return;
        // The available-chip list the application writes at start, which the wizard's chip box shows.
        shell::CMCUShowList chips;
        shell::RefreshMcuShowList(chips, bltest::ChipsDir(), Stores().appDataFolder + "/MCUSL7.LT", {});
        ASSERT_TRUE(chips.Save(Stores().appDataFolder + "/MCUSL7.LT"));
    }

    // Chooses Project > New from the menu bar with `work` driving the wizard sheet, and `option`
    // the option editor's dialog when it comes.
    void NewProject(std::function<void(QDialog*)> work, bool acceptOptions = true) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            ASSERT_EQ(sheet->objectName(), "CWizTools");
            ran = true;
            if (acceptOptions) AcceptOptionEditorSoon();
            work(sheet);
        });
        QAction* action = nullptr;
        for (QAction* top : frame_->menuBar()->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->data().toUInt() == cmd::kNewProject) action = a;
        ASSERT_NE(action, nullptr) << "reachable from the menus";
        action->trigger();
        EXPECT_TRUE(ran);
    }
    void AcceptOptionEditorSoon() {
        QTimer::singleShot(50, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d->objectName() != "ConfigDialog") return AcceptOptionEditorSoon();
            QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
        });
    }
    static void Click(QDialog* sheet, const char* name) {
        auto* b = sheet->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        b->click();
    }
    static void ChooseChip(QDialog* sheet, const QString& chip) {
        auto* box = sheet->findChild<QComboBox*>("chip");
        int index = box->findText(chip);
        ASSERT_GE(index, 0) << chip.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The chip page filled for a project `name` in the test's "work" folder.
    void FillChipPage(QDialog* sheet, const QString& name, const QString& chip) {
        sheet->findChild<QLineEdit*>("projectName")->setText(name);
        sheet->findChild<QLineEdit*>("location")->setText(QString::fromStdString(dir_ / "work"));
        ChooseChip(sheet, chip);
    }
    static std::string Title(QDialog* sheet) { return sheet->windowTitle().toStdString(); }
    // The balloon's text while it shows, else "".
    static std::string Tip(QDialog* sheet) {
        QWidget* w = sheet->findChild<QWidget*>("CTooltipDS");
        return w && w->isVisible() ? w->property("tipText").toString().toStdString() : std::string();
    }
    std::string BuildOutput() { return frame_->BuildOutput()->Lines().join("\n").toStdString(); }

    bltest::ScopedEnv bin_, cfg_, lib_;
};

TEST_F(NewProjectTest, AssemblyAndCProjectsOpenBuildAndRun) {
    struct Case {
        const char* name;
        const char* chip;
        const char* language;
        const char* source;
        const char* tool;  // a part of the language tool's text
    } cases[] = {{"blink", "QX48C10", "asm", "blink.asm", "Assembler"}, {"count", "QX66X50", "c", "count.c", "C V2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewProject([&](QDialog* sheet) {
            FillChipPage(sheet, c.name, c.chip);
            auto* tools = sheet->findChild<QComboBox*>("tool");
            int tool = tools->findText(c.tool, Qt::MatchContains);
            ASSERT_GE(tool, 0) << c.tool;
            tools->setCurrentIndex(tool);
            emit tools->activated(tool);
            ASSERT_EQ(sheet->findChild<QPushButton*>("next")->text(), " Next (&N) > ");
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Option - Step2") << Tip(sheet);
            Click(sheet, c.language);
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Deployment - Step3");
            EXPECT_EQ(sheet->findChild<QLineEdit*>("fileName")->text().toStdString(), c.source);
            Click(sheet, "next");
        });
        std::string folder = dir_ / (std::string("work/") + c.name);
        ASSERT_TRUE(plat::FileExists(folder + "/" + c.source)) << ::testing::PrintToString(messages_.texts());
        EXPECT_TRUE(plat::FileExists(folder + "/" + c.name + ".opt"));
        project::CQXIdeProject* p = frame_->GetCurrentProject();
        ASSERT_FALSE(p->m_bDefault) << ::testing::PrintToString(messages_.texts());
        EXPECT_EQ(p->m_sTargetChip, c.chip);
        EXPECT_EQ(p->m_sProjectName, c.name);
        EXPECT_TRUE(plat::FileExists(folder + "/" + c.name + ".pjtx")) << "saved by the IDE";

        ASSERT_TRUE(Choose(cmd::kBuild)) << ::testing::PrintToString(messages_.texts());
        std::string output = BuildOutput();
        EXPECT_NE(output.find(std::string("'") + c.name + "' - Total 0 error(s)"), std::string::npos) << output;
        debugger::CRunControl& run = session_->Run();
        ASSERT_TRUE(run.m_bDebugReady) << output;
        ASSERT_TRUE(Choose(kGo));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.monitor.running; }, 10000)) << "the program runs";
        ASSERT_TRUE(Choose(kStop));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !run.monitor.running && !run.monitor.runStarted; }, 10000));
        frame_->CloseProject();
    }
}

TEST_F(NewProjectTest, CancelRemovesTheFolderTheRunMade) {
    NewProject(
        [&](QDialog* sheet) {
            FillChipPage(sheet, "gone", "QX48C10");
            Click(sheet, "next");
            ASSERT_EQ(Title(sheet), "Project Option - Step2") << Tip(sheet);
            ASSERT_TRUE(plat::DirectoryExists(dir_ / "work/gone"));
            Click(sheet, "cancel");
        },
        false);
    EXPECT_FALSE(plat::DirectoryExists(dir_ / "work/gone"));
    EXPECT_TRUE(frame_->GetCurrentProject()->m_bDefault) << "no project";
}

// The entry as the IDE binds it: Cancel gives 0 and a description whose fields are all zero.
TEST_F(NewProjectTest, CancelGivesZeroAndAZeroedDescription) {
    plat::Module wizard;
    plat::LoadOptions from;
    from.ownDir = bltest::BinDir();
    ASSERT_TRUE(wizard.Load("startwiz.dll", from)) << wizard.errorText();
    auto run = wizard.Symbol<startwiz::QStartwizardFn>("QStartwizard");
    auto release = wizard.Symbol<startwiz::FreePrjMemFn>("FreePrjMem");
    ASSERT_TRUE(run && release);
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->findChild<QPushButton*>("back")->text().toStdString(), " < Back (&B) ");
        EXPECT_EQ(sheet->findChild<QPushButton*>("cancel")->text().toStdString(), " Cancel ");
        EXPECT_FALSE(sheet->findChild<QPushButton*>("back")->isEnabled());
        Click(sheet, "cancel");
    });
    int ice = -7;
    startwiz::WizardProjectInfo* info = nullptr;
    EXPECT_EQ(run(frame_.get(), &ice, &info), 0);
    ASSERT_NE(info, nullptr) << "set before the sheet opens";
    EXPECT_EQ(ice, -7) << "untouched";
    const startwiz::WizardProjectInfo zero{};
    EXPECT_EQ(std::memcmp(info, &zero, sizeof zero), 0);
    release(&info);
    EXPECT_EQ(info, nullptr);
    release(nullptr);
}

TEST_F(NewProjectTest, AnEmptyChipListGivesOneEmptyItem) {
    std::remove((Stores().appDataFolder + "/MCUSL7.LT").c_str());
    NewProject(
        [&](QDialog* sheet) {
            auto* box = sheet->findChild<QComboBox*>("chip");
            EXPECT_EQ(box->count(), 1);
            EXPECT_EQ(box->currentText().toStdString(), "");
            Click(sheet, "cancel");
        },
        false);
}

TEST_F(NewProjectTest, ChipPageChecksShowTheirTextsInTheBalloon) {
    dir_.Write("work/keep/file.txt", "mine");
    NewProject(
        [&](QDialog* sheet) {
            auto tip = [&] { return Tip(sheet); };
            FillChipPage(sheet, "", "QX48C10");
            Click(sheet, "next");
            EXPECT_EQ(tip(), "The project name is empty!");
            sheet->findChild<QLineEdit*>("projectName")->setText("p");
            sheet->findChild<QLineEdit*>("location")->setText("relative/folder");
            Click(sheet, "next");
            EXPECT_EQ(tip(), "The format of the location path is invalid!");
            sheet->findChild<QComboBox*>("chip")->setEditText("QX99");
            sheet->findChild<QLineEdit*>("location")->setText(QString::fromStdString(dir_ / "work"));
            Click(sheet, "next");
            EXPECT_EQ(tip(), "Invalied MCU name!");
            EXPECT_EQ(Title(sheet), "Project Location - Step1") << "the page stays";
            Click(sheet, "cancel");
        },
        false);
    EXPECT_FALSE(plat::DirectoryExists(dir_ / "work/p"));
    EXPECT_TRUE(plat::FileExists(dir_ / "work/keep/file.txt"));
}

} // namespace
