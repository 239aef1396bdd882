// The option dialog on a real X server (Xvfb), photographed on each of its pages; the pictures are
// kept beside the tests as artifacts and nobody compares their pixels. Skipped where Xvfb is not
// installed.
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include "fusecfg/configdialog.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "testing/screen.h"
#include "testing/xvfb.h"

namespace {

const char* kChip =
    "[version] 1.0, 4\n"
    "[body]\n'QXTEST', 100h, 800h, 900h\nOPTION_CODE = 0, 0, 0, 0\n"
    "'WDT', 0, 1, non_io_item, 2, 'Watchdog timer'\n0, 'Disable'\n1, 'Enable'\n"
    "'PA%0', 1, 0FFh, io_item, 2, 'Port A pull-high'\n0, 'PA%0 off'\n1, 'PA%0 on'\n"
    "[misc]\n'SysFreq', TYPEIN_MODE, 4000KHz, 1, 'System frequency'\n1000KHz, 20000KHz\n"
    "'SysVolt', TYPEIN_MODE, 5.000V, 1, 'System voltage'\n2.2V, 5.5V\n"
    "[program]\nREG = 'PA', 12h\n";

class DialogXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
        // Tests that run at the same time ask for displays of their own (by process id).
        const std::string display =
            bltest::StartXvfb(server_, 1000 + static_cast<int>(getpid() % 400) * 2, 1, "1024x768x24");
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        if (server_) server_->Kill();
    }

    std::unique_ptr<plat::Process> server_;
    int argc_ = 1;
    char name_[10] = "xvfb_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(DialogXvfb, EveryPageIsPhotographed) {
    plat::MessageRecorder messages;
    optmodel::Model m;
    m.ReadChipText(kChip);
    m.Settle(false);
    m.SyncAllSelections();
    fusecfg::DialogContext c;
    c.model = &m;
    c.optionFile = "/tmp/none.opt";
    c.caption = "Configuration Options for QXTEST -- none.opt";
    c.versionLine = "Configuration file (.CFG) version : 1.0 2026/12/27";
    fusecfg::CConfigDlg d(c);
    d.Initialise();
    d.resize(720, 420);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
    plat::MakeDirectories(folder);
    for (const char* entry : {"PA0-7", "WDT", "SysFreq", "SysVolt"}) {
        d.SelectEntry(entry);
        QPixmap shot;
        ASSERT_TRUE(bltest::DrawnScreen(d.screen(), &shot, 3)) << entry;
        std::string file = std::string("fusecfg-") + entry + "-xvfb.png";
        ASSERT_TRUE(shot.save(QString::fromStdString(folder + "/" + file))) << file;
        // The dialog is on the screen: many colours, not one flat background.
        EXPECT_GT(bltest::Colours(d.grab().toImage(), 4), 3u) << entry;
    }
    EXPECT_EQ(messages.texts(), std::vector<std::string>{});
}

} // namespace
