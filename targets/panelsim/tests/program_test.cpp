// The panelsim program as the IDE starts it (offscreen): a panel file that is not there is told and
// the program starts empty, a second start leaves the first alone, the placement is kept, and
// closing it tells the IDE's window and removes the map file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
        : runtime_("XDG_RUNTIME_DIR", (dir_.path() + "/run").c_str()),
          config_("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str()) {
        plat::MakeDirectories(dir_ / "run", 0700);
        plat::MakeDirectories(dir_ / "config/Benchline", 0700);
    }
    plat::SpawnOptions Options() {
        plat::SpawnOptions o;
        o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"QXMSGBOX", "log"}};
        return o;
    }
    // Reads the program's output until `text` shows, at most `ms`.
    static bool OutputShows(plat::Process& p, std::string& out, const std::string& text, int ms) {
        for (int waited = 0; out.find(text) == std::string::npos && waited < ms; waited += 50) {
            plat::ReadResult r = p.ReadSome(plat::Process::kMaxRead, 50);
            if (r.status == plat::ReadStatus::Data) out += r.data;
            if (r.status == plat::ReadStatus::Eof) break;
        }
        return out.find(text) != std::string::npos;
    }
    static bool WaitFor(const std::function<bool()>& done, int ms) {
        for (int waited = 0; waited < ms && !done(); waited += 20) plat::PumpMessages(20);
        return done();
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv runtime_;
    bltest::ScopedEnv config_;
};

TEST_F(ProgramTest, StartsOnceTellsAMissingPanelAndTellsTheIdeWhenItCloses) {
    const std::string program = bltest::BinDir() + "/panelsim";
    if (!plat::FileExists(program)) GTEST_SKIP() << "needs panelsim";
    std::vector<uint32_t> notices;
    plat::Hwnd ide = plat::CreateChannelWindow("Oakmere", "Bench", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message == plat::WM_COPYDATA) notices.push_back(m.dwData());
        return 1;
    });
    ASSERT_NE(ide, 0u);
    const std::string map = dir_ / "config/Benchline/panelsim.MAP";
    dir_.Write("config/Benchline/panelsim.MAP", std::string(1024, '\xFF') + std::string("\x07\0\0\0QX48R30", 11));

    plat::Process first;
    ASSERT_TRUE(first.Start(plat::CommandTextArgv(program, " 0 QX48R30 " + dir_.path() + "/no such/panel.LCD"), Options()));
    std::string out;
    EXPECT_TRUE(OutputShows(first, out, "MessageBox:Error 0014 : Panel file not found : " + dir_.path() + "/no such/panel.LCD", 20000))
        << out;
    ASSERT_TRUE(WaitFor([] { return plat::FindChannelWindow("panelsim", "") != 0; }, 10000)) << out;
    const plat::Hwnd hwnd = plat::FindChannelWindow("panelsim", "");

    plat::Process second;
    ASSERT_TRUE(second.Start({program, "1"}, Options()));
    EXPECT_TRUE(second.Wait(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(plat::FindChannelWindow("panelsim", ""), hwnd);
    EXPECT_TRUE(first.running());

    // The IDE's messages are answered while nothing runs.
    EXPECT_EQ(plat::SendChannelMessage(hwnd, 1634, 0, 0, nullptr, 5000), 1u);
    EXPECT_EQ(plat::SendChannelMessage(hwnd, 1635, 0, 0, nullptr, 5000), 1u);

    ASSERT_TRUE(plat::PostChannelMessage(hwnd, plat::WM_CLOSE, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return !notices.empty(); }, 10000));
    EXPECT_EQ(notices, std::vector<uint32_t>{0x01170800});
    EXPECT_TRUE(first.Wait(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(plat::FileExists(map));
    const std::string ini = dir_ / "config/Benchline/panelsim.ini";
    EXPECT_EQ(plat::ini::GetInt(ini, "Window", "flags", -1), 0);
    EXPECT_EQ(plat::ini::GetInt(ini, "Window", "showCmd", 0), 1);
    plat::DestroyChannelWindow(ide);
}

// A panel file named at start that cannot be opened is told, and panelsim ends instead of staying
// with an empty window; the IDE is told that it has gone, as at every end, and the map file goes.
// The window was never shown: the user's placement stays as it was.
TEST_F(ProgramTest, APanelFileThatCannotBeOpenedAtStartEndsIt) {
    const std::string program = bltest::BinDir() + "/panelsim";
    if (!plat::FileExists(program)) GTEST_SKIP() << "needs panelsim";
    std::vector<uint32_t> notices;
    plat::Hwnd ide = plat::CreateChannelWindow("Oakmere", "Bench", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message == plat::WM_COPYDATA) notices.push_back(m.dwData());
        return 1;
    });
    ASSERT_NE(ide, 0u);
    const std::string path = dir_.Write("panels/not a panel.lcd", std::string(64, '\x7F'));
    const std::string placement =
        "[Window]\nflags=0\nshowCmd=3\nNormalLeft=40\nNormalTop=30\nNormalRight=940\nNormalBottom=730\n";
    dir_.Write("config/Benchline/panelsim.ini", placement);
    const std::string map = dir_.Write("config/Benchline/panelsim.MAP",
                                       std::string(1024, '\xFF') + std::string("\x07\0\0\0QX48R30", 11));
    plat::Process p;
    ASSERT_TRUE(p.Start(plat::CommandTextArgv(program, " 1 QX48R30 " + path), Options()));
    std::string out;
    EXPECT_TRUE(OutputShows(p, out, "MessageBox:Failed to open document.", 20000)) << out;
    EXPECT_NE(out.find(path), std::string::npos) << out;
    EXPECT_TRUE(WaitFor([&] { return !notices.empty(); }, 10000)) << out;
    EXPECT_EQ(notices, std::vector<uint32_t>{0x01170800});
    ASSERT_TRUE(p.Wait(20000)) << out;
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(plat::FindChannelWindow("panelsim", ""), 0u);
    EXPECT_FALSE(plat::FileExists(map));
    EXPECT_EQ(dir_.Read("config/Benchline/panelsim.ini"), placement);
    plat::DestroyChannelWindow(ide);
}

} // namespace
