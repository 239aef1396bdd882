// optpack07: a remote-control chip: port B wake-up, carrier output and its frequency, watchdog.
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
    {"PB Wake-up : ",
     [](const uint8_t* o) {
         return Pins(o, {{2, 7, 0}}, "1", "0");
     }},
    {"PC0 : ", [](const uint8_t* o) { return OnOff(o, 4, 0, "level output", "carrier output"); }},
    // The frequency shows only when image byte 4 as a whole reaches 0x50 (field value 5 or more).
    {"Carrier frequency : ",
     [](const uint8_t* o) { return std::string(o[4] >= 0x50 ? CarrierText(o[4] >> 4) : ""); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 6, 0, "disable", "enable"); }},
    {"WDT timeout : ",
     [](const uint8_t* o) {
         return Choice(o, 6, 3, 2, {"T1/256", "T1/512", "T1/1024", "T1/2048"});
     }},
    {"CLRWDT : ",
     [](const uint8_t* o) { return OnOff(o, 6, 1, "2 clear instruction", "1 clear instruction"); }},
    {"oscillator : ", [](const uint8_t* o) { return OnOff(o, 6, 5, "RC", "crystal"); }},
    {"LVD :", [](const uint8_t* o) { return OnOff(o, 6, 6, "Disable", "Enable"); }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    o[2] = m[0];
    o[4] = static_cast<uint8_t>(Bit(m, 2, 0) | (CarrierField(m[5]) << 4));
    // Bit 2 of option byte 3 is reserved and always programmed as 1.
    o[6] = static_cast<uint8_t>(Bit(m, 3, 0) | (Bit(m, 3, 1) << 1) | 0x04 | (Bits(m, 4, 0, 2) << 3) |
                                (Bit(m, 4, 2) << 5) | (Bit(m, 4, 3) << 6));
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
