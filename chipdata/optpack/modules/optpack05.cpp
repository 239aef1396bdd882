// optpack05: pull-high and pull-down options per port nibble, port A output modes and wake-up.
#include <cstring>

#include "optpack/optpack.h"
#include "platform/export.h"
#include "platform/module.h"

namespace {

using namespace optpack;

// The longest database text of the modules: its identities carry a table of variants.
// The identity values after the key, the same for every variant.
#define IDINFO_VALUES                                                                                        \
    "=" OPTPACK_CHIP " 0x0000 0x2000 0x8000 0x0020 0x0000 0x0000 MaskToOTP OTPToMask 1 " OPTPACK_CHIP "\n"
// clang-format off
constexpr char kDatabase[] = OPTPACK_DB_HEAD
    "\n[BodyOtp]\n"
    OPTPACK_CHIP "=4 " OPTPACK_OID "-1 " OPTPACK_OID "-2 " OPTPACK_OID "-3 " OPTPACK_OID "-4\n"
    "\n[IdInfo]\n"
    OPTPACK_OID "-1" IDINFO_VALUES
    OPTPACK_OID "-2" IDINFO_VALUES
    OPTPACK_OID "-3" IDINFO_VALUES
    OPTPACK_OID "-4" IDINFO_VALUES
    "\n; The variants differ in the package code that option word 0x8011 carries in its low bits.\n"
    "; Each variant line lists the words that tell it: the package code, then the words that the\n"
    "; writer checks before it programs the part (mask 0 leaves a word unchecked).\n"
    "[" OPTPACK_OID_UPPER "]\n"
    "InfoStructID=1\n"
    "1=8 0x8011 0x3FFF 0x0101 0x8012 0x0000 0x0000 0x8013 0x0000 0x0000 0x8014 0x0000 0x0000 "
    "0x8015 0x0000 0x0000 0x8016 0x0000 0x0000 0x8017 0x0000 0x0000 0x8018 0x0000 0x0000\n"
    "2=8 0x8011 0x3FFF 0x0102 0x8012 0x0000 0x0000 0x8013 0x0000 0x0000 0x8014 0x0000 0x0000 "
    "0x8015 0x0000 0x0000 0x8016 0x0000 0x0000 0x8017 0x0000 0x0000 0x8018 0x0000 0x0000\n"
    "3=8 0x8011 0x3FFF 0x0103 0x8012 0x0000 0x0000 0x8013 0x0000 0x0000 0x8014 0x0000 0x0000 "
    "0x8015 0x0000 0x0000 0x8016 0x0000 0x0000 0x8017 0x0000 0x0000 0x8018 0x0000 0x0000\n"
    "4=8 0x8011 0x3FFF 0x0104 0x8012 0x0000 0x0000 0x8013 0x0000 0x0000 0x8014 0x0000 0x0000 "
    "0x8015 0x0000 0x0000 0x8016 0x0000 0x0000 0x8017 0x0000 0x0000 0x8018 0x0000 0x0000\n"
    "\n; Packages of the variants, by package code:\n"
    ";   0x0101  16 DIP     0x0102  16 NSOP    0x0103  20 DIP     0x0104  20 SOP\n"
    "; Option words of the OTP part (word address, what the writer programs there):\n"
    ";   0x8000  option word 0, not used\n"
    ";   0x8001  port A pull-high, one bit per pin, PA7 in bit 7 (set: no pull-high)\n"
    ";   0x8002  port A pull-down, PA5 to PA0 (set: pull-down)\n"
    ";   0x8003  pull-high of ports B, C and D by nibble, LVD, watchdog\n"
    ";   0x8004  port A output mode, first bit per pin (set: open drain)\n"
    ";   0x8005  port A output mode, second bit per pin (set: open source)\n"
    ";   0x8006  port A wake-up, one bit per pin (set: no wake-up)\n"
    ";   0x8007  watchdog clock, clear-watchdog instruction, external oscillator\n"
    ";   0x8008  USB joystick mode\n"
    ";   0x8009 to 0x800F  reserved, written as 0\n"
    ";   0x8011  package code of the variant\n"
    ";   0x8012 to 0x8018  reserved identity words, written as 0\n"
    "\n; A programming body is listed in [BodyOtp] once; a body that several packages share lists\n"
    "; every identity it can stand for, in the order the writer tries them. The identities of one\n"
    "; OID differ only in their variant, which the writer reads back from option word 0x8011.\n"
    "\x1A";
// clang-format on
#undef IDINFO_VALUES

constexpr Breaks kBreaks = Breaks::AfterEach;

std::string OutputModes(const uint8_t* o) {
    std::string s;
    for (int b = 7; b >= 0; --b)
        s += Bit(o, 10, b) ? "2" : Bit(o, 8, b) ? "1" : "0";
    return s;
}

const Item kItems[] = {
    {"PA7-PA0 Pull-high : ",
     [](const uint8_t* o) {
         return Pins(o, {{2, 7, 0}}, "N", "Y");
     }},
    {"PA5-PA0 Pull-down : ",
     [](const uint8_t* o) {
         return Pins(o, {{4, 5, 0}}, "Y", "N");
     }},
    {"PB3-PB0 PullHigh : ", [](const uint8_t* o) { return OnOff(o, 6, 0, "Enable", "Disable"); }, true},
    {"PB7-PB4 PullHigh : ", [](const uint8_t* o) { return OnOff(o, 6, 1, "Enable", "Disable"); }, true},
    {"PC3-PC0 PullHigh : ", [](const uint8_t* o) { return OnOff(o, 6, 2, "Enable", "Disable"); }, true},
    {"PC7-PC4 PullHigh : ", [](const uint8_t* o) { return OnOff(o, 6, 3, "Enable", "Disable"); }, true},
    {"PD3-PD0 PullHigh : ", [](const uint8_t* o) { return OnOff(o, 6, 4, "Enable", "Disable"); }, true},
    {"PD7-PD4 PullHigh : ", [](const uint8_t* o) { return OnOff(o, 6, 5, "Enable", "Disable"); }, true},
    {"LVD : ", [](const uint8_t* o) { return OnOff(o, 6, 6, "Enable", "Disable"); }},
    {"WDT : ", [](const uint8_t* o) { return OnOff(o, 6, 7, "Disable", "Enable"); }},
    {"WDT Clock source: ", [](const uint8_t* o) { return OnOff(o, 14, 0, "32KHz RC", "T1"); }},
    {"CLRWDT Instruction: ",
     [](const uint8_t* o) { return OnOff(o, 14, 1, "2 Instruction", "1 Instruction"); }},
    {"PA output mode :\r\n(0:CMOS, 1:Open-drain, 2:Open-source\r\n", OutputModes},
    {"PA Wake-up : ",
     [](const uint8_t* o) {
         return Pins(o, {{12, 7, 0}}, "N", "Y");
     }},
    {"External Oscillator : ", [](const uint8_t* o) { return OnOff(o, 14, 2, "Enable", "Disable"); }},
    {"USB Joystick mode : ", [](const uint8_t* o) { return OnOff(o, 16, 0, "Enable", "Disable"); }},
};

} // namespace

BL_MODULE_INIT(optpack::StartModule)

BL_EXPORT unsigned char* MaskToOTP(const unsigned char* m, unsigned char* o) {
    if (!o) return o;
    std::memset(o, 0, kWideImage);
    if (!m) return o;
    static const int kFrom[8] = {2, 4, 6, 8, 9, 12, 14, 16};
    for (int k = 0; k < 8; ++k)
        o[2 * (k + 1)] = m[kFrom[k]];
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
