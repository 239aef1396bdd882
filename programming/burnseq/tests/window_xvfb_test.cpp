// The programmer's window as burnhost opens it, on a real X server (Xvfb) with real keys and
// clicks: what the modules it loads show (the device image builder's check of the writer driver
// files) is a box of the window, not a line on standard error. Skipped where Xvfb or xdotool is
// not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/xvfb.h"

namespace {

class BurnhostWindowXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
        display_ = bltest::StartXvfb(server_, 2900 + static_cast<int>(getpid() % 300) * 2, 1, "1280x900x24");
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (programmer_.started()) programmer_.Kill();
        if (server_) server_->Kill();
    }

    // The first window whose name holds the text, waited for; 0 when none comes.
    unsigned long WaitWindow(const std::string& name, int ms = 30000) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
             std::chrono::steady_clock::now() < end;) {
            Drain();
            std::istringstream found(Xdotool({"search", "--onlyvisible", "--name", name}));
            unsigned long id = 0;
            if (found >> id) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return 0;
    }
    std::string Xdotool(const std::vector<std::string>& args) {
        plat::RunOptions o;
        o.spawn.env = {{"DISPLAY", display_}};
        o.timeoutMs = 10000;
        std::vector<std::string> argv{"/usr/bin/xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return plat::Run(argv, o).output;
    }
    // What the programmer wrote so far.
    void Drain() {
        for (;;) {
            plat::ReadResult r = programmer_.ReadSome(4096, 0);
            if (r.status != plat::ReadStatus::Data) return;
            output_ += r.data;
        }
    }

    std::unique_ptr<plat::Process> server_;
    std::string display_;
    bltest::TempDir dir_;
    plat::Process programmer_;
    std::string output_;
};

TEST_F(BurnhostWindowXvfb, TheDescriptionCheckOfInternalFunctionsIsABoxOfTheWindow) {
    const std::string home = dir_ / "my home";
    ASSERT_TRUE(plat::MakeDirectories(home + "/.config") && plat::MakeDirectories(dir_ / "tmp"));
    plat::SpawnOptions o;
    // Boxes are the window's own here, not the test run's log lines.
    o.env = {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}, {"HOME", home},
             {"XDG_CONFIG_HOME", home + "/.config"}, {"TMPDIR", dir_ / "tmp"},
             {"QXVWRITER", "8007"}, {"QXMSGBOX", ""}};
    ASSERT_TRUE(programmer_.Start({std::string(BL_BIN_DIR) + "/burnhost", "window"}, o)) << programmer_.error();
    const unsigned long window = WaitWindow("Corvane");
    ASSERT_NE(window, 0u) << output_;
    // The window on line with the writer: its first log lines are written.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Internal Functions from its key, then Examine, where it stands at the dialog's bottom left.
    Xdotool({"windowfocus", "--sync", std::to_string(window)});
    Xdotool({"key", "shift+ctrl+alt+t"});
    const unsigned long functions = WaitWindow("Internal Functions");
    ASSERT_NE(functions, 0u) << output_;
    std::istringstream geometry(Xdotool({"getwindowgeometry", "--shell", std::to_string(functions)}));
    int x = -1, y = -1, height = -1;
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    ASSERT_GT(height, 0);
    Xdotool({"mousemove", std::to_string(x + 105), std::to_string(y + height - 74), "click", "1"});

    // The builder's box, under its own caption, over the window; nothing of it on standard error.
    const unsigned long box = WaitWindow("ddfmaker", 20000);
    Drain();
    EXPECT_NE(box, 0u) << output_;
    EXPECT_EQ(output_.find("MessageBox:Check INI Success !"), std::string::npos) << output_;
}

}  // namespace
