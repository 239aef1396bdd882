// The option modules, loaded by chip name as their callers load them.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/handle.h"
#include "platform/module.h"
#include "testing/bytes.h"
#include "testing/tempdir.h"

namespace {

// Splits the comma-separated list. Every name, the last one too, needs a comma after it: without
// one, find gives npos, and npos + 1 wraps to 0, which would start the walk again.
std::vector<std::string> Chips() {
    std::vector<std::string> out;
    std::string all = OPTPACK_CHIPS;
    for (size_t pos = 0; pos < all.size();) {
        size_t c = all.find(',', pos);
        out.push_back(all.substr(pos, c - pos));
        pos = c + 1;
    }
    return out;
}

using MaskToOtpFn = unsigned char* (*)(const unsigned char*, unsigned char*);
using OtpToMaskFn = plat::HGLOBAL (*)(const unsigned char*);
using CreateIniFn = int (*)(const char*);

// Keeps the module together with the pointers into its code, since those are valid only while it
// stays loaded.
struct Loaded {
    plat::Module module;
    MaskToOtpFn mask = nullptr;
    OtpToMaskFn report = nullptr;
    CreateIniFn ini = nullptr;
};

// Module n (1 to 12), loaded as "<chip>.DLL" from the tool folder.
std::unique_ptr<Loaded> Load(int n) {
    auto l = std::make_unique<Loaded>();
    plat::LoadOptions o;
    o.ownDir = bltest::BinDir();
    o.plainNameOnly = true;
    // Module numbers start at 1 and list positions at 0, so module 12 is entry 11. A number
    // outside the list makes at() throw.
    std::string name = Chips().at(static_cast<size_t>(n - 1)) + ".DLL";
    EXPECT_TRUE(l->module.Load(name, o)) << l->module.errorText();
    l->mask = l->module.Symbol<MaskToOtpFn>("MaskToOTP");
    l->report = l->module.Symbol<OtpToMaskFn>("OTPToMask");
    l->ini = l->module.Symbol<CreateIniFn>("CreateINIFile");
    // EXPECT does not stop the test, so a failed load still returns an object whose pointers may
    // be null.
    EXPECT_TRUE(l->mask && l->report && l->ini) << name;
    return l;
}

// Copies the text up to its null while the block is locked. The copy matters because the next
// report overwrites the same block. A failed lock is recorded as a test failure and gives an empty
// string.
std::string Report(Loaded& l, const unsigned char* otp) {
    plat::HGLOBAL h = l.report(otp);
    plat::GlobalLockGuard g(h);
    EXPECT_TRUE(g.data());
    return g.data() ? std::string(g.as<char>()) : std::string();
}

// A break at the very end adds no empty last entry, while two breaks in a row give an empty entry
// between them, so the positions in the result are line numbers counted from 0.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, e - pos));
        pos = e + 2;
    }
    return out;
}

TEST(OptPack, EveryModuleLoadsAndReportsWithinTheBlock) {
    // Checked first and with ASSERT, because Load indexes this list with numbers up to 12.
    ASSERT_EQ(Chips().size(), 12u);
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        auto l = Load(n);
        if (!l->report) continue;
        // All bits clear, all set and alternating, so that the value functions meet both ends of
        // their fields and a mixed pattern.
        for (unsigned char fill : {0x00, 0xFF, 0x55}) {
            unsigned char otp[32];
            std::memset(otp, fill, sizeof otp);
            std::string text = Report(*l, otp);
            // The block holds 1024 bytes and FillReport cuts longer text silently, so this lower
            // limit shows that no report came near the cut.
            EXPECT_LT(text.size(), 800u);
            // Every item line ends with CR LF; the breaks-between modules end the text with one too.
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
            // Three breaks in a row would be two empty lines; a single empty line is allowed.
            EXPECT_EQ(text.find("\r\n\r\n\r\n"), std::string::npos);
        }
    }
}

