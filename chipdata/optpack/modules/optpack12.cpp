// optpack12: the packed form of optpack07's remote-control options, with a HALT option.
#include <cstring>

#include "optpack/optpack.h"
#include "platform/export.h"
#include "platform/module.h"

namespace {

using namespace optpack;

constexpr char kDatabase[] =
    OPTPACK_DB_HEAD "\n[BodyOtp]\n" OPTPACK_CHIP "=1 " OPTPACK_OID "\n"
                    "\n[IdInfo]\n" OPTPACK_OID "=" OPTPACK_CHIP
                    " 0x0000 0x2000 0x8000 0x0004 0x0000 0x0000 MaskToOTP OTPToMask 1 " OPTPACK_CHIP "\n";

constexpr Breaks kBreaks = Breaks::BetweenAndEnd;

// Items are reported in this order, and each function reads bytes 0 to 2 of the packed image at
// the bit positions where MaskToOTP puts them, so a field moved in one must move in the other.
const Item kItems[] = {
    {"PB Wake-up : ",
     [](const uint8_t* o) {
         return Pins(o, {{0, 7, 0}}, "1", "0");
     }},
    {"PC0 : ", [](const uint8_t* o) { return OnOff(o, 1, 0, "level output", "carrier output"); }},
    {"Halt : ", [](const uint8_t* o) { return OnOff(o, 1, 1, "Enable", "Disable"); }},
    {"Carrier frequency : ", [](const uint8_t* o) { return std::string(CarrierText(Bits(o, 1, 2, 4))); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 2, 0, "disable", "enable"); }},
    {"WDT timeout : ",
     [](const uint8_t* o) {
         return Choice(o, 2, 1, 2, {"T1/256", "T1/512", "T1/1024", "T1/2048"});
     }},
    {"CLRWDT : ",
     [](const uint8_t* o) { return OnOff(o, 2, 3, "1 clear instruction", "2 clear instruction"); }},
    {"oscillator : ", [](const uint8_t* o) { return OnOff(o, 2, 4, "crystal", "RC"); }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT void MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return;
    // The clear comes before the check of m, so a null m still leaves an all-zero image of
    // kPackedImage bytes.
    std::memset(o, 0, kPackedImage);
    if (!m) return;
    o[0] = m[0];
    // The carrier code takes four bits, 2 to 5. With m[5] = 0x22, CarrierField gives 8, which adds
    // 0x20 here, and the report turns the 8 back into "1/2 duty T1/2".
    o[1] = static_cast<uint8_t>(Bit(m, 1, 0) | (Bit(m, 2, 0) << 1) | (CarrierField(m[5]) << 2));
    o[2] = static_cast<uint8_t>(Bit(m, 3, 0) | (Bits(m, 3, 1, 2) << 1) | (Bit(m, 4, 0) << 3) |
                                (Bit(m, 4, 1) << 4));
}

BL_EXPORT plat::HGLOBAL OTPToMask(const unsigned char* o) {
    if (!BlModuleReady() || !o) return nullptr;
    return FillReport(ReportText(kItems, kBreaks, o));
}

BL_EXPORT int CreateINIFile(const char* path) {
    if (!BlModuleReady()) return -1;
    // sizeof counts the closing null of the literal, so one is taken off to keep it out of the
    // file.
    return WriteIniFile(path, std::string_view(kDatabase, sizeof kDatabase - 1));
}
