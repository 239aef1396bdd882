// The bridge firmware dialog's choice of the newest image and its status keys.
#include <gtest/gtest.h>

#include "bridgefw.h"
#include "testing/tempdir.h"

namespace {

TEST(BridgeFirmware, TheNewestImageByItsHexadecimalNumber) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string chosen;
    } cases[] = {
        {"0101 beats 00FF", {"QX_USB_Bridge_00FF.hex", "QX_USB_Bridge_0101.hex"}, "QX_USB_Bridge_0101.hex"},
        {"of equal numbers the later listed", {"QX_USB_Bridge_10.hex", "QX_USB_Bridge_010.hex"}, "QX_USB_Bridge_10.hex"},
        {"letters are no number", {"QX_USB_Bridge_12G4.hex", "QX_USB_Bridge_0001.hex"}, "QX_USB_Bridge_0001.hex"},
        {"other names and extensions", {"Other_0200.hex", "QX_USB_Bridge_0300.bin"}, ""},
        {"none", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bltest::TempDir dir;
        for (const std::string& f : c.files) dir.Write("FW/" + f, ":00000001FF\n");
        const std::string got = targetflash::FindNewestBridgeFirmware(dir.path());
        EXPECT_EQ(got, c.chosen.empty() ? "" : dir / ("FW/" + c.chosen));
    }
    EXPECT_STREQ(targetflash::BridgeStatusKey(12), "IDS_FWMSG_SUCCESS");
    EXPECT_STREQ(targetflash::BridgeStatusKey(13), "Unknown");
}

} // namespace
