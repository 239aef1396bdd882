// optpack06: wake-up and pull-high by nibbles, PFD, IIC, PWM, watchdog and low-voltage reset.
#include <cstring>

#include "optpack/optpack.h"
#include "platform/export.h"
#include "platform/module.h"

namespace {

using namespace optpack;

constexpr char kDatabase[] =
    OPTPACK_DB_HEAD "\n[BodyOtp]\n" OPTPACK_CHIP "=1 " OPTPACK_OID "\n"
                    "\n[IdInfo]\n" OPTPACK_OID "=" OPTPACK_CHIP
                    " 0x0000 0x2000 0x8000 0x0020 0x0000 0x0000 MaskToOTP OTPToMask 1 " OPTPACK_CHIP "\n";

constexpr Breaks kBreaks = Breaks::BetweenAndEnd;

const Item kItems[] = {
    {"Wake-up PA7-PA0: ",
     [](const uint8_t* o) {
         return Pins(o, {{4, 3, 0}, {2, 3, 0}}, "1", "0");
     }},
    {"Pull-High PA7-PA0: ",
     [](const uint8_t* o) {
         return Pins(o, {{4, 7, 4}, {2, 7, 4}}, "1", "0");
     }},
    {"PA3/PFD: ", [](const uint8_t* o) { return OnOff(o, 6, 0, "Enable PFD", "Disable PFD"); }},
    {"IIC: ", [](const uint8_t* o) { return OnOff(o, 6, 1, "Enable", "Disable"); }},
    {"Pull-High PB: ", [](const uint8_t* o) { return OnOff(o, 6, 2, "Enable", "Disable"); }},
    {"Pull-High PC: ", [](const uint8_t* o) { return OnOff(o, 6, 3, "Enable", "Disable"); }},
    {"Pull-High PD: ", [](const uint8_t* o) { return OnOff(o, 6, 4, "Enable", "Disable"); }},
    {"PD0/PWM0: ", [](const uint8_t* o) { return OnOff(o, 6, 5, "Enable PWM0", "Disable PWM0"); }},
    {"PD1/PWM1: ", [](const uint8_t* o) { return OnOff(o, 6, 6, "Enable PWM1", "Disable PWM1"); }},
    {"OSC: ", [](const uint8_t* o) { return OnOff(o, 6, 7, "RC", "Crystal"); }},
    {"WDT clock source: ", [](const uint8_t* o) { return OnOff(o, 8, 0, "WDTOSC", "T1"); }},
    {"WDT: ", [](const uint8_t* o) { return OnOff(o, 8, 1, "Disable", "Enable"); }},
    {"WDT time out select : ",
     [](const uint8_t* o) {
         return Choice(o, 8, 2, 2, {"DIV 4096", "DIV 8192", "DIV 16384", "DIV 32768"});
     }},
    {"LVR: ", [](const uint8_t* o) { return OnOff(o, 8, 4, "Enable", "Disable"); }},
    {"LVR voltage: ", [](const uint8_t* o) { return OnOff(o, 8, 5, "4.0V", "3.2V"); }},
    {"CLRWDT: ", [](const uint8_t* o) { return OnOff(o, 8, 6, "Two Instructions.", "One Instruction."); }},
    {"PWM0 mode : ", [](const uint8_t* o) { return OnOff(o, 10, 0, "6+2 mode", "7+1 mode"); }},
    {"PWM1 mode : ", [](const uint8_t* o) { return OnOff(o, 10, 1, "6+2 mode", "7+1 mode"); }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    o[2] = static_cast<uint8_t>((m[0] & 0x0F) | ((m[1] & 0x0F) << 4));
    o[4] = static_cast<uint8_t>((m[0] >> 4) | (m[1] & 0xF0));
    o[6] = m[2];
    o[8] = m[3];
    o[10] = m[5];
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
