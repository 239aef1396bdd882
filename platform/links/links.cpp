#include "links.h"

#include <ftdi.h>
#include <hidapi/hidapi.h>
#include <libusb.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace plat {

namespace {

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ByteLinkOpener, NoCase>& VirtualByteLinks() {
    static std::map<std::string, ByteLinkOpener, NoCase> m;
    return m;
}
std::map<std::string, DriverLinkOpener, NoCase>& VirtualDrivers() {
    static std::map<std::string, DriverLinkOpener, NoCase> m;
    return m;
}

class FtdiLink : public ByteLink {
public:
    explicit FtdiLink(ftdi_context* ctx) : ctx_(ctx) {}
    ~FtdiLink() override {
        ftdi_usb_close(ctx_);
        ftdi_free(ctx_);
    }
    bool Write(const uint8_t* data, size_t size) override {
        size_t done = 0;
        while (done < size) {
            int n = ftdi_write_data(ctx_, data + done, static_cast<int>(size - done));
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    int Read(uint8_t* data, size_t size, int timeoutMs) override {
        // The chip hands over what it has at once, so the wait is ours: poll until the bytes are
        // there or the time is up.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        size_t got = 0;
        while (got < size) {
            int n = ftdi_read_data(ctx_, data + got, static_cast<int>(size - got));
            if (n < 0) return -1;
            got += static_cast<size_t>(n);
            if (got >= size || std::chrono::steady_clock::now() >= deadline) break;
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return static_cast<int>(got);
    }

private:
    ftdi_context* ctx_;
};

std::unique_ptr<ByteLink> OpenFtdi(const std::string& description) {
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return nullptr;
    ftdi_device_list* list = nullptr;
    // Vendor and product 0: the FTDI chips' own identifiers.
    if (ftdi_usb_find_all(ctx, &list, 0, 0) <= 0) {
        ftdi_free(ctx);
        return nullptr;
    }
    std::unique_ptr<ByteLink> link;
    for (ftdi_device_list* d = list; d && !link; d = d->next) {
        char product[128] = {};
        if (ftdi_usb_get_strings(ctx, d->dev, nullptr, 0, product, sizeof product, nullptr, 0) < 0) continue;
        if (description != product) continue;
        if (ftdi_usb_open_dev(ctx, d->dev) == 0) link = std::make_unique<FtdiLink>(ctx);
    }
    ftdi_list_free(&list);
    if (!link) ftdi_free(ctx);
    return link;
}

} // namespace

ByteLink::~ByteLink() = default;
DriverLink::~DriverLink() = default;

std::unique_ptr<ByteLink> OpenByDescription(const std::string& description) {
    ByteLinkOpener opener;
    {
        std::lock_guard<std::mutex> g(RegistryMutex());
        auto it = VirtualByteLinks().find(description);
        if (it != VirtualByteLinks().end()) opener = it->second;
    }
    if (opener) return opener();
    return OpenFtdi(description);
}

void AttachVirtualByteLink(const std::string& description, ByteLinkOpener opener) {
    std::lock_guard<std::mutex> g(RegistryMutex());
    if (opener)
        VirtualByteLinks()[description] = std::move(opener);
    else
        VirtualByteLinks().erase(description);
}

std::unique_ptr<DriverLink> OpenDriver(const std::string& name) {
    DriverLinkOpener opener;
    {
        std::lock_guard<std::mutex> g(RegistryMutex());
        auto it = VirtualDrivers().find(name);
        if (it != VirtualDrivers().end()) opener = it->second;
    }
    return opener ? opener() : nullptr;
}

void AttachVirtualDriver(const std::string& name, DriverLinkOpener opener) {
    std::lock_guard<std::mutex> g(RegistryMutex());
    if (opener)
        VirtualDrivers()[name] = std::move(opener);
    else
        VirtualDrivers().erase(name);
}

} // namespace plat

namespace plat {

namespace {
std::map<uint32_t, std::vector<HidLinkOpener>>& VirtualHids() {
    static std::map<uint32_t, std::vector<HidLinkOpener>> m;
    return m;
}
uint32_t HidKey(uint16_t vendorId, uint16_t productId) { return uint32_t(vendorId) << 16 | productId; }
} // namespace

namespace {

// Every report carries 64 bytes after its id; the devices use report id 0 (none).
constexpr size_t kReportData = 64;
constexpr int kHidTimeoutMs = 1000;

class HidapiLink : public HidLink {
public:
    explicit HidapiLink(hid_device* dev) : dev_(dev) {}
    ~HidapiLink() override { hid_close(dev_); }

