// One board test plug-in, chosen by PINTEST_ID (board type × 256 + version; 0 the plug-in that
// always passes): its steps, its result texts, and iceport bound from the plug-in's own folder.
#include <initializer_list>
#include <string>
#include <vector>

#include "pintest/steps.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

// Built once per board with a different PINTEST_ID, which selects the bound entries, the steps and
// the texts at compile time. Test_IOEV returns a code and Test_IOEV_result turns it into a text,
// so RunTest and Texts must agree for each id. Code 0 is a pass and 1 a failed option space test;
// higher codes depend on the board.
constexpr int kId = PINTEST_ID;
// 0x4306 splits into type 0x43 and version 0x06.
constexpr uint8_t kType = uint8_t(kId >> 8), kVersion = uint8_t(kId & 0xFF);

// A step may call only what its id binds here; an entry left out stays null in g_ice.
constexpr pintest::Entries EntriesOf() {
    switch (kId) {
    case 0x0300: case 0x0301: return pintest::Entries::NoMaskTest;
    case 0x4306: return pintest::Entries::WithPowerOn;
    case 0x5E00: return pintest::Entries::TwoRegister;
    case 0x5F00: return pintest::Entries::None;
    case 0: return pintest::Entries::LoadOnly;
    default: return pintest::Entries::Standard;
    }
}

// The boards whose texts come from the first family of plug-ins say "Failed"; the others "Unable".
constexpr bool kUnableTexts = kId == 0x0600 || kId == 0x0801 || kId == 0x0802 || kId == 0x4100 || kId == 0x4300 ||
                              kId == 0x4306;
// This board binds at the start of each test and unloads afterwards, instead of holding iceport
// from load on.
constexpr bool kBindsAtTest = kId == 0x5300;

using pintest::Say;

// The order follows PortSteps, which returns 2 plus the failing test's index: ports first, then
// pairs. With three ports, code 4 is "PC output error" and code 5 the first pair, "PA,PB out-in
// error".
std::vector<std::string> PortTexts(std::initializer_list<const char*> ports,
                                   std::initializer_list<const char*> pairs) {
    std::vector<std::string> t = {Say("Pass", "通过"), Say("IO option space error", "IO 选项空间错误")};
    for (const char* p : ports) t.push_back(std::string(p) + Say(" output error", " 输出错误"));
    for (const char* p : pairs) t.push_back(std::string(p) + Say(" out-in error", " 输出-输入错误"));
    return t;
}

std::vector<std::string> Texts() {
    switch (kId) {
    case 0x0300: case 0x0301: case 0x4200:
        return PortTexts({"PA", "PB", "PC", "PD", "PE", "PF", "PG"},
                         {"PA,PB", "PB,PC", "PC,PD", "PD,PE", "PE,PF", "PF,PG", "PG,PA"});
    case 0x0600: case 0x4100: case 0x4500:
        return {Say("Pass", "通过"), Say("IO option space error", "IO 选项空间错误"), Say("LCD RAM error", "LCD RAM 错误")};
    case 0x0801: case 0x0802: case 0x4300: case 0x4306: return PortTexts({"PA", "PB", "PC"}, {"PA,PB", "PB,PA", "PC,PA"});
    case 0x5300: case 0x5E00: return {Say("Pass", "通过"), Say("IO option space error", "IO 选项空间错误")};
    default: return {Say("Pass", "通过")};
    }
}

// Built on first use and kept, because Test_IOEV_result hands out pointers into these strings.
const std::vector<std::string>& Slots() {
    static const std::vector<std::string> texts = Texts();
    return texts;
}

pintest::Ice g_ice;
plat::Module g_iceport;

// The address of a function inside this plug-in identifies the plug-in's own file, whatever
// program loaded it.
std::string OwnDir() { return plat::ModuleDirOf(reinterpret_cast<const void*>(&OwnDir)); }

