// The programming dialog's logic without a screen, against the virtual adapter: the controls of
// each state, a run on its worker with the texts in the status line, a retry after a failure that
// programs the image as loaded, the check boxes kept in the settings file, and the power buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "enginefixture.h"
#include "icpengine/dialog.h"
#include "platform/ini.h"
#include "platform/msgbox.h"

namespace {

using namespace icptest;

class DialogTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Prepare(0x0BF, 1);
        icptext::Messages().window = [this](uint32_t code, const std::string* t) {
            if (model_) model_->OnMessage(code, t, 0);
        };
        engine_.machine.progress = [this](uint32_t code, int value) {
            if (model_) model_->OnMessage(code, nullptr, value);
        };
    }
    void TearDown() override {
        if (model_) model_->Finish();
        model_.reset();
        EngineFixture::TearDown();
    }
    IcpDialogModel& Make(const std::string& image, DialogPower power = {}) {
        model_ = std::make_unique<IcpDialogModel>(engine_, image, dir_ / "Benchline/setting.ini", std::move(power));
        return *model_;
    }
    // Starts a run and waits for its end, as the window does.
    bool RunOnce(IcpDialogModel& m) {
        std::atomic<bool> done{false};
        if (!m.Start([&] { done = true; })) return false;
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done) << "the run did not end";
        return m.Finish();
    }
    std::unique_ptr<IcpDialogModel> model_;
};

TEST_F(DialogTest, ARunEndsWithItsTextAndARetryAfterAFailureProgramsTheImageAsLoaded) {
    const std::vector<uint8_t> program = Pattern(200, 3), option(16, 0);
    State().romExtEnd = 0x4FFF;
    State().jump = 0x2800;
    IcpDialogModel& m = Make(File(program, option));
    EXPECT_FALSE(m.Open());
    IcpDialogModel::View v = m.view();
    EXPECT_EQ(v.title, "ICP");
    EXPECT_EQ(v.status, "Press \"Start\" key to program");
    EXPECT_TRUE(v.startEnabled);
    EXPECT_TRUE(v.quitEnabled);
    EXPECT_FALSE(v.powerOnEnabled || v.powerOffEnabled);
    // No HIRC flag: the radios stay off and the choice follows the maximum supply (5.0 V).
    EXPECT_FALSE(v.voltageEnabled);
    EXPECT_EQ(v.voltageChoice, 0);
    EXPECT_FALSE(v.dataLockEnabled);

    // The adapter stops answering at once: the status line says so.
    adapter_->InjectFault(virt::Fault::Timeout, -1);
    EXPECT_FALSE(RunOnce(m));
    adapter_->InjectFault(virt::Fault::None, 0);
    EXPECT_EQ(m.view().status, "Command Timeout");
    // Data the adapter cannot hold: the run fails after the extended program went out.
    engine_.job.data = AreaImage{0xF000, std::vector<uint8_t>(0x4000, 0x11)};
    EXPECT_FALSE(RunOnce(m));
    v = m.view();
    EXPECT_NE(v.status, "Download OK and IC is locked!");
    EXPECT_TRUE(v.startEnabled && v.quitEnabled);
    EXPECT_FALSE(v.powerOnEnabled);
    engine_.job.data.reset();

    EXPECT_TRUE(RunOnce(m));
    v = m.view();
    EXPECT_EQ(v.status, "Download OK and IC is locked!");
    EXPECT_TRUE(v.powerOnEnabled && v.powerOffEnabled);
    EXPECT_EQ(v.position, 100);
    EXPECT_EQ(adapter_->CodeWord(0), uint16_t(program[0] | program[1] << 8));
    EXPECT_EQ(adapter_->CodeWord(0x4000), 0x2800u) << "the jump word after the image as loaded";
    EXPECT_EQ(engine_.job.program->bytes.size(), 0x8000u);
    EXPECT_TRUE(m.Quit());
}

TEST_F(DialogTest, AnImageThatDoesNotLoadLeavesOnlyQuit) {
    IcpDialogModel& m = Make(dir_ / "none.OTP");
    EXPECT_FALSE(m.Open());
    const IcpDialogModel::View v = m.view();
    EXPECT_EQ(v.status, "Failed to open file");
    EXPECT_FALSE(v.startEnabled || v.powerOnEnabled || v.powerOffEnabled || v.voltageEnabled || v.lockEnabled ||
                 v.dataLockEnabled || v.warningVisible);
    EXPECT_TRUE(v.quitEnabled);
    EXPECT_FALSE(m.Start());
    EXPECT_TRUE(m.Quit());
}

TEST_F(DialogTest, TheCheckBoxesComeFromTheSettingsAndGoBackThere) {
    const std::string ini = dir_ / "Benchline/setting.ini";
    ASSERT_TRUE(icptext::WriteDialogChecks(ini, true, false));
    IcpDialogModel& m = Make(File(Pattern(64, 1), std::vector<uint8_t>(16, 0)));
    EXPECT_TRUE(m.Open()) << "CheckProgram=1 starts the run at once";
    m.SetStartAtOnce(false);
    m.SetPowerAfterRun(true);
    EXPECT_TRUE(m.Quit());
    EXPECT_EQ(plat::ini::GetString(ini, "ICPrpgram", "CheckProgram", "", 8), "0");
    EXPECT_EQ(plat::ini::GetString(ini, "ICPrpgram", "CheckPower", "", 8), "1");
}

TEST_F(DialogTest, ThePowerButtonsUseIceportsEntries) {
    plat::MessageRecorder boxes;
    std::vector<double> asked;
    int answer = 1;
    DialogPower power{[&](double v) {
                          asked.push_back(v);
                          return answer;
                      },
                      [&] { return answer; }};
    IcpDialogModel& m = Make(File(Pattern(64, 1), std::vector<uint8_t>(16, 0)), power);
    m.Open();
    m.PowerOn();
    EXPECT_EQ(m.view().status, "Power On Success");
    answer = 0;
    m.PowerOff();
    EXPECT_EQ(m.view().status, "Setting Power Failed");
    EXPECT_EQ(asked, std::vector<double>{5.0});
    EXPECT_TRUE(boxes.texts().empty());

    IcpDialogModel unbound(engine_, dir_ / "none.OTP", "", {});
    unbound.PowerOn();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"LoadLibrary iceport.dll failed"});
}

} // namespace
