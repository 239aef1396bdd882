// optpack04: port wake-up and pull-high options packed by nibbles, PWM, PFD and watchdog.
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
    {"PA7-0 Wake-up : ",
     [](const uint8_t* o) {
         return Pins(o, {{4, 3, 0}, {2, 3, 0}}, "1", "0");
     }},
    {"PA7-0 PullHigh : ",
     [](const uint8_t* o) {
         return Pins(o, {{4, 7, 4}, {2, 7, 4}}, "1", "0");
     }},
    {"PB3-0 PullHigh : ",
     [](const uint8_t* o) {
         return Pins(o, {{6, 3, 0}}, "1", "0");
     }},
    {"PD0 PullHigh : ", [](const uint8_t* o) { return OnOff(o, 6, 4, "Enable", "Disable"); }},
    {"PD0 PWM : ", [](const uint8_t* o) { return OnOff(o, 6, 5, "Enable", "Disable"); }},
    {"PA3 PFD : ", [](const uint8_t* o) { return OnOff(o, 6, 6, "Enable", "Disable"); }},
    {"LVD :", [](const uint8_t* o) { return OnOff(o, 8, 0, "Enable", "Disable"); }},
    {"Clr Instr : ", [](const uint8_t* o) { return OnOff(o, 8, 1, "2 Instr", "1 Instr"); }},
    {"OSC : ", [](const uint8_t* o) { return OnOff(o, 8, 2, "RC MODE", "XTAL"); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 8, 3, "Disable", "Enable"); }},
    {"FWDT clock : ", [](const uint8_t* o) { return OnOff(o, 8, 4, "T1", "12KHz"); }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    o[2] = static_cast<uint8_t>((m[0] & 0x0F) | ((m[1] & 0x0F) << 4));
    o[4] = static_cast<uint8_t>((m[0] >> 4) | (m[1] & 0xF0));
    o[6] = static_cast<uint8_t>((m[2] & 0x0F) | ((m[3] & 0x03) << 4) | (Bit(m, 4, 0) << 6));
    o[8] = static_cast<uint8_t>((m[4] >> 1) & 0x1F);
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
