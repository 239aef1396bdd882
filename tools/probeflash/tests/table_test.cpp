// The adapter table as Tapbridge.ini gives it: models, kinds, bootloader and application ids,
// names, and the setters and queries over them.
#include <gtest/gtest.h>

#include <string>

#include "platform/ini.h"
#include "table.h"

namespace {

using probeflash::AdapterTable;

AdapterTable Read(const std::string& text, AdapterTable::ReadResult* result = nullptr) {
    plat::IniFile ini;
    ini.Parse(text);
    AdapterTable t;
    const auto r = t.Read(ini);
    if (result) *result = r;
    return t;
}

constexpr const char kTwoModels[] = R"([TAPBRIDGE_TYPE]
10=TYPE_8BIT
20=TYPE_Ver_3_0
30=TYPE_32BIT
[BL_ID]
BL10=0F1E,7000
BL20=0x1d50, 7001
[AP_ID]
PID=8002
VID=1D50
[TAPBRIDGE_ID]
10=2,0F1E,8001,1D50,8002
20=1,1D50,8003
30=
[TAPBRIDGE_NAME]
0= First , one second text ,ignored
1=Second
2=,,Third
)";

TEST(ProbeflashTableTest, ModelsGiveBootloaderAndApplicationEntriesInFileOrder) {
    AdapterTable::ReadResult r;
    const AdapterTable t = Read(kTwoModels, &r);
    ASSERT_EQ(r, AdapterTable::ReadResult::Ok);
    EXPECT_EQ(t.Models(), 3u);
    ASSERT_EQ(t.Bootloaders().size(), 3u) << "one per model, even without an application entry";
    EXPECT_EQ(t.Bootloaders()[0].vendor, 0x0F1E);
    EXPECT_EQ(t.Bootloaders()[0].product, 0x7000);
    EXPECT_EQ(t.Bootloaders()[1].vendor, 0x1D50) << "0x prefix and blanks read";
    EXPECT_EQ(t.Bootloaders()[1].product, 0x7001);
    EXPECT_EQ(t.Bootloaders()[1].kind, 3);
    EXPECT_EQ(t.Bootloaders()[2].vendor, 0) << "no BL_ID value: ids 0";
    EXPECT_EQ(t.Bootloaders()[2].index, 2);

    ASSERT_EQ(t.Applications().size(), 3u);
    struct Want {
        uint16_t vendor, product;
        int32_t kind, index;
        const char *name, *second;
    };
    const Want want[] = {{0x0F1E, 0x8001, 0, 0, "First", "one second text"},
                         {0x1D50, 0x8002, 0, 0, "Second", ""},
                         {0x1D50, 0x8003, 3, 1, "Third", ""}};
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const auto& e = t.Applications()[i];
        EXPECT_EQ(e.vendor, want[i].vendor);
        EXPECT_EQ(e.product, want[i].product);
        EXPECT_EQ(e.kind, want[i].kind);
        EXPECT_EQ(e.index, want[i].index);
        EXPECT_EQ(e.name, want[i].name);
        EXPECT_EQ(e.second, want[i].second);
    }
    EXPECT_EQ(t.SelectedProduct(), 0x8002);
    EXPECT_EQ(t.SelectedVendor(), 0x1D50);
}

TEST(ProbeflashTableTest, KindsByTypeNameOrKeyNumber) {
    struct Case {
        const char* key;
        const char* type;
        bool loads;
        int32_t kind;
    };
    const Case cases[] = {
        {"0", "TYPE_8BIT", true, 0},         {"0", "TYPE_32BIT", true, 1},
        {"0", "TYPE_NEW_32BIT", true, 2},    {"0", "TYPE_Ver_3_0", true, 3},
        {"0", "TYPE_TAPBRIDGE8_ISOL", true, 4}, {"3", "SOMETHING", true, 3},
        {"5", "", true, 5},                  {"7", "SOMETHING", false, 0},
        {"6", "type_8bit", false, 0},        // names compare exactly
        {"9", "TYPE_8BIT", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.type);
        const std::string text = std::string("[TAPBRIDGE_TYPE]\n") + c.key + "=" + c.type + "\n[BL_ID]\nBL" + c.key +
                                 "=1,2\n[TAPBRIDGE_ID]\n" + c.key + "=1,3,4\n";
        AdapterTable::ReadResult r;
        const AdapterTable t = Read(text, &r);
        EXPECT_EQ(r == AdapterTable::ReadResult::Ok, c.loads);
        if (!c.loads) continue;
        EXPECT_EQ(t.TapbridgeTypeEx(4, 3), c.kind);
        EXPECT_EQ(t.Bootloaders().at(0).kind, c.kind);
    }
}

