// optpack09: a five-port chip: pull-high and wake-up digits per port, oscillator and watchdog.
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

constexpr Breaks kBreaks = Breaks::AfterEach;

const Item kItems[] = {
    {"Oscillator : ", [](const uint8_t* o) { return OnOff(o, 12, 2, "RC", "Crystal"); }},
    {"WDT Clock source: ", [](const uint8_t* o) { return OnOff(o, 12, 3, "T1", "12kHZ"); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 12, 4, "Enable", "Disable"); }},
    {"LVD : ", [](const uint8_t* o) { return OnOff(o, 12, 5, "Enable", "Disable"); }},
    {"WDT Clr Inst : ", [](const uint8_t* o) { return OnOff(o, 12, 6, "2 Inst", "1 Inst"); }},
    {"PA Wake-up : ",
     [](const uint8_t* o) {
         return Pins(o, {{2, 7, 0}}, "1", "0");
     }},
    {"PA Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{4, 7, 0}}, "1", "0");
     }},
    {"PB Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{6, 7, 0}}, "1", "0");
     }},
    {"PC Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{8, 7, 0}}, "1", "0");
     }},
    {"PD Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{10, 7, 0}}, "1", "0");
     }},
    {"PE Pull-high : ",
     [](const uint8_t* o) {
         return "- - - - - - " + Pins(o, {{12, 1, 0}}, "1", "0");
     }},
    {"PC Wake-Up : ",
     [](const uint8_t* o) {
         return "- - - - " + Pins(o, {{14, 3, 0}}, "1", "0");
     }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    o[2] = m[40];
    o[4] = m[55];
    o[6] = m[64];
    o[8] = m[67];
    o[10] = m[74];
    o[12] = static_cast<uint8_t>((m[83] & 3) | (Bit(m, 6, 0) << 2) | (Bit(m, 128, 0) << 3) |
                                 (Bit(m, 142, 0) << 4) | (Bit(m, 144, 0) << 5) | (Bit(m, 6, 1) << 6));
    o[14] = static_cast<uint8_t>(m[33] & 0x0F);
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
