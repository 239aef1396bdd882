// The links to devices outside the machine, one interface per kind: byte-stream devices opened by
// their description (the FTDI USB adaptor, through libftdi1), kernel-driver devices reached by
// control requests (the parallel-port ICE and writer board) and USB HID devices (through hidapi's
// hidraw backend), and the bulk pipes of USB devices (through libusb-1.0). Linux has no such kernel
// drivers, so
// a driver device exists only when a virtual one is attached. A virtual device attached for a
// description or a driver name answers in place of the hardware: tests attach them, and so does
// a normal run when the environment asks for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class ByteLink {
public:
    virtual ~ByteLink();
    // One packet; false when the device did not take all of it.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    // Up to `size` bytes, waiting at most timeoutMs for them: how many arrived, or -1 on a device
    // error.
    virtual int Read(uint8_t* data, size_t size, int timeoutMs) = 0;
};

using ByteLinkOpener = std::function<std::unique_ptr<ByteLink>()>;

// The device of that description: an attached virtual device first, else an FTDI device whose
// product description matches exactly; nullptr when there is none or it cannot be opened.
std::unique_ptr<ByteLink> OpenByDescription(const std::string& description);
// Attaches a virtual device for a description (an empty opener detaches it).
void AttachVirtualByteLink(const std::string& description, ByteLinkOpener opener);

class DriverLink {
public:
    virtual ~DriverLink();
    // One control request. *returned gets the bytes-returned value; false when the request failed.
    virtual bool Request(uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                         uint32_t* returned) = 0;
};

using DriverLinkOpener = std::function<std::unique_ptr<DriverLink>()>;

// The kernel-driver device of that name when a virtual one is attached; nullptr otherwise.
std::unique_ptr<DriverLink> OpenDriver(const std::string& name);
void AttachVirtualDriver(const std::string& name, DriverLinkOpener opener);

// A USB HID device reached by its vendor and product ids: short commands (1 to 8 bytes), replies
// to them, and bulk data after a command, in that calling order. A bootloader speaks through
// 8-byte feature reports instead, with its data in the same bulk reports.
class HidLink {
public:
    virtual ~HidLink();
    virtual bool Command(const uint8_t* data, size_t size) = 0;
    virtual bool Reply(uint8_t* data, size_t size) = 0;
    virtual bool ReadData(uint8_t* data, size_t size) = 0;
    // ReadData with each report waited for in at most `steps` waits of `stepMs` milliseconds,
    // `between` run after every wait that ended without one; false when a report did not come.
    // A device that answers at once (a virtual one) reads as ReadData.
    virtual bool ReadDataPaced(uint8_t* data, size_t size, int stepMs, int steps, const std::function<void()>& between);
    virtual bool WriteData(const uint8_t* data, size_t size) = 0;
    // The device's status byte; false when it cannot be read.
    virtual bool Status(uint8_t* status);
    virtual bool SetFeature(const uint8_t* data, size_t size);
    virtual bool GetFeature(uint8_t* data, size_t size);
    // The ids and release number the device reports.
    virtual bool Attributes(uint16_t* vendorId, uint16_t* productId, uint16_t* version);
    // The lengths of its longest input and output report in bytes, the report id byte counted
    // (64 data bytes give 65); false when the device does not tell them.
    virtual bool ReportLengths(uint16_t* input, uint16_t* output);
};

// The input and output report lengths that a HID report descriptor declares, counted as
// ReportLengths gives them (1 when it declares none of the kind); false when the descriptor is
// cut inside an item.
bool HidReportLengths(const uint8_t* descriptor, size_t size, uint16_t* input, uint16_t* output);

// One report waited for in at most `steps` waits: read(ms) gives the report's byte count, 0 when
// that wait ended without one, a negative number on failure; `between` runs after every empty
// wait. The byte count, or -1 when no report came.
int WaitForReport(const std::function<int(int ms)>& read, int stepMs, int steps, const std::function<void()>& between);

using HidLinkOpener = std::function<std::unique_ptr<HidLink>()>;

// The device with those ids: an attached virtual device first, else the first HID device with
// them (hidraw); nullptr when there is none or it cannot be opened.
std::unique_ptr<HidLink> OpenHid(uint16_t vendorId, uint16_t productId);
// Every device with those ids that opens, in the order the system lists them: the attached virtual
// devices (in the order they were attached) when there are any, else the hidraw devices.
std::vector<std::unique_ptr<HidLink>> OpenHidAll(uint16_t vendorId, uint16_t productId);
// Attaches one virtual device for those ids in place of those attached before (an empty opener
// detaches them all); AddVirtualHid attaches one more beside them.
void AttachVirtualHid(uint16_t vendorId, uint16_t productId, HidLinkOpener opener);
void AddVirtualHid(uint16_t vendorId, uint16_t productId, HidLinkOpener opener);

// The bulk pipes of a USB device reached by its vendor and product ids: the first bulk OUT and bulk
// IN endpoint of its first interface that has both. Each call moves one block and gives up after
// timeoutMs, the transfer cancelled; retrying is the caller's.
class BulkLink {
public:
    virtual ~BulkLink();
    // False when the block did not all go out in time.
    virtual bool Write(const uint8_t* data, size_t size, int timeoutMs) = 0;
    // False unless exactly `size` bytes came in time.
    virtual bool Read(uint8_t* data, size_t size, int timeoutMs) = 0;
    // One control transfer on endpoint 0: the direction is bit 7 of requestType (set: from the
    // device into `data`). False unless all `size` bytes moved in time.
    virtual bool Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                         size_t size, int timeoutMs);
};

using BulkLinkOpener = std::function<std::unique_ptr<BulkLink>()>;

// The device with those ids: an attached virtual device first, else the first USB device with them
// whose interface can be claimed (libusb-1.0); nullptr when there is none.
std::unique_ptr<BulkLink> OpenBulk(uint16_t vendorId, uint16_t productId);
// Attaches a virtual device for those ids (an empty opener detaches it).
void AttachVirtualBulk(uint16_t vendorId, uint16_t productId, BulkLinkOpener opener);

} // namespace plat
