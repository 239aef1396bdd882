// The USB board test plug-in (types 8BH and 4EH, version 0): the USB test program and its
// options of the chosen clock go into the emulator through flashfeed, the emulated chip starts,
// and the board's USB device must show up once the user presses its reset key.
#include <chrono>
#include <string>
#include <thread>

#include "machine/iceport.h"
#include "machine/machine.h"
#include "pintest/clockdlg.h"
#include "pintest/steps.h"
#include "platform/cmdline.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "links.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/strings.h"

namespace {

const char* const kTexts[] = {"USB device connect successful.", "Load library 'iceport.DLL' fail!",
                              "Get process address fail!", "ICE is not connected.", "USB device connect fail."};
// The same in Simplified Chinese, which a Chinese (PRC) locale reads; any other reads English.
const char* const kSimplifiedTexts[] = {"USB 设备连接成功。", "载入库 'iceport.DLL' 失败！", "获取函数地址失败！",
                                        "ICE 未连接。", "USB 设备连接失败。"};
using pintest::Say;
// The board's device: the maker's vendor id and this product.
constexpr uint16_t kBoardProduct = 0x801B;
constexpr auto kCheckTime = std::chrono::milliseconds(10000);

std::string OwnDir() { return plat::ModuleDirOf(reinterpret_cast<const void*>(&OwnDir)); }

// Polls until the device answers or the time is up.
bool UsbCheck() {
    const auto start = std::chrono::steady_clock::now();
    do {
        if (plat::OpenHid(hw::kMakerVendorId, kBoardProduct)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() - start < kCheckTime);
    return false;
}

void Feed(const std::string& dir, const std::string& file) {
    const std::string program = dir + "/" + plat::HostFileName("flashfeed.exe");
    const std::string path = file.empty() ? std::string() : dir + "/" + file;
    plat::Process p;
    if (!p.Start(plat::CommandTextArgv(program, " \\1 \"" + path + "\""))) {
        plat::MessageBox(path, "", plat::MB_OK);
        return;
    }
    while (p.ReadSome(plat::Process::kMaxRead, 100).status != plat::ReadStatus::Eof) {
    }
    p.Wait(-1);
}

} // namespace

BL_EXPORT int32_t Test_IOEV(int32_t) {
    const std::string dir = OwnDir();
    plat::Module iceport;
    plat::LoadOptions own;
    own.ownDir = dir;
    own.keepMapped = true;
    if (!iceport.Load("iceport.dll", own)) return 1;
    auto setMode = iceport.Symbol<hw::CMachine* (*)(const char*)>("SetExecMode");
    auto getMode = iceport.Symbol<char* (*)()>("GetExecMode");
    if (!setMode || !getMode) return 2;
    const char* was = getMode();
    const std::string previous = was ? was : "";
    hw::CMachine* m = setMode("Emulation");
    if (!m) return 3;
    m->Connect(m->GetConnectionKind());
    if (!m->IsIceAlive()) return 3;
    std::string option, task;
    switch (pintest::ChooseClock()) {
    case pintest::Clock::Mhz6: option = "58KT31_6M.OPT", task = "58KT31_6M.TSK"; break;
    case pintest::Clock::Mhz12: option = "58KT31_12M.OPT", task = "58KT31_12M.TSK"; break;
    case pintest::Clock::None: break;
    }
    m->StopEmulation();
    Feed(dir, option);
    Feed(dir, task);
    m->PowerOnReset();
    plat::MessageBox(Say("Press 'RESETB' to test the USB Connection...", "请按 'RESETB' 测试 USB 连接..."), "", plat::MB_OK);
    if (UsbCheck()) return 0;
    bool found = false;
    // At a terminal the question's default, Yes, would retry for ever: the failed check stands.
    while (pintest::CanAsk() && plat::MessageBox(Say("Connection to USB Fail,\nTry Again?", "USB 连接失败，\n是否重试？"), "", plat::MB_YESNO) == plat::IDYES)
        if ((found = UsbCheck())) break;
    setMode(previous.c_str());
    return found ? 0 : 4;
}

BL_EXPORT const char* Test_IOEV_result(int32_t code) { return code >= 0 && code < 5 ? Say(kTexts[code], kSimplifiedTexts[code]) : ""; }