TEST(OptPack, Module01MaskRules) {
    auto l = Load(1);
    std::vector<unsigned char> mask(256, 0);
    unsigned char otp[32];
    // The filler is neither zero nor an expected value, so a byte that the module fails to write
    // shows up in the comparison of all 32.
    std::memset(otp, 0xEE, sizeof otp);
    ASSERT_EQ(l->mask(mask.data(), otp), otp);
    std::string expect(32, '\0');
    // An all-zero mask does not give an all-zero image: these three bytes have bits set, and the
    // cases below start from them.
    expect[6] = static_cast<char>(0x93);
    expect[8] = static_cast<char>(0x82);
    expect[10] = 0x10;
    EXPECT_EQ(bltest::Hex(std::string(reinterpret_cast<char*>(otp), 32)), bltest::Hex(expect));

    // One mask setting at a time against the bits it moves (otp byte, value after).
    struct Case {
        int maskByte;
        uint8_t value;
        int otpByte;
        // The whole byte is compared, not just the changed bit. Mask byte 33 set to 0x01 turns otp
        // byte 8 from 0x82 into 0x83, while mask byte 34 set to 0x01 turns it into 0x80.
        uint8_t expected;
    };
    const Case cases[] = {
        {32, 0xA5, 2, 0xA5},   {166, 0x60, 4, 0x02},  {166, 0x20, 4, 0x00},  {91, 0xE0, 4, 0x38},
        {90, 0x0F, 4, 0xC0},   {90, 0x0C, 4, 0x00},   {6, 0x20, 6, 0x92},    {6, 0x40, 6, 0x13},
        {89, 0x40, 6, 0x97},   {89, 0x80, 6, 0x95},   {89, 0xC0, 6, 0x91},   {163, 0x01, 6, 0x9B},
        {170, 0x02, 6, 0x83},  {170, 0x01, 6, 0xB3},  {164, 0x10, 6, 0xD3},  {164, 0x18, 6, 0x93},
        {33, 0x01, 8, 0x83},   {34, 0x01, 8, 0x80},   {35, 0x03, 8, 0x86},   {35, 0x09, 8, 0x8A},
        {66, 0x01, 8, 0xC2},   {67, 0x01, 8, 0x02},   {74, 0x01, 10, 0x11},  {74, 0x03, 10, 0x10},
        {80, 0x01, 10, 0x12},  {80, 0x04, 10, 0x14},  {80, 0x08, 10, 0x18},  {169, 0x01, 10, 0x00},
        {6, 0x10, 10, 0x30},   {162, 0x01, 12, 0x08}, {164, 0x01, 12, 0x10}, {160, 0x02, 12, 0x20},
        {160, 0x04, 12, 0x60}, {160, 0x05, 12, 0x00}, {169, 0x02, 12, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskByte);
        // A fresh zero mask for each case keeps one setting from carrying over into the next.
        std::vector<unsigned char> m(256, 0);
        m[static_cast<size_t>(c.maskByte)] = c.value;
        l->mask(m.data(), otp);
        EXPECT_EQ(otp[c.otpByte], c.expected);
    }
}

TEST(OptPack, Module01Report) {
    auto l = Load(1);
    unsigned char otp[32] = {};
    std::vector<std::string> lines = Lines(Report(*l, otp));
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "PA Wake-Up : PA7-PA0NNNNNNNN");
    EXPECT_EQ(lines[1], "LCD Clock : clock source/2**2");
    EXPECT_EQ(lines[3], "Time Base : clock source/2**12");
    EXPECT_EQ(lines[5], "clock source : ");
    EXPECT_EQ(lines[11], "PA0-PA3 : Disable Pull-High;");
    EXPECT_EQ(lines[24], "LCD Duty : Unknown");
    EXPECT_EQ(lines[25], "VLCD : 3.0V or 4.5V");

    otp[2] = 0x81;
    // The three fields take bits 0-2, 3-5 and 6-7 and are all at their maximum, so the byte is
    // 0xFF.
    otp[4] = 0x07 | (7 << 3) | (3 << 6);
    otp[6] = 0x06;
    otp[12] = 0x60;
    lines = Lines(Report(*l, otp));
    EXPECT_EQ(lines[0], "PA Wake-Up : PA7-PA0YNNNNNNY");
    EXPECT_EQ(lines[1], "LCD Clock : ");
    EXPECT_EQ(lines[2], "Buzzer Frequency : clock source/2**9");
    EXPECT_EQ(lines[3], "Time Base : clock source/2**15");
    EXPECT_EQ(lines[5], "clock source : RTCOSC(32KHz)");
    EXPECT_EQ(lines[24], "LCD Duty : 1/4 Duty");
}

TEST(OptPack, ReportBlockIsReusedAndTheLastTextStays) {
    auto l = Load(1);
    unsigned char a[32] = {};
    unsigned char b[32] = {};
    b[2] = 0xFF;
    plat::HGLOBAL h1 = l->report(a);
    plat::HGLOBAL h2 = l->report(b);
    // Both calls return the one block of the module, so the first handle now shows the second
    // text.
    EXPECT_EQ(h1, h2);
    plat::GlobalLockGuard g(h2);
    ASSERT_TRUE(g.data());
    // The label takes 20 characters and the eight pin letters follow, which makes 28.
    EXPECT_EQ(std::string(g.as<char>()).substr(0, 28), "PA Wake-Up : PA7-PA0YYYYYYYY");
    EXPECT_EQ(g.size(), 1024u);
    EXPECT_EQ(l->report(nullptr), nullptr);
}

