// optpack10: port wake-up and pull-high options, the PFD output and its clock, watchdog.
#include <cstring>

#include "optpack/optpack.h"
#include "platform/export.h"
#include "platform/module.h"

namespace {

using namespace optpack;

constexpr char kDatabase[] =
    OPTPACK_DB_HEAD "\n[BodyOtp]\n" OPTPACK_CHIP "=1 " OPTPACK_OID "\n"
                    "\n[IdInfo]\n" OPTPACK_OID "=" OPTPACK_CHIP
                    " 0x0000 0x2000 0x8000 0x0020 0x0000 0x0000 MaskToOTP OTPToMask 1 " OPTPACK_CHIP "\n"
                    "\x1A";

constexpr Breaks kBreaks = Breaks::BetweenAndEnd;

const Item kItems[] = {
    {"PA7-PA0 Wake-up : ",
     [](const uint8_t* o) {
         return Pins(o, {{2, 7, 0}}, "1", "0");
     }},
    {"PC5-PC0 Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{4, 5, 0}}, "1", "0");
     }},
    {"PA Pull-high : ", [](const uint8_t* o) { return OnOff(o, 6, 0, "Enable", "Disable"); }},
    {"PF0 Pull-high : ", [](const uint8_t* o) { return OnOff(o, 6, 1, "Enable", "Disable"); }},
    {"PB3-PB0 Pull-high : ", [](const uint8_t* o) { return OnOff(o, 6, 2, "Enable", "Disable"); }},
    {"PB7-PB4 Pull-high : ", [](const uint8_t* o) { return OnOff(o, 6, 3, "Enable", "Disable"); }},
    {"PB0/PFD : ", [](const uint8_t* o) { return OnOff(o, 6, 4, "PFD ", "PB0"); }},
    {"PFD clock source : ", [](const uint8_t* o) { return OnOff(o, 6, 5, "Timer 1", "Timer 0"); }},
    {"LVD :", [](const uint8_t* o) { return OnOff(o, 6, 6, "Enable", "Disable"); }},
    {"CLRWDT : ",
     [](const uint8_t* o) { return OnOff(o, 6, 7, "1 clear instruction", "2 clear instruction"); }},
    {"Oscillator : ", [](const uint8_t* o) { return OnOff(o, 8, 0, "RC", "Crystal"); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 8, 1, "Enable", "Disable"); }},
    {"WDT CLK: ", [](const uint8_t* o) { return OnOff(o, 8, 2, "T1", "12 KHz"); }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    o[2] = m[0];
    o[4] = static_cast<uint8_t>(m[1] & 0x3F);
    o[6] = static_cast<uint8_t>(Bit(m, 2, 0) | (Bit(m, 3, 0) << 1) | (Bits(m, 4, 0, 2) << 2) |
                                (Bits(m, 5, 0, 2) << 4) | (Bits(m, 6, 0, 2) << 6));
    o[8] = static_cast<uint8_t>(Bit(m, 7, 0) | (Bits(m, 8, 0, 2) << 1));
    return o;
}

BL_EXPORT plat::HGLOBAL OTPToMask(const unsigned char* o) {
    if (!BlModuleReady() || !o) return nullptr;
    return FillReport(ReportText(kItems, kBreaks, o));
}

BL_EXPORT int CreateINIFile(const char* path) {
    if (!BlModuleReady()) return -1;
    return WriteIniFile(path, std::string_view(kDatabase, sizeof kDatabase - 1));
}
