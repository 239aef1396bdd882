// The loadable module as the programmer binds it: every entry by name, and the road of one chip
// body through its blocks over the bundled drivers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>

#include "ddfmaker/exports.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "testing/tempdir.h"

namespace {

namespace ex = ddfmaker::exports;

class DdfModule : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QXMSGBOX", "log", 1);
        plat::LoadOptions o;
        o.ownDir = bltest::BinDir();
        ASSERT_TRUE(module_.Load(ex::kModuleName, o)) << module_.error().text();
    }
    template <class T>
    T Bind(const char* name) {
        T fn = module_.Symbol<T>(name);
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    plat::Module module_;
};

TEST_F(DdfModule, EveryEntryBindsByName) {
    for (const char* name : {"ConfigShift", "InitialAreaInfo", "GetAreaData", "ReleaseAreaData", "NeedtoTrim",
                             "GetTrimData", "ReleaseTrimData", "GetParamInfo", "ModifyInfo", "MakeROMRangedFormat",
                             "ParseROMRangedFormat", "DebugProgspecINI", "GetROMIndex", "GetROMType", "GetIRCMessage",
                             "GetLIRCMessage", "GetMIRCMessage", "GetTrimType", "ModifyINIValue", "GetDdfRCData",
                             "GetEEADDClk"})
        EXPECT_NE(module_.RawSymbol(name), nullptr) << name;
}

TEST_F(DdfModule, BundledChipGivesItsBlocksAndReleasesThem) {
    auto init = Bind<ex::InitialAreaInfoFn>("InitialAreaInfo");
    auto area = Bind<ex::GetAreaDataFn>("GetAreaData");
    auto release = Bind<ex::ReleaseAreaDataFn>("ReleaseAreaData");
    auto param = Bind<ex::GetParamInfoFn>("GetParamInfo");
    auto modify = Bind<ex::ModifyInfoFn>("ModifyInfo");
    auto romType = Bind<ex::GetROMTypeFn>("GetROMType");
    auto romIndex = Bind<ex::GetROMIndexFn>("GetROMIndex");
    auto field = Bind<ex::GetEEADDClkFn>("GetEEADDClk");
    ASSERT_TRUE(init && area && release && param && modify && romType && romIndex && field);

    {
        // With messages on, the module's box is the loading program's.
        plat::MessageRecorder boxes;
        EXPECT_EQ(init("QX99", 0, 0, 0, ""), 0);
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_EQ(init("QX99", 0, 1, 0, ""), 0);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ddfmaker_ERR_0004: This IC isn't support in INI(Body: QX99)"});
    }
    ASSERT_EQ(init("QX48C10", 0, 0, 0, ""), 1);
    EXPECT_EQ(romIndex(1), 1);
    EXPECT_EQ(romType(1) & 0xFF, 1);
    EXPECT_EQ(romType(0) & 0xFF, 0);
    EXPECT_EQ(romType(5) & 0xFF, 0);
    EXPECT_EQ(modify("DeviceName=QX48C10A", 1), 1);

    uint16_t words[32] = {};
    uint8_t *ignore = nullptr, *rc = nullptr, *asic = nullptr;
    int ignoreLength = 0, rcLength = 0, asicLength = 0;
    ASSERT_EQ(area(&ignore, &ignoreLength, &rc, &rcLength, &asic, &asicLength, 1, words, 64, 1, 0, 0, 1, 0), 1);
    EXPECT_EQ(ignoreLength, 64);
    EXPECT_EQ(rcLength, 244);
    ASSERT_EQ(asicLength, 530);
    uint32_t sum = 0;
    for (int i = 0; i < asicLength - 2; ++i) sum += asic[i];
    EXPECT_EQ((sum + (asic[528] | asic[529] << 8)) & 0xFFFF, 0u);
    EXPECT_EQ(asic[3] | asic[4] << 8, 0x110);  // package 1 selected
    uint8_t name[12] = {};
    ASSERT_EQ(field("DeviceName", name, 0), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "QX48C10A");
    uint8_t op[63] = {};
    ASSERT_EQ(field("CommandOP", op, 0), 1);
    EXPECT_EQ(0, std::memcmp(op, "\x40\x15\x6D\x2C\x31", 5));
    EXPECT_EQ(release(&ignore, &rc, &asic), 0);
    EXPECT_EQ(ignore, nullptr);
    EXPECT_EQ(rc, nullptr);
    EXPECT_EQ(asic, nullptr);
    EXPECT_EQ(release(&ignore, &rc, &asic), 0);  // null blocks are passed over

    char text[100] = {};
    int value = 0, index = -1;
    ASSERT_EQ(param(text, sizeof text, &value, &index, 1), 1);
    EXPECT_STREQ(text, "DeviceName");
}

TEST_F(DdfModule, TrimDataAndReportsAnswerWithoutATrim) {
    ASSERT_EQ(Bind<ex::InitialAreaInfoFn>("InitialAreaInfo")("QX66X50", 0, 0, 0, ""), 1);
    uint16_t words[32] = {};
    uint8_t* block = reinterpret_cast<uint8_t*>(words);
    int length = -1;
    ASSERT_EQ(Bind<ex::GetTrimDataFn>("GetTrimData")(words, 64, &block, &length), 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(block, nullptr) << "no trim applies: no block";
    EXPECT_EQ(Bind<ex::ReleaseTrimDataFn>("ReleaseTrimData")(&block), 0);
    EXPECT_EQ(block, nullptr);
    uint8_t type = 0xFF, message = 0xFF;
    float frequency = 1;
    int state = -1;
    EXPECT_EQ(Bind<ex::GetTrimTypeFn>("GetTrimType")(&type), 0);
    EXPECT_EQ(Bind<ex::GetIRCMessageFn>("GetIRCMessage")(&message, &frequency, &state), 0);
    EXPECT_EQ(Bind<ex::DebugProgspecINIFn>("DebugProgspecINI")(), 1);
}

}  // namespace
