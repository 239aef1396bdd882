// The timing and voltage settings of the current IC against a device image builder's parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "burnstation/app.h"
#include "burnstation/icparams.h"
#include "platform/msgbox.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// The builder's parameters and what was written to it.
std::map<std::string, int>& Params() {
    static std::map<std::string, int> p;
    return p;
}
std::vector<std::string>& Written() {
    static std::vector<std::string> w;
    return w;
}

ParamEntries Entries() {
    return {[](char* name, int size, int* value, int* index, int) {
                auto it = Params().begin();
                std::advance(it, std::min<size_t>(size_t(*index + 1), Params().size()));
                if (it == Params().end()) return 0;
                std::strncpy(name, it->first.c_str(), size_t(size) - 1);
                *value = it->second;
                ++*index;
                return 1;
            },
            [](const char* text, int kind) {
                Written().push_back(std::string(text) + "/" + std::to_string(kind));
                return 1;
            }};
}

class IcParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Params() = {{"programvdd", 0x0500}, {"ProgramVPP", 0x0C00}, {"VerifyVDD", 0x0500}, {"VerifyVPP", 0},
                    {"WriteWait", 10},      {"WriteWaitCount", 2},   {"EraseWait", 20},    {"VoiceWriteWait", 5}};
        Written().clear();
        ic_.kind = 2;
        ic_.voiceSize = 0x100;
    }
    bltest::TempDir dir_;
    CProgrammerApp app_{dir_.path(), plat::Settings(dir_ / "registry.ini")};
    programming::IcInfoRecord ic_;
};

TEST_F(IcParamsTest, VoltagesAreWrittenOnlyWhenAllPass) {
    EXPECT_EQ(VoltageText("TrimRCVDD", VoltageOf(3, 0)), "TrimRCVDD=0768");
    EXPECT_EQ(VoltageText("ProgramVDD", VoltageOf(2, 1)), "ProgramVDD=0513");
    CIcVoltageDlg d(app_, &ic_, Entries());
    ASSERT_TRUE(d.OnInitDialog());
    EXPECT_EQ(d.read[CIcVoltageDlg::kProgramVdd], 0x0500) << "names are matched without case";
    EXPECT_FALSE(d.enabled[CIcVoltageDlg::kVerifyVpp]) << "the IC has no verify VPP";
    // 7.1 V is above the range, and the trim too: nothing is written, every line is told.
    plat::MessageRecorder box;
    EXPECT_FALSE(d.OnOk({{{7, 1}, {12, 0}, {5, 0}, {99, 9}}}, "11", "0"));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Input Error..\nProgramVDD range is 2.1V ~ 7V\nTrimVDD range is 1V ~ 10V\n"});
    EXPECT_TRUE(Written().empty());
    // 7.0 V passes; empty trim edits change nothing; the disabled supply is neither checked nor sent.
    EXPECT_TRUE(d.OnOk({{{7, 0}, {12, 0}, {5, 0}, {99, 9}}}, "", ""));
    EXPECT_EQ(Written(), (std::vector<std::string>{"ProgramVDD=1792/1", "ProgramVPP=3072/1", "VerifyVDD=1280/1"}));
    Written().clear();
    EXPECT_TRUE(d.OnOk({{{5, 0}, {12, 0}, {5, 0}, {0, 0}}}, "3", ""));
    EXPECT_EQ(Written().back(), "TrimRCVDD=0768/0");
    // Without an open file the dialog does not start.
    CIcVoltageDlg none(app_, nullptr, Entries());
    box.Clear();
    EXPECT_FALSE(none.OnInitDialog());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Please open a file firstly !"});
}

