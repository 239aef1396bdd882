// The live update against a local FTP server: the server's names sorted into their categories,
// a newer driver found and downloaded, and the names and sizes that are refused.
#include "burnstation/liveupdate.h"

#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/hexfile.h"
#include "platform/fs.h"
#include "platform/settings.h"
#include "burnstation/mainwnd.h"
#include "drvtable/drvtable.h"
#include "progfolder.h"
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

// The server and folder the programmer looks in unless its settings name others.
TEST(LiveUpdate, TheDefaultFolderIsTheProgrammersOnTheServer) {
    bltest::TempDir dir;
    dir.Write("registry.ini", "");
    CProgrammerApp app(dir / "prog", plat::Settings(dir / "registry.ini"));
    EXPECT_EQ(CLiveUpdate(app).url, "ftp://ftp.varnel.invalid/tools/download/liveupdate/Inkpress/");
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

// The bundled drivers' bytes: files the programmer reads.
std::string BundledDriver(const char* name) { return plat::ReadFileBytes(std::string(BL_BIN_DIR) + "/" + name).value_or(""); }

TEST_F(LiveUpdateServer, ANewerDriverGivesOneRowAndOneFile) {
    CProgrammerApp app(dir_ / "prog", plat::Settings(dir_ / "registry.ini"));
    const std::string driver = BundledDriver("DriverMCU_2026_1.drv");
    ASSERT_FALSE(driver.empty());
    server_.Serve("DriverMCU_2026_2.drv", driver);
    server_.Serve("DriverMCU_2026_0.drv", "older");
    server_.Serve("DriverOtherChip_2026_1.drv", "other");  // none here: newer than nothing
    server_.Serve("readme.txt", "r");
    CLiveUpdate u = Update(app);
    // The default account of the settings is the one the server knows.
    std::string error;
    ASSERT_TRUE(u.ListServerFiles(&error)) << error;
    EXPECT_TRUE(u.categories[2].found);
    EXPECT_EQ(u.categories[2].fileName, "DriverMCU_2026_2.drv");
    EXPECT_EQ(u.categories[2].size, driver.size());
    EXPECT_FALSE(u.categories[0].found);
    EXPECT_FALSE(u.categories[5].found);
    ASSERT_TRUE(u.Download(2, &error)) << error;
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "prog/DriverMCU_2026_2.drv"), std::optional<std::string>(driver));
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


TEST(LiveUpdate, TheUpdateInformationAsTheDialogShowsIt) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},   // UTF-8 as it stands
        {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},                  // else code page 1252
        {std::string("a\0b\x1b[2Jc\td", 10), "ab[2Jc\td"},              // no control characters
        {std::string(70000, 'x'), std::string(65536, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateInfoText(c.bytes), c.text) << c.bytes.substr(0, 20);
}

// What each category's reader takes: a driver must decode and list chips, a firmware must be a
// HEX file for the writer's memory.
TEST(LiveUpdate, ADownloadedFileIsCheckedByItsReader) {
    std::string hex;
    {
        bltest::TempDir dir;
        const std::string path = dir / "f.hex";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        const uint8_t bytes[4] = {1, 2, 3, 4};
        WriteHexData(f, 0x1200, bytes, 4);
        WriteHexEnd(f);
        std::fclose(f);
        hex = *plat::ReadFileBytes(path);
    }
    const std::string mcu = BundledDriver("DriverMCU_2026_1.drv"), other = BundledDriver("DriverOtherChip_2026_1.drv");
    ASSERT_FALSE(mcu.empty());
    ASSERT_FALSE(other.empty());
    std::string cut = mcu.substr(0, mcu.size() / 2);
    const struct {
        int category;
        const char* name;
        std::string bytes;
        bool taken;
    } cases[] = {
        {0, "InkpressPro_0137.hex", hex, true},
        {0, "InkpressPro_0137.hex", "not a hex file", false},
        {0, "InkpressPro_0137.hex", hex.substr(0, hex.rfind(':')), false},  // no end record
        {2, "DriverMCU_2026_2.drv", mcu, true},
        {2, "DriverMCU_2026_2.drv", "new driver bytes", false},
        {2, "DriverMCU_2026_2.drv", cut, false},
        {2, "DriverMCU_2026_2.drv", other, false},  // decodes, but lists no MCU
        {3, "DriverOtherChip_2026_2.drv", other, true},
        {3, "DriverOtherChip_2026_2.drv", "x", false},
        {5, "CorvaneV110BUILD2AINSTALL.exe", "anything", true},  // kept, never run
    };
    for (const auto& c : cases) {
        const std::string why = CheckUpdateFile(c.category, c.name, c.bytes, nullptr);
        EXPECT_EQ(why.empty(), c.taken) << c.name << " " << c.bytes.size() << ": " << why;
    }
}

