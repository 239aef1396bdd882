// The live update against a local FTP server: the server's names sorted into their categories,
// a newer driver found and downloaded, and the names and sizes that are refused.
#include "burnstation/liveupdate.h"

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "platform/fs.h"
#include "platform/settings.h"
#include "testing/env.h"
#include "testing/ftpserver.h"
#include "testing/tempdir.h"

namespace burnstation {
namespace {

TEST(LiveUpdate, ServerNamesAndPackageVersions) {
    const struct {
        const char* name;
        int category;
        uint32_t major, minor;
    } cases[] = {
        {"DriverMCU_2026_2.drv", 2, 0x2026, 2},
        {"driverotherchip_2026_1.drv", 3, 0x2026, 1},
        {"InkpressPro_0136_04.hex", 0, 0x136, 4},
        {"InkpressPlus_C123.hex", 1, 0xC123, 0},
        {"InkpressProLCD_001B.bin", 4, 0x1B, 0},
        {"CorvaneV110BUILD2AINSTALL.exe", 5, 0, 0},
        {"../DriverMCU_2026_2.drv", -1, 0, 0},
        {"DriverMCU_2026_2.drv/../x", -1, 0, 0},
        {"DriverMCU_2026_2..drv", -1, 0, 0},
        {"DriverMCU_2026_2.drv;rm -rf", -1, 0, 0},
        {"DriverMCU_20G6_2.drv", -1, 0, 0},
        {"DriverMCU_2026_2", -1, 0, 0},
        {"Other_2026_2.drv", -1, 0, 0},
        {"CorvaneV110BUILD2A.exe", -1, 0, 0},  // no "INSTALL": not a package
    };
    for (const auto& c : cases) {
        const std::optional<ServerName> n = ClassifyServerName(c.name);
        ASSERT_EQ(n ? n->category : -1, c.category) << c.name;
        if (n && c.category != 5) {
            EXPECT_EQ(n->major, c.major) << c.name;
            EXPECT_EQ(n->minor, c.minor) << c.name;
        }
    }
    const std::optional<PackageVersion> v = ParsePackageVersion("corvanev110build2ainstall_setup.exe");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->version, 0x110u);
    EXPECT_EQ(v->build, 0x2Au);
}

class LiveUpdateServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!server_.Start("benchupdate", "Bl2026!", &why)) GTEST_SKIP() << "no local FTP server: " << why;
        dir_.Write("prog/DriverMCU_2026_1.drv", "old driver");
        dir_.Write("registry.ini", "");
    }
    // The application over the program folder, pointed at the local server.
    CLiveUpdate Update(CProgrammerApp& app) {
        CLiveUpdate u(app);
        u.url = server_.Url("/");
        return u;
    }
    bltest::TempDir dir_;
    bltest::LocalFtpServer server_;
};

TEST_F(LiveUpdateServer, ANewerDriverGivesOneRowAndOneFile) {
    CProgrammerApp app(dir_ / "prog", plat::Settings(dir_ / "registry.ini"));
    server_.Serve("DriverMCU_2026_2.drv", "new driver bytes");
    server_.Serve("DriverMCU_2026_0.drv", "older");
    server_.Serve("DriverOtherChip_2026_1.drv", "other");  // none here: newer than nothing
    server_.Serve("readme.txt", "r");
    CLiveUpdate u = Update(app);
    // The default account of the settings is the one the server knows.
    std::string error;
    ASSERT_TRUE(u.ListServerFiles(&error)) << error;
    EXPECT_TRUE(u.categories[2].found);
    EXPECT_EQ(u.categories[2].fileName, "DriverMCU_2026_2.drv");
    EXPECT_EQ(u.categories[2].size, 16u);
    EXPECT_FALSE(u.categories[0].found);
    EXPECT_FALSE(u.categories[5].found);
    ASSERT_TRUE(u.Download(2, &error)) << error;
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "prog/DriverMCU_2026_2.drv"), std::optional<std::string>("new driver bytes"));
    // Listed again, the program folder's driver is the newest.
    ASSERT_TRUE(u.ListServerFiles(&error)) << error;
    EXPECT_FALSE(u.categories[2].found);
}

TEST_F(LiveUpdateServer, AWrongSizeAndAForeignNameAreRefused) {
    CProgrammerApp app(dir_ / "prog", plat::Settings(dir_ / "registry.ini"));
    server_.Serve("DriverMCU_2026_3.drv", "listed size");
    server_.Serve("DriverMCU 2026_4.drv", "a name with a blank");
    CLiveUpdate u = Update(app);
    std::string error;
    ASSERT_TRUE(u.ListServerFiles(&error)) << error;
    EXPECT_EQ(u.categories[2].fileName, "DriverMCU_2026_3.drv");
    EXPECT_NE(std::find(u.refused.begin(), u.refused.end(), "DriverMCU 2026_4.drv"), u.refused.end());
    // The file changes after the listing: nothing is kept.
    server_.Serve("DriverMCU_2026_3.drv", "another size altogether");
    EXPECT_FALSE(u.Download(2, &error));
    EXPECT_NE(error.find("nothing was kept"), std::string::npos) << error;
    EXPECT_FALSE(plat::FileExists(dir_ / "prog/DriverMCU_2026_3.drv"));
    // A name that would leave the folder never becomes a path.
    u.categories[2].fileName = "../DriverMCU_2026_3.drv";
    EXPECT_FALSE(u.Download(2, &error));
    EXPECT_FALSE(plat::FileExists(dir_ / "DriverMCU_2026_3.drv"));
    // Another account is refused by the server, with its reason.
    u.account.password = "wrong";
    EXPECT_FALSE(u.ListServerFiles(&error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace burnstation
