// The emulator's LCD sources through iceport, on its virtual devices: the on-chip debug adapter's
// RAM monitor mirroring the LCD memory, and the classic ICE's LCD capture behind its FTDI
// adaptor. iceport stays loaded once a process has it, with the devices it attached at its first
// load: this program is its own process, and both devices are named before that load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine/iceport.h"
#include "machine/machine.h"
#include "panel.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "state.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace panelsim {
namespace {

class EmulationSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShared();
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::create_directories(dir_ / "config");
        options_.ownDir = bltest::BinDir();
        ASSERT_TRUE(ice_.Load("iceport.dll", options_)) << ice_.errorText();
        xconnect_ = ice_.Symbol<hw::XconnectFn>("xconnect");
        setMode_ = ice_.Symbol<hw::SetExecModeFn>("SetExecMode");
        ASSERT_TRUE(xconnect_ && setMode_);
    }
    void TearDown() override { ResetShared(); }

    bltest::TempDir dir_;
    bltest::ScopedEnv run_{"XDG_RUNTIME_DIR", (dir_ / "run").c_str()};
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv classic_{"QXVICE", "QX48R30"};
    bltest::ScopedEnv adapter_{"QXVTAP", "QX48R30"};
    plat::LoadOptions options_;
    plat::Module ice_;
    hw::XconnectFn xconnect_ = nullptr;
    hw::SetExecModeFn setMode_ = nullptr;
    plat::MessageRecorder messages_;
};

TEST_F(EmulationSourceTest, TheAdapterMirrorAndTheClassicCaptureFeedTheRefresh) {
    // The chip's LCD memory is 140H-15FH (bank 1, 40H-5FH).
    const LcdAreaRecord area{0, 0x0140, 0x20};

    // On-chip debugging: the LCD bytes come from the start of the adapter's mirror.
    ASSERT_EQ(xconnect_(hw::kKindOnChipDebug), 1);
    {
        CPanel panel(1, 40, 20, 32, 8);
        ASSERT_EQ(panel.OpenEmulationLcd(area, options_), 1) << ::testing::PrintToString(messages_.texts());
        EXPECT_EQ(panel.Source(), kSourceEmulator);
        hw::CMachine* m = ice_.Symbol<hw::GetMachineFn>("GetMachine")();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->WriteRam(0x140, 0x5A), 1);
        ASSERT_EQ(m->WriteRam(0x15F, 0xC3), 1);
        EXPECT_EQ(panel.FetchImage(), 1);
        EXPECT_EQ(panel.Fetch()[0], 0x5A);
        EXPECT_EQ(panel.Fetch()[0x1F], 0xC3);
        EXPECT_EQ(panel.Fetch()[0x20], 0) << "nothing past the LCD memory";
        panel.StopRefresh();
        EXPECT_EQ(panel.FetchImage(), 255) << "closed";
    }
    // The area the map file gives is checked before the adapter is asked.
    struct Bad {
        LcdAreaRecord area;
        const char* message;
    } bad[] = {
        {{4, 0x0140, 0x20}, " Monitor select must below 4,please check cfg file"},
        {{0, 0x0140, 0}, "LCD length is 0,please check cfg file"},
    };
    for (const Bad& b : bad) {
        messages_.Clear();
        CPanel panel(1, 40, 20, 32, 8);
        EXPECT_EQ(panel.OpenEmulationLcd(b.area, options_), -1);
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{b.message});
        EXPECT_FALSE(panel.Running());
    }

    // The classic ICE: the adapter's source declines silently and the LCD capture answers.
    ASSERT_EQ(xconnect_(hw::kKindFtdi), 1);
    hw::CMachine* m = setMode_(hw::kEmulationMode);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->WriteRam(0x140, 0x0F), 1);
    ASSERT_EQ(m->WriteRam(0x141, 0xF0), 1);
    messages_.Clear();
    CPanel panel(1, 40, 20, 32, 8);
    EXPECT_EQ(panel.OpenEmulationLcd(area, options_), 0);
    ASSERT_EQ(panel.OpenIceportLcd(CaptureParameter(2, false, 0), options_), 1)
        << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(panel.Source(), kSourceIceport);
    EXPECT_EQ(panel.ComNumber(), 8);
    EXPECT_EQ(panel.FetchImage(), 1);
    EXPECT_EQ(panel.Fetch()[0], 0x0F);
    EXPECT_EQ(panel.Fetch()[1], 0xF0);
    panel.StopRefresh();
}

} // namespace
} // namespace panelsim
