// The probeflash module as the IDE loads it: beside iceport and the bundled Tapbridge.ini, with
// the virtual adapter attached through QXVTAP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/module.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

constexpr int32_t kVendor = 0x0F1E, kProduct = 0x800C;

class ProbeflashModuleTest : public ::testing::Test {
protected:
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").c_str()};
    bltest::ScopedEnv adapter_{"QXVTAP", "0F1E:800C"};
    bltest::ScopedEnv fault_{"QXVTAP_FAULT", nullptr};
    plat::Module m_;
};

TEST_F(ProbeflashModuleTest, IdentifiesTheVirtualAdapterThroughIceport) {
    ASSERT_TRUE(m_.Load(std::string(BL_BIN_DIR) + "/probeflash.so")) << m_.errorText();
    for (const char* name : {"ProductMatch", "ProductMatch2", "GetCurrentConnectName2", "GetAPID", "GetWriterID2",
                             "RegisterUI", "SetAPID", "SetLang", "ShowMsg", "GetErrorMsg", "UpdateEEProm",
                             "GetErrorCodeID", "IsBootloader", "GetTapbridgeTypeEx", "GetCurrentConnect",
                             "SetCloseTapbridgeFlag", "GetTapbridgeIndex"})
        EXPECT_NE(m_.RawSymbol(name), nullptr) << name << " (the IDE binds it)";

    m_.Symbol<void (*)(int32_t)>("ShowMsg")(0);
    auto typeEx = m_.Symbol<int32_t (*)(int32_t, int32_t)>("GetTapbridgeTypeEx");
    auto index = m_.Symbol<int32_t (*)(int32_t, int32_t)>("GetTapbridgeIndex");
    EXPECT_EQ(typeEx(kProduct, kVendor), 0);
    EXPECT_EQ(index(kProduct, kVendor), 0);
    EXPECT_EQ(index(0x1234, kVendor), -1);
    EXPECT_EQ(typeEx(0x1234, kVendor), -1);

    uint16_t pid = 0, vid = 0;
    EXPECT_STREQ(m_.Symbol<const char* (*)(uint16_t*, uint16_t*)>("GetAPID")(&pid, &vid), "Tapbridge8");
    EXPECT_EQ(pid, kProduct);
    EXPECT_EQ(vid, kVendor);

    auto name = m_.Symbol<const char* (*)()>("GetCurrentConnectName");
    EXPECT_STREQ(name(), "Tapbridge8");
    EXPECT_STREQ(m_.Symbol<const char* (*)(int32_t, int32_t)>("GetCurrentConnectName2")(kProduct, kVendor),
                 "Tapbridge8");
    int32_t present = 0;
    EXPECT_EQ(m_.Symbol<int32_t (*)(int32_t, int32_t, int32_t*)>("ProductMatch")(kVendor, kProduct, &present), 1);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(m_.Symbol<int32_t (*)(int32_t, int32_t)>("IsBootloader")(kProduct, kVendor), 0);

    uint16_t v = 0, p = 0;
    const std::vector<uint16_t> polling{kProduct};
    EXPECT_EQ(m_.Symbol<int32_t (*)(uint16_t*, uint16_t*, const std::vector<uint16_t>*)>("ProductMatch2")(&v, &p,
                                                                                                          &polling),
              1);
    EXPECT_EQ(v, kVendor);
    EXPECT_EQ(p, kProduct);

    // Unplugged: no adapter answers, and the error reads in the chosen language.
    setenv("QXVTAP_FAULT", "disconnect", 1);
    EXPECT_STREQ(name(), "None");
    present = 1;
    EXPECT_EQ(m_.Symbol<int32_t (*)(int32_t, int32_t, int32_t*)>("ProductMatch")(kVendor, kProduct, &present), 0);
    EXPECT_EQ(present, 0);
    uint32_t code = 0, category = 9;
    m_.Symbol<void (*)(uint32_t*, uint32_t*)>("GetErrorCodeID")(&code, &category);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(category, 0u);
    EXPECT_STREQ(m_.Symbol<const char* (*)()>("GetErrorMsg")(), "Cannot find the Tapbridge adapter.");
    m_.Symbol<void (*)(int32_t)>("SetLang")(936);
    m_.Symbol<int32_t (*)(int32_t, int32_t, int32_t*)>("ProductMatch")(kVendor, kProduct, &present);
    EXPECT_STREQ(m_.Symbol<const char* (*)()>("GetErrorMsg")(), "找不到 Tapbridge 适配器。");
}

