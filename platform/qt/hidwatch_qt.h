// Notices devices arriving and leaving while a Qt event loop runs: the device nodes appearing in
// and vanishing from a device folder. HidDeviceWatcher names its nodes ("hidrawN") as the
// system's device-change notices name them, "\\?\HID#VID_vvvv&PID_pppp#hidrawN", with the ids
// that the device's sysfs entry gives.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

inline constexpr uint32_t kDeviceArrival = 0x8000, kDeviceRemoval = 0x8004;

// The device name of node `node` from the text of its sysfs uevent file (its HID_ID line gives
// bus, vendor and product in hexadecimal); empty when the text names no ids.
std::string HidDeviceName(std::string_view uevent, const std::string& node);

class DeviceNodeWatcher : public QObject {
public:
    using Notice = std::function<void(uint32_t event, const std::string& deviceName)>;
    // The name a node of the folder is told by; "" for a node that is none of the watched devices.
    using Namer = std::function<std::string(const std::string& node)>;
    DeviceNodeWatcher(Notice notice, std::string devDir, Namer namer, QObject* parent = nullptr);
    ~DeviceNodeWatcher() override;
    // False when the device folder cannot be watched (the notices then never come).
    bool Watching() const { return fd_ >= 0; }

private:
    void OnReadable();

    Notice notice_;
    std::string devDir_;
    Namer namer_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<std::string, std::string> names_;  // node -> the name it arrived with
};

class HidDeviceWatcher : public DeviceNodeWatcher {
public:
    // `devDir` holds the device nodes, `sysDir` one folder per node with device/uevent.
    HidDeviceWatcher(Notice notice, std::string devDir = "/dev", std::string sysDir = "/sys/class/hidraw",
                     QObject* parent = nullptr);
};

} // namespace plat
