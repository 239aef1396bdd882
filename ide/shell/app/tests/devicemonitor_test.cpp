// The device monitor's pieces without a window: the ids of a device interface name, the devices
// it acts on, and a writer program's hold on the adapter.
#include <gtest/gtest.h>

#include "platform/sync.h"
#include "platform/window.h"
#include "shellapp/devicemonitor.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace shellapp;

// A table drives the parser, then fixed id pairs drive the filter that decides which devices
// count.
TEST(DeviceMonitor, IdsOfADeviceInterfaceName) {
    struct Case {
        const char* name;
        bool found;
        uint16_t vid, pid;
    };
    // Both markers are needed, but their digits may be short or absent: VID_12&PID_3#x gives
    // 0x0012 and 0x0003, and VID_& still succeeds with vendor 0.
    const Case cases[] = {
        {"\\\\?\\HID#VID_1D50&PID_8002#7&2a3b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", true, 0x1D50, 0x8002},
        {"HID#VID_0aBc&PID_6018", true, 0x0ABC, 0x6018},
        {"VID_12&PID_3#x", true, 0x0012, 0x0003},
        {"VID_&PID_8002", true, 0x0000, 0x8002},
        {"HID#VID_1D50&XID_8002", false, 0, 0},
        {"HID#PID_8002", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects 0xFFFF, so an id the parser reports as found but never writes fails the
        // comparison.
        uint16_t vid = 0xFFFF, pid = 0xFFFF;
        EXPECT_EQ(ParseDeviceIds(c.name, &vid, &pid), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_EQ(vid, c.vid) << c.name;
        EXPECT_EQ(pid, c.pid) << c.name;
    }
    EXPECT_TRUE(IsDeviceOfInterest(0x1D50, 0x8002, false)) << "the USB ICE";
    EXPECT_TRUE(IsDeviceOfInterest(0x1D50, 0x6018, true)) << "an adapter of the table";
    // The same pair passes above with the last argument true, so that flag alone decides for
    // 0x6018, while 0x8002 passes without it.
    EXPECT_FALSE(IsDeviceOfInterest(0x1D50, 0x6018, false));
    // A zero id is refused on either side, so the vendor 0 parsed from VID_& goes no further.
    EXPECT_FALSE(IsDeviceOfInterest(0, 0x8002, false));
    EXPECT_FALSE(IsDeviceOfInterest(0x1D50, 0, true));
}

TEST(DeviceMonitor, AWriterProgramHoldsTheAdapterByItsLockOrItsWindow) {
    bltest::TempDir dir;
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    EXPECT_FALSE(WriterHoldsAdapter());
    {
        plat::NamedMutex writer("Tollgate");
        ASSERT_EQ(writer.Lock(0), plat::NamedMutex::Wait::Acquired);
        EXPECT_TRUE(WriterHoldsAdapter());
        writer.Unlock();
    }
    EXPECT_FALSE(WriterHoldsAdapter());
    // The mutex is already released here, so the window alone must count as a hold.
    plat::Hwnd window = plat::CreateChannelWindow("#32770", "QX-Reflashpress", [](plat::Hwnd, const plat::WindowMessage&) { return 0u; });
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WriterHoldsAdapter());
    plat::DestroyChannelWindow(window);
    EXPECT_FALSE(WriterHoldsAdapter());
}