TEST(OptPack, LineBreakStyles) {
    unsigned char otp[32] = {};
    // Module 4 puts the break before every label after the first.
    auto l4 = Load(4);
    std::string t = Report(*l4, otp);
    // rfind with start position 0 can match only at the beginning, so this tests a prefix.
    EXPECT_EQ(t.rfind("PA7-0 Wake-up : 00000000\r\nPA7-0 PullHigh : 00000000\r\n", 0), 0u) << t;
    EXPECT_EQ(t.substr(t.size() - 20), "FWDT clock : 12KHz\r\n");
    // Module 5: the pull-high lines of ports B to D each come after an empty line.
    auto l5 = Load(5);
    t = Report(*l5, otp);
    EXPECT_NE(t.find("Pull-down : NNNNNN\r\n\r\nPB3-PB0 PullHigh : Disable\r\n\r\nPB7-PB4"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("PA output mode :\r\n(0:CMOS, 1:Open-drain, 2:Open-source\r\n00000000\r\n"),
              std::string::npos);
    // Bit 7 is set in byte 8 alone and prints 1; bit 0 is set in both bytes and prints 2.
    otp[8] = 0x81;
    otp[10] = 0x01;
    t = Report(*l5, otp);
    EXPECT_NE(t.find("Open-source\r\n10000002\r\n"), std::string::npos) << t;
}

TEST(OptPack, CarrierFrequency) {
    auto l7 = Load(7);
    auto l12 = Load(12);
    struct Case {
        uint8_t code;
        const char* text;
    };
    // 0x23 must read like 0x22 because the lowest bit is ignored. 0x00 and 0x40 are not in the
    // table, so their text is empty.
    const Case cases[] = {{0x22, "1/2 duty T1/2"},
                          {0x44, "1/2 duty T1/6"},
                          {0x70, "1/3 duty T1/24"},
                          {0x23, "1/2 duty T1/2"},
                          {0x00, ""},
                          {0x40, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<unsigned char> m(256, 0);
        m[5] = c.code;
        unsigned char otp[32];
        l7->mask(m.data(), otp);
        EXPECT_EQ(otp[6] & 0x04, 0x04);
        // The breaks on both sides pin the whole line; without the closing one, the empty text
        // would match any carrier line.
        EXPECT_NE(Report(*l7, otp).find(std::string("\r\nCarrier frequency : ") + c.text + "\r\n"),
                  std::string::npos);
        l12->mask(m.data(), otp);
        EXPECT_NE(Report(*l12, otp).find(std::string("\r\nCarrier frequency : ") + c.text + "\r\n"),
                  std::string::npos);
    }
}

TEST(OptPack, PackedModulesWriteFourBytes) {
    for (int n : {11, 12}) {
        SCOPED_TRACE(n);
        auto l = Load(n);
        std::vector<unsigned char> m(256, 0xFF);
        unsigned char otp[32];
        // The filler marks the bytes past the packed image, which callers may use for something
        // else and which must come back unchanged.
        std::memset(otp, 0xEE, sizeof otp);
        l->mask(m.data(), otp);
        for (int i = 4; i < 32; ++i)
            EXPECT_EQ(otp[i], 0xEE) << i;
    }
    auto l = Load(11);
    std::vector<unsigned char> m(256, 0);
    m[55] = 0x81;
    m[67] = 0x06;
    // Four bytes are enough here, since the loop above has shown that module 11 writes no further.
    unsigned char otp[4];
    l->mask(m.data(), otp);
    std::string t = Report(*l, otp);
    EXPECT_NE(t.find("PB Pull-high : 10000001\r\nPC Pull-high : 11\r\n"), std::string::npos) << t;
}

TEST(OptPack, CreateIniFileWritesTheFirst2048BytesAsText) {
    bltest::TempDir dir;
    size_t longest = 0;
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        auto l = Load(n);
        std::string path = dir / ("m" + std::to_string(n) + ".ini");
        ASSERT_EQ(l->ini(path.c_str()), 1);
        std::string text = dir.Read(path);
        // Every line feed went out as CR LF.
        size_t lf = 0, crlf = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                ++lf;
                // The index check keeps a line feed at position 0 from reading before the text.
                if (i > 0 && text[i - 1] == '\r') ++crlf;
            }
        EXPECT_EQ(lf, crlf);
        EXPECT_GT(lf, 5u);
        EXPECT_NE(text.find("[IdInfo]\r\n"), std::string::npos);
        EXPECT_NE(text.find("MaskToOTP OTPToMask"), std::string::npos);
        // Taking off one byte for each CR LF gives the length before the carriage returns went in,
        // which is what the 2048 limit applies to.
        EXPECT_LE(text.size() - crlf, 2048u);
        longest = std::max(longest, text.size() - crlf);
        // The folder does not exist, so the write fails and the module must report -1.
        EXPECT_EQ(l->ini((dir / "no/such/folder/x.ini").c_str()), -1);
    }
    // The longest text is cut at 2048 bytes.
    EXPECT_EQ(longest, 2048u);
}

} // namespace
