// What the classic ICE sends back: the adaptor's replies as iceport's reply reader takes them
// (markers, lengths, chunks) under the operations that read them, and the packets and driver
// requests as the virtual classic ICE takes them.
#include <deque>
#include <string>

#include "classic.h"
#include "emulator.h"
#include "lcd.h"
#include "links.h"
#include "support.h"
#include "transport.h"
#include "virtual/classicice.h"

namespace {

// Hands each transaction the next piece of the input: a length byte, then that many bytes.
std::deque<std::string> gReplies;

class ReplayLink : public plat::ByteLink {
public:
    bool Write(const uint8_t*, size_t) override { return true; }
    int Read(uint8_t* data, size_t size, int) override {
        if (gReplies.empty()) return 0;
        std::string& r = gReplies.front();
        size_t n = std::min(size, r.size());
        std::copy(r.begin(), r.begin() + static_cast<long>(n), data);
        r.erase(0, n);
        if (r.empty()) gReplies.pop_front();
        return static_cast<int>(n);
    }
};

bool gReady = [] {
    fuzz::QuietOutput();
    plat::AttachVirtualByteLink(iceport::kAdaptorDescription, [] { return std::make_unique<ReplayLink>(); });
    iceport::classic::Bound().kind = [] { return hw::kKindFtdi; };
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 1) {
        // The virtual ICE's side: packets, then driver requests (a 4-byte function number first).
        virt::ClassicIce ice;
        ice.SetFlashProgramMemory(data[0] & 2);
        for (const std::string& p : fuzz::Pieces(bytes)) {
            std::vector<uint8_t> reply;
            bool expected = false;
            ice.TakePacket(reinterpret_cast<const uint8_t*>(p.data()), p.size(), &reply, &expected);
            if (p.size() >= 1) {
                uint8_t out[4] = {};
                uint32_t returned = 0;
                uint32_t code = 0x90062400u + 4u * (static_cast<uint8_t>(p[0]) & 0x1F);
                ice.DriverRequest(code, reinterpret_cast<const uint8_t*>(p.data()) + 1, p.size() - 1, out, sizeof out,
                                  &returned);
            }
        }
        return 0;
    }
    gReplies = fuzz::Pieces(bytes);
    namespace c = iceport::classic;
    iceport::CEmulator e;
    hw::IceConnectStatus status{};
    hw::IceIdVersion id{};
    e.ReadConnectStatus(&status);
    e.ReadIdVersion(&id);
    e.ReadPc();
    uint16_t count = 0, pointer = 0;
    e.ReadTracePointers(&count, &pointer);
    char options[40] = {};
    e.ReadResourceOption(40, options);
    char code[80] = {};
    e.UploadRam(0x40, 40, code);
    e.ReadAllStack(8, code);
    char reg[10] = {};
    e.ReadBreakRegister(1, reg);
    c::ReadArray(c::kTrace, 0, reinterpret_cast<uint8_t*>(code), 16, 5);
    // The LCD block in the mode the input names, its header read as it comes (the converted
    // layouts of modes 9 and 12 too).
    iceport::lcd::SwitchMode(data[0] & 2 ? 9 : (data[0] & 4 ? 12 : 0));
    uint8_t lcd[iceport::lcd::kConverted] = {};
    iceport::lcd::ReadBlock(data[0] >> 3, lcd);
    gReplies.clear();
    return 0;
}
