// Options > Configuration on the real main window with the option editor of the tool folder: the
// dialog opens on an example's chip, a changed option reaches the option file and, through the
// next build, the program file; Cancel leaves the file as it was.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "shellapp/commands.h"
#include "shelltest/shelltest.h"
#include "shelltest/mainwindow.h"
#include "platform/paths.h"
#include "testing/env.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

// Unlike the command tests, QXBIN holds only the tool folder, so the real editor, converter and
// builder tools are the ones found.
class OptionDialogTest : public shelltest::ShellTest {
protected:
    OptionDialogTest() : qxbin_("QXBIN", BL_BIN_DIR), qxcfg_("QXCFG", bltest::ChipsDir().c_str()) {}
    void SetUp() override {
        frame_ = std::make_unique<shelltest::MainWindow>(ide_);
        ASSERT_TRUE(frame_->Create());
        project_ = SampleProject("QX48C10");
        folder_ = plat::DirOf(project_);
        ASSERT_EQ(frame_->OpenProject(project_), 1u) << ::testing::PrintToString(messages_.texts());
        // Mode 0 is simulation, which puts a warning before the editor. These tests expect no
        // messages, so they use mode 1.
        frame_->Settings().m_nExecMode = 1;
    }
    void TearDown() override {
        frame_.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Chooses Options > Configuration from the menu bar, with `work` working the dialog.
    void WithOptionDialog(std::function<void(QDialog*)> work) {
        bool ran = false;
        // The timer is set before the action is triggered, because a modal dialog keeps trigger()
        // from returning until it closes. The callback runs in the dialog's own event loop, and
        // `work` must close the dialog or the test hangs.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only the callback. `ran` then stays false, and the check
            // after trigger() reports it as well.
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->objectName(), "ConfigDialog");
            ran = true;
            work(d);
        });
        QAction* action = nullptr;
        // The action is recognised by the command number in its data, not by its text. Only direct
        // entries of the top menus are searched, not submenus.
        for (QAction* top : frame_->Window().menuBar()->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->data().toUInt() == cmd::kConfigurationOptions) action = a;
        ASSERT_NE(action, nullptr) << "reachable from the menus";
        action->trigger();
        EXPECT_TRUE(ran);
    }
    // The entry becomes current first, since the row is then picked from that entry's selections.
    // MatchFixedString compares the whole text without regard to case, so exactly one hit is
    // expected.
    static void Choose(QDialog* d, const char* entry, int row) {
        auto* list = d->findChild<QListWidget*>("entries");
        auto found = list->findItems(entry, Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1) << entry;
        list->setCurrentItem(found.front());
        d->findChild<QListWidget*>("selections")->setCurrentRow(row);
    }
    // Reads the options back out of the built program file, independently of the dialog. The text
    // is copied into the returned string while the module object still exists. A load failure
    // comes back as text, so it appears in the failed check's output.
    std::string CodReport() {
        plat::Module digest;
        plat::LoadOptions o;
        o.ownDir = BL_BIN_DIR;
        if (!digest.Load("optdigest.dll", o)) return "no optdigest: " + digest.error().text();
        auto dump = digest.Symbol<char* (*)(const char*)>("DumpCodOption");
        const char* text = dump ? dump((folder_ + "/demo.COD").c_str()) : nullptr;
        return text ? text : "";
    }

    // The selection the report's line of an option names.
    static std::string OptionLine(const std::string& report, const std::string& option) {
        // The leading line break and trailing space make the name match as a whole first word. For
        // "\r\nWDT : Disable\r\n" the match is at 0, the line starts at 2, and the text after its
        // last space is "Disable". A selection of several words would give only its last one, and
        // an option not found gives an empty string.
        size_t at = report.find("\r\n" + option + " ");
        if (at == std::string::npos) return {};
        std::string line = report.substr(at + 2, report.find("\r\n", at + 2) - at - 2);
        return line.substr(line.find_last_of(' ') + 1);
    }

    bltest::ScopedEnv qxbin_, qxcfg_;
    plat::MessageRecorder messages_;
    std::unique_ptr<shelltest::MainWindow> frame_;
    std::string project_, folder_;
};

// Runs in two rounds. Choices dropped with Cancel must leave the file and the next build as they
// were; then the same WDT choice confirmed with OK must change both.
TEST_F(OptionDialogTest, ChangedOptionReachesTheOptionFileAndTheNextProgramFile) {
    std::string opt = folder_ + "/demo.opt";
    std::string before = *plat::ReadFileBytes(opt);
    WithOptionDialog([](QDialog* d) {
        EXPECT_NE(d->windowTitle().indexOf("Configuration Options for QX48C10 -- "), -1);
        EXPECT_NE(d->findChild<QLabel*>("version")->text().indexOf("Configuration file (.CFG) version : 1.0 "), -1);
        Choose(d, "WDT", 1);
        Choose(d, "OSC", 0);
        QTest::mouseClick(d->findChild<QPushButton*>("cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(*plat::ReadFileBytes(opt), before) << "Cancel leaves the file byte for byte";

    frame_->OnCommand(cmd::kRebuildAll);
    std::string report = CodReport();
    // This is the baseline: the build after Cancel still has WDT disabled, so "Enable" in the
    // second report must come from the confirmed choice.
    EXPECT_EQ(OptionLine(report, "WDT"), "Disable") << report;

    // Set by hand so that the 0 checked afterwards can only be the effect of the changed options.
    frame_->BuildReady() = 1;
    WithOptionDialog([](QDialog* d) {
        Choose(d, "WDT", 1);
        QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    EXPECT_NE(*plat::ReadFileBytes(opt), before);
    EXPECT_EQ(frame_->BuildReady(), 0) << "changed options ask for a build";
    frame_->OnCommand(cmd::kRebuildAll);
    std::string after = CodReport();
    EXPECT_EQ(OptionLine(after, "WDT"), "Enable") << after;
    EXPECT_EQ(OptionLine(after, "OSC"), "Crystal") << after;
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{}) << ::testing::PrintToString(messages_.texts());
}

TEST_F(OptionDialogTest, WithoutAnOptionFileTheDialogStartsFromTheChipsDefaults) {
    std::string opt = folder_ + "/demo.opt";
    // Removal must succeed, which also proves that the sample project came with an option file and
    // that the dialog really starts without one.
    ASSERT_EQ(std::remove(opt.c_str()), 0);
    WithOptionDialog([](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("entries");
        auto found = list->findItems("WDT", Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.front());
        EXPECT_EQ(d->findChild<QListWidget*>("selections")->currentRow(), 0) << "the chip's default";
        QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    EXPECT_TRUE(plat::FileExists(folder_ + "/demo.OPT")) << "OK makes the file, named as the IDE names a new one";
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{}) << ::testing::PrintToString(messages_.texts());
}

} // namespace