// The update through iceport's shared handle: a missing image leaves the adapter in its
// bootloader, from where UpdateFW writes the image and signs it, so that it runs it again.
TEST_F(ProbeflashModuleTest, UpdatesTheVirtualAdapterFirmware) {
    ASSERT_TRUE(m_.Load(std::string(BL_BIN_DIR) + "/probeflash.so")) << m_.errorText();
    m_.Symbol<void (*)(int32_t)>("ShowMsg")(0);
    m_.Symbol<void (*)(int32_t)>("SetLang")(1252);  // the module outlives the test before
    auto update2 = m_.Symbol<int32_t (*)(int32_t, int32_t, const char*, uint32_t)>("UpdateFW2");
    auto update = m_.Symbol<int32_t (*)(const char*, uint32_t)>("UpdateFW");
    auto inBootloader = m_.Symbol<int32_t (*)(int32_t, int32_t)>("IsBootloader");
    auto error = [this] {
        uint32_t code = 99, category = 99;
        m_.Symbol<void (*)(uint32_t*, uint32_t*)>("GetErrorCodeID")(&code, &category);
        return std::pair<uint32_t, uint32_t>{code, category};
    };
    ASSERT_TRUE(update && update2);

    EXPECT_EQ(update2(0x1234, kVendor, "fw.hex", 0), 11);
    EXPECT_EQ(inBootloader(kProduct, kVendor), 0);
    EXPECT_EQ(update2(kProduct, kVendor, (dir_ / "missing.hex").c_str(), 0), 2);
    EXPECT_EQ(error(), (std::pair<uint32_t, uint32_t>{2, 4}));
    EXPECT_EQ(inBootloader(kProduct, kVendor), 1);

    const std::string image = dir_.Write("fw.hex", ":04120000C0DEF00D4F\n:00000001FF\n");
    EXPECT_EQ(update(image.c_str(), 0), 0);
    EXPECT_EQ(error(), (std::pair<uint32_t, uint32_t>{0, 4}));
    EXPECT_STREQ(m_.Symbol<const char* (*)()>("GetErrorMsg")(), "Firmware update succeeded.");
    EXPECT_EQ(inBootloader(kProduct, kVendor), 0);
}

// A copy of the module with iceport and its companions from the tool folder beside it, and the
// table given (none when empty).
std::string PlaceModule(const bltest::TempDir& dir, const std::string& table) {
    const std::string bin = BL_BIN_DIR;
    auto bytes = plat::ReadFileBytes(bin + "/probeflash.so");
    EXPECT_TRUE(bytes && plat::WriteFileAtomic(dir / "probeflash.so", *bytes));
    for (const char* f : {"iceport.so", "QXCommon.so", "evboot.so"})
        EXPECT_EQ(symlink((bin + "/" + f).c_str(), (dir / f).c_str()), 0) << f;
    if (!table.empty()) dir.Write("Tapbridge.ini", table);
    return dir / "probeflash.so";
}

TEST_F(ProbeflashModuleTest, RefusesToLoadWithoutItsTableOrWithAnUnknownKind) {
    {
        bltest::TempDir place;
        ASSERT_FALSE(m_.Load(PlaceModule(place, "")));
        EXPECT_EQ(m_.error().kind, plat::ModuleFailure::Refused);
    }
    bltest::TempDir place;
    ASSERT_FALSE(m_.Load(PlaceModule(place, "[TAPBRIDGE_TYPE]\n7=TYPE_NEXT\n")));
    EXPECT_EQ(m_.error().kind, plat::ModuleFailure::Refused);
}

} // namespace