TEST_F(IcParamsTest, TimingsCheckTheirRangesAndTheShortestPulse) {
    CIcTimingDlg d(app_, &ic_, Entries());
    ASSERT_TRUE(d.OnInitDialog());
    EXPECT_EQ(d.MemoryKind(), "Flash");
    EXPECT_TRUE(d.eraseEnabled);
    EXPECT_EQ(d.values[CIcTimingDlg::kWriteWait], 10);
    const struct {
        std::array<std::string, 4> texts;
        const char* message;
    } cases[] = {
        {{"", "2", "20", "5"}, "WritePulse value must be in the range 1-255."},
        {{"256", "2", "20", "5"}, "WritePulse value must be in the range 1-255."},
        {{"10", "2", "0", "5"}, "EraseWait value must be in the range 1-255."},
        {{"3", "2", "20", "5"}, "\"pulse time\" is at least 200us"},
        {{"10", "2", "20", "3"}, "\"pulse time\" is at least 200us"},
    };
    for (const auto& c : cases) {
        plat::MessageRecorder box;
        EXPECT_FALSE(d.OnOk(c.texts)) << c.message;
        EXPECT_EQ(box.texts(), std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(d.OnOk({"12", "2", "20", "6"}));
    EXPECT_EQ(Written(), (std::vector<std::string>{"WriteWait=12/1", "VoiceWriteWait=6/1"})) << "only what changed";
}

}  // namespace

#include "burnstation/lockedsum.h"

namespace {

using namespace burnstation;

TEST(LockedChecksum, TheLayoutsAndTheirAnswers) {
    std::vector<uint8_t> c(64, 0);
    c[0x10] = 1 << 2;  // format 1
    c[0x18] = 0x34;
    c[0x1A] = 0x12;
    c[0x1C] = 0xCD;
    c[0x1E] = 0xAB;
    c[0x12] = 'A';
    c[0x14] = 'B';
    c[0x16] = 'C';
    LockedSumResult r = DecodeLockedChecksum(LockedLayout::C, c, 1, true, 0);
    EXPECT_EQ(r.checksum, "1234H");
    EXPECT_EQ(r.verifyCode, "ABCDH");
    EXPECT_EQ(r.idCode, "ABC");
    EXPECT_EQ(r.result, "");
    EXPECT_EQ(DecodeLockedChecksum(LockedLayout::C, c, 0, true, 0).result, "Checksum format error!");
    EXPECT_EQ(DecodeLockedChecksum(LockedLayout::C, c, 1, true, 0x418).verifyCode, "N/A");
    // Small identification bytes are a firmware code.
    c[0x12] = 0x01;
    c[0x14] = 0x00;
    c[0x16] = 0x09;
    r = DecodeLockedChecksum(LockedLayout::C, c, 1, true, 0);
    EXPECT_EQ(r.idCode, "");
    EXPECT_EQ(r.firmware, "FW: 109");
    c[0x12] = c[0x14] = c[0x16] = 0;
    EXPECT_EQ(DecodeLockedChecksum(LockedLayout::C, c, 1, true, 0).idCode, "") << "a code of 0 shows nothing";
    c[0x18] = c[0x1A] = c[0x1C] = c[0x1E] = 0xFF;
    EXPECT_EQ(DecodeLockedChecksum(LockedLayout::C, c, 1, true, 0).result, "No checksum!");

    // Layout A: no verify or identification code; a short block reads zeros.
    r = DecodeLockedChecksum(LockedLayout::A, {0, 0, 0x78, 0, 0x56}, 0, true, 0);
    EXPECT_EQ(r.checksum, "5678H");
    EXPECT_EQ(r.verifyCode, "N/A");
    EXPECT_EQ(r.idCode, "N/A");

    // Layout D with 14-bit cells: bits 14-15 of each word from word 0x78.
    std::vector<uint8_t> d(0x80, 0);
    d[0x72] = 0xFF;
    d[0x73] = 0x3F;  // checksum low 14 bits 3FFF
    d[0x79] = 0x01;  // bits 8-9 of word 0x78: 1 -> checksum bit 14
    d[0x70] = 2 << 4;  // no identification code
    r = DecodeLockedChecksum(LockedLayout::D, d, 0, false, 0);
    EXPECT_EQ(r.checksum, "7FFFH");
    EXPECT_EQ(r.idCode, "N/A");

    // Layout E: six-bit groups in bits 8-13.
    std::vector<uint8_t> e(0x40, 0);
    e[0x29] = 0x03;       // checksum bits 14-15, format 0
    e[0x2B] = 0x3F;       // G(0x2A)
    e[0x2F] = 0x30 | 0x0A;  // bits 12-13 -> checksum bits 0-1, bits 8-11 -> verify 12-15
    r = DecodeLockedChecksum(LockedLayout::E, e, 0, true, 0);
    EXPECT_EQ(r.checksum, "FF03H");
    EXPECT_EQ(r.verifyCode, "A000H");
}

}  // namespace
