// What the virtual devices share on the transport layer: the driver side, where each request is
// one transaction that an injected fault fails or garbles, and attaching a device's two links by
// the names the libraries open.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "links.h"
#include "virtual/classicice.h"

namespace virt {

template <class Device>
class FaultingDriverLink : public plat::DriverLink {
public:
    explicit FaultingDriverLink(Device* device) : device_(device) {}
    bool Request(uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                 uint32_t* returned) override {
        Fault f = device_->BeginTransaction();
        if (f == Fault::Disconnect || f == Fault::Timeout || f == Fault::Busy) return false;
        bool ok = device_->DriverRequest(code, in, inSize, out, outSize, returned);
        if (f == Fault::BadChecksum && out && outSize) out[0] ^= 0x5A;
        return ok;
    }

private:
    Device* device_;
};

// A null device detaches both names. The links hold the device weakly: one opened after the
// device is gone fails to open.
template <class Device>
void AttachDeviceLinks(const std::shared_ptr<Device>& device, const char* adaptorName, const char* driverName) {
    if (!device) {
        plat::AttachVirtualByteLink(adaptorName, nullptr);
        plat::AttachVirtualDriver(driverName, nullptr);
        return;
    }
    std::weak_ptr<Device> weak = device;
    plat::AttachVirtualByteLink(adaptorName, [weak]() -> std::unique_ptr<plat::ByteLink> {
        auto p = weak.lock();
        return p ? p->OpenAdaptor() : nullptr;
    });
    plat::AttachVirtualDriver(driverName, [weak]() -> std::unique_ptr<plat::DriverLink> {
        auto p = weak.lock();
        return p ? p->OpenDriver() : nullptr;
    });
}

// What a device made from the environment is made of: the values of `names` (its chip's search path
// among them) and the chip folder, so that a host connecting again finds the device they name now.
inline std::string EnvironmentKey(std::initializer_list<const char*> names, const std::string& chipDir) {
    std::string key = chipDir;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        key += '\n';
        key += value ? value : "";
    }
    return key;
}

} // namespace virt
