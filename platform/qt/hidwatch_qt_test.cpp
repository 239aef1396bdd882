/*
 * Runs the HID watcher on a temporary folder laid out like the device and sysfs trees. Files made
 * and removed there act as devices; the notices are collected in a list while the Qt event loop
 * runs, and are then compared in order.
 */
#include "hidwatch_qt.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "testing/tempdir.h"

using namespace plat;

namespace {

class HidWatch : public ::testing::Test {
protected:
    // The device folder must exist before a watcher is made, as a missing one is not watched.
    HidWatch() {
        std::filesystem::create_directories(dir_.path() + "/dev");
        Node("hidraw0", "0003:00000F1E:0000800C");
    }
    // A device's sysfs entry (its node is made apart).
    void Node(const std::string& node, const std::string& hidId) {
        std::filesystem::create_directories(dir_.path() + "/sys/" + node + "/device");
        dir_.Write("sys/" + node + "/device/uevent", "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=x\n");
    }
    // Runs the event loop until at least `count` notices have come, for 2 seconds at most, then 20
    // ms more so that surplus notices also reach the list and spoil the comparison.
    void Wait(size_t count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen_.size() >= count; }, 2000)) << seen_.size();
        QTest::qWait(20);
    }

    // Declared before the application, which keeps references to both; members are built in this
    // order.
    int argc_ = 1;
    char name_[16] = "hidwatch_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
    bltest::TempDir dir_;
    std::vector<std::pair<uint32_t, std::string>> seen_;
};

TEST_F(HidWatch, NodesArrivingAndLeavingAreToldWithTheirIds) {
    dir_.Write("dev/hidraw0", "");
    HidDeviceWatcher w([&](uint32_t e, const std::string& n) { seen_.emplace_back(e, n); }, dir_.path() + "/dev",
                       dir_.path() + "/sys");
    ASSERT_TRUE(w.Watching());
    // The sysfs entry comes before the node, because the ids are read when the arrival is handled.
    Node("hidraw3", "0003:00000F1E:00008002");
    dir_.Write("dev/hidraw3", "");
    dir_.Write("dev/ttyS0", "");           // not a HID node
    Node("hidraw5", "garbled");
    dir_.Write("dev/hidraw5", "");         // no ids: nothing to tell
    Wait(1);
    std::filesystem::remove(dir_.path() + "/dev/hidraw3");
    // Removed before the node, so the ids in the notice can only come from what the watcher
    // remembered.
    std::filesystem::remove_all(dir_.path() + "/sys/hidraw0");
    std::filesystem::remove(dir_.path() + "/dev/hidraw0");  // present at start, its ids kept
    std::filesystem::remove(dir_.path() + "/dev/hidraw5");
    Wait(3);
    const std::vector<std::pair<uint32_t, std::string>> want = {
        {kDeviceArrival, "\\\\?\\HID#VID_0F1E&PID_8002#hidraw3"},
        {kDeviceRemoval, "\\\\?\\HID#VID_0F1E&PID_8002#hidraw3"},
        {kDeviceRemoval, "\\\\?\\HID#VID_0F1E&PID_800C#hidraw0"},
    };
    EXPECT_EQ(seen_, want);
}

TEST_F(HidWatch, AMissingFolderIsNotWatched) {
    HidDeviceWatcher w([&](uint32_t e, const std::string& n) { seen_.emplace_back(e, n); }, dir_.path() + "/none");
    EXPECT_FALSE(w.Watching());
}

} // namespace
