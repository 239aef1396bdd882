// optpack11: option bytes packed in four bytes: oscillator, wake-up, watchdog, clock and pull-high.
#include <cstring>

#include "optpack/optpack.h"
#include "platform/export.h"
#include "platform/module.h"

namespace {

using namespace optpack;

constexpr char kDatabase[] =
    OPTPACK_DB_HEAD "\n[BodyOtp]\n" OPTPACK_CHIP "=1 " OPTPACK_OID "\n"
                    "\n[IdInfo]\n" OPTPACK_OID "=" OPTPACK_CHIP
                    " 0x0000 0x2000 0x8000 0x0004 0x0000 0x0000 MaskToOTP OTPToMask 1 " OPTPACK_CHIP "\n"
                    "\x1A";

constexpr Breaks kBreaks = Breaks::AfterEach;

const Item kItems[] = {
    {"Oscillator : ", [](const uint8_t* o) { return OnOff(o, 1, 0, "Crystal", "RC"); }},
    {"PA Wake-up : ",
     [](const uint8_t* o) {
         return Pins(o, {{0, 7, 0}}, "1", "0");
     }},
    {"Watchdog : ", [](const uint8_t* o) { return OnOff(o, 1, 1, "Enable", "Disable"); }},
    {"WDT prescaler : ", [](const uint8_t* o) { return OnOff(o, 1, 2, "1/2048", "1/1024"); }},
    {"WDT clock source : ", [](const uint8_t* o) { return OnOff(o, 1, 3, "T1", "WDTCLK"); }},
    {"WDT instruction : ",
     [](const uint8_t* o) { return OnOff(o, 1, 4, "One Instruction", "Two Instruction"); }},
    {"HALT instr. : ", [](const uint8_t* o) { return OnOff(o, 1, 5, "Enable", "Disable"); }},
    {"FOUT2OSC1 : ", [](const uint8_t* o) { return OnOff(o, 1, 6, "Enable", "Disable"); }},
    {"DoubleFreq : ", [](const uint8_t* o) { return OnOff(o, 1, 7, "Enable", "Disable"); }},
    {"PB Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{3, 0, 0}, {2, 7, 1}}, "1", "0");
     }},
    {"PC Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{3, 2, 1}}, "1", "0");
     }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT void MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return;
    std::memset(o, 0, kPackedImage);
    if (!m) return;
    o[0] = m[33];
    o[1] = static_cast<uint8_t>(Bits(m, 6, 0, 2) | (Bits(m, 13, 0, 2) << 2) | (Bit(m, 67, 0) << 4) |
                                (Bit(m, 128, 0) << 5) | (Bits(m, 150, 0, 2) << 6));
    o[2] = static_cast<uint8_t>((m[55] & 0x7F) << 1);
    o[3] = static_cast<uint8_t>(Bit(m, 55, 7) | (Bits(m, 67, 1, 2) << 1));
}

BL_EXPORT plat::HGLOBAL OTPToMask(const unsigned char* o) {
    if (!BlModuleReady() || !o) return nullptr;
    return FillReport(ReportText(kItems, kBreaks, o));
}

BL_EXPORT int CreateINIFile(const char* path) {
    if (!BlModuleReady()) return -1;
    return WriteIniFile(path, std::string_view(kDatabase, sizeof kDatabase - 1));
}
