// evboot and evpatch as iceport and other callers bind them: by name from the tool folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/module.h"
#include "testing/tempdir.h"

namespace {

using CreateFn = void (*)(const char*);
using DoResetFn = int (*)(int);
using PatchFn = int (*)(int32_t, int32_t, uint8_t*, int32_t);

class EvBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null pointer.
        ASSERT_TRUE(mod_.Load("evboot.dll", {bltest::BinDir()})) << mod_.errorText();
        create_ = mod_.Symbol<CreateFn>("CreateEVPORTable");
        reset_ = mod_.Symbol<DoResetFn>("DoEVPowerOnReset");
        ASSERT_TRUE(create_ && reset_);
    }
    // The two function pointers lead into this module, so it has to stay loaded for as long as a
    // test calls them.
    plat::Module mod_;
    CreateFn create_ = nullptr;
    DoResetFn reset_ = nullptr;
    bltest::TempDir dir_;
};

} // namespace

TEST_F(EvBootTest, ReadsTheTableUpToTheFirstGap) {
    std::string ini = dir_.Write("iceport.INI",
                                 "[evpor]\n"
                                 "por0 = 4 3 h\n"     // blanks and case: 0x43, reset
                                 "POR1=64H,0\n"       // 0x64 listed but not reset
                                 "POR2=71H,0FFFFH\n"  // reset by value
                                 "POR3=72H,0\n"
                                 "POR4=ZZH,5H\n"      // unreadable key: 0x72 again, value 0xFFFF
                                 "POR6=55H\n");       // after the gap at POR5: not read
    create_(ini.c_str());
    EXPECT_EQ(reset_(0x43), 1);
    EXPECT_EQ(reset_(0x71), 1);
    EXPECT_EQ(reset_(0x64), 0);
    // In POR4 the scan stops at ZZ and never gets to the 5: key stays 0x72 and reset stays 0xFFFF,
    // which replaces the 0 from POR3.
    EXPECT_EQ(reset_(0x72), 1);
    EXPECT_EQ(reset_(0x55), 0);
    EXPECT_EQ(reset_(0x99), 0) << "a type not listed is not reset while evboot is loaded";

    std::string more = dir_.Write("more.ini", "[EVPOR]\nPOR0=43H,0\nPOR1=56H\n");
    // The table is static in the module, so entries from the first file that this one does not
    // name remain.
    create_(more.c_str());
    EXPECT_EQ(reset_(0x43), 0) << "a second call adds to the table and replaces keys";
    EXPECT_EQ(reset_(0x56), 1);
    // Neither call clears the table: without a POR0 value the loop ends at once, and a null path
    // returns before it.
    create_((dir_ / "missing.ini").c_str());
    create_(nullptr);
    EXPECT_EQ(reset_(0x56), 1);
}

TEST(EvPatch, SwapsTheFlagBitsFromAddress128) {
    plat::Module mod;
    ASSERT_TRUE(mod.Load("evpatch.dll", {bltest::BinDir()})) << mod.errorText();
    auto patch = mod.Symbol<PatchFn>("Evpatch");
    ASSERT_TRUE(patch);
    uint8_t rec[128] = {};
    struct Case {
        int address;
        uint8_t before, after;
        // The result tells that the address is in range, not that the byte changed: 0x83 and 0xFC
        // stay as they are and still give 1. For 0x81 the low bits 01 become 01 ^ 11 = 10, hence
        // 0x82.
        int result;
    } cases[] = {
        {127, 0x81, 0x81, 0}, {128, 0x81, 0x82, 1}, {300, 0x82, 0x81, 1},
        {128, 0x83, 0x83, 1}, {128, 0xFC, 0xFC, 1},
    };
    for (const Case& c : cases) {
        // A fresh fill for each case lets the checks of bytes 97 and 99 catch a write beside the
        // flag byte.
        std::memset(rec, 0x5A, sizeof rec);
        rec[98] = c.before;
        EXPECT_EQ(patch(0, 0, rec, c.address), c.result) << c.address;
        EXPECT_EQ(rec[98], c.after) << c.address << " " << int(c.before);
        EXPECT_EQ(rec[97], 0x5A);
        EXPECT_EQ(rec[99], 0x5A);
    }
    // Address 200 passes the range test, so this 0 comes from the null record alone.
    EXPECT_EQ(patch(0, 0, nullptr, 200), 0);
}
