// optpack02: as optpack01, with two port C nibbles, the timer-1 clock from its own mask byte and a
// PFD output choice.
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

std::string ClockLcd(const uint8_t* o) {
    int v = Bits(o, 4, 0, 3);
    return v == 7 ? "" : Power("clock source", v + 2);
}

const Item kItems[] = {
    {"PA Wake-Up : PA7-PA0",
     [](const uint8_t* o) {
         return Pins(o, {{2, 7, 0}}, "Y", "N");
     }},
    {"LCD Clock : ", ClockLcd},
    {"Buzzer Frequency : ", [](const uint8_t* o) { return Power("clock source", Bits(o, 4, 3, 3) + 2); }},
    {"Time Base : ", [](const uint8_t* o) { return Power("clock source", Bits(o, 4, 6, 2) + 12); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 6, 0, "Disable", "Enable"); }},
    {"clock source : ",
     [](const uint8_t* o) {
         return Choice(o, 6, 1, 2, {nullptr, "WDTOSC(12KHz)", "T1(System clock/4)", "RTCOSC(32KHz)"});
     }},
    {"LCD Halt : ", [](const uint8_t* o) { return OnOff(o, 6, 3, "Enable", "Disable"); }},
    {"LVR : ", [](const uint8_t* o) { return OnOff(o, 6, 4, "Enable", "Disable"); }},
    {"LVD : ", [](const uint8_t* o) { return OnOff(o, 6, 5, "Disable", "Enable"); }},
    {"LowVoltage level : ", [](const uint8_t* o) { return OnOff(o, 6, 6, "2.2V", "3.3V"); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 6, 7, "2 Instruction", "1 Instruction"); }},
    {"PA0-PA3 : ",
     [](const uint8_t* o) { return OnOff(o, 8, 0, "Enable Pull-High", "Disable Pull-High") + ";"; }},
    {"PA0-PA3 : ", [](const uint8_t* o) { return OnOff(o, 8, 1, "CMOS", "NMOS"); }},
    {"PA0/1 : ", [](const uint8_t* o) { return OnOff(o, 8, 2, "BZ,BZB", "Normal"); }},
    {"PA3 : ", [](const uint8_t* o) { return OnOff(o, 8, 3, "PFD output", "Normal"); }},
    {"PC0-PC3 : ", [](const uint8_t* o) { return OnOff(o, 8, 4, "Enable Pull-High", "Disable Pull-High"); }},
    {"PC0-PC3 : ", [](const uint8_t* o) { return OnOff(o, 8, 5, "NMOS", "CMOS"); }},
    {"PC4-PC7 : ", [](const uint8_t* o) { return OnOff(o, 8, 6, "Enable Pull-High", "Disable Pull-High"); }},
    {"PC4-PC7 : ", [](const uint8_t* o) { return OnOff(o, 8, 7, "NMOS", "CMOS"); }},
    {"Timer/Event Counter 0 clock source : ",
     [](const uint8_t* o) { return OnOff(o, 10, 0, "T1(System clock/4)", "System clock"); }},
    {"Timer/Event Counter 1 clock source : ",
     [](const uint8_t* o) {
         return Choice(o, 10, 1, 2, {"System clock", "Time Base overflow", "TMR0 overflow'", nullptr});
     }},
    {"PFD Output : ",
     [](const uint8_t* o) { return OnOff(o, 10, 3, "Timer 1 PFD Output", "Timer 0 PFD Output"); }},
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

BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    o[2] = m[32];
    int t = Bits(m, 166, 5, 3);
    int n = Bits(m, 90, 0, 4);
    o[4] =
        static_cast<uint8_t>((t >= 2 ? t - 1 : 0) | (Bits(m, 91, 5, 3) << 3) | ((n >= 13 ? n - 12 : 0) << 6));
    static const uint8_t kWdtClock[4] = {1, 3, 2, 0};
    o[6] = static_cast<uint8_t>(Flag(!Bit(m, 6, 5), 0) | (kWdtClock[Bits(m, 89, 6, 2)] << 1) |
                                Flag(Bit(m, 163, 0), 3) | Flag(!Bit(m, 170, 1), 4) | Flag(Bit(m, 170, 0), 5) |
                                Flag((m[164] & 0x78) == 0x10, 6) | Flag(Bit(m, 6, 6), 7));
    o[8] = static_cast<uint8_t>(Flag(Bit(m, 33, 0), 0) | Flag(!Bit(m, 34, 0), 1) | Flag((m[35] & 3) == 3, 2) |
                                Flag(Bit(m, 35, 3), 3) | Flag(Bit(m, 66, 0), 4) | Flag(Bit(m, 67, 0), 5) |
                                Flag(Bit(m, 66, 1), 6) | Flag(Bit(m, 67, 1), 7));
    int c1 = m[84] & 7;
    o[10] = static_cast<uint8_t>(Flag((m[74] & 3) == 1, 0) |
                                 ((c1 == 1   ? 1
                                   : c1 == 4 ? 2
                                             : 0)
                                  << 1) |
                                 Flag(!Bit(m, 74, 3), 3) | Flag(!Bit(m, 169, 0), 4) |
                                 Flag((m[6] & 0x18) != 0, 5));
    int duty = m[160] & 7;
    o[12] = static_cast<uint8_t>(Flag(Bit(m, 162, 0), 3) | Flag(Bit(m, 164, 0), 4) |
                                 ((duty >= 2 && duty <= 4 ? duty - 1 : 0) << 5) | Flag(Bit(m, 169, 1), 7));
    return o;
}

BL_EXPORT plat::HGLOBAL OTPToMask(const unsigned char* o) {
    if (!BlModuleReady() || !o) return nullptr;
    return FillReport(ReportText(kItems, Breaks::AfterEach, o));
}

BL_EXPORT int CreateINIFile(const char* path) {
    if (!BlModuleReady()) return -1;
    return WriteIniFile(path, std::string_view(kDatabase, sizeof kDatabase - 1));
}
