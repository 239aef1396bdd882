// The adapter tools' rules without a window: Tapbridge.ini's lists, the adapter's display name and
// the choice of the newest firmware file.
#include <gtest/gtest.h>

#include "platform/ini.h"
#include "shellapp/adaptertools.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;

TEST(AdapterTable, ListsStopAtTheFirstMissingKey) {
    plat::IniFile ini;
    // The polling list has keys 0, 1 and 3: the gap at 2 ends the read, so 601C never gets in. Key
    // 1 also shows that spaces, a 0x prefix and lower-case digits are accepted.
    ini.Parse("[IDE_POLLING]\n0=1D50,6018\n1 = 0x1d50 , 601A\n3=1D50,601C\n"
              "[DO_NOT_UPDATEFW]\n0=1D50\n1=zz,12\n2=1D50,800C\n"
              "[Tip_UpdateFW]\n1=1D50,6018\n"
              "[FWPre]\n0=QX8OCDS\n1=\"QX8 Lite\"\n");
    AdapterTable t;
    t.Read(ini);
    EXPECT_EQ(t.polling, (std::vector<DeviceId>{{0x1D50, 0x6018}, {0x1D50, 0x601A}}));
    // A pair that does not read stands as 0 and keeps its index.
    EXPECT_EQ(t.doNotUpdate, (std::vector<DeviceId>{{0x1D50, 0}, {0, 0x12}, {0x1D50, 0x800C}}));
    EXPECT_TRUE(t.tipUpdate.empty());  // no key "0"
    EXPECT_TRUE(t.specialFw.empty());
    EXPECT_EQ(t.fwPre, (std::vector<std::string>{"QX8OCDS", "QX8 Lite"}));
    EXPECT_TRUE(AdapterTable::Holds(t.doNotUpdate, 0x1D50, 0x800C));
    // The pair is ordered, vendor before product, so swapped numbers do not match.
    EXPECT_FALSE(AdapterTable::Holds(t.doNotUpdate, 0x800C, 0x1D50));

    // Version 0x08 renames both places in the string; 0x07 leaves the name as it is.
    EXPECT_EQ(FormatAdapterName("TapbridgePro2 (TapbridgePro2)", 0x08), "Tapbridge8 Lite (Tapbridge8 Lite)");
    EXPECT_EQ(FormatAdapterName("TapbridgePro2", 0x07), "TapbridgePro2");
    EXPECT_EQ(FirmwareStatusText(1), "Failed to open Hex file!");
    EXPECT_EQ(FirmwareStatusText(12), "Update Firmware Success!");
    // Codes on either side of 1 to 12 give an empty text.
    EXPECT_EQ(FirmwareStatusText(0), "");
    EXPECT_EQ(FirmwareStatusText(13), "");
}

TEST(FirmwareFiles, NewestOfTheAdapterAndMajorVersion) {
    bltest::TempDir dir;
    for (const char* name : {"QX8OCDS_0105.hex", "QX8OCDS_0110.HEX", "QX8OCDS_A105.hex", "QX8OCDS_A1FF.txt", "QX8OCDS.hex",
                             "QX8OCDS_x.hex", "Other_0200.hex", "qx8ocds_0108.hex"})
        dir.Write(name, ":00000001FF\n");
    std::string path;
    // With -1 the A105 file is passed over although its number is larger, so 0110 wins.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "QX8OCDS", -1, &path), 0x0110);
    EXPECT_EQ(path, dir / "QX8OCDS_0110.HEX");
    // The major version is the high byte: A1 selects A105, and A1FF is out because it is a .txt.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "QX8OCDS", 0xA1, &path), 0xA105);
    // No QX8OCDS file has major 2; the path left by the call before must be cleared.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "QX8OCDS", 2, &path), 0);
    EXPECT_EQ(path, "");
    // An empty prefix admits Other_0200.hex, and the path pointer may be null.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "", 2, nullptr), 0x0200);
    EXPECT_EQ(FindLatestFirmwareHex(dir / "missing", "", -1, &path), 0);
    EXPECT_EQ(path, "");
}

} // namespace
