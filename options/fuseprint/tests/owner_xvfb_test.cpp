// fuseprint started by a window, as the option viewer starts it, on a real X server: its printer
// choice stands over that window (transient for it), and Escape leaves it without printing.
// Skipped where Xvfb or xdotool is not installed.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/qtwait.h"
#include "testing/tempdir.h"
#include "testing/xvfb.h"
#include "testing/xvfbapp.h"

namespace {

TEST(FuseprintOwner, ThePrinterChoiceStandsOverTheWindowThatStartedIt) {
    if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool") || !plat::FileExists("/usr/bin/xprop"))
        GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed (scripts/deps installs them)";
    bltest::XvfbQtApp xvfb("owner_test", 2900);
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    const std::string& display = xvfb.display();
    {
        QWidget viewer;
        viewer.setWindowTitle("viewer");
        viewer.resize(400, 300);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        const auto owner = static_cast<uint32_t>(viewer.winId());

        bltest::TempDir dir;
        dir.Write("demo.cod", *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/cod/QX48C10.cod"));
        plat::Process printer;
        plat::SpawnOptions o;
        o.workDir = dir.path();
        // Not the test run's message log: the user is at the screen.
        o.env = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"QXMSGBOX", ""},
                 {"QXCFG", std::string(BL_BIN_DIR) + "/chips"}};
        ASSERT_TRUE(printer.Start({std::string(BL_BIN_DIR) + "/fuseprint", "demo.cod", "-", plat::StrPrintf("%X", owner)}, o));
        std::string found;
        plat::RunOptions search;
        search.spawn.env = {{"DISPLAY", display}};
        search.spawn.mergeStderr = false;
        search.timeoutMs = 10000;
        auto shown = [&] {
            found = plat::Run({"xdotool", "search", "--onlyvisible", "--name", "^Print$"}, search).output;
            return !found.empty();
        };
        BL_ASSERT_WAIT(shown(), 20000);
        const std::string dialog = found.substr(0, found.find('\n'));
        // The dialog is marked as soon as it is shown.
        std::string transient;
        auto marked = [&] {
            transient = plat::Run({"xprop", "-display", display, "-id", dialog, "WM_TRANSIENT_FOR"}, search).output;
            return transient.find(plat::StrPrintf("window id # 0x%x", owner)) != std::string::npos;
        };
        EXPECT_TRUE(bltest::WaitedFor("the dialog transient for the viewer", marked, 10000)) << transient;
        bltest::Xdotool(display, {"windowfocus", "--sync", dialog, "key", "Escape"});
        EXPECT_TRUE(printer.Wait(20000));
        EXPECT_EQ(printer.exitCode(), 0);
        EXPECT_FALSE(plat::FileExists(dir / "demo.pdf")) << "nothing printed";
    }
}

} // namespace