TEST(ProbeflashTableTest, AnEmptyApplicationValueEndsTheApplicationEntries) {
    const AdapterTable t = Read(R"([TAPBRIDGE_TYPE]
0=TYPE_8BIT
1=TYPE_8BIT
2=TYPE_8BIT
[BL_ID]
BL0=1,10
BL1=1,11
BL2=1,12
[TAPBRIDGE_ID]
0=1,1,20
2=1,1,22
[TAPBRIDGE_NAME]
1=Never
)");
    EXPECT_EQ(t.Bootloaders().size(), 3u);
    ASSERT_EQ(t.Applications().size(), 1u) << "model 1 has no value: model 2 is not read";
    EXPECT_EQ(t.Applications()[0].name, "unnamed") << "no TAPBRIDGE_NAME key 0";
    EXPECT_EQ(t.TapbridgeIndex(22, 1), -1);
}

TEST(ProbeflashTableTest, CountsAndTokens) {
    // A count beyond the pairs given leaves ids 0; empty tokens are skipped; a count that is no
    // number reads 0 entries.
    const AdapterTable t = Read(R"([TAPBRIDGE_TYPE]
0=TYPE_8BIT
1=TYPE_8BIT
[TAPBRIDGE_ID]
0=3,,1,20,,1,21
1=many,1,30
)");
    ASSERT_EQ(t.Applications().size(), 3u);
    EXPECT_EQ(t.Applications()[1].product, 0x21);
    EXPECT_EQ(t.Applications()[2].vendor, 0);
    EXPECT_EQ(t.Applications()[2].product, 0);
    // A huge count is cut, never allocated.
    const AdapterTable big = Read("[TAPBRIDGE_TYPE]\n0=TYPE_8BIT\n[TAPBRIDGE_ID]\n0=2000000000,1,2\n");
    EXPECT_LE(big.Applications().size(), 256u);
    EXPECT_EQ(big.Applications().at(0).product, 2);
}

TEST(ProbeflashTableTest, HexIds) {
    struct Case {
        const char* text;
        uint16_t value;
    };
    const Case cases[] = {{"0F1E", 0x0F1E}, {"0x800c", 0x800C}, {"  1d50", 0x1D50}, {"12345", 0x2345},
                          {"zz", 0},        {"", 0},            {"-1", 0xFFFF},     {"7G", 7},
                          {"FFFFFFFFFF", 0xFFFF}};
    for (const Case& c : cases) EXPECT_EQ(probeflash::HexId(c.text), c.value) << c.text;
}

TEST(ProbeflashTableTest, SettersAndQueries) {
    AdapterTable t = Read(kTwoModels);
    EXPECT_EQ(t.TapbridgeIndex(0x8003, 0x1D50), 1);
    EXPECT_EQ(t.TapbridgeIndex(0x8003, 0x1D51), -1);
    EXPECT_EQ(t.TapbridgeTypeEx(0, 0x1234), 0) << "either id 0: the selected adapter (1D50:8002)";
    EXPECT_EQ(t.TapbridgeTypeEx(0x8003, 0), 0);
    EXPECT_EQ(t.TapbridgeTypeEx(0x8003, 0x1D50), 3);
    EXPECT_EQ(t.TapbridgeTypeEx(0x9999, 0x1D50), -1);

    EXPECT_FALSE(t.SetAPID(0x7000, 0x0F1E)) << "bootloader ids are no application";
    EXPECT_TRUE(t.SetAPID(0x8003, 0x1D50));
    EXPECT_EQ(t.TapbridgeTypeEx(0, 0), 3);

    EXPECT_FALSE(t.AddDevice(0x9000, 0x1D50, 1, 3)) << "index equal to the number of models";
    EXPECT_FALSE(t.AddDevice(0x9000, 0x1D50, 1, -1));
    EXPECT_EQ(t.Applications().size(), 3u);
    EXPECT_TRUE(t.AddDevice(0x9000, 0x1D50, 1, 2));
    EXPECT_EQ(t.TapbridgeIndex(0x9000, 0x1D50), 2);
    EXPECT_EQ(t.Applications().back().name, "");

    EXPECT_FALSE(t.SetBLID(1, 2, 3));
    EXPECT_TRUE(t.SetBLID(0x7777, 0x1D50, 2));
    EXPECT_NE(t.Bootloader(0x7777, 0x1D50), nullptr);
    EXPECT_EQ(t.Bootloader(0x7000, 0x0F1E)->index, 0);
}

TEST(ProbeflashTableTest, TheBundledTableHoldsTheVirtualAdapter) {
    plat::IniFile ini;
    ASSERT_TRUE(ini.Load(std::string(BL_BIN_DIR) + "/Tapbridge.ini"));
    AdapterTable t;
    ASSERT_EQ(t.Read(ini), AdapterTable::ReadResult::Ok);
    const auto* e = t.Application(0x800C, 0x0F1E);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "Tapbridge8");
    EXPECT_EQ(t.TapbridgeTypeEx(0, 0), e->kind) << "it is the selected adapter";
    EXPECT_NE(t.Bootloader(0x800C, 0x0F1E), nullptr) << "the virtual adapter keeps its ids in its bootloader";
}

} // namespace
