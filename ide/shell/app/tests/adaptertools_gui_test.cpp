// Help > Update Firmware and its dialog on the real main window, over a stand-in adapter link:
// the adapter's checks, the question before an update that is not newer, and the worker's
// progress, status and result.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "debuggerfeature/adaptertools.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "debuggerfeature/icelink.h"
#include "shelltest/debugwindow.h"
#include "testing/qtwait.h"

namespace {

using namespace shellapp;

// The adapter as the firmware update sees it; everything else is iceport's.
class AdapterLink : public IceLink {
public:
    bool opens = true, firmwareAnswers = true, firmwareExport = true;
    uint16_t firmware = 0x0105;
    bool Ready() override { return real_->Ready(); }
    hw::CMachine* SetExecMode(const char* mode) override { return real_->SetExecMode(mode); }
    hw::CMachine* Machine() override { return real_->Machine(); }
    void Close() override { real_->Close(); }
    bool Connect(int32_t kind) override { return real_->Connect(kind); }
    bool ProbeAdapter(uint16_t*, uint16_t*) override { return false; }
    bool OpenAdapter(uint16_t, uint16_t, uint32_t) override { return opens; }
    void CloseAdapter(uint32_t) override {}
    bool AdapterFirmware(uint16_t* version) override {
        *version = firmware;
        return firmwareAnswers;
    }
    bool HasAdapterFirmware() override { return firmwareExport; }
    std::string AdapterName(uint16_t, uint16_t) override { return "Tapbridge"; }
    double SystemVoltage() override { return -1; }
    void SetSystemVoltage(double) override {}

private:
    std::unique_ptr<IceLink> real_ = MakeIceportLink();
};

class FirmwareUpdateTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        OpenWindow({});
        auto link = std::make_unique<AdapterLink>();
        link_ = link.get();
        session_->SetIceLink(std::move(link));
    }
    void TearDown() override {
        CProbeflash::The().table = {};
        DebugWindowTest::TearDown();
    }
    // Runs the dialog's event loop until the worker is done.
    static void WaitFor(CFWUpdateDlg& dlg) {
        bool done = false;
        dlg.onFinished = [&done] { done = true; };
        BL_ASSERT_WAIT(done, 10000);
    }
    AdapterLink* link_ = nullptr;
};

TEST_F(FirmwareUpdateTest, TheMenuCommandChecksTheAdapterAndItsFirmwareFiles) {
    frame_->Settings().m_nConnectState = 0;
    EXPECT_FALSE(Choose(cmd::kUpdateFirmware));  // no adapter attached
    frame_->Settings().m_nConnectState = 1;
    link_->opens = false;
    // iceport without the version export is named before the adapter is tried.
    link_->firmwareExport = false;
    ASSERT_TRUE(Choose(cmd::kUpdateFirmware));
    EXPECT_EQ(messages_.texts().back(), "Cannot find 'OCDI_GetFWVer'");
    link_->firmwareExport = true;
    ASSERT_TRUE(Choose(cmd::kUpdateFirmware));
    EXPECT_EQ(messages_.texts().back(), "Failed to open Tapbridge");
    link_->opens = true;
    link_->firmwareAnswers = false;
    ASSERT_TRUE(Choose(cmd::kUpdateFirmware));
    EXPECT_EQ(messages_.texts().back(), "Error:Can not get FW information of QX8OCDS");
    link_->firmwareAnswers = true;
    ASSERT_TRUE(Choose(cmd::kUpdateFirmware));
    EXPECT_EQ(messages_.texts().back(), "No Firmware file to update");
    // An adapter whose firmware may not be replaced.
    CProbeflash::The().table.doNotUpdate = {
        {session_->Connection().AdapterVendorId(), session_->Connection().AdapterProductId()}};
    ASSERT_TRUE(Choose(cmd::kUpdateFirmware));
    EXPECT_EQ(messages_.texts().back(), "The current device is Tapbridge,Benchline is not allowed to update its FW");
}

TEST_F(FirmwareUpdateTest, TheWorkerReportsAndTheButtonsWaitForIt) {
    CFWUpdateDlg dlg(&frame_->Window(), "/fw/QX8OCDS_0110.hex", 0, false);
    dlg.show();
    EXPECT_EQ(dlg.Status()->text(), "Press \"Start\" key to update F/W...");

    // The adapter does not open: nothing runs.
    link_->opens = false;
    dlg.StartButton()->click();
    EXPECT_EQ(messages_.texts().back(), "Error:Can not get FW information of QX8OCDS");
    EXPECT_FALSE(dlg.Running());
    link_->opens = true;

    // A failed write leaves its last status, its progress and both buttons back.
    bool buttonsOffWhileRunning = false;
    std::string given;
    dlg.writer = [&](const std::string& path, std::function<void(int, int)> progress, std::function<void(int)> status) {
        given = path;
        status(5);
        progress(3, 10);
        status(8);
        return 1;
    };
    dlg.StartButton()->click();
    buttonsOffWhileRunning = !dlg.StartButton()->isEnabled() && !dlg.QuitButton()->isEnabled();
    dlg.close();  // the window does not close while it runs
    EXPECT_TRUE(dlg.isVisible());
    WaitFor(dlg);
    EXPECT_TRUE(buttonsOffWhileRunning);
    EXPECT_EQ(given, "/fw/QX8OCDS_0110.hex");
    EXPECT_EQ(dlg.Status()->text(), "Download Error!");
    EXPECT_EQ(dlg.Progress()->maximum(), 10);
    EXPECT_EQ(dlg.Progress()->value(), 3);
    EXPECT_TRUE(dlg.StartButton()->isEnabled());
    EXPECT_TRUE(dlg.QuitButton()->isEnabled());
    EXPECT_FALSE(dlg.Succeeded());

    // A listed adapter whose firmware is not older asks first; No starts nothing.
    CProbeflash::The().table.tipUpdate = {
        {session_->Connection().AdapterVendorId(), session_->Connection().AdapterProductId()}};
    int writes = 0;
    dlg.writer = [&](const std::string&, std::function<void(int, int)>, std::function<void(int)> status) {
        ++writes;
        status(12);
        return 0;
    };
    messages_.QueueAnswer(plat::IDNO);
    dlg.StartButton()->click();
    EXPECT_EQ(messages_.texts().back(), "Firmware is the latest version ,Do you wish to continue?");
    EXPECT_FALSE(dlg.Running());
    EXPECT_EQ(writes, 0);
    // Firmware past 0xA000 and none newer on this side: no question.
    link_->firmware = 0xA105;
    const size_t asked = messages_.texts().size();
    dlg.StartButton()->click();
    WaitFor(dlg);
    EXPECT_EQ(messages_.texts().size(), asked);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(dlg.Succeeded());
    EXPECT_EQ(dlg.Status()->text(), "Update Firmware Success!");
}

} // namespace