// An LCD program must be a programming file of a chip the driver knows.
TEST(LiveUpdate, AnLcdProgramIsReadWithTheDriversChips) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    programming::ProgrammerStateBlock block;
    bstest::ProgrammerWindow w(dir, &block);
    ASSERT_TRUE(w.started);
    ASSERT_EQ(w.dlg.LoadIc("QX48C10", false), 1);
    ASSERT_TRUE(w.dlg.SaveFile(dir / "lcd.mtp", false));
    const std::string lcd = plat::ReadFileBytes(dir / "lcd.mtp").value_or("");
    const drvtable::CDriverTable* table = &w.app.driverTable();
    EXPECT_EQ(CheckUpdateFile(4, "InkpressProLCD_0031.MTP", lcd, table), "");
    EXPECT_EQ(CheckUpdateFile(4, "InkpressProLCD_0031.MTP", lcd.substr(0, lcd.size() / 2), table),
              "InkpressProLCD_0031.MTP is not an LCD program of a chip the driver knows; the installed LCD data is kept.");
    EXPECT_NE(CheckUpdateFile(4, "InkpressProLCD_0031.MTP", "lcd", table), "");
}

// A driver that would stop the next start is not taken: the installed one stays, and the reason
// names the file.
TEST_F(LiveUpdateServer, ADriverThatDoesNotDecodeKeepsTheInstalledOne) {
    CProgrammerApp app(dir_ / "prog", plat::Settings(dir_ / "registry.ini"));
    server_.Serve("DriverMCU_2026_2.drv", "new driver bytes");
    CLiveUpdate u = Update(app);
    std::string error;
    ASSERT_TRUE(u.ListServerFiles(&error)) << error;
    ASSERT_TRUE(u.categories[2].found);
    EXPECT_FALSE(u.Download(2, &error));
    EXPECT_EQ(error, "DriverMCU_2026_2.drv is not a driver file the programmer can read; the installed driver is kept.");
    EXPECT_FALSE(plat::FileExists(dir_ / "prog/DriverMCU_2026_2.drv"));
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "prog/DriverMCU_2026_1.drv"), std::optional<std::string>("old driver"));
}

// The dialog's rows, the update information and the worker: only what is offered is fetched,
// with the revised list into History (made when missing), the progress up to the sum of sizes.
TEST_F(LiveUpdateServer, TheDialogListsFetchesAndReportsTheOfferedFiles) {
    CProgrammerApp app(dir_ / "prog", plat::Settings(dir_ / "registry.ini"));
    const std::string driver = BundledDriver("DriverMCU_2026_1.drv");
    server_.Serve("DriverMCU_2026_2.drv", driver);
    server_.Serve("UpdateInfo.txt", "What is new:\r\nthe 2026.2 driver\r\n");
    CLiveUpdate u = Update(app);
    std::string error;
    ASSERT_TRUE(u.ListServerFiles(&error)) << error;
    CLiveUpdateDlg dlg(app, u);
    const std::vector<CLiveUpdateDlg::Row> rows = dlg.Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].name, "MCU Driver");
    EXPECT_EQ(rows[0].version, "2026_0002H");
    EXPECT_EQ(rows[0].size, std::to_string(driver.size() / 1024) + "KB");
    for (size_t i = 1; i < 6; ++i) EXPECT_TRUE(rows[i].name.empty() && rows[i].version.empty()) << i;
    EXPECT_EQ(dlg.ReadInfo(), "What is new:\nthe 2026.2 driver\n");
    std::vector<uint64_t> progress;
    std::vector<std::string> status;
    dlg.onProgress = [&](uint64_t v) { progress.push_back(v); };
    dlg.onStatus = [&](const std::string& t) { status.push_back(t); };
    ASSERT_TRUE(dlg.RunUpdate(&error)) << error;
    EXPECT_EQ(progress.back(), driver.size());
    EXPECT_EQ(status.front(), "Updating...");
    EXPECT_EQ(status[status.size() - 2], "Updating:100%");
    EXPECT_EQ(status.back(), "Update OK ! Please press OK to restart Corvane.");
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "prog/DriverMCU_2026_2.drv"), std::optional<std::string>(driver));
    EXPECT_FALSE(plat::FileExists(dir_ / "prog/WriterFW/InkpressPro_0137.hex"));

    // A firmware and its revised list: History is made for it. A file that changed after the
    // listing ends the update with the failure line; what came before it stays.
    std::string hex = ":0412000001020304E0\r\n:00000001FF\r\n";
    server_.Serve("InkpressPro_0137.hex", hex);
    server_.Serve("InkpressPro FW Revised List.txt", "0137: faster\r\n");
    server_.Serve("InkpressProLCD_0031.MTP", "lcd");
    ASSERT_TRUE(u.ListServerFiles(&error)) << error;
    server_.Serve("InkpressProLCD_0031.MTP", "lcd data of another size");
    status.clear();
    EXPECT_FALSE(dlg.RunUpdate(&error));
    EXPECT_NE(error.find("nothing was kept"), std::string::npos) << error;
    EXPECT_EQ(status.back(), "Update failed! Please press 'OK' to restart  Corvane or press 'SKIP' to skip this step. ");
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "prog/WriterFW/InkpressPro_0137.hex"), std::optional<std::string>(hex));
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "prog/History/InkpressPro FW Revised List.txt"),
              std::optional<std::string>("0137: faster\r\n"));
    EXPECT_FALSE(plat::FileExists(dir_ / "prog/LCDData/InkpressProLCD_0031.MTP"));
    EXPECT_FALSE(dlg.busy);
}
}  // namespace
}  // namespace burnstation