    bool Command(const uint8_t* data, size_t size) override {
        return data && size >= 1 && size <= 8 && WriteReport(data, size);
    }
    bool Reply(uint8_t* data, size_t size) override {
        if (!data || size == 0 || size > kReportData) return false;
        uint8_t r[kReportData];
        int got = hid_read_timeout(dev_, r, sizeof r, kHidTimeoutMs);
        if (got < 0 || size_t(got) < size) return false;
        std::memcpy(data, r, size);
        return true;
    }
    bool ReadData(uint8_t* data, size_t size) override {
        if (!data && size) return false;
        for (size_t done = 0; done < size;) {
            uint8_t r[kReportData];
            int got = hid_read_timeout(dev_, r, sizeof r, kHidTimeoutMs);
            if (got <= 0) return false;
            size_t n = std::min(size - done, size_t(got));
            std::memcpy(data + done, r, n);
            done += n;
        }
        return true;
    }
    bool ReadDataPaced(uint8_t* data, size_t size, int stepMs, int steps, const std::function<void()>& between) override {
        if (!data && size) return false;
        for (size_t done = 0; done < size;) {
            uint8_t r[kReportData];
            const int got = WaitForReport([&](int ms) { return hid_read_timeout(dev_, r, sizeof r, ms); }, stepMs, steps,
                                          between);
            if (got <= 0) return false;
            const size_t n = std::min(size - done, size_t(got));
            std::memcpy(data + done, r, n);
            done += n;
        }
        return true;
    }
    bool WriteData(const uint8_t* data, size_t size) override {
        if (!data && size) return false;
        for (size_t done = 0; done < size; done += kReportData)
            if (!WriteReport(data + done, std::min(kReportData, size - done))) return false;
        return true;
    }
    bool Status(uint8_t* status) override {
        uint8_t r[9] = {};
        if (!status || hid_get_feature_report(dev_, r, sizeof r) < 2) return false;
        *status = r[1];
        return true;
    }
    bool SetFeature(const uint8_t* data, size_t size) override {
        if (!data || size == 0 || size > 8) return false;
        uint8_t r[9] = {};
        std::memcpy(r + 1, data, size);
        return hid_send_feature_report(dev_, r, sizeof r) > 0;
    }
    bool GetFeature(uint8_t* data, size_t size) override {
        if (!data || size == 0 || size > 8) return false;
        uint8_t r[9] = {};
        int got = hid_get_feature_report(dev_, r, sizeof r);
        if (got < 0 || size_t(got) < size + 1) return false;
        std::memcpy(data, r + 1, size);
        return true;
    }
    bool Attributes(uint16_t* vendorId, uint16_t* productId, uint16_t* version) override {
        hid_device_info* info = hid_get_device_info(dev_);
        if (!info) return false;
        if (vendorId) *vendorId = info->vendor_id;
        if (productId) *productId = info->product_id;
        if (version) *version = info->release_number;
        return true;
    }
    // hidraw keeps the descriptor beside the node: /dev/hidrawN has
    // /sys/class/hidraw/hidrawN/device/report_descriptor.
    bool ReportLengths(uint16_t* input, uint16_t* output) override {
        hid_device_info* info = hid_get_device_info(dev_);
        if (!info || !info->path) return false;
        const std::string node = info->path;
        const size_t slash = node.rfind('/');
        if (slash == std::string::npos) return false;
        const std::string file = "/sys/class/hidraw/" + node.substr(slash + 1) + "/device/report_descriptor";
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return false;
        uint8_t d[HID_API_MAX_REPORT_DESCRIPTOR_SIZE];
        const size_t n = std::fread(d, 1, sizeof d, f);
        std::fclose(f);
        return HidReportLengths(d, n, input, output);
    }

private:
    // One output report: the bytes, zero-padded.
    bool WriteReport(const uint8_t* data, size_t size) {
        uint8_t r[1 + kReportData] = {};
        std::memcpy(r + 1, data, size);
        return hid_write(dev_, r, sizeof r) > 0;
    }
    hid_device* dev_;
};

bool HidapiReady() {
    static const bool ready = hid_init() == 0;
    return ready;
}

std::unique_ptr<HidLink> OpenHidapi(uint16_t vendorId, uint16_t productId) {
    if (!HidapiReady()) return nullptr;
    hid_device* dev = hid_open(vendorId, productId, nullptr);
    return dev ? std::make_unique<HidapiLink>(dev) : nullptr;
}

std::vector<std::unique_ptr<HidLink>> OpenHidapiAll(uint16_t vendorId, uint16_t productId) {
    std::vector<std::unique_ptr<HidLink>> out;
    if (!HidapiReady() || vendorId == 0 || productId == 0) return out;  // 0 would list every device
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (hid_device_info* d = list; d; d = d->next)
        if (hid_device* dev = hid_open_path(d->path)) out.push_back(std::make_unique<HidapiLink>(dev));
    hid_free_enumeration(list);
    return out;
}

std::vector<HidLinkOpener> VirtualHidOpeners(uint16_t vendorId, uint16_t productId) {
    std::lock_guard<std::mutex> g(RegistryMutex());
    auto it = VirtualHids().find(HidKey(vendorId, productId));
    return it == VirtualHids().end() ? std::vector<HidLinkOpener>{} : it->second;
}

} // namespace

HidLink::~HidLink() = default;
bool HidLink::ReadDataPaced(uint8_t* data, size_t size, int, int, const std::function<void()>&) {
    return ReadData(data, size);
}

int WaitForReport(const std::function<int(int ms)>& read, int stepMs, int steps, const std::function<void()>& between) {
    for (int i = 0; i < steps; ++i) {
        const int got = read(stepMs);
        if (got != 0) return got < 0 ? -1 : got;
        if (between) between();
    }
    return -1;
}
bool HidLink::Status(uint8_t*) { return false; }
bool HidLink::SetFeature(const uint8_t*, size_t) { return false; }
bool HidLink::GetFeature(uint8_t*, size_t) { return false; }
bool HidLink::Attributes(uint16_t*, uint16_t*, uint16_t*) { return false; }
bool HidLink::ReportLengths(uint16_t*, uint16_t*) { return false; }

bool HidReportLengths(const uint8_t* d, size_t size, uint16_t* input, uint16_t* output) {
    // Bits per report id and kind (0 input, 1 output); the longest report of a kind is its length,
    // rounded up to bytes, with the id byte in front.
    struct Globals {
        uint32_t reportSize = 0, reportCount = 0;
        uint8_t reportId = 0;
    };
    Globals g;
    std::vector<Globals> stack;
    std::map<uint8_t, uint64_t> bits[2];
    size_t at = 0;
    while (at < size) {
        const uint8_t prefix = d[at];
        if (prefix == 0xFE) {  // a long item: its size, its tag, its data
            if (at + 1 >= size) return false;
            const size_t n = d[at + 1];
            if (at + 3 + n > size) return false;
            at += 3 + n;
            continue;
        }
        static constexpr size_t kSizes[] = {0, 1, 2, 4};
        const size_t n = kSizes[prefix & 3];
        if (at + 1 + n > size) return false;
        uint32_t value = 0;
        for (size_t i = 0; i < n; ++i) value |= uint32_t(d[at + 1 + i]) << (8 * i);
        const uint8_t type = (prefix >> 2) & 3, tag = prefix >> 4;
        if (type == 0 && (tag == 8 || tag == 9)) {
            bits[tag - 8][g.reportId] += uint64_t(g.reportSize) * g.reportCount;
        } else if (type == 1) {
            switch (tag) {
            case 7: g.reportSize = value; break;
            case 8: g.reportId = uint8_t(value); break;
            case 9: g.reportCount = value; break;
            case 10: stack.push_back(g); break;
            case 11:
                if (!stack.empty()) {
                    g = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        }
        at += 1 + n;
    }
    uint16_t lengths[2];
    for (int kind = 0; kind < 2; ++kind) {
        uint64_t longest = 0;
        for (const auto& [id, b] : bits[kind]) longest = std::max(longest, b);
        lengths[kind] = uint16_t(std::min<uint64_t>((longest + 7) / 8 + 1, 0xFFFF));
    }
    if (input) *input = lengths[0];
    if (output) *output = lengths[1];
    return true;
}

std::unique_ptr<HidLink> OpenHid(uint16_t vendorId, uint16_t productId) {
    std::vector<HidLinkOpener> openers = VirtualHidOpeners(vendorId, productId);
    if (!openers.empty()) return openers.front()();
    return OpenHidapi(vendorId, productId);
}

std::vector<std::unique_ptr<HidLink>> OpenHidAll(uint16_t vendorId, uint16_t productId) {
    std::vector<HidLinkOpener> openers = VirtualHidOpeners(vendorId, productId);
    if (openers.empty()) return OpenHidapiAll(vendorId, productId);
    std::vector<std::unique_ptr<HidLink>> out;
    for (const HidLinkOpener& open : openers)
        if (auto link = open()) out.push_back(std::move(link));
    return out;
}

void AttachVirtualHid(uint16_t vendorId, uint16_t productId, HidLinkOpener opener) {
    std::lock_guard<std::mutex> g(RegistryMutex());
    if (opener)
        VirtualHids()[HidKey(vendorId, productId)] = {std::move(opener)};
    else
        VirtualHids().erase(HidKey(vendorId, productId));
}

void AddVirtualHid(uint16_t vendorId, uint16_t productId, HidLinkOpener opener) {
    if (!opener) return;
    std::lock_guard<std::mutex> g(RegistryMutex());
    VirtualHids()[HidKey(vendorId, productId)].push_back(std::move(opener));
}

} // namespace plat

namespace plat {

namespace {

std::map<uint32_t, BulkLinkOpener>& VirtualBulks() {
    static std::map<uint32_t, BulkLinkOpener> m;
    return m;
}

libusb_context* UsbContext() {
    static libusb_context* const context = [] {
        libusb_context* c = nullptr;
        return libusb_init(&c) == 0 ? c : nullptr;
    }();
    return context;
}

class LibusbBulkLink : public BulkLink {
public:
    LibusbBulkLink(libusb_device_handle* handle, int interface, uint8_t out, uint8_t in)
        : handle_(handle), interface_(interface), out_(out), in_(in) {}
    ~LibusbBulkLink() override {
        libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
    }
    bool Write(const uint8_t* data, size_t size, int timeoutMs) override {
        return Transfer(out_, const_cast<uint8_t*>(data), size, timeoutMs);
    }
    bool Read(uint8_t* data, size_t size, int timeoutMs) override { return Transfer(in_, data, size, timeoutMs); }
    bool Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, size_t size,
                 int timeoutMs) override {
        if (size > 0xFFFF || (!data && size)) return false;
        const int rc = libusb_control_transfer(handle_, requestType, request, value, index, data, uint16_t(size),
                                               static_cast<unsigned>(std::max(timeoutMs, 1)));
        return rc >= 0 && static_cast<size_t>(rc) == size;
    }

private:
    // libusb cancels a transfer that times out, so a late block never lands in a later call.
    bool Transfer(uint8_t endpoint, uint8_t* data, size_t size, int timeoutMs) {
        if (size > INT_MAX) return false;
        int done = 0;
        int rc = libusb_bulk_transfer(handle_, endpoint, data, static_cast<int>(size), &done,
                                      static_cast<unsigned>(std::max(timeoutMs, 1)));
        return rc == 0 && static_cast<size_t>(done) == size;
    }
    libusb_device_handle* handle_;
    int interface_;
    uint8_t out_, in_;
};

// The first interface of the active configuration whose alternate setting 0 has a bulk OUT and a
// bulk IN endpoint.
bool FindBulkPipes(libusb_device* device, int* interface, uint8_t* out, uint8_t* in) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        if (config->interface[i].num_altsetting < 1) continue;
        const libusb_interface_descriptor& alt = config->interface[i].altsetting[0];
        uint8_t o = 0, n = 0;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
            uint8_t& slot = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? n : o;
            if (!slot) slot = ep.bEndpointAddress;
        }
        if (o && n) {
            *interface = alt.bInterfaceNumber;
            *out = o;
            *in = n;
            found = true;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

std::unique_ptr<BulkLink> OpenLibusb(uint16_t vendorId, uint16_t productId) {
    libusb_context* context = UsbContext();
    if (!context || vendorId == 0 || productId == 0) return nullptr;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(context, &list);
    std::unique_ptr<BulkLink> link;
    for (ssize_t i = 0; i < count && !link; ++i) {
        libusb_device_descriptor d;
        if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != vendorId || d.idProduct != productId)
            continue;
        int interface = 0;
        uint8_t out = 0, in = 0;
        if (!FindBulkPipes(list[i], &interface, &out, &in)) continue;
        libusb_device_handle* handle = nullptr;
        if (libusb_open(list[i], &handle) != 0) continue;
        libusb_set_auto_detach_kernel_driver(handle, 1);
        if (libusb_claim_interface(handle, interface) != 0) {
            libusb_close(handle);
            continue;
        }
        link = std::make_unique<LibusbBulkLink>(handle, interface, out, in);
    }
    if (count >= 0) libusb_free_device_list(list, 1);
    return link;
}

} // namespace

BulkLink::~BulkLink() = default;
bool BulkLink::Control(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*, size_t, int) { return false; }

std::unique_ptr<BulkLink> OpenBulk(uint16_t vendorId, uint16_t productId) {
    BulkLinkOpener opener;
    {
        std::lock_guard<std::mutex> g(RegistryMutex());
        auto it = VirtualBulks().find(HidKey(vendorId, productId));
        if (it != VirtualBulks().end()) opener = it->second;
    }
    if (opener) return opener();
    return OpenLibusb(vendorId, productId);
}

void AttachVirtualBulk(uint16_t vendorId, uint16_t productId, BulkLinkOpener opener) {
    std::lock_guard<std::mutex> g(RegistryMutex());
    if (opener)
        VirtualBulks()[HidKey(vendorId, productId)] = std::move(opener);
    else
        VirtualBulks().erase(HidKey(vendorId, productId));
}

} // namespace plat