bool BindIceport() {
    bool missingModule = false;
    if (pintest::Bind(g_iceport, OwnDir(), EntriesOf(), &g_ice, &missingModule)) return true;
    const std::string text =
        missingModule ? (kUnableTexts ? Say("Unable to load iceport.dll!", "无法载入 iceport.dll！")
                                      : Say("Failed to load iceport.dll!", "载入 iceport.dll 失败！"))
                      : (kUnableTexts ? Say("Unable to GetProcAddress!", "无法获取函数地址！")
                                      : Say("Failed to GetProcAddress!", "获取函数地址失败！"));
    plat::MessageBox(text, "", plat::MB_OK);
    g_iceport.Unload();
    return false;
}

bool StartModule() { return kBindsAtTest || BindIceport(); }

int32_t RunTest(int slot) {
    using pintest::Fill;
    using Variant = pintest::Steps::Variant;
    // Used only by the cases for known boards; the default case returns without touching it.
    const evboards::Board* board = evboards::FindBoard(kType, kVersion);
    pintest::Steps steps(g_ice, slot);
    switch (kId) {
    case 0x0300: case 0x0301:
        if (!steps.MaskTest(board->masks)) return 1;
        return steps.PortSteps(*board, Variant::Seven);
    case 0x4200: {
        // The port and option tests run for slot 0 only; any other slot returns 0 at once.
        if (slot != 0) return 0;
        if (!steps.MaskTest(board->masks)) return 1;
        // Codes 2 to 15 (seven ports, seven pairs) pass through unchanged; the option test after
        // it reports 1, like the mask test.
        if (int r = steps.PortSteps(*board, Variant::Seven)) return r;
        return steps.SlotTwoOptionTest() ? 0 : 1;
    }
    case 0x0600:
        if (!steps.MaskTest(board->masks)) return 1;
        steps.OptionSetup(*board);
        return steps.LcdRamAt140() ? 0 : 2;
    case 0x4100:
        if (!steps.MaskTest(board->masks)) return 1;
        g_ice.emuStop();
        steps.OptionSetup(*board);
        return steps.LcdRamBlocks() ? 0 : 2;
    case 0x0801:
    case 0x0802:
        if (!steps.MaskTest(board->masks)) return 1;
        return steps.PortSteps(*board, kId == 0x0801 ? Variant::ThreeA : Variant::ThreeB);
    case 0x4300:
        // Page0 leaves the reset byte untouched and writes the page byte as 0.
        if (!steps.MaskTest(board->masks, Fill::Page0)) return 1;
        return steps.PortSteps(*board, Variant::ThreeC);
    case 0x4306:
        if (!steps.MaskTestTwoPages(*board)) return 1;
        // Bound for this id alone, so the call must not be copied to another case.
        g_ice.powerOnReset();
        return steps.PortSteps(*board, Variant::ThreeC);
    case 0x4500: case 0x5300: return steps.MaskTest(board->masks) ? 0 : 1;
    case 0x5E00: return steps.TwoRegisterTest() ? 0 : 1;
    default: return 0;
    }
}

} // namespace

BL_MODULE_INIT(StartModule)

BL_EXPORT int32_t Test_IOEV(int32_t slot) {
    if (!BlModuleReady()) return 0;
    if (kBindsAtTest && !BindIceport()) return 0;
    const int32_t r = RunTest(slot);
    // The result is already in r, and nothing may call through g_ice from here until the next
    // bind.
    if (kBindsAtTest) g_iceport.Unload();
    return r;
}

BL_EXPORT const char* Test_IOEV_result(int32_t code) {
    if (kId == 0x5F00) {
        static const std::string pass = Say("Test Pass!", "测试通过！");
        return pass.c_str();
    }
    const std::vector<std::string>& t = Slots();
    // A code outside the table, negative ones included, gives an empty text.
    return code >= 0 && size_t(code) < t.size() ? t[size_t(code)].c_str() : "";
}
