// optpack08: the LCD chip of optpack01's kind with its option bytes one field per mask byte and an IR output.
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

constexpr Breaks kBreaks = Breaks::AfterEach;

const Item kItems[] = {
    {"PA Wake-Up : PA7-PA0",
     [](const uint8_t* o) {
         return Pins(o, {{2, 7, 0}}, "Y", "N");
     }},
    {"LCD Clock : ",
     [](const uint8_t* o) {
         int v = Bits(o, 4, 0, 3);
         return v == 7 ? std::string() : Power("Fc", v + 2);
     }},
    {"BZ Frequency : ", [](const uint8_t* o) { return Power("Fc", Bits(o, 4, 3, 3) + 2); }},
    {"Time Base : ", [](const uint8_t* o) { return Power("Fc", Bits(o, 4, 6, 2) + 12); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 6, 0, "Disable", "Enable"); }},
    {"WDTCLK : ",
     [](const uint8_t* o) {
         return Choice(o, 6, 1, 2, {nullptr, "WDTOSC(RCOSC)", "T1", "RTCOSC(32KHz)"});
     }},
    {"if Halt, LCD: ", [](const uint8_t* o) { return OnOff(o, 6, 3, "Enable", "Disable"); }},
    {"LVR : ", [](const uint8_t* o) { return OnOff(o, 6, 4, "Enable", "Disable"); }},
    {"LVD : ", [](const uint8_t* o) { return OnOff(o, 6, 5, "Disable", "Enable"); }},
    {"LowVoltage level : ", [](const uint8_t* o) { return OnOff(o, 6, 6, "2.2V", "3.3V"); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 6, 7, "2 Instruction", "1 Instruction"); }},
    {"PA0-PA3 : ", [](const uint8_t* o) { return OnOff(o, 8, 0, "Enable Pull-High", "Disable Pull-High"); }},
    {"PA0-PA3 : ", [](const uint8_t* o) { return OnOff(o, 8, 1, "NMOS", "CMOS"); }},
    {"PA0/1 : ", [](const uint8_t* o) { return OnOff(o, 8, 2, "Enable BZ,BZB", "Normal"); }},
    {"PA3 : ", [](const uint8_t* o) { return OnOff(o, 8, 3, "Enable PFD output", "Normal"); }},
    {"PA2 : ", [](const uint8_t* o) { return OnOff(o, 8, 4, "Enable IR output", "Normal"); }},
    {"FSys : ", [](const uint8_t* o) { return OnOff(o, 10, 4, "RTCCLK for Fsys", "OSCCLK for Fsys"); }},
    {"Oscillator : ", [](const uint8_t* o) { return OnOff(o, 10, 5, "Crystal", "RC"); }},
    {"LCD BIAS : ", [](const uint8_t* o) { return OnOff(o, 12, 3, "1/3", "1/2"); }},
    {"LCD Bias Type : ", [](const uint8_t* o) { return OnOff(o, 12, 4, "C BIAS TYPE", "R BIAS TYPE"); }},
    {"LCD Duty : ",
     [](const uint8_t* o) {
         return Choice(o, 12, 5, 2, {"Unknown", "1/2 Duty", "1/3 Duty", "1/4 Duty"});
     }},
    {"VLCD : ", [](const uint8_t* o) { return OnOff(o, 12, 7, "1.5V", "3.0V or 4.5V"); }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

// Mask bytes 0 to 11 each hold one option field, low bits first.
BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    o[2] = m[0];
    o[4] = static_cast<uint8_t>((m[1] & 7) | ((m[2] & 7) << 3) | ((m[3] & 3) << 6));
    o[6] = static_cast<uint8_t>((m[4] & 1) | ((m[5] & 3) << 1) | ((m[6] & 1) << 3) | ((m[7] & 0x0F) << 4));
    o[8] = static_cast<uint8_t>(m[8] & 0x1F);
    o[10] = static_cast<uint8_t>((m[9] & 3) << 4);
    o[12] = static_cast<uint8_t>(((m[10] & 3) << 3) | ((m[11] & 7) << 5));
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
