// What the USB ICE sends back: its replies and data through iceport's USB ICE operations and the
// USB ICE target object, and the commands and data as the virtual USB ICE takes them, directly and
// as another process's requests to the ICE this one keeps.
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "adapter.h"
#include "cuemulator.h"
#include "machine/iceport.h"
#include "lcd.h"
#include "links.h"
#include "support.h"
#include "uif.h"
#include "virtual/usbice.h"

namespace {

// Hands each reply or data read the next piece of the input: a length byte, then that many bytes.
std::deque<std::string> gReplies;

class ReplayLink : public plat::HidLink {
public:
    bool Command(const uint8_t*, size_t) override { return true; }
    bool Reply(uint8_t* data, size_t size) override { return fuzz::NextPiece(gReplies, data, size); }
    bool ReadData(uint8_t* data, size_t size) override { return size == 0 || fuzz::NextPiece(gReplies, data, size); }
    bool WriteData(const uint8_t*, size_t) override { return true; }
};

hw::IceportShared gShared{};

bool gReady = [] {
    fuzz::QuietOutput();
    iceport::BindAdapter(nullptr, &gShared);
    plat::AttachVirtualHid(hw::kMakerVendorId, hw::kUsbIceProductId, [] { return std::make_unique<ReplayLink>(); });
    return iceport::uif::Connect() == 1;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !gReady) return 0;
    std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    namespace uif = iceport::uif;
    if (data[0] & 1) {
        // The virtual USB ICE's side: each piece is a command, or a data phase (first byte odd).
        auto ice = std::make_shared<virt::UsbIce>();
        for (const std::string& p : fuzz::Pieces(bytes)) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(p.data());
            uint8_t out[64] = {};
            if (p.empty() || !(b[0] & 1)) {
                ice->Command(p.empty() ? b : b + 1, p.empty() ? 0 : p.size() - 1);
            } else {
                ice->WriteData(b + 1, p.size() - 1);
                ice->ReadData(out, std::min<size_t>(64, p.size() - 1));
                ice->Reply(out, std::min<size_t>(3, p.size() - 1));
            }
        }
        // The same bytes as another process's requests to the ICE kept for it; its answers drained.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
        std::thread drain([fd = ends[0], bytes] {
            size_t at = 0;
            while (at < bytes.size()) {
                const ssize_t w = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (w <= 0) break;
                at += size_t(w);
            }
            ::shutdown(fd, SHUT_WR);
            char sink[4096];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {
            }
        });
        virt::ServeUsbIceConnection(ends[1], ice->Open());
        drain.join();
        ::close(ends[0]);
        return 0;
    }
    gReplies = fuzz::Pieces(bytes);
    uif::SetProgramSize(data[0] >> 1);
    iceport::CUEmulator e;
    ++gShared.usbIceOpeners;
    hw::IceIdVersion id{};
    e.ReadIdVersion(&id);
    hw::IceConnectStatus status{};
    e.ReadConnectStatus(&status);
    e.ReadPc();
    e.ReadExecutingInstruction();
    e.Step();
    char buffer[256] = {};
    e.ReadAllStack(8, buffer);
    e.UploadRam(0x40, 64, buffer);
    uif::GetSysVolt();
    uint8_t kind = 0, value = 0, index = 0;
    uif::ReadAreaBuffer(1, &kind, &value, &index);
    // The LCD RAM reader over whatever entries come back, with the window the input names.
    gShared.lcdFirst = data[0];
    uint8_t lcd[32] = {};
    iceport::lcd::ReadCapturedLcdRam(sizeof lcd, lcd, 40);
    uint16_t chip = 0;
    uif::ReadRealChipIdVer(&chip, &kind);
    gReplies.clear();
    return 0;
}
